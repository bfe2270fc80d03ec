// The command behind each mouse area of the labels and the title.
#include "app/mouse_commands.h"

#include "app/channel_settings.h"
#include "app/device_switch.h"
#include "app/scope_commands.h"
#include "app/select_settings.h"
#include "display/axis_labels.h"
#include "display/crosshair.h"
#include "display/display_refresh.h"
#include "display/meter_display.h"
#include "display/volt_measurements.h"
#include "model/record_access.h"
#include "model/shared_state.h"
#include "modes/mode_options.h"
#include "screen/mouse_areas.h"

namespace kv {

namespace {

constexpr int16_t kChannelModeCh2 = 2, kChannelModeXy = 6;

// Channel modes that show both channels' labels, each on its own side.
bool showsBothChannels(int16_t mode) { return mode == 3 || mode == 4 || mode == 5 || mode == 7; }
// The channel whose labels stand on the left: channel 2 when it is shown alone or as the Y of X-Y PLOT.
int leftChannel(int16_t mode) { return mode == kChannelModeCh2 || mode == kChannelModeXy ? 2 : 1; }


// The channel an area of the channel labels acts on in the current device and channel mode, or 0. VOLT
// always shows channel 1 on the left and channel 2 on the right.
int channelOfArea(int area, const DeviceRecord& r)
{
    const bool volt = DeviceKind(shared.currentDevice) == DeviceKind::Volt;
    const bool leftSide = area == mouseArea::kCoupling1 || area == mouseArea::kRange1 || area == mouseArea::kFirstUnit;
    if (volt) return leftSide ? 1 : 2;
    if (leftSide) return leftChannel(r.channelMode);
    return showsBothChannels(r.channelMode) ? 2 : 0;
}

} // namespace


bool runMouseArea(int area)
{
    DeviceRecord copy;
    if (!copyCurrentRecord(copy)) return false;
    const auto device = DeviceKind(shared.currentDevice);
    const bool xy = device != DeviceKind::Volt && copy.channelMode == kChannelModeXy;
    const bool simple = copy.menuLayout == 1;
    switch (area) {
    case mouseArea::kCoupling1:
    case mouseArea::kCoupling2:
    case mouseArea::kXyCoupling: {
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
        if (xy) {
            chooseInputRange(1, copy);
            storeCurrentRecord(copy);
            updateLabels();
        } else {
            chooseTimeBase();
        }
        return true;
    case mouseArea::kTitle:
        if (simple) selectSettings();
        else deviceMenu(0);
        return true;
    case mouseArea::kChannelMode: chooseChannelMode(0); return true;
    default: break;
    }
    if (area >= mouseArea::kFirstMeasure && area <= mouseArea::kLastSource) {
        if (device != DeviceKind::Volt) return false;
        // These menus change the VOLT record itself.
        DeviceRecord& volt = currentRecord();
        const DeviceRecord before = volt;
        if (area <= mouseArea::kLastMeasure) chooseMeasureType(area - mouseArea::kFirstMeasure + 1, volt);
        else chooseDisplayFunction(area - mouseArea::kFirstSource + 1, volt);
        restartChangedDisplays(before, volt);
        refreshDeviceDisplay();
        drawMeterHeadings();
        return true;
    }
    return false;
}

} // namespace kv
