// The one reset of this layer's records, for a fresh run and for tests.
#pragma once

namespace kv {

// Every record of the layer back to its start-up value: the shared state, the preferences and the not-built observer (the program memory is freed by its own call).
void resetModelLayer();

} // namespace kv
