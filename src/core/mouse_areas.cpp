// The mouse areas of each device over its labels and title, and the command behind each.
#include "core/mouse_areas.h"

#include "core/device_record.h"
#include "core/device_switch.h"
#include "core/pending.h"
#include "display/trace_render.h"
#include "ui/key_panel.h"
#include "core/record_access.h"
#include "core/shared_state.h"
#include "display/axis_labels.h"
#include "display/display_refresh.h"
#include "display/screen_layout.h"

namespace kv {

// The area table that setMouseArea and clearArea write and mouseAreaAt reads; slots 1 …
// kMouseAreaCount are used, and a slot equal to a default MouseArea{} counts as empty.
MouseAreaState mouseAreas;

namespace {

constexpr int16_t kChannelModeCh2 = 2, kChannelModeXy = 6;
// Meter column positions that the VOLT areas are laid out from; for example, the channel 1
// coupling area spans x 284 … 308 (kMeterMiddle - 36 … kMeterMiddle - 12).
constexpr int16_t kMeterLeft = 36, kMeterMiddle = 320, kMeterRight = 604;

// The meter panels' top row: lower on the 200-line screens.
int16_t meterTop() { return screenLayout.screenClass == ScreenClass::large ? 10 : 8; }

// Channel modes that show both channels' labels, each on its own side.
bool showsBothChannels(int16_t mode) { return mode == 3 || mode == 4 || mode == 5 || mode == 7; }
// The channel whose labels stand on the left: channel 2 when it is shown alone or as the Y of X-Y PLOT.
int leftChannel(int16_t mode) { return mode == kChannelModeCh2 || mode == kChannelModeXy ? 2 : 1; }

// Unlike setMouseArea this has no range check, so callers must pass 1 … kMouseAreaCount.
void clearArea(int area) { mouseAreas.areas[size_t(area)] = MouseArea{}; }

void setScopeAreas(const DeviceRecord& r)
{
    const ScreenLayout& s = screenLayout;
    const int top = s.top, bottom = s.bottom, u = s.textUnit, low = s.lowerLabelRow;
    // Everything is cleared first so that areas left by VOLT's meter headings or by an earlier X-Y
    // mode cannot answer clicks on the scope screen.
    for (int a = 1; a <= kMouseAreaCount; ++a) clearArea(a);
    // The lambda narrows to int16_t; setMouseArea drops area numbers outside the table. The y
    // bounds follow the layout: with top = 100 and textUnit = 14, the coupling areas run from y 76
    // to 114.
    const auto set = [](int area, int x1, int x2, int y1, int y2) {
        setMouseArea(area, int16_t(x1), int16_t(x2), int16_t(y1), int16_t(y2));
    };
    set(mouseArea::kCoupling1, 39, 57, top - u - 10, top + u);
    set(mouseArea::kCoupling2, 576, 594, top - u - 10, top + u);
    set(mouseArea::kFirstUnit, -4, 28, top + u - 10, top + 2 * u);
    set(mouseArea::kFirstUnit + 1, 581, 613, top + u - 10, top + 2 * u);
    set(mouseArea::kRange1, -4, 44, top - u - 10, bottom + u);
    set(mouseArea::kRange2, 581, 629, top - u - 10, bottom + u);
    set(mouseArea::kTimeBase, 49, 562, low - u - 10, low - 4);
    set(mouseArea::kTitle, 52, 206, top - 2 * u - 10, top);
    set(mouseArea::kChannelMode, 204, 310, top - 2 * u - 10, top);
    // The two X-Y areas exist only in channel mode 6; in other modes they stay empty from the
    // clearing above.
    if (r.channelMode == kChannelModeXy) {
        set(mouseArea::kXyCoupling, 358, 376, low - u - 10, low + u);
        set(mouseArea::kXyUnit, 562, 597, low - u - 10, low - 4);
    }
}

void setVoltAreas()
{
    // The VOLT y bounds sit four to six text units under the meter top, e.g. from 4u to 10 + 6u on
    // the large screen.
    const int t = meterTop(), u = screenLayout.textUnit;
    const auto set = [](int area, int x1, int x2, int y1, int y2) {
        setMouseArea(area, int16_t(x1), int16_t(x2), int16_t(y1), int16_t(y2));
    };
    // Areas 3 … 8 and 14 … 21 belong to the meter headings, which set them as they draw.
    for (int a : {mouseArea::kTimeBase, mouseArea::kChannelMode, mouseArea::kXyCoupling, mouseArea::kXyUnit})
        clearArea(a);
    set(mouseArea::kCoupling1, kMeterMiddle - 36, kMeterMiddle - 12, t + 4 * u - 10, t + 6 * u);
    set(mouseArea::kCoupling2, kMeterRight - 36, kMeterRight - 12, t + 4 * u - 10, t + 6 * u);
    set(mouseArea::kRange1, kMeterMiddle - 128, kMeterMiddle - 40, t + 4 * u - 10, t + 6 * u);
    set(mouseArea::kRange2, kMeterRight - 128, kMeterRight - 40, t + 4 * u - 10, t + 6 * u);
    set(mouseArea::kTitle, kMeterLeft - 5, kMeterRight - 5, t - u - 10, t + u);
}

// The channel an area of the channel labels acts on in the current device and channel mode, or 0. VOLT
// always shows channel 1 on the left and channel 2 on the right.
int channelOfArea(int area, const DeviceRecord& r)
{
    // The device comes from shared.currentDevice, not from the record passed in.
    const bool volt = DeviceKind(shared.currentDevice) == DeviceKind::Volt;
    const bool leftSide = area == mouseArea::kCoupling1 || area == mouseArea::kRange1 || area == mouseArea::kFirstUnit;
    if (volt) return leftSide ? 1 : 2;
    // Left-side areas follow leftChannel, and right-side areas act only in modes that show both
    // channels. For example, mode 6 gives 2 on the left and 0 on the right, and mode 1 gives 1 and
    // 0.
    if (leftSide) return leftChannel(r.channelMode);
    return showsBothChannels(r.channelMode) ? 2 : 0;
}

} // namespace

void setMouseArea(int area, int16_t x1, int16_t x2, int16_t y1, int16_t y2)
{
    // Out-of-range area numbers are ignored silently.
    if (area < 1 || area > kMouseAreaCount) return;
    mouseAreas.areas[size_t(area)] = MouseArea{x1, x2, y1, y2};
}

void setMouseAreas()
{
    const DeviceRecord* r = currentRecordIfAny();
    // With no current record the table is left as it was.
    if (!r) return;
    switch (DeviceKind(shared.currentDevice)) {
    case DeviceKind::Live:
    case DeviceKind::Hold:
    case DeviceKind::Spectrum:
    case DeviceKind::Trans: setScopeAreas(*r); break;
    case DeviceKind::Volt: setVoltAreas(); break;
    }
}

int mouseAreaAt(int x, int y)
{
    // Areas are tested in ascending order, and bounds are inclusive, so where rectangles overlap
    // (Range1 covers the coupling and unit areas on the left) the lower-numbered area wins; 0
    // means no area was hit.
    for (int a = 1; a <= kMouseAreaCount; ++a) {
        const MouseArea& m = mouseAreas.areas[size_t(a)];
        if (m == MouseArea{}) continue;
        if (x >= m.x1 && x <= m.x2 && y >= m.y1 && y <= m.y2) return a;
    }
    return 0;
}

bool runMouseArea(int area)
{
    // Most commands edit a copy and write it back with storeCurrentRecord before redrawing the
    // labels. The result is true when the area had a command here and false when it does not apply
    // to the current device or mode.
    DeviceRecord copy;
    // Without a current record nothing is done.
    if (!copyCurrentRecord(copy)) return false;
    const auto device = DeviceKind(shared.currentDevice);
    // X-Y holds only for trace devices; VOLT ignores its channel mode here.
    const bool xy = device != DeviceKind::Volt && copy.channelMode == kChannelModeXy;
    const bool simple = copy.menuLayout == 1;
    switch (area) {
    case mouseArea::kCoupling1:
    case mouseArea::kCoupling2:
    case mouseArea::kXyCoupling: {
        // The X-Y coupling area always acts on channel 1, the channel drawn along the bottom axis.
        // The toggle turns any nonzero value into 0 and 0 into 1.
        const int c = area == mouseArea::kXyCoupling ? 1 : channelOfArea(area, copy);
        if (c == 0) return false;
        copy.couplingAc[c] = copy.couplingAc[c] ? 0 : 1;
        storeCurrentRecord(copy);
        updateLabels();
        return true;
    }
    case mouseArea::kFirstUnit:
    case mouseArea::kFirstUnit + 1: {
        const int c = channelOfArea(area, copy);
        if (c == 0) return false;
        chooseUnit(c, copy);
        storeCurrentRecord(copy);
        updateLabels();
        // A unit change also redraws the VOLT meter headings, or the Spectrum display and its
        // readouts.
        if (device == DeviceKind::Volt) drawMeterHeadings();
        if (device == DeviceKind::Spectrum) {
            refreshDeviceDisplay();
            refreshReadouts(79);
        }
        return true;
    }
    case mouseArea::kFirstUnit + 2:
    case mouseArea::kFirstUnit + 3:
    case mouseArea::kFirstUnit + 4:
    case mouseArea::kLastUnit:
        if (device != DeviceKind::Volt) return false;
        // The unit number is the area's offset from kFirstUnit plus one, so kFirstUnit + 2 chooses
        // unit 3, up to kLastUnit; these areas act only on VOLT.
        chooseUnit(area - mouseArea::kFirstUnit + 1, copy);
        storeCurrentRecord(copy);
        updateLabels();
        drawMeterHeadings();
        return true;
    case mouseArea::kXyUnit:
        chooseUnit(1, copy);
        storeCurrentRecord(copy);
        updateLabels();
        return true;
    case mouseArea::kRange1:
    case mouseArea::kRange2: {
        const int c = channelOfArea(area, copy);
        if (c == 0) return false;
        chooseInputRange(c, copy);
        storeCurrentRecord(copy);
        updateLabels();
        refreshReadouts(79);
        return true;
    }
    case mouseArea::kTimeBase:
        // In X-Y the bottom row shows channel 1's values instead of time, so a click there chooses
        // channel 1's input range.
        if (xy) {
            chooseInputRange(1, copy);
            storeCurrentRecord(copy);
            updateLabels();
        } else {
            chooseTimeBase();
        }
        return true;
    case mouseArea::kTitle:
        // menuLayout 1 opens the settings selection from the title; any other layout opens the
        // device menu.
        if (simple) selectSettings();
        else deviceMenu(0);
        return true;
    case mouseArea::kChannelMode: chooseChannelMode(0); return true;
    default: break;
    }
    // The measure areas must come directly before the source areas in numbering, because both
    // ranges are tested as one span and split at kLastMeasure.
    if (area >= mouseArea::kFirstMeasure && area <= mouseArea::kLastSource) {
        if (device != DeviceKind::Volt) return false;
        // These menus change the VOLT record itself.
        if (area <= mouseArea::kLastMeasure) chooseMeasureType(area - mouseArea::kFirstMeasure + 1, currentRecord());
        else chooseDisplayFunction(area - mouseArea::kFirstSource + 1, currentRecord());
        refreshDeviceDisplay();
        drawMeterHeadings();
        return true;
    }
    // Area numbers with no command, including 0, return false.
    return false;
}

} // namespace kv
