// The DEVICE INFO window of the settings menu: where the instrument is, its numbers and calibration date.
#pragma once

namespace kv {

// Called by the settings menu. Detects the instrument; without one, a window with the three
// not-connected lines until a key. With one, the port, serial number and identification, software version
// and calibration date, " Please wait..." in the bottom line while the calibration is reloaded, then
// " Press a key to continue" until a key. The screen is left as it was.
void showDeviceInfo();

} // namespace kv
