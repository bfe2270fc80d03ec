// The display step of the current device, with the mouse cursor kept out of the way.
#include "display/display_refresh.h"

#include "core/pending.h"
#include "core/shared_state.h"
#include "display/screen_layout.h"
#include "display/trace_render.h"
#include "ui/mouse_cursor.h"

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
    if (takeOff) {
        m.cursorHidden = false;
        showMouseCursor();
    }
}

} // namespace kv
