// Logging of the voltmeter readings to a file or the printer (not built yet).
#include "modes/volt_logging.h"

#include "model/not_built.h"

namespace kv {

void acquireTo() { reportNotBuilt("acquireTo"); }
void chooseAcquireTime() { reportNotBuilt("chooseAcquireTime"); }
void chooseAcquireHysteresis() { reportNotBuilt("chooseAcquireHysteresis"); }

} // namespace kv
