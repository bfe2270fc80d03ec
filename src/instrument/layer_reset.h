// The one reset of this layer's records, for a fresh run and for tests.
#pragma once

namespace kv {

// Every record of the layer back to its start-up value: the link, the calibration, what the instrument was told, the tables, the measurement results and the hooks.
void resetInstrumentLayer();

} // namespace kv
