// The screen shown while the program starts: adapter, mouse, colours, version and serial number, and
// the instrument detection's result on the status row.
#pragma once
#include <string>
#include <string_view>

namespace kv {

// The adapter line's text for a graphics driver number (" VGA 640x480", …).
std::string adapterText(int driver);
// The line about mouse and colours (" MOUSE AVAILABLE,  COLOURS ARE AVAILABLE WITH SETTINGS", …).
std::string mouseAndColourText(bool mousePresent, bool colourAvailable);

// Start-up step 10: draws the whole start-up screen. Reads the serial number from the instrument (which
// looks for it on the candidate ports); without one the serial number shows as -1.
void showStartupScreen();
// Writes a message centred on the start-up screen's status row (the detection result).
void showStartupMessage(std::string_view text);

} // namespace kv
