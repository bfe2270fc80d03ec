// Logging of the voltmeter readings to a file or the printer (not built yet).
#pragma once

namespace kv {

// ACQUIRE TO of VOLT.
void acquireTo();
// TIME (the acquire time) of VOLT.
void chooseAcquireTime();
// HYSTERESIS IN % of VOLT.
void chooseAcquireHysteresis();

} // namespace kv
