// The reset of this layer's records.
#include "modes/layer_reset.h"

#include "modes/positions.h"
#include "modes/spectrum.h"

namespace kv {

void resetModesLayer()
{
    resetSpectrumCommands();
    resetPositions();
    positionHooks = PositionHooks{};
}

} // namespace kv
