// The one reset of this layer's records, for a fresh run and for tests.
#pragma once

namespace kv {

// Every record of the layer back to its start-up value: the menus' remembered entries and the hooks.
void resetPrefsLayer();

} // namespace kv
