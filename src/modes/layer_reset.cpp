// The reset of this layer's records.
#include "modes/layer_reset.h"

#include "modes/distortion.h"
#include "modes/mode_options.h"
#include "modes/positions.h"
#include "modes/spectrum.h"
#include "modes/transient.h"
#include "modes/volt_logging.h"

namespace kv {

// Returns every record of the modes layer to its start-up state; the hook tables go back to their
// defaults (the option menus' to all null), so hooks set before this call are lost.
void resetModesLayer()
{
    resetSpectrumCommands();
    resetDistortion();
    resetVoltLogging();
    resetPositions();
    positionHooks = PositionHooks{};
    modeOptionHooks = ModeOptionHooks{};
    resetTransient();
}

} // namespace kv
