// The start-up defaults of the program's per-run globals and of the five devices.
#include "app/device_defaults.h"

#include "analysis/spectrum_analysis.h"
#include "app/app_state.h"
#include "app/command_line.h"
#include "display/trace_render.h"
#include "display/volt_measurements.h"
#include "files/settings_files.h"
#include "instrument/acquisition.h"
#include "model/record_defaults.h"
#include "model/shared_state.h"
#include "modes/spectrum.h"
#include "screen/graphics_setup.h"

namespace kv {

// Fills the per-run globals and records in this order; every device record is filled after
// applyCommandLine, so a start device named on the command line only changes which device is
// current.
void loadDefaults()
{
    resetMeasurementGlobals();
    resetVoltMeasurements();
    // LIVE is set before the command line is read, so parameters 1 and 2 can override it;
    // startRequested is cleared first so that only a START parameter sets it.
    shared.currentDevice = int16_t(DeviceKind::Live);
    app.startRequested = false;

    applyCommandLine();

    // A previousDevice of 0 makes the first switchDevice build the whole screen, whatever device
    // is current.
    shared.previousDevice = 0;
    app.keypadToggle = true;
    resetDisplayGlobals();
    resetSpectra();
    resetSpectrumCommands();

    // Integer half of the graticule height, the same for all five records; a height of 401 gives
    // row 200.
    auto centreRow = int16_t(graticuleHeight() / 2);
    for (DeviceKind kind : {DeviceKind::Live, DeviceKind::Hold, DeviceKind::Spectrum, DeviceKind::Volt, DeviceKind::Trans}) {
        applyDeviceDefaults(kind, *shared.recordOf[size_t(kind)], centreRow, defaultDirectory(defaultDataDirectoryOf(kind)));
    }

    resetTraceBuffers();
}

} // namespace kv
