// The display step of the current device, with the mouse cursor kept out of the way.
#include "display/display_refresh.h"

#include "display/crosshair.h"
#include "display/meter_display.h"
#include "display/volt_measurements.h"
#include "instrument/detection.h"
#include "model/record_access.h"
#include "model/shared_state.h"
#include "screen/screen_layout.h"
#include "display/trace_render.h"
#include "screen/graphics_setup.h"
#include "screen/mouse_cursor.h"
#include "screen/video_draw.h"
#include "platform/graph.h"

namespace kv {

namespace {

// The cursor square touches the area the device redraws.
bool cursorOverDeviceArea(DeviceKind device, int x, int y)
{
    const ScreenLayout& s = screenLayout;
    switch (device) {
    case DeviceKind::Live:
    case DeviceKind::Hold:
    case DeviceKind::Spectrum:
    case DeviceKind::Trans: return 60 < x && x < kGraticuleRight && s.top - 10 < y && y < s.bottom;
    case DeviceKind::Volt: {
        const MeterPanelBounds m = meterPanelBounds();
        return m.left - 10 < x && x < m.right && s.textUnit * 8 + m.top - 10 < y && y < m.bottom;
    }
    }
    return false;
}

void refreshDevice(DeviceKind device)
{
    switch (device) {
    case DeviceKind::Live:
    case DeviceKind::Hold:
    case DeviceKind::Spectrum:
    case DeviceKind::Trans: refreshTraces(); break;
    case DeviceKind::Volt: refreshMeter(); break;
    }
}

} // namespace

void showInstrumentMissing()
{
    if (!detection.missing) return;
    // Near the top of the traces, where a trace at its zero line leaves room; below the meter's panels.
    const int y = DeviceKind(shared.currentDevice) == DeviceKind::Volt ? meterPanelBounds().bottom + screenLayout.textUnit
                                                                      : screenLayout.top + 2 * screenLayout.textUnit;
    writeLabel(pc::centreText, pc::topText, (kGraticuleLeft + kGraticuleRight) / 2, y, kNoInstrumentText);
}

void refreshDeviceDisplay()
{
    const DeviceKind device = DeviceKind(shared.currentDevice);
    MouseState& m = mouseState;
    const bool takeOff = mouseCursorOnScreen() && cursorOverDeviceArea(device, m.drawn.x, m.drawn.y);
    if (takeOff) {
        m.cursorHidden = true;
        hideMouseCursor();
    }
    refreshDevice(device);
    // A trace may have run through the words; the meter leaves them alone.
    if (device != DeviceKind::Volt) showInstrumentMissing();
    if (takeOff) {
        m.cursorHidden = false;
        showMouseCursor();
    }
}

void storeCurrentRecordAndRedraw(const DeviceRecord& copy)
{
    if (currentRecordIfAny() == nullptr) return;
    auto kind = DeviceKind(shared.currentDevice);
    bool redraw = true;
    switch (kind) {
    case DeviceKind::Live:
        storeCurrentRecord(copy);
        redraw = currentRecord().frozen != 0;
        break;
    case DeviceKind::Hold:
    case DeviceKind::Spectrum:
    case DeviceKind::Trans: storeCurrentRecord(copy); break;
    case DeviceKind::Volt: break;
    }
    if (redraw) refreshDeviceDisplay();
}

void setColourDisplay(bool on)
{
    GraphicsState& g = graphicsState;
    // Turning black and white off twice would save the black-and-white table over the chosen colours.
    if (on == g.colourDisplay) return;
    if (on && !g.colourAvailable) return;
    g.colourDisplay = on;
    if (on) {
        g.colourTable = g.savedColourTable;
    } else {
        g.savedColourTable = g.colourTable;
        g.colourTable = blackAndWhiteTable();
    }
    applyPalette();
    if (DeviceKind(shared.currentDevice) == DeviceKind::Volt) {
        // Lit segments take another colour index now: the digits are drawn whole again.
        blankAllDisplays();
        invalidateDisplay(1);
        invalidateDisplay(2);
    }
    refreshDeviceDisplay();
    switch (DeviceKind(shared.currentDevice)) {
    case DeviceKind::Live:
    case DeviceKind::Hold:
    case DeviceKind::Spectrum:
    case DeviceKind::Trans: toggleCrosshair(); break;
    case DeviceKind::Volt: break;
    }
}

} // namespace kv
