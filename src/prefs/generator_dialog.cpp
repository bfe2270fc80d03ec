// The signal generator dialog " SETTINGS CH1".
#include "prefs/generator_dialog.h"

#include <array>
#include <string_view>

#include "instrument/generator.h"
#include "ui/dialogs.h"
#include "ui/popup.h"
#include "ui/window.h"

namespace kv {

// The entry the dialog opens on. It is kept across calls, is set back to 1 by resetPrefsLayer, and
// is overwritten with each index chosen in generatorDialog.
GeneratorDialogState generatorDialogState;

namespace {

// Numbering starts at 1 so that each value equals the 1-based menu index, in the order of the
// items in generatorDialog; for example, index 3 is "Symetrie".
enum GeneratorEntry { kFrequencyEntry = 1, kWaveformEntry, kSymmetryEntry, kAmplitudeEntry, kOffsetEntry };

// One entry: the number asked for, then what it programs. A cancelled entry keeps the value and still
// programs it.
void actOn(int entry, DeviceRecord& r)
{
    switch (GeneratorEntry(entry)) {
    case kFrequencyEntry:
        r.generatorFrequency = askReal("Enter the frequency of the square wave generator", kGeneratorFrequencyMin,
                                       kGeneratorFrequencyMax, 2, r.generatorFrequency);
        setGeneratorFrequency(r.generatorFrequency);
        break;
    case kWaveformEntry:
        r.generatorWaveform = int16_t(askInteger("Signaal type", "1=Square; 2=Sine; 3=Triangle; 4=NoiseWave; 5=DcWave; 6=ZeroWave",
                                                 kSquare, kZeroWave, r.generatorWaveform));
        // A newly chosen waveform starts symmetric; the stored symmetry is kept for the next full application.
        loadWaveform(buildWaveform(r.generatorWaveform, 50.0));
        // Once the new waveform is loaded, the frequency held in the record is programmed again.
        setGeneratorFrequency(r.generatorFrequency);
        break;
    case kSymmetryEntry:
        r.generatorSymmetry = askReal("Symetrie", kGeneratorSymmetryMin, kGeneratorSymmetryMax, 2, r.generatorSymmetry);
        // The waveform is rebuilt with the entered symmetry, and then the levels and the frequency
        // are sent again, in that order.
        loadWaveform(buildWaveform(r.generatorWaveform, r.generatorSymmetry));
        setGeneratorLevels(r.generatorAmplitude, r.generatorOffset);
        setGeneratorFrequency(r.generatorFrequency);
        break;
    case kAmplitudeEntry:
        r.generatorAmplitude = askReal("Signaal amplitude", 0.0, kGeneratorAmplitudeMax, 4, r.generatorAmplitude);
        setGeneratorLevels(r.generatorAmplitude, r.generatorOffset);
        break;
    case kOffsetEntry:
        // The offset range is symmetric: with a limit of 12.0 it runs from -12.0 to 12.0, with
        // four decimals.
        r.generatorOffset = askReal("Signaal offset", -kGeneratorOffsetMax, kGeneratorOffsetMax, 4, r.generatorOffset);
        setGeneratorLevels(r.generatorAmplitude, r.generatorOffset);
        break;
    }
}

} // namespace

void generatorDialog(DeviceRecord& record)
{
    static constexpr std::array<std::string_view, 5> items = {"Frequentie", "Signal soort", "Symetrie", "Amplitude", "DC level"};
    WindowPosition& slot = popupPosition(popupSlot::kGeneratorMenu);
    Window w;
    openMenuWindow(w, slot, generatorDialogState.choice, items, " SETTINGS CH1", "Esc: Exit");
    for (;;) {
        // The choice is stored before actOn runs, so the next run of this loop, or the next call
        // of the dialog, opens on the last entry used; Esc leaves the loop and closes the window.
        const PopupChoice c = runMenuWindow(w, slot, generatorDialogState.choice, items);
        if (c.cancelled) break;
        generatorDialogState.choice = c.index;
        actOn(c.index, record);
    }
    closeMenuWindow(w);
}

} // namespace kv
