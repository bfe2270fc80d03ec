// The reset of this layer's records.
#include "modes/layer_reset.h"

#include "modes/spectrum.h"

namespace kv {

void resetModesLayer()
{
    resetSpectrumCommands();
}

} // namespace kv
