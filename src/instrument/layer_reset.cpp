// The reset of this layer's records.
#include "instrument/layer_reset.h"

#include "instrument/acquisition.h"
#include "instrument/configuration.h"
#include "instrument/detection.h"
#include "instrument/generator.h"
#include "instrument/instrument_tables.h"
#include "instrument/link.h"

namespace kv {

// Puts the link, detection, configuration, generator, tables, measurement results and acquisition
// hooks back to their defaults; the port is read again from the image marker, and the tables stay
// zeroed until buildLabelTables runs.
void resetInstrumentLayer()
{
    instrumentLink = LinkState{};
    detection = DetectionState{};
    configuration = ConfigurationState{};
    generator = GeneratorState{};
    tables = InstrumentTables{};
    resetMeasurementGlobals();
    acquisitionHooks = AcquisitionHooks{};
}

} // namespace kv
