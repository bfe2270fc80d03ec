// Drawing and erasing the scope-screen markers and the window marker.
#include "display/scope_markers.h"

#include <algorithm>

#include "model/device_record.h"
#include "screen/graphics_setup.h"
#include "screen/screen_layout.h"
#include "screen/video_draw.h"
#include "platform/graph.h"
#include "screen/mouse_cursor.h"

namespace kv {

namespace {

// An inclusive pixel rectangle, used both as the area to erase and as the area the mouse cursor is
// taken off.
struct Block {
    int x1, y1, x2, y2;
};

Block markerBlock(MarkerShape shape, int x, int y)
{
    switch (shape) {
    case MarkerShape::pointsRight:
    // Right- and left-pointing markers occupy 4 columns from x and 7 rows around y; the upward one
    // 7 columns around x and 4 rows from y down.
    case MarkerShape::pointsLeft: return {x, y - 3, x + 3, y + 3};
    case MarkerShape::pointsUp: return {x - 3, y, x + 3, y + 3};
    }
    return {x, y, x, y};
}

void clearBlock(const Block& b)
{
    // The fill setting in force is saved and restored around the background-coloured bar.
    const pc::FillSettings fill = pc::getFillSettings();
    pc::setFillStyle(pc::solidFill, graphicsState.backgroundIndex);
    pc::bar(b.x1, b.y1, b.x2, b.y2);
    pc::setFillStyle(fill.pattern, fill.colour);
}

bool isXyPlot(const DeviceRecord& r) { return r.channelMode == kChannelModeXyPlot; }

// Level markers are shown only by LIVE and HOLD; every other trace device gets position markers
// only, and VOLT none.
bool showsLevelMarkers(DeviceKind device)
{
    switch (device) {
    case DeviceKind::Live:
    case DeviceKind::Hold: return true;
    case DeviceKind::Spectrum:
    case DeviceKind::Trans:
    case DeviceKind::Volt: return false;
    }
    return false;
}

bool showsMarkers(DeviceKind device) { return device != DeviceKind::Volt; }

// The column moves left as xyHorizontalPosition grows: 0 gives 320, 20 gives 300.
int bottomMarkerColumn(const DeviceRecord& r) { return 320 - r.xyHorizontalPosition; }

void positionMarkers(DeviceKind device, const DeviceRecord& r, bool erase)
{
    // Erasing clears the rows the record's values give now, so markers must be erased before those
    // positions change and drawn again after.
    if (!showsMarkers(device)) return;
    const ScreenLayout& s = screenLayout;
    if (showsLevelMarkers(device)) {
        drawMarker(MarkerShape::pointsRight, kLevelMarker1X, markerRow(r, 1), erase);
        drawMarker(MarkerShape::pointsLeft, kLevelMarker2X, markerRow(r, 4), erase);
    }
    drawMarker(MarkerShape::pointsRight, kPositionMarker1X, markerRow(r, 2), erase);
    drawMarker(MarkerShape::pointsLeft, kPositionMarker2X, markerRow(r, 3), erase);
    if (isXyPlot(r)) drawMarker(MarkerShape::pointsUp, bottomMarkerColumn(r), s.bottom + 2, erase);
}

// The window's left column on the screen and its width.
struct Window {
    int start, width;
};

Window magnifiedWindow(const DeviceRecord& r)
{
    // A magnification of 0 or below counts as 1, making the window the whole graticule width; with
    // 4 it is a quarter of kGraticuleColumns.
    const int magnification = std::max<int>(r.magnification, 1);
    const int width = kGraticuleColumns / magnification;
    // The start is clamped so the window never runs past the right edge of the graticule.
    const int start = std::clamp<int>(r.magnifiedStart, 0, kGraticuleColumns - width);
    return {kGraticuleLeft + start, width};
}

void windowMarker(const DeviceRecord& r, bool erase)
{
    if (isXyPlot(r)) return;
    const Window w = magnifiedWindow(r);
    const int y = screenLayout.bottom + 2;
    // The block reaches 3 pixels past each window edge so that the arrowheads are covered, and
    // spans the 4 rows below the graticule.
    const Block block{w.start - 3, y, w.start + w.width + 3, y + 3};
    const bool cursorTaken = takeMouseCursorOff(block.x1, block.y1, block.x2, block.y2);
    if (erase) {
        clearBlock(block);
    } else {
        pc::setColor(graphicsState.foregroundIndex);
        for (int edge : {w.start, w.start + w.width})
            for (int i = 0; i < 3; ++i) pc::line(edge - i, y + i, edge + i, y + i);
        pc::line(block.x1, y + 3, block.x2, y + 3);
    }
    putMouseCursorBack(cursorTaken);
}

} // namespace

void drawMarker(MarkerShape shape, int x, int y, bool erase)
{
    const Block block = markerBlock(shape, x, y);
    const bool cursorTaken = takeMouseCursorOff(block.x1, block.y1, block.x2, block.y2);
    if (erase) {
        clearBlock(block);
    } else {
        pc::setColor(graphicsState.foregroundIndex);
        for (int i = 0; i < 4; ++i) {
            switch (shape) {
            // Columns x … x + 3 with heights 7, 5, 3, 1: the tip is at x + 3, pointing right.
            case MarkerShape::pointsRight: pc::line(x + i, y - 3 + i, x + i, y + 3 - i); break;
            // Heights 1, 3, 5, 7 from column x on: the tip is at x, pointing left.
            case MarkerShape::pointsLeft: pc::line(x + i, y - i, x + i, y + i); break;
            // Rows y … y + 3 of widths 1, 3, 5, 7: the tip is at y, pointing up.
            case MarkerShape::pointsUp: pc::line(x - i, y + i, x + i, y + i); break;
            }
        }
    }
    putMouseCursorBack(cursorTaken);
}

// Items 1 and 4 are the level markers and 2 and 3 the trace positions, offsets from the screen
// centre; in an XY plot item 2 takes the vertical XY position instead of trace 1's.
int markerRow(const DeviceRecord& r, int item)
{
    const int centre = screenLayout.centre;
    switch (item) {
    case 1: return centre + r.markerPosition[1];
    case 2: return centre + (isXyPlot(r) ? r.xyVerticalPosition : r.tracePosition[1]);
    case 3: return centre + r.tracePosition[2];
    default: return centre + r.markerPosition[2];
    }
}

void drawPositionMarkers(DeviceKind device, const DeviceRecord& record) { positionMarkers(device, record, false); }

void erasePositionMarkers(DeviceKind device, const DeviceRecord& record) { positionMarkers(device, record, true); }

void highlightMarker(const DeviceRecord& record, int item)
{
    // The column order matches positionMarkers: level 1, position 1, position 2, level 2.
    static constexpr int column[] = {kLevelMarker1X, kPositionMarker1X, kPositionMarker2X, kLevelMarker2X};
    item = std::clamp(item, 1, 4);
    const int x = column[item - 1], y = markerRow(record, item);
    const bool cursorTaken = takeMouseCursorOff(x, y - 3, x + 3, y + 3);
    // The inversion covers the marker's whole 4 × 7 block, and a second call with the same record
    // restores it.
    xorBar(x, y - 3, x + 3, y + 3);
    putMouseCursorBack(cursorTaken);
}

void drawWindowMarker(const DeviceRecord& record) { windowMarker(record, false); }

void eraseWindowMarker(const DeviceRecord& record) { windowMarker(record, true); }

} // namespace kv
