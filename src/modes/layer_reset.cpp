// The reset of this layer's records.
#include "modes/layer_reset.h"

#include "modes/spectrum.h"
#include "modes/transient.h"

namespace kv {

void resetModesLayer()
{
    resetSpectrumCommands();
    resetTransient();
}

} // namespace kv
