// The one reset of this layer's records, for a fresh run and for tests.
#pragma once

namespace kv {

// Every record of the layer back to its start-up value: the key panel, the popup places and the window heap.
void resetUiLayer();

} // namespace kv
