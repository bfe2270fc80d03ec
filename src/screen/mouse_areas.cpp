// The mouse areas of each device over its labels and title.
#include "screen/mouse_areas.h"

#include "model/device_record.h"
#include "model/record_access.h"
#include "model/shared_state.h"
#include "screen/screen_layout.h"

namespace kv {

MouseAreaState mouseAreas;

namespace {

// The channelMode value that adds the X-Y coupling and unit areas (26, 27) below the graticule.
constexpr int16_t kChannelModeXy = 6;
constexpr int16_t kMeterLeft = 36, kMeterMiddle = 320, kMeterRight = 604;

// The meter panels' top row: lower on the 200-line screens.
int16_t meterTop() { return screenLayout.screenClass == ScreenClass::large ? 10 : 8; }

// Resets one slot to all kOutOfReach, the value mouseAreaAt skips; callers here pass only numbers
// within 1 … 27.
void clearArea(int area) { mouseAreas.areas[size_t(area)] = MouseArea{}; }

void setScopeAreas(const DeviceRecord& r)
{
    const ScreenLayout& s = screenLayout;
    // Rows follow the layout: on the large class (top 20, textUnit 6) the coupling areas span y =
    // 20 − 6 − 10 = 4 to 26.
    const int top = s.top, bottom = s.bottom, u = s.textUnit, low = s.lowerLabelRow;
    // Every area is cleared first, so headings left by the VOLT screen (14 … 21) or X-Y areas from
    // an earlier mode cannot catch clicks on a scope screen.
    for (int a = 1; a <= kMouseAreaCount; ++a) clearArea(a);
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
    if (r.channelMode == kChannelModeXy) {
        set(mouseArea::kXyCoupling, 358, 376, low - u - 10, low + u);
        set(mouseArea::kXyUnit, 562, 597, low - u - 10, low - 4);
    }
}

void setVoltAreas()
{
    // With the large class t = 10 and u = 6, so the coupling and range areas span y = 24 … 46.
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

} // namespace

void setMouseArea(int area, int16_t x1, int16_t x2, int16_t y1, int16_t y2)
{
    // Numbers outside 1 … 27 are ignored, so the unused slot 0 is never written.
    if (area < 1 || area > kMouseAreaCount) return;
    mouseAreas.areas[size_t(area)] = MouseArea{x1, x2, y1, y2};
}

void setMouseAreas()
{
    const DeviceRecord* r = currentRecordIfAny();
    // Without a current record the table keeps whatever it held.
    if (!r) return;
    // Device kinds not listed here leave the table as it is.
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
    for (int a = 1; a <= kMouseAreaCount; ++a) {
        const MouseArea& m = mouseAreas.areas[size_t(a)];
        // Cleared slots are skipped, and the lowest number wins where areas overlap: a click at x
        // = 10 on the unit text's rows lies in areas 3 and 9 and returns 3.
        if (m == MouseArea{}) continue;
        if (x >= m.x1 && x <= m.x2 && y >= m.y1 && y <= m.y2) return a;
    }
    return 0;
}

} // namespace kv
