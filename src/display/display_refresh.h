// The one entry point that redraws what the current device shows.
#pragma once

namespace kv {

// Redraws the current device's display (traces of LIVE, HOLD, SPECTRUM and TRANS; the meter of VOLT),
// with the mouse cursor taken off meanwhile when it lies over the area redrawn. Called by the main loop
// after every acquisition and by command handlers after a setting changes.
void refreshDeviceDisplay();

} // namespace kv
