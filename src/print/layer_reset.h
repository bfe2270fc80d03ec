// The one reset of this layer's records, for a fresh run and for tests.
#pragma once

namespace kv {

// Every record of the layer back to its start-up value: the printer ports, the page and its texts, the
// print command's choice.
void resetPrintLayer();

} // namespace kv
