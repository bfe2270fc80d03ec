// The oscilloscope graticule of the trace devices.
#pragma once

namespace kv {

// Clears the screen above the key panel and draws the graticule in the drawing colour (the foreground
// index): dots of the inner horizontal divisions every 10 pixels, dots of the inner vertical divisions
// every sub-division, and a double frame. Called by the device switch for LIVE, HOLD, SPECTRUM and TRANS.
void drawGraticule();

} // namespace kv
