// Popup menus: opening at a remembered place, the choosing loop with keypad moves and mouse drags, closing.
#include "ui/popup.h"

#include <algorithm>
#include <cctype>

#include "ui/help_viewer.h"
#include "platform/graph.h"
#include "screen/input.h"
#include "screen/mouse_cursor.h"

namespace kv {

PopupState popups;

namespace {

constexpr int kInitialStep = 10;
constexpr int kPaletteStep = 16;

// Which of the three popups runs the loop; they differ in widths, the first selection and Left/Right.
enum class PopupKind { list, colour, menu };

// The palette register a colour popup previews on, and the offset the user steps with Left and Right.
struct ColourPreview {
    int paletteRegister = 0;
    int16_t* offset = nullptr;
};

std::string_view cut(std::string_view text, size_t length) { return text.substr(0, std::min(text.size(), length)); }

int clampSelection(int selection, int count) { return std::max(1, std::min(selection, count)); }

// Lays the popup out so that its frame's top-left corner lies at the slot, opens and draws it.
void openPopup(Window& w, WindowPosition& slot, PopupKind kind, int justification,
               std::span<const std::string_view> items, std::string_view title, std::string_view info)
{
    const size_t itemLength = kind == PopupKind::menu ? kMenuItemLength : kPopupItemLength;
    title = cut(title, kPopupTitleLength);
    info = cut(info, kPopupTitleLength);
    const size_t extra = kind == PopupKind::list ? 1 : 0;
    size_t width = std::max(title.size() + extra, info.size() + extra);
    for (std::string_view item : items) width = std::max(width, cut(item, itemLength).size());

    const int count = int(items.size());
    const int titleRows = title.empty() ? 0 : areaHeight(1, kDefaultAreaStyle.rowSpacing);
    layoutWindow(w, slot.x, slot.y + titleRows, count, 1, int(width), kDefaultWindowStyle);
    if (!title.empty()) addTitleArea(w, 1, kDefaultAreaStyle);
    if (!info.empty()) addFooterArea(w, 1, kDefaultAreaStyle);
    openWindow(w);
    // A slot that would put the popup off the screen now holds the place it really opened at.
    slot.x = w.x;
    slot.y = w.y;
    drawWindow(w);
    if (!title.empty()) writeTitle(w, 1, kJustifyCentre, title);
    if (!info.empty()) writeFooter(w, 1, kJustifyCentre, info);
    for (int i = 1; i <= count; ++i) writeField(w, i, justification, cut(items[size_t(i - 1)], itemLength));
}

void moveSelection(Window& w, int& selection, int to)
{
    if (to == selection) return;
    invertField(w, selection);
    selection = to;
    invertField(w, selection);
}

bool startsWith(std::string_view item, uint8_t letter)
{
    return !item.empty() && std::toupper(uint8_t(item[0])) == std::toupper(letter);
}

// The next item after the selection whose text starts with the letter, wrapping round; the selection
// itself when none does.
int nextWithLetter(std::span<const std::string_view> items, int selection, uint8_t letter)
{
    const int count = int(items.size());
    for (int step = 1; step <= count; ++step) {
        const int i = (selection - 1 + step) % count + 1;
        if (startsWith(items[size_t(i - 1)], letter)) return i;
    }
    return selection;
}

// The middle button held: the popup follows the mouse until it is let go.
void drag(Window& w, WindowPosition& slot)
{
    MouseState& m = mouseState;
    const MouseSample putAside = m.current;
    while (inputState.key == kKeyMiddleButton) {
        const int dx = m.current.x - m.drawn.x, dy = m.current.y - m.drawn.y;
        if (dx > 0) moveWindow(w, slot, dx, kMoveRight);
        if (dx < 0) moveWindow(w, slot, -dx, kMoveLeft);
        if (dy > 0) moveWindow(w, slot, dy, kMoveDown);
        if (dy < 0) moveWindow(w, slot, -dy, kMoveUp);
        m.current.x = m.drawn.x = kDialogMouseX;
        m.current.y = m.drawn.y = kDialogMouseY;
        setMousePosition(m.current);
        pollButtonsHeld();
        if (!m.present) break;
    }
    m.current = putAside;
    m.drawn = putAside;
}

// The choosing loop of all three popups. Returns with selection on the item marked and true when the user
// accepted. With lettersAnswer, a letter that begins an item chooses that item at once (a question's Y and
// N); otherwise a letter only moves the mark.
bool choose(Window& w, WindowPosition& slot, int& selection, std::span<const std::string_view> items,
            const ColourPreview* preview, bool lettersAnswer = false)
{
    const int count = int(items.size());
    int step = kInitialStep;
    for (;;) {
        pollKeyOrMouseMove();
        if (preview) pc::setPalette(preview->paletteRegister, selection - 1 + *preview->offset);
        const InputState in = inputState;
        if (in.key == kNoKey) continue;
        if (in.extended) {
            switch (in.key) {
            case kKeyUp: moveSelection(w, selection, std::max(1, selection - 1)); break;
            case kKeyDown: moveSelection(w, selection, std::min(count, selection + 1)); break;
            case kKeyHome:
            case kKeyPgUp: moveSelection(w, selection, 1); break;
            case kKeyEnd:
            case kKeyPgDn: moveSelection(w, selection, count); break;
            case kKeyF1: showHelp(kHelpPopupMenu); break;
            case kKeyLeft:
                if (preview) {
                    int16_t& o = *preview->offset;
                    o = int16_t(o - kPaletteStep);
                    if (o < kPaletteStep) o = 0;
                }
                break;
            case kKeyRight:
                if (preview) {
                    int16_t& o = *preview->offset;
                    o = int16_t(o + kPaletteStep);
                    if (o > 2 * kPaletteStep) o = 3 * kPaletteStep;
                }
                break;
            default: break;
            }
            continue;
        }
        const uint8_t k = in.key;
        if (std::isalpha(k)) {
            const int to = nextWithLetter(items, selection, k);
            moveSelection(w, selection, to);
            if (lettersAnswer && startsWith(items[size_t(to - 1)], k)) return true;
        } else if (k == '8') {
            moveWindow(w, slot, step, kMoveUp);
        } else if (k == '2') {
            moveWindow(w, slot, step, kMoveDown);
        } else if (k == '4') {
            moveWindow(w, slot, step, kMoveLeft);
        } else if (k == '6') {
            moveWindow(w, slot, step, kMoveRight);
        } else if (k == '+') {
            step = step == 1 ? 5 : 10;
        } else if (k == '-') {
            step = step == 10 ? 5 : 1;
        } else if (k == kKeyMiddleButton) {
            drag(w, slot);
        } else if (k == kKeyEnter) {
            return true;
        } else if (k == kKeyEsc || k == kKeySpace) {
            return false;
        }
    }
}

} // namespace

WindowPosition& popupPosition(int slot) { return popups.slots[size_t(std::clamp(slot, 0, popupSlot::kCount - 1))]; }

namespace {

PopupChoice runList(WindowPosition& slot, int current, int justification, std::span<const std::string_view> items,
                    std::string_view title, std::string_view info, bool lettersAnswer)
{
    if (items.empty()) return {current, true};
    items = items.first(std::min<size_t>(items.size(), kPopupMaxItems));
    const WindowPosition atOpening = slot;
    Window w;
    openPopup(w, slot, PopupKind::list, justification, items, title, info);
    int selection = clampSelection(current, int(items.size()));
    invertField(w, selection);
    const bool accepted = choose(w, slot, selection, items, nullptr, lettersAnswer);
    if (!accepted) slot = atOpening;
    closeWindow(w);
    discardInput();
    return accepted ? PopupChoice{selection, false} : PopupChoice{current, true};
}

} // namespace

PopupChoice popupList(WindowPosition& slot, int current, int justification, std::span<const std::string_view> items,
                      std::string_view title, std::string_view info)
{
    return runList(slot, current, justification, items, title, info, false);
}

PopupChoice popupAnswer(WindowPosition& slot, int current, std::span<const std::string_view> items, std::string_view title)
{
    return runList(slot, current, kJustifyCentre, items, title, "", true);
}

PopupChoice colourPopup(WindowPosition& slot, int currentColour, std::span<const std::string_view> items,
                        std::string_view title, std::string_view info, int paletteRegister, int16_t& paletteOffset)
{
    if (items.empty()) return {currentColour, true};
    items = items.first(std::min<size_t>(items.size(), kPopupMaxItems));
    const WindowPosition atOpening = slot;
    const int16_t offsetAtOpening = paletteOffset;
    Window w;
    openPopup(w, slot, PopupKind::colour, kJustifyLeft, items, title, info);
    const int first = currentColour >= 0 && currentColour <= 32766 ? currentColour + 1 : 1;
    int selection = clampSelection(first, int(items.size()));
    invertField(w, selection);
    const ColourPreview preview{paletteRegister, &paletteOffset};
    const bool accepted = choose(w, slot, selection, items, &preview);
    if (!accepted) {
        paletteOffset = offsetAtOpening;
        pc::setPalette(paletteRegister, currentColour + offsetAtOpening);
        slot = atOpening;
    }
    closeWindow(w);
    discardInput();
    return accepted ? PopupChoice{selection - 1, false} : PopupChoice{currentColour, true};
}

void openMenuWindow(Window& w, WindowPosition& slot, int current, std::span<const std::string_view> items,
                    std::string_view title, std::string_view info)
{
    items = items.first(std::min<size_t>(items.size(), kPopupMaxItems));
    openPopup(w, slot, PopupKind::menu, kJustifyLeft, items, title, info);
    if (!items.empty()) invertField(w, clampSelection(current, int(items.size())));
}

PopupChoice runMenuWindow(Window& w, WindowPosition& slot, int current, std::span<const std::string_view> items)
{
    items = items.first(std::min<size_t>(items.size(), kPopupMaxItems));
    if (items.empty() || !w.open) return {current, true};
    int selection = clampSelection(current, int(items.size()));
    // The caller may have rewritten the marked item, which took the bar away, or asks for another item.
    if (w.markedField != selection) {
        if (w.markedField != 0) invertField(w, w.markedField);
        invertField(w, selection);
    }
    const bool accepted = choose(w, slot, selection, items, nullptr);
    return {selection, !accepted};
}

void closeMenuWindow(Window& w)
{
    closeWindow(w);
    discardInput();
    setMousePosition(mouseState.current);
}

} // namespace kv
