// The key panel: frames, labels, the highlight bar and the selection.
#include "ui/key_panel.h"
#include "model/record_access.h"

#include <algorithm>
#include <string>

#include "model/shared_state.h"
#include "screen/graphics_setup.h"
#include "screen/video_draw.h"
#include "platform/graph.h"
#include "screen/mouse_cursor.h"

namespace kv {

// The one selection record shared by the panel drawing, the mouse hit test and the command
// dispatch.
KeyPanelState keyPanel;

namespace {

constexpr int kPanelRows = 52; // the panel band: maxY − 52 … maxY

// Any layout other than kSimpleMenu is drawn and counted as the 18-key layout.
bool simple(int16_t layout) { return layout == kSimpleMenu; }

// Pascal's div: the quotient truncated towards zero.
int quotient(int a, int b) { return a / b; }

} // namespace

int keyCount(int16_t layout) { return simple(layout) ? 8 : 18; }
int keysPerRow(int16_t layout) { return simple(layout) ? 4 : 6; }

KeyGeometry keyGeometry(int16_t layout, int key)
{
    const int maxY = pc::getMaxY();
    const int perRow = keysPerRow(layout);
    // Keys run row by row from 1; e.g. key 7 of the 18-key layout is column 0, row 1, so x0 = 3
    // and base = maxY − 21.
    const int c = (key - 1) % perRow, r = (key - 1) / perRow;
    KeyGeometry g;
    if (simple(layout)) {
        g.x0 = 3 + 159 * c;
        g.base = maxY - 29 + 26 * r;
        g.width = 150;
        g.frameRise = 18;
    } else {
        g.x0 = 3 + 106 * c;
        g.base = maxY - 39 + 18 * r;
        g.width = 95;
        g.frameRise = 12;
    }
    return g;
}

void drawKeyPanel(const DeviceRecord& record)
{
    const int16_t layout = record.menuLayout;
    const int maxY = pc::getMaxY();
    // The mouse cursor is taken off the whole panel band while the frames are drawn, and put back
    // only if it was taken.
    const bool taken = takeMouseCursorOff(0, maxY - kPanelRows, pc::getMaxX(), maxY);
    pc::setColor(graphicsState.foregroundIndex);
    for (int k = 1; k <= keyCount(layout); ++k) {
        const KeyGeometry g = keyGeometry(layout, k);
        const int b = g.base, x0 = g.x0, w = g.width;
        const int frameTop = b - g.frameRise;
        pc::line(x0 + 1, frameTop, x0 + w, frameTop);
        pc::line(x0 - 1, b - g.frameRise + 2, x0 - 1, b - 1);
        plotPixel(x0, frameTop + 1);
        // Three pixel rows under the base line and three columns from the right edge of the inner
        // area make the bottom and right edges thick.
        for (int j = 0; j <= 2; ++j) {
            pc::line(x0 + j, b + j, x0 + w + 1, b + j);
            pc::line(x0 + w + j, b + 2, x0 + w + j, frameTop + j);
        }
    }
    putMouseCursorBack(taken);
}

void writeKeyLabel(const DeviceRecord& record, int key, std::string_view text)
{
    const int16_t layout = record.menuLayout;
    if (key < 1 || key > keyCount(layout)) return;
    const KeyGeometry g = keyGeometry(layout, key);
    const size_t limit = simple(layout) ? 20 : 10;
    const std::string_view shown = text.substr(0, std::min(text.size(), limit));
    const GraphicsState& gs = graphicsState;
    // The selected key's label is drawn in the background colour so that it reads on the highlight
    // bar; the foreground colour is set again afterwards.
    pc::setColor(key == keyPanel.selectedItem ? gs.backgroundIndex : gs.foregroundIndex);
    writeLabel(pc::leftText, pc::bottomText, g.x0 + 8, simple(layout) ? g.base - 3 : g.base, shown);
    pc::setColor(gs.foregroundIndex);
}

void toggleKeyHighlight(const DeviceRecord& record, int& key)
{
    const int16_t layout = record.menuLayout;
    // The clamped key is written back, which is why callers pass copies such as marked, chosen and
    // old.
    key = std::clamp(key, 1, keyCount(layout));
    const KeyGeometry g = keyGeometry(layout, key);
    const int b = g.base, top = b - g.frameRise + 1;
    const bool taken = takeMouseCursorOff(g.x0, top, g.x0 + g.width, b);
    // Both bars are drawn with XOR, so a second call on the same key restores the inside of the
    // frame.
    xorBar(g.x0 + 1, b, g.x0 + g.width, top);
    xorBar(g.x0, b - 1, g.x0, top + 1);
    putMouseCursorBack(taken);
}

int moveKeySelection(const DeviceRecord& record, int code, int key)
{
    const int16_t layout = record.menuLayout;
    const int n = keyCount(layout), perRow = keysPerRow(layout);
    // A mouse choice moves the bar from markedItem to key, and draws nothing when the bar is
    // already there.
    if (code == kPanelChoice) {
        if (key != keyPanel.markedItem) {
            int marked = keyPanel.markedItem;
            toggleKeyHighlight(record, marked);
            keyPanel.markedItem = int16_t(key);
            int chosen = key;
            toggleKeyHighlight(record, chosen);
        }
        return key;
    }
    int next = key;
    switch (code) {
    case kKeyRight: next = key + 1; break;
    case kKeyLeft: next = key - 1; break;
    // Up and Down stay put on the first and last rows, while Left and Right run on into the next
    // row; e.g. with 18 keys, Down from 12 gives 18, Down from 13 stays 13, Right from 6 gives 7.
    case kKeyUp: next = key > perRow ? key - perRow : key; break;
    case kKeyDown: next = key <= n - perRow ? key + perRow : key; break;
    default: break;
    }
    // Clamping keeps Left at key 1 and Right at the last key; any other code leaves key unchanged
    // and draws nothing.
    next = std::clamp(next, 1, n);
    if (next != key) {
        int old = key;
        toggleKeyHighlight(record, old);
        toggleKeyHighlight(record, next);
        keyPanel.markedItem = int16_t(next);
    }
    return next;
}

void selectPanelKeyAt(const MouseSample& mouse)
{
    const DeviceRecord* record = currentRecordIfAny();
    if (!record) return;
    const int key = panelKeyAt(*record, mouse);
    if (key <= 0) return;
    keyPanel.selectedItem = int16_t(key);
    moveKeySelection(*record, kPanelChoice, key);
}

int panelKeyAt(const DeviceRecord& record, const MouseSample& mouse)
{
    const int maxY = pc::getMaxY();
    const int x = std::max<int>(mouse.x, 4);
    if (simple(record.menuLayout)) {
        // Division truncates towards zero; e.g. y = maxY gives 0 + 2 = 2, taken as row 1 (keys 5 …
        // 8), while y = maxY − 50 gives row 0 (keys 1 … 4), and presses higher up give values ≤ 0.
        int row = quotient(mouse.y - maxY - 21, 26) + 2;
        if (row == 2) row = 1;
        const int column = std::clamp(quotient(x + 6, 159) + 1, 1, 4);
        return 4 * row + column;
    }
    int row = quotient(mouse.y - maxY - 11, 18) + 3;
    if (row == 3) row = 2;
    const int column = std::clamp(quotient(x + 6, 106) + 1, 1, 6);
    return 6 * row + column;
}

void switchKeyLayout(int16_t newLayout)
{
    const int maxY = pc::getMaxY(), maxX = pc::getMaxX();
    const bool taken = takeMouseCursorOff(0, maxY - kPanelRows, maxX, maxY);
    pc::setViewPort(0, maxY - kPanelRows, maxX, maxY, true);
    // The band is cleared through a viewport of its own, and then the full-screen viewport is set
    // again.
    pc::clearViewPort();
    pc::setViewPort(0, 0, maxX, maxY, true);
    putMouseCursorBack(taken);
    const int16_t otherLast = simple(newLayout) ? 18 : 8;
    // A saved key equal to the other layout's last key (18 before a switch to 8 keys, 8 before a
    // switch to 18) makes all three fields the new layout's last key.
    if (keyPanel.savedItem == otherLast) {
        const int16_t last = int16_t(keyCount(newLayout));
        keyPanel.savedItem = keyPanel.markedItem = keyPanel.selectedItem = last;
    }
}

} // namespace kv
