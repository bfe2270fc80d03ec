// The transient recorder TRANS: recording on the screen or into a data file on the 100 Hz time base (not built yet).
#pragma once

namespace kv {

// One turn of the transient recorder; called by the main loop while TRANS is current.
void transientStep();

} // namespace kv
