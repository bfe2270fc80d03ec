// The signal generator dialog: waveform, frequency, symmetry, amplitude and DC offset of a device's
// generator, each programmed into the instrument as soon as it is entered.
#pragma once

#include "model/device_record.h"

namespace kv {

// The dialog's remembered entry for the run of the program (1 at the first use).
struct GeneratorDialogState {
    int choice = 1;
};
extern GeneratorDialogState generatorDialogState;

// The limits of the dialog's entries.
inline constexpr double kGeneratorFrequencyMin = 0.001, kGeneratorFrequencyMax = 25'000'000.0;
inline constexpr double kGeneratorSymmetryMin = 1.0, kGeneratorSymmetryMax = 99.0;
inline constexpr double kGeneratorAmplitudeMax = 12.0;
inline constexpr double kGeneratorOffsetMax = 12.0;

// GENERATOR of the settings menu: edits the generator fields of record (a copy the caller writes back)
// in place and programs the instrument after every entry, until Esc; pending input is discarded then.
void generatorDialog(DeviceRecord& record);

} // namespace kv
