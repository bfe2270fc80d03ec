// Storage of the shared globals and the preferences.
#include "model/preferences.h"
#include "model/shared_state.h"

namespace kv {

SharedState shared;
Preferences preferences;

void timerTickHandler()
{
    // 32-bit counters that wrap, as the hardware counters' readers expect.
    shared.tickCount = int32_t(uint32_t(shared.tickCount) + 1u);
    shared.tickCount2 = int32_t(uint32_t(shared.tickCount2) + 1u);
}

} // namespace kv
