// What a left click on each mouse area of the screen's labels does.
#pragma once

namespace kv {

// Runs the command of an area for the current device and redraws what it changed; false when the area
// has no command in the current device and channel mode. The last step of the mouse hit test.
bool runMouseArea(int area);

} // namespace kv
