// The transient recorder TRANS: recording on the screen or into a data file on the 100 Hz time base (not built yet).
#include "modes/transient.h"

#include "model/not_built.h"

namespace kv {

void transientStep() { reportNotBuilt("transientStep"); }

} // namespace kv
