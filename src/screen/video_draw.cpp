// Direct drawing into video memory through the address tables, plane selection, highlights and labels.
#include "screen/video_draw.h"

#include <algorithm>
#include <cstdint>

#include "screen/graphics_setup.h"
#include "screen/screen_layout.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "screen/mouse_cursor.h"

namespace kv {

namespace {

// VGA register pairs: an index is written to the first port, then the value to the second.
constexpr uint16_t kSequencerIndex = 0x3C4, kSequencerData = 0x3C5;
constexpr uint16_t kGraphicsIndex = 0x3CE, kGraphicsData = 0x3CF;
constexpr uint8_t kMapMaskRegister = 2, kReadMapRegister = 4;

void writeMapMask(uint8_t mask)
{
    pc::portOut(kSequencerIndex, kMapMaskRegister);
    pc::portOut(kSequencerData, mask);
    // The selection is mirrored in graphicsState so forEachSelectedPlane can restore it after its
    // own per-plane writes.
    graphicsState.selectedPlanes = mask;
}

void writeReadMap(uint8_t plane)
{
    pc::portOut(kGraphicsIndex, kReadMapRegister);
    pc::portOut(kGraphicsData, plane);
    graphicsState.readPlane = plane;
}

// Runs change once for every plane selected, with only that plane written and read, so that a change
// that reads the old byte sees each plane's own bits. Other memory layouts have one plane.
template <class Change>
void forEachSelectedPlane(Change change)
{
    if (screenLayout.addressing != AddressScheme::egaVga) {
        change();
        return;
    }
    // The caller's selection is saved and written back afterwards; with planes 0x05 the change
    // runs for plane 0, then for plane 2.
    const uint8_t planes = graphicsState.selectedPlanes;
    const uint8_t read = graphicsState.readPlane;
    for (uint8_t p = 0; p < 4; ++p) {
        if (!(planes & (1u << p))) continue;
        writeMapMask(uint8_t(1u << p));
        writeReadMap(p);
        change();
    }
    writeMapMask(planes);
    writeReadMap(read);
}

struct Rect {
    int x1, y1, x2, y2;
};

// Orders the corners and cuts the rectangle to the screen; false when nothing is left.
bool clipToScreen(Rect& r)
{
    if (r.x1 > r.x2) std::swap(r.x1, r.x2);
    if (r.y1 > r.y2) std::swap(r.y1, r.y2);
    r.x1 = std::max(r.x1, 0);
    r.y1 = std::max(r.y1, 0);
    r.x2 = std::min(r.x2, pc::getMaxX());
    r.y2 = std::min(r.y2, pc::getMaxY());
    // Input wholly off the screen leaves nothing: corners (−20, 5) and (−5, 9) clip to x1 = 0 > x2
    // = −5.
    return r.x1 <= r.x2 && r.y1 <= r.y2;
}

// Bits of byte column b that lie within x1 … x2.
uint8_t spanBits(int b, int x1, int x2)
{
    uint8_t bits = 0;
    // Example: x1 = 5, x2 = 20 gives 0x07 for byte 0 (pixels 5 … 7) and 0xF8 for byte 2 (pixels 16
    // … 20).
    for (int x = std::max(x1, b * 8); x <= std::min(x2, b * 8 + 7); ++x) bits |= screenLayout.setMask[size_t(x)];
    return bits;
}

// Sets (fill) or clears every pixel of a clipped rectangle: whole bytes are written outright, the bytes
// at its ends keep their other pixels plane by plane.
void fillArea(const Rect& r, bool fill)
{
    const uint16_t seg = screenLayout.videoSegment;
    const int firstByte = r.x1 / 8, lastByte = r.x2 / 8;
    // Inner bytes need no read, so one write per byte reaches every selected plane at once.
    for (int y = r.y1; y <= r.y2; ++y)
        for (int b = firstByte + 1; b < lastByte; ++b)
            pc::poke(seg, uint16_t(screenLayout.rowOffset[size_t(y)] + b), fill ? 0xFF : 0x00);
    forEachSelectedPlane([&] {
        for (int y = r.y1; y <= r.y2; ++y) {
            for (int b : {firstByte, lastByte}) {
                const uint8_t bits = spanBits(b, r.x1, r.x2);
                const uint16_t at = uint16_t(screenLayout.rowOffset[size_t(y)] + b);
                const uint8_t old = pc::peek(seg, at);
                pc::poke(seg, at, fill ? uint8_t(old | bits) : uint8_t(old & ~bits));
                // When both ends fall in one byte, that byte is written only once.
                if (firstByte == lastByte) break;
            }
        }
    });
}

void selectPlanes(uint8_t mask, uint8_t read)
{
    writeMapMask(mask);
    writeReadMap(read);
}

} // namespace

void selectChannel1Plane() { selectPlanes(0x01, 0); }
void selectChannel2Plane() { selectPlanes(0x02, 1); }
void selectCursorPlane() { selectPlanes(0x08, 3); }
void selectAllPlanes() { writeMapMask(0x0F); }

void plotPixel(int x, int y) { pc::putPixel(x, y, pc::getColor()); }

void invertArea(int x1, int y1, int x2, int y2)
{
    Rect r{x1, y1, x2, y2};
    if (!clipToScreen(r)) return;
    const ScreenLayout& s = screenLayout;
    forEachSelectedPlane([&] {
        for (int x = r.x1; x <= r.x2; ++x) {
            for (int y = r.y1; y <= r.y2; ++y) {
                const uint16_t at = pixelOffset(x, y);
                const uint8_t old = pc::peek(s.videoSegment, at);
                const uint8_t bit = s.setMask[size_t(x)];
                // Each pixel is read and written on its own, testing its bit in the plane
                // currently read: set bits are cleared and clear ones set.
                pc::poke(s.videoSegment, at, (old & bit) ? uint8_t(old & s.clearMask[size_t(x)]) : uint8_t(old | bit));
            }
        }
    });
}

void invertCursorArea(int x1, int y1, int x2, int y2)
{
    // The plane-per-layer scheme holds only with colourDisplay set; otherwise invertArea works in
    // the planes already selected.
    const bool layers = graphicsState.colourDisplay;
    if (layers) selectCursorPlane();
    invertArea(x1, y1, x2, y2);
    if (layers) selectAllPlanes();
}

void xorBar(int x1, int y1, int x2, int y2)
{
    Rect r{x1, y1, x2, y2};
    const GraphicsState& g = graphicsState;
    if (clipToScreen(r)) {
        pc::setWriteMode(pc::xorPut);
        // XOR with background ^ foreground swaps the two: with background 0 and foreground 15, a
        // background pixel becomes 15 and a foreground pixel 0.
        pc::setColor(g.backgroundIndex ^ g.foregroundIndex);
        for (int y = r.y1; y <= r.y2; ++y) pc::line(r.x1, y, r.x2, y);
        pc::setWriteMode(pc::copyPut);
    }
    // The foreground is set again even when nothing of the rectangle was on the screen.
    pc::setColor(g.foregroundIndex);
}

LabelBox labelBox(int horizontal, int vertical, int x, int y, int n)
{
    LabelBox b{};
    switch (horizontal) {
    // For five characters centred at x = 100 the box runs from 80 to 120; right-justified at x =
    // 100 it runs from 58 to 99.
    case pc::centreText: b.left = x - 4 * n, b.right = x + 4 * n; break;
    case pc::rightText: b.left = x - 8 * n - 2, b.right = x - 1; break;
    default: b.left = x, b.right = x + 8 * n - 1; break;
    }
    switch (vertical) {
    case pc::topText: b.top = y, b.bottom = y + 7; break;
    case 1: b.top = y - 4, b.bottom = y + 3; break;
    default: b.top = y - 8, b.bottom = y - 1; break;
    }
    return b;
}

void writeLabel(int horizontal, int vertical, int x, int y, std::string_view text)
{
    const GraphicsState& g = graphicsState;
    const int colour = pc::getColor();
    // Colour and justification are read first so that the caller's settings can be put back at the
    // end.
    const pc::TextSettings justify = pc::getTextSettings();
    const bool inverted = colour == g.backgroundIndex;
    const LabelBox box = labelBox(horizontal, vertical, x, y, int(text.size()));
    // The cursor is taken off before the box is filled: hiding puts back the background saved
    // under it, which would paint over the new label if done later.
    const bool cursorTaken = takeMouseCursorOff(box.left, box.top, box.right, box.bottom);

    Rect r{box.left, box.top, box.right, box.bottom};
    if (clipToScreen(r)) fillArea(r, inverted);
    pc::setTextJustify(horizontal, vertical);
    pc::setColor(inverted ? g.backgroundIndex : g.foregroundIndex);
    pc::outTextXY(x, y, text);

    // The cursor returns only after the text is drawn, so the background it saves holds the new
    // label.
    putMouseCursorBack(cursorTaken);
    pc::setTextJustify(justify.horizontal, justify.vertical);
    pc::setColor(colour);
}

} // namespace kv
