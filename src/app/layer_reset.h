// The one reset of this layer's records, for a fresh run and for tests.
#pragma once

namespace kv {

// Every record of the layer back to its start-up value: the requests, the menus' remembered choices, the dispatch, the device switch and the start-up's saved vectors.
void resetAppLayer();

} // namespace kv
