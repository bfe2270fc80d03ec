// The one reset of this layer's records, for a fresh run and for tests.
#pragma once

namespace kv {

// The document viewer's and the plotter interpreter's records back to their start-up values.
void resetDocviewLayer();

} // namespace kv
