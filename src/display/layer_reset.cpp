// The reset of this layer's records.
#include "display/layer_reset.h"

#include "display/crosshair.h"
#include "display/meter_display.h"
#include "display/trace_render.h"
#include "display/trace_sources.h"
#include "display/volt_measurements.h"

namespace kv {

void resetDisplayLayer()
{
    // Every display-layer state goes back to its default; resetMeterDisplay also lays the meter
    // out again for one display pair.
    crosshair = CrosshairState{};
    traceSources = TraceSourceState{};
    resetDisplayGlobals();
    resetMeterDisplay();
    resetVoltMeasurements();
}

} // namespace kv
