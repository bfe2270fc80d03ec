// Which label each panel key carries, per device, state and layout.
#include "ui/panel_labels.h"

#include "model/device_record.h"
#include "model/shared_state.h"
#include "ui/key_panel.h"

namespace kv {

namespace {

// Ten and seventeen blanks, the widths of an advanced and a simple label; writing one wipes the
// key's old text.
constexpr const char* kBlank10 = "          ";
constexpr const char* kBlank17 = "                 ";

void label(const DeviceRecord& r, int key, const char* text) { writeKeyLabel(r, key, text); }

// Writes only the advanced-layout keys that follow the record's state. In LIVE, SPECTRUM and VOLT
// they are the keys left nullptr in the device's column. In HOLD, key 2 also holds a blank in
// kHoldLabels, so running updateStaticLabels after this would blank the AUTO DISK label again.
void advancedStateLabels(const DeviceRecord& r)
{
    // Frozen gives key 1 FREEZE and key 2 ONE SHOT. Running gives key 1 the device's own text and
    // a blank key 2; in LIVE that is "LIVE" over an empty key.
    const auto freezeKeys = [&](const char* running) {
        label(r, 1, r.frozen ? "FREEZE    " : running);
        label(r, 2, r.frozen ? "ONE SHOT  " : kBlank10);
    };
    const auto slopeKey = [&] { label(r, 11, r.slopePositive ? "SLOPE +   " : "SLOPE -   "); };
    // The device comes from shared.currentDevice, not from the record passed in.
    switch (DeviceKind(shared.currentDevice)) {
    case DeviceKind::Live:
        freezeKeys("LIVE      ");
        slopeKey();
        break;
    case DeviceKind::Hold:
        slopeKey();
        label(r, 2, r.autoDiskWriting ? "AUTO DISK " : "NO DISK   ");
        break;
    case DeviceKind::Spectrum:
        freezeKeys("LIVE      ");
        label(r, 10, r.spectrumLogAxis ? "F-AXIS LOG" : "F-AXIS LIN");
        // The magnification and the distortion work on a linear axis only; their keys go blank.
        label(r, 8, r.spectrumLogAxis ? kBlank10 : "FREQ-MAG. ");
        label(r, 11, r.spectrumLogAxis ? kBlank10 : "DISTORTION");
        break;
    case DeviceKind::Volt: freezeKeys("MEASURE   "); break;
    // TRANS has no state keys in this layout; kTransLabels fills all 18.
    case DeviceKind::Trans: break;
    }
}

// Key 2 names the opposite of the frozen flag: a frozen record shows START, a running one STOP.
void simpleStateLabels(const DeviceRecord& r)
{
    const auto startKey = [&] { label(r, 2, r.frozen ? "START MEASUREMENT" : "STOP MEASUREMENT "); };
    const auto referenceKey = [&] { label(r, 3, r.referenceShown ? "REFERENCE = ON   " : "REFERENCE = OFF  "); };
    switch (DeviceKind(shared.currentDevice)) {
    case DeviceKind::Live:
    case DeviceKind::Spectrum:
    case DeviceKind::Trans:
        startKey();
        referenceKey();
        break;
    case DeviceKind::Hold: referenceKey(); break;
    case DeviceKind::Volt:
        startKey();
        // A count of 1 shows "2 DISPLAYS" and 2 shows "4 DISPLAYS". Any other value, 0 included,
        // shows "6 DISPLAYS".
        label(r, 4, r.displayCount == 1   ? "2 DISPLAYS       "
                    : r.displayCount == 2 ? "4 DISPLAYS       "
                                          : "6 DISPLAYS       ");
        break;
    }
}

// Keys 1 … 18 of the advanced layout, by device; nullptr where only the state labels write the key.
using AdvancedColumn = const char* [18];
// Entry i is key i + 1. The nullptr entries are keys 1, 2 and 11, which advancedStateLabels
// writes.
constexpr AdvancedColumn kLiveLabels = {nullptr, nullptr, "MODE      ", "CH1 SET   ", "CH2 SET   ", "ZOOM      ",
    "TIME/DIV  ", "TIME-MAG. ", "TIME-OUT  ", "HYSTERESIS", nullptr, "TRIGSOURCE", "PRINT     ", "COMMENT   ",
    "READ DISK ", "WRITE DISK", "DEVICE    ", "SETTINGS  "};
constexpr AdvancedColumn kHoldLabels = {"ONE SHOT  ", kBlank10, "MODE      ", "CH1 SET   ", "CH2 SET   ",
    "ZOOM      ", "TIME/DIV  ", "TIME-MAG. ", "TIME-OUT  ", "HYSTERESIS", nullptr, "TRIGSOURCE", "PRINT     ",
    "COMMENT   ", "READ DISK ", "WRITE DISK", "DEVICE    ", "SETTINGS  "};
constexpr AdvancedColumn kSpectrumLabels = {nullptr, nullptr, "MODE      ", "CH1 SET   ", "CH2 SET   ",
    "ZOOM      ", "FREQUENCY ", nullptr, "FFT OPTION", "F-AXIS LOG", nullptr, "HOLD->FFT ", "PRINT     ",
    "COMMENT   ", "READ DISK ", "WRITE DISK", "DEVICE    ", "SETTINGS  "};
// Keys 9 to 12 and 16 have no VOLT command and get blanks, so the previous device's labels do not
// stay.
constexpr AdvancedColumn kVoltLabels = {nullptr, nullptr, "DISPLAYS  ", "CH1 SET   ", "CH2 SET   ", "DIGIT SET ",
    "FREQUENCY ", "SOUND     ", kBlank10, kBlank10, kBlank10, kBlank10, "ACQUIRE TO", "TIME      ",
    "HYSTERESIS", kBlank10, "DEVICE    ", "SETTINGS  "};
constexpr AdvancedColumn kTransLabels = {"MEASURE   ", "CLEAR SCR ", "MODE      ", "CH1 SET   ", "CH2 SET   ",
    "ZOOM      ", "SAMPLETIME", "TIME-MAG. ", "SAMPLES   ", "GO TO     ", "FREQUENCY ", "MEAS. MODE",
    "PRINT     ", "COMMENT   ", "READ DISK ", kBlank10, "DEVICE    ", "SETTINGS  "};

// A nullptr entry is skipped, so whatever the state labels wrote on that key remains.
void writeColumn(const DeviceRecord& r, const AdvancedColumn& column)
{
    for (int key = 1; key <= 18; ++key)
        if (const char* text = column[key - 1]) label(r, key, text);
}

void advancedStaticLabels(const DeviceRecord& r)
{
    switch (DeviceKind(shared.currentDevice)) {
    case DeviceKind::Live: writeColumn(r, kLiveLabels); break;
    case DeviceKind::Hold: writeColumn(r, kHoldLabels); break;
    case DeviceKind::Spectrum: writeColumn(r, kSpectrumLabels); break;
    case DeviceKind::Volt: writeColumn(r, kVoltLabels); break;
    case DeviceKind::Trans: writeColumn(r, kTransLabels); break;
    }
}

void simpleStaticLabels(const DeviceRecord& r)
{
    label(r, 1, "MEASUREMENT TYPE ");
    const auto recordKeys = [&] {
        label(r, 4, "WIPE SCREEN      ");
        label(r, 5, "SAVE MEASUREMENT ");
        label(r, 6, "READ MEASUREMENT ");
        label(r, 7, "PRINT MEASUREMENT");
        label(r, 8, "MISCELLANEOUS    ");
    };
    switch (DeviceKind(shared.currentDevice)) {
    case DeviceKind::Live:
    case DeviceKind::Spectrum:
    case DeviceKind::Trans: recordKeys(); break;
    case DeviceKind::Hold:
        label(r, 2, "START MEASUREMENT");
        recordKeys();
        break;
    // Keys 2 and 4 are left to simpleStateLabels: START/STOP and the number of displays.
    case DeviceKind::Volt:
        // Key 3 has no command in VOLT; blanking it keeps a REFERENCE label of the previous device from
        // staying on a key that does nothing.
        label(r, 3, kBlank17);
        for (int key : {5, 6, 7}) label(r, key, kBlank17);
        label(r, 8, "MISCELLANEOUS    ");
        break;
    }
}

} // namespace

// A menuLayout that is neither kAdvancedMenu nor kSimpleMenu leaves every key as it was.
void updateStateLabels(const DeviceRecord& record)
{
    if (record.menuLayout == kAdvancedMenu) advancedStateLabels(record);
    else if (record.menuLayout == kSimpleMenu) simpleStateLabels(record);
}

void updateStaticLabels(const DeviceRecord& record)
{
    if (record.menuLayout == kAdvancedMenu) advancedStaticLabels(record);
    else if (record.menuLayout == kSimpleMenu) simpleStaticLabels(record);
}

} // namespace kv
