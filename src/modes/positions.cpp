// Trace positions, markers, paging, zoom and the mouse on the measuring screen.
#include "modes/positions.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "display/axis_labels.h"
#include "display/crosshair.h"
#include "display/display_refresh.h"
#include "display/scope_markers.h"
#include "display/trace_render.h"
#include "model/record_access.h"
#include "model/record_limits.h"
#include "platform/graph.h"
#include "screen/graphics_setup.h"
#include "screen/input.h"
#include "screen/mouse_areas.h"
#include "screen/mouse_cursor.h"
#include "screen/screen_layout.h"
#include "ui/dialogs.h"
#include "ui/popup.h"
#include "ui/window.h"

namespace kv {

PositionsState positions;

namespace {

constexpr int kColumns = kGraticuleColumns;
constexpr int kXyLimit = 250;          // the X-Y plot's horizontal position: −250 … 250 pixels
constexpr int kXyCentreX = 320;        // the X-Y plot's middle column on the screen
constexpr int kMaxMagnification = 20;
constexpr int kDragViewStepAtOne = 5;  // at magnification 1 a view drag moves at most this many columns a turn
constexpr int kAllReadouts = 79, kChannelReadouts = 80;
constexpr int kMarkerReach = 13;       // a press this close to a marker's centre row takes the marker
constexpr int kCrosshairReach = 10;    // a press this close to a crosshair line takes the crosshair
constexpr int kXyMarkReach = 15;       // a press this close to the X-Y position mark takes it
constexpr int kCrossArm = 10;          // the ZOOM cross: strokes of 2 × 10 + 1 pixels

struct PageLimits {
    int32_t first, last;
};

int magnificationOf(const DeviceRecord& r) { return std::max<int>(r.magnification, 1); }
int lastViewStart(const DeviceRecord& r) { return int(std::lround(kColumns - double(kColumns) / magnificationOf(r))); }
bool isXy(const DeviceRecord& r) { return r.channelMode == kChannelModeXyPlot; }
int verticalLimit() { return screenLayout.height / 2; }

bool hasLevelMarkers(DeviceKind device) { return device == DeviceKind::Live || device == DeviceKind::Hold; }

PageLimits pageLimits(DeviceKind device, const DeviceRecord& r)
{
    switch (device) {
    case DeviceKind::Live: return {-4, 0};
    case DeviceKind::Hold: return {-60, 56};
    case DeviceKind::Trans: return {0, transLastPage(r)};
    case DeviceKind::Spectrum:
    case DeviceKind::Volt: return {0, 0};
    }
    return {0, 0};
}

int pageStepOf(const DeviceRecord& r) { return std::max<int>(r.pageStep, 1); }

// The vertical value of an item: the level of a channel, or its trace position (X-Y PLOT: the plot's).
int itemValue(const DeviceRecord& r, int item)
{
    switch (item) {
    case 1: return r.markerPosition[1];
    case 2: return isXy(r) ? r.xyVerticalPosition : r.tracePosition[1];
    case 3: return r.tracePosition[2];
    default: return r.markerPosition[2];
    }
}

// Moves an item by delta pixels within the vertical limits; a trace position takes its channel's level
// along, so that the trigger point stays on the same part of the signal.
void shiftItem(DeviceRecord& r, int item, int delta)
{
    const int limit = verticalLimit();
    const auto shift = [&](int16_t& v) { v = int16_t(std::clamp(v + delta, -limit, limit)); };
    switch (item) {
    case 1: shift(r.markerPosition[1]); break;
    case 2:
        if (isXy(r)) {
            shift(r.xyVerticalPosition);
        } else {
            shift(r.tracePosition[1]);
            shift(r.markerPosition[1]);
        }
        break;
    case 3:
        shift(r.tracePosition[2]);
        shift(r.markerPosition[2]);
        break;
    default: shift(r.markerPosition[2]); break;
    }
}

// Shows a vertical change of the current record: the markers move (the item being dragged keeps its
// highlight), the record is stored and the traces redrawn where the device redraws on a change, then the
// channel labels and readouts follow.
void showVertical(DeviceKind device, const DeviceRecord& before, const DeviceRecord& after, int highlightedItem)
{
    if (highlightedItem) highlightMarker(before, highlightedItem);
    erasePositionMarkers(device, before);
    drawPositionMarkers(device, after);
    if (highlightedItem) highlightMarker(after, highlightedItem);
    storeCurrentRecordAndRedraw(after);
    updateLabels();
    refreshReadouts(kChannelReadouts);
}

// The horizontal labels after a change of the view, which refresh the readouts. TRANS's row shows the
// sample time, the number of samples and its data file, none of which a view change touches: it keeps
// the row and refreshes the readouts alone.
void viewLabels(DeviceKind device, const DeviceRecord& r)
{
    if (device != DeviceKind::Trans) {
        drawHorizontalLabels();
        return;
    }
    computeHorizontalValues(r.timeBase, r.magnification, r.magnifiedStart, r.viewPosition, r.channelMode);
    refreshReadouts(kAllReadouts);
}

// Shows a change of the view: the window marker, the traces, the page text and the axis labels.
void showView(DeviceKind device, const DeviceRecord& before, const DeviceRecord& after)
{
    eraseWindowMarker(before);
    drawWindowMarker(after);
    storeCurrentRecordAndRedraw(after);
    if (device != DeviceKind::Spectrum && after.viewPosition != before.viewPosition) drawPageText(after.viewPosition);
    viewLabels(device, after);
}

// The item range the device offers: both levels and positions in LIVE and HOLD, the positions elsewhere.
void itemRange(DeviceKind device, int& low, int& high)
{
    low = hasLevelMarkers(device) ? 1 : 2;
    high = hasLevelMarkers(device) ? 4 : 3;
}

void moveSelectedItem(DeviceKind device, int delta)
{
    DeviceRecord copy;
    if (!copyCurrentRecord(copy)) return;
    const DeviceRecord before = copy;
    shiftItem(copy, positions.selectedItem, delta);
    showVertical(device, before, copy, 0);
}

// Puts the X-Y plot's horizontal position (within its limits) and shows it: the mark under the graticule,
// the plot, the labels and the readouts.
void setXyPosition(DeviceKind device, int position)
{
    DeviceRecord copy;
    if (!copyCurrentRecord(copy)) return;
    const DeviceRecord before = copy;
    copy.xyHorizontalPosition = int16_t(std::clamp(position, -kXyLimit, kXyLimit));
    if (copy.xyHorizontalPosition == before.xyHorizontalPosition) return;
    erasePositionMarkers(device, before);
    drawPositionMarkers(device, copy);
    storeCurrentRecordAndRedraw(copy);
    updateLabels();
    refreshReadouts(kAllReadouts);
}

// Runs a drag while the left button stays held: step (pointer x, y at the cursor's cross) runs at the
// start and whenever the pointer moves. The cursor is off the screen during a step and shown at the
// pointer after it, so that nothing a step draws lands on the cursor's saved background. A step may move
// the pointer (mouseState.current and the driver's position).
template <class Step>
void whileLeftHeld(Step step)
{
    if (!mouseState.present) return;
    int lastX = INT_MIN, lastY = INT_MIN;
    for (;;) {
        pollButtonsHeld();
        if (inputState.key != kKeyEnter) break;
        const MouseSample& m = mouseState.current;
        if (m.x == lastX && m.y == lastY) continue;
        const bool shown = mouseCursorOnScreen();
        if (shown) trackMouseCursor(false);
        step(m.x + kMouseHotSpot, m.y + kMouseHotSpot);
        if (shown) trackMouseCursor(true);
        lastX = mouseState.current.x;
        lastY = mouseState.current.y;
    }
    inputState.key = kNoKey;
}

// Puts the pointer's cross at (x, y).
void pointAt(int x, int y)
{
    MouseSample& m = mouseState.current;
    m.x = int16_t(x - kMouseHotSpot);
    m.y = int16_t(y - kMouseHotSpot);
    setMousePosition(m);
}

// The item whose marker a press at the cross (x, y) takes, or 0. The marker columns reach a few pixels to
// each side; SPECTRUM and TRANS, without level markers, give the columns of the levels to the positions.
int markerItemAt(DeviceKind device, const DeviceRecord& r, int x, int y)
{
    int item = 0;
    if (isXy(r)) {
        if (x >= kPositionMarker1X - 10 && x <= kPositionMarker1X + 8) item = 2;
    } else if (x >= kLevelMarker1X - 4 && x <= kLevelMarker1X + 3) {
        item = 1;
    } else if (x >= kPositionMarker1X - 1 && x <= kPositionMarker1X + 8) {
        item = 2;
    } else if (x >= kPositionMarker2X - 4 && x <= kPositionMarker2X + 4) {
        item = 3;
    } else if (x >= kLevelMarker2X && x <= kLevelMarker2X + 7) {
        item = 4;
    }
    if (item == 0) return 0;
    if (!hasLevelMarkers(device)) item = std::clamp(item, 2, 3);
    return std::abs(y - markerRow(r, item)) < kMarkerReach ? item : 0;
}

// The band of the view bar and of the X-Y position mark under the graticule (drawn on rows bottom + 2 …
// bottom + 5), with a little room around; the axis labels below it keep their own clicks.
bool onBarRows(int y) { return y >= screenLayout.bottom - 1 && y <= screenLayout.bottom + 7; }

bool onViewBar(const DeviceRecord& r, int x, int y)
{
    if (isXy(r) || !onBarRows(y)) return false;
    const int start = kGraticuleLeft + magnificationWindowStart(r);
    const int width = kColumns / magnificationOf(r);
    return x > start - 11 && x < start + width + 11;
}

bool onXyMark(const DeviceRecord& r, int x, int y)
{
    return isXy(r) && onBarRows(y) && std::abs(x - (kXyCentreX - r.xyHorizontalPosition)) <= kXyMarkReach;
}

bool onCrosshair(const DeviceRecord& r, int x, int y)
{
    const ScreenLayout& s = screenLayout;
    if (x < kGraticuleLeft - 4 || x > kGraticuleRight + 4 || y < s.top || y > s.bottom) return false;
    return std::abs(x - (kGraticuleLeft + r.crosshairColumn)) <= kCrosshairReach ||
           std::abs(y - (s.top + r.crosshairRow)) <= kCrosshairReach;
}

// --- ZOOM WINDOW: the cross and the rubber rectangle, both inverted so that drawing twice removes them.

struct Cross {
    int column = 250; // 0 … 500
    int y = 0;        // screen row, top … bottom
};

void invertCross(const Cross& c)
{
    const ScreenLayout& s = screenLayout;
    const int x = kGraticuleLeft + c.column;
    const int colour = pc::getColor();
    pc::setWriteMode(pc::xorPut);
    pc::setColor(graphicsState.foregroundIndex);
    pc::line(x, std::max<int>(c.y - kCrossArm, s.top), x, std::min<int>(c.y + kCrossArm, s.bottom));
    // The horizontal stroke leaves out the middle, which the vertical one has inverted already.
    if (x > kGraticuleLeft) pc::line(std::max(x - kCrossArm, kGraticuleLeft), c.y, x - 1, c.y);
    if (x < kGraticuleRight) pc::line(x + 1, c.y, std::min(x + kCrossArm, kGraticuleRight), c.y);
    pc::setWriteMode(pc::copyPut);
    pc::setColor(colour);
}

void invertRectangle(const Cross& a, const Cross& b)
{
    const int x1 = kGraticuleLeft + std::min(a.column, b.column), x2 = kGraticuleLeft + std::max(a.column, b.column);
    const int y1 = std::min(a.y, b.y), y2 = std::max(a.y, b.y);
    const int colour = pc::getColor();
    pc::setWriteMode(pc::xorPut);
    pc::setColor(graphicsState.foregroundIndex);
    // Each corner belongs to one stroke only, so that a second pass restores every pixel.
    pc::line(x1, y1, x2, y1);
    if (y2 > y1) {
        pc::line(x1, y2, x2, y2);
        if (y2 - y1 > 1) {
            pc::line(x1, y1 + 1, x1, y2 - 1);
            if (x2 > x1) pc::line(x2, y1 + 1, x2, y2 - 1);
        }
    }
    pc::setWriteMode(pc::copyPut);
    pc::setColor(colour);
}

// Picks one point: the cross moves with the keys (the crosshair's steps) or with the mouse, whose pointer
// stands for the cross inside the trace area; Enter or the left button takes it, Esc or the right button
// cancels. The cross (and the rectangle from `first`) stay drawn when a point is taken.
bool pickPoint(Window& w, std::string_view prompt, Cross& cross, const Cross* first)
{
    const ScreenLayout& s = screenLayout;
    writeField(w, 2, kJustifyLeft, prompt);
    const auto draw = [&] {
        invertCross(cross);
        if (first) invertRectangle(*first, cross);
    };
    draw();
    pointAt(kGraticuleLeft + cross.column, cross.y);
    MouseSample seen = mouseState.current;
    for (;;) {
        readKeyboard();
        InputState& in = inputState;
        Cross next = cross;
        if (in.key == kNoKey && mouseState.present) {
            readMouseButtons();
            const MouseSample& m = mouseState.current;
            if (m.buttons == kLeftButton) in.key = kKeyEnter;
            else if (m.buttons == kRightButton) in.key = kKeyEsc;
            else if (m.x != seen.x || m.y != seen.y) {
                next.column = std::clamp(m.x + kMouseHotSpot - kGraticuleLeft, 0, kColumns);
                next.y = std::clamp(m.y + kMouseHotSpot, int(s.top), int(s.bottom));
            }
            seen = m;
        }
        const int h = crosshair.horizontalStep, v = crosshair.verticalStep;
        if (in.extended) {
            switch (in.key) {
            case kKeyHome: next.column -= h, next.y -= v; break;
            case kKeyUp: next.y -= v; break;
            case kKeyPgUp: next.column += h, next.y -= v; break;
            case kKeyLeft: next.column -= h; break;
            case kKeyRight: next.column += h; break;
            case kKeyEnd: next.column -= h, next.y += v; break;
            case kKeyDown: next.y += v; break;
            case kKeyPgDn: next.column += h, next.y += v; break;
            case kKeyDel: next = Cross{250, s.centre}; break;
            default: break;
            }
            next.column = std::clamp(next.column, 0, kColumns);
            next.y = std::clamp(next.y, int(s.top), int(s.bottom));
        } else if (in.key == '+' || in.key == '-') {
            stepSizeKey(in.key);
        } else if (in.key == kKeyEnter || in.key == kKeyEsc) {
            // The key is this dialog's: the dispatch that called ZOOM must not see it again.
            const bool taken = in.key == kKeyEnter;
            in.key = kNoKey;
            if (!taken) draw();
            return taken;
        }
        if (next.column != cross.column || next.y != cross.y) {
            draw();
            cross = next;
            draw();
        }
    }
}

constexpr std::array<std::string_view, 2> kZoomItems{"FULL", "WINDOW"};

// Shows a zoom: markers, window marker, traces, labels and readouts.
void showZoom(DeviceKind device, const DeviceRecord& before, const DeviceRecord& after)
{
    erasePositionMarkers(device, before);
    eraseWindowMarker(before);
    drawPositionMarkers(device, after);
    drawWindowMarker(after);
    storeCurrentRecordAndRedraw(after);
    updateLabels();
    viewLabels(device, after);
}

// Zooms one axis of a picture drawn at coordinate centre + position·base ∓ u·g (u the signal in pixels at
// gain 1, base = |g| where |g| ≥ 1, else 1; minus for rows, where larger signals stand higher, plus for the
// X of the X-Y plot, whose centre and position run the other way). The gain grows by factor (a gain below
// 1 counts as 1, the sign stays, at most the largest GAIN the channel settings take) and the position is
// chosen so that the signal now at `middle` comes to the centre. Returns the new position within ±limit.
int zoomAxis(Real48& gainField, int position, double factor, double middle, double centre, bool rows, int limit)
{
    const double g = gainField;
    const double base = std::abs(g) >= 1 ? std::abs(g) : 1.0;
    const double u = rows ? (centre + position * base - middle) / g : (middle - centre + position * base) / g;
    const double magnitude = std::min(std::max(std::abs(g), 1.0) * factor, kGainLimits.maximum);
    const double newGain = g < 0 ? -magnitude : magnitude;
    gainField = newGain;
    const long p = std::lround(u * (newGain < 0 ? -1.0 : 1.0));
    return int(std::clamp<long>(p, -limit, limit));
}

} // namespace

void resetPositions() { positions = PositionsState{}; }

int32_t transLastPage(const DeviceRecord& record) { return std::max(0, record.recordLength / 125 - 2); }

void limitMarkerItem(int low, int high)
{
    positions.selectedItem = int16_t(std::clamp<int>(positions.selectedItem, low, high));
}

void stepSizeKey(int key)
{
    const int h = screenLayout.height;
    CrosshairState& c = crosshair;
    DeviceRecord* r = currentRecordIfAny();
    const auto device = DeviceKind(shared.currentDevice);
    const bool paged = r && (device == DeviceKind::Live || device == DeviceKind::Hold || device == DeviceKind::Trans);
    if (key == '+') {
        c.verticalStep = int16_t(c.verticalStep == 1 ? h / 16 : h / 8);
        c.horizontalStep = int16_t(c.horizontalStep == 1 ? 25 : 50);
        if (paged) r->pageStep = int16_t(r->pageStep == 1 ? 2 : 4);
    } else if (key == '-') {
        c.verticalStep = int16_t(c.verticalStep == (h + 2) / 8 ? (h + 2) / 16 : 1);
        c.horizontalStep = int16_t(c.horizontalStep == 50 ? 25 : 1);
        if (paged) r->pageStep = int16_t(r->pageStep == 4 ? 2 : 1);
    }
}

void positionKey(int key)
{
    const auto device = DeviceKind(shared.currentDevice);
    const DeviceRecord* r = currentRecordIfAny();
    if (r == nullptr || !isTraceDevice(device)) return;
    int low = 1, high = 4;
    itemRange(device, low, high);
    limitMarkerItem(low, high);
    const int h = screenLayout.height;
    switch (key) {
    case '2': moveSelectedItem(device, crosshair.verticalStep); break;
    case '3': moveSelectedItem(device, h); break;
    case '8': moveSelectedItem(device, -crosshair.verticalStep); break;
    case '9': moveSelectedItem(device, -h); break;
    case '7': moveSelectedItem(device, -itemValue(*r, positions.selectedItem)); break;
    case '4':
    case '6':
        if (device == DeviceKind::Live && isXy(*r)) {
            const int step = key == '4' ? crosshair.horizontalStep : -crosshair.horizontalStep;
            setXyPosition(device, r->xyHorizontalPosition + step);
            break;
        }
        {
            const int span = high - low + 1;
            const int next = positions.selectedItem - low + (key == '4' ? span - 1 : 1);
            positions.selectedItem = int16_t(low + next % span);
        }
        break;
    default: break;
    }
}

void pageBack(DeviceKind device, DeviceRecord& r, int step)
{
    const int last = lastViewStart(r);
    int w = magnificationWindowStart(r) - step;
    if (device != DeviceKind::Spectrum && w < 0) {
        const PageLimits limits = pageLimits(device, r);
        const int64_t page = int64_t(r.viewPosition) - pageStepOf(r);
        if (page < limits.first) {
            r.viewPosition = limits.first;
            w = 0;
        } else {
            r.viewPosition = int32_t(page);
            w = last;
        }
    }
    r.magnifiedStart = int16_t(std::clamp(w, 0, last));
}

void pageForward(DeviceKind device, DeviceRecord& r, int step)
{
    const int last = lastViewStart(r);
    int w = magnificationWindowStart(r) + step;
    if (device != DeviceKind::Spectrum && w > last) {
        const PageLimits limits = pageLimits(device, r);
        if (r.viewPosition < limits.last) {
            r.viewPosition = int32_t(std::min<int64_t>(int64_t(r.viewPosition) + pageStepOf(r), limits.last));
            w = 0;
        } else {
            // The end of the record: the view stops there.
            r.viewPosition = limits.last;
        }
    }
    r.magnifiedStart = int16_t(std::clamp(w, 0, last));
}

void pagingKey(int key)
{
    const auto device = DeviceKind(shared.currentDevice);
    DeviceRecord copy;
    if (!isTraceDevice(device) || !copyCurrentRecord(copy)) return;
    const DeviceRecord before = copy;
    switch (key) {
    case kKeyHome: copy.magnifiedStart = 0; break;
    case kKeyEnd: copy.magnifiedStart = int16_t(lastViewStart(copy)); break;
    case kKeyPgDn: pageBack(device, copy, crosshair.horizontalStep); break;
    case kKeyPgUp: pageForward(device, copy, crosshair.horizontalStep); break;
    default: return;
    }
    showView(device, before, copy);
}

void mouseClick()
{
    const auto device = DeviceKind(shared.currentDevice);
    const DeviceRecord* record = currentRecordIfAny();
    if (record == nullptr) return;
    const MouseSample at = mouseState.current;
    const int x = at.x + kMouseHotSpot, y = at.y + kMouseHotSpot;
    if (isTraceDevice(device)) {
        const DeviceRecord& r = *record;
        if (const int item = markerItemAt(device, r, x, y)) {
            dragLevel(item);
            return;
        }
        if (onViewBar(r, x, y)) {
            dragView();
            return;
        }
        if (onXyMark(r, x, y)) {
            dragXYPosition();
            return;
        }
        if (onCrosshair(r, x, y)) {
            dragCrosshair();
            return;
        }
    }
    if (const int area = mouseAreaAt(at.x, at.y); area != 0 && positionHooks.runMouseArea)
        positionHooks.runMouseArea(area);
}

void dragLevel(int item)
{
    const auto device = DeviceKind(shared.currentDevice);
    if (currentRecordIfAny() == nullptr || !isTraceDevice(device)) return;
    positions.selectedItem = int16_t(item);
    const MouseSample start = mouseState.current;
    const int startValue = itemValue(currentRecord(), item);
    const ScreenLayout& s = screenLayout;
    highlightMarker(currentRecord(), item);
    // The pointer goes onto the marker, so that the marker moves with it and does not jump to it.
    pointAt(start.x + kMouseHotSpot, markerRow(currentRecord(), item));
    whileLeftHeld([&](int x, int y) {
        const int row = std::clamp<int>(y, s.top, s.bottom);
        if (row != y) pointAt(x, row);
        const int delta = row - s.centre - itemValue(currentRecord(), item);
        if (delta == 0) return;
        DeviceRecord copy = currentRecord();
        const DeviceRecord before = copy;
        shiftItem(copy, item, delta);
        showVertical(device, before, copy, item);
    });
    const bool shown = mouseCursorOnScreen();
    if (shown) trackMouseCursor(false);
    highlightMarker(currentRecord(), item);
    if (shown) trackMouseCursor(true);
    // The pointer goes back where the press was, moved as far as the marker went.
    MouseSample& m = mouseState.current;
    m.x = start.x;
    m.y = int16_t(start.y + itemValue(currentRecord(), item) - startValue);
    setMousePosition(m);
}

void dragXYPosition()
{
    if (currentRecordIfAny() == nullptr) return;
    const MouseSample start = mouseState.current;
    const int startValue = currentRecord().xyHorizontalPosition;
    const auto device = DeviceKind(shared.currentDevice);
    pointAt(kXyCentreX - startValue, start.y + kMouseHotSpot);
    whileLeftHeld([&](int x, int y) {
        const int column = std::clamp(x, kGraticuleLeft, kGraticuleRight);
        if (column != x) pointAt(column, y);
        setXyPosition(device, kXyCentreX - column);
    });
    MouseSample& m = mouseState.current;
    m.x = int16_t(start.x + startValue - currentRecord().xyHorizontalPosition);
    m.y = start.y;
    setMousePosition(m);
}

void dragView()
{
    const auto device = DeviceKind(shared.currentDevice);
    if (currentRecordIfAny() == nullptr || !isTraceDevice(device)) return;
    // Where on the bar the press took it: the pointer keeps that place relative to the view start.
    const int grab = mouseState.current.x + kMouseHotSpot - (kGraticuleLeft + magnificationWindowStart(currentRecord()));
    whileLeftHeld([&](int x, int y) {
        DeviceRecord copy = currentRecord();
        const int distance = x - grab - (kGraticuleLeft + magnificationWindowStart(copy));
        if (distance == 0) return;
        int step = std::abs(distance);
        if (magnificationOf(copy) == 1) step = std::min(step, kDragViewStepAtOne);
        const DeviceRecord before = copy;
        if (distance < 0) pageBack(device, copy, step);
        else pageForward(device, copy, step);
        showView(device, before, copy);
        pointAt(kGraticuleLeft + copy.magnifiedStart + grab, y);
    });
}

void dragCrosshair()
{
    const auto device = DeviceKind(shared.currentDevice);
    if (currentRecordIfAny() == nullptr || !isTraceDevice(device)) return;
    const ScreenLayout& s = screenLayout;
    whileLeftHeld([&](int x, int y) {
        DeviceRecord& r = currentRecord();
        const auto column = int16_t(std::clamp(x - kGraticuleLeft, 0, kColumns));
        const auto row = int16_t(std::clamp(y - s.top, 0, int(s.height)));
        if (column == r.crosshairColumn && row == r.crosshairRow) return;
        toggleCrosshair();
        r.crosshairColumn = column;
        r.crosshairRow = row;
        r.cursorCoordinates[1] = column;
        toggleCrosshair();
        refreshReadouts(kAllReadouts);
    });
}

void zoomFull(DeviceRecord& r, bool xyPlot)
{
    r.magnifiedStart = 0;
    r.magnification = 1;
    if (xyPlot) {
        r.xyVerticalPosition = 0;
        r.xyHorizontalPosition = 0;
    } else {
        r.tracePosition[1] = 0;
        r.tracePosition[2] = 0;
    }
    r.gain[1] = 1.0;
    r.gain[2] = 1.0;
}

void zoomWindow(DeviceRecord& r, bool xyPlot, int c1, int y1, int c2, int y2)
{
    const ScreenLayout& s = screenLayout;
    const int limit = verticalLimit();
    if (y1 != y2) {
        const double factor = double(s.height) / std::abs(y1 - y2);
        const double middle = (y1 + y2) / 2.0;
        if (xyPlot) {
            r.xyVerticalPosition =
                int16_t(zoomAxis(r.gain[2], r.xyVerticalPosition, factor, middle, s.centre, true, limit));
        } else {
            for (int k = 1; k <= 2; ++k)
                r.tracePosition[k] =
                    int16_t(zoomAxis(r.gain[k], r.tracePosition[k], factor, middle, s.centre, true, limit));
        }
    }
    if (c1 == c2) return;
    if (xyPlot) {
        // X: x = 320 − position·base + u·g, so the signal at the rectangle's middle comes to column 320.
        const double factor = double(kColumns) / std::abs(c1 - c2);
        const double middle = kGraticuleLeft + (c1 + c2) / 2.0;
        r.xyHorizontalPosition =
            int16_t(zoomAxis(r.gain[1], r.xyHorizontalPosition, factor, middle, kXyCentreX, false, kXyLimit));
        return;
    }
    const int oldMagnification = magnificationOf(r);
    const int start = magnificationWindowStart(r);
    int m = int(std::lround(double(kColumns) / std::abs(c1 - c2) * oldMagnification));
    m = std::clamp(m, 1, kMaxMagnification);
    while (kColumns % m != 0) ++m;
    r.magnification = int16_t(m);
    const long moved = std::lround(double(std::min(c1, c2)) / oldMagnification);
    r.magnifiedStart = int16_t(std::clamp<long>(start + moved, 0, lastViewStart(r)));
}

void chooseZoom()
{
    const auto device = DeviceKind(shared.currentDevice);
    DeviceRecord copy;
    if (!isTraceDevice(device) || !copyCurrentRecord(copy)) return;
    const PopupChoice choice =
        popupList(popupPosition(popupSlot::kZoom), positions.zoomItem, kJustifyCentre, kZoomItems, "ZOOM", "");
    if (choice.cancelled) return;
    positions.zoomItem = choice.index;
    const DeviceRecord before = copy;
    const bool xy = isXy(copy);
    if (choice.index == 1) {
        zoomFull(copy, xy);
        showZoom(device, before, copy);
        return;
    }
    const ScreenLayout& s = screenLayout;
    toggleCrosshair();
    Window w;
    openMessageWindow(w, WindowPosition{30, int16_t(pc::getMaxY() - 7 * kLineHeight - 12)}, 3, 48);
    Cross first{250, s.centre};
    Cross second;
    bool picked = pickPoint(w, "Select first point (use: cursor keys and Enter) ", first, nullptr);
    if (picked) {
        second = first;
        picked = pickPoint(w, "Select second point (use: cursor keys and Enter)", second, &first);
        if (picked) {
            invertCross(second);
            invertRectangle(first, second);
        }
        invertCross(first);
    }
    closeWindow(w);
    toggleCrosshair();
    if (!picked) return;
    // Rows are measured like the trace area's, columns as on the graticule.
    zoomWindow(copy, xy, first.column, first.y, second.column, second.y);
    if (device == DeviceKind::Spectrum && copy.spectrumLogAxis) {
        // The logarithmic axis has no magnification.
        copy.magnification = before.magnification;
        copy.magnifiedStart = before.magnifiedStart;
    }
    showZoom(device, before, copy);
}

} // namespace kv
