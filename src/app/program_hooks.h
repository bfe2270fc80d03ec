// The calls the lower layers make upward, wired to the program's handlers.
#pragma once

namespace kv {

// Fills every hook record of the layers below: the acquisition's range change, the input polls' print
// screen and left press, the hit test's mouse areas. Called first thing at start-up.
void installProgramHooks();

} // namespace kv
