// The start-up defaults of the five devices, as a table by device over the template.
#include "model/record_defaults.h"

#include <array>
#include <string>


namespace kv {

namespace {

constexpr int kKeep = -1; // the template's value stays

// One device's column of the defaults; kKeep leaves the template's value.
struct DeviceDefaults {
    int couplingAc;          // both channels
    int slopePositive;
    int slopeBoth;
    int voltFrequencyMode;
    int spectrumDecibel;     // both channels
    int autoRange;           // both channels
    int pageStep;
    int channelMode;
    int recordLength;
    bool unitImpedance;      // referenceImpedance[1] and relativeValue[1] := 1.0
    bool shownFollows;       // lastRange := range and lastTimeBase := timeBase
    bool resetMagnification; // magnification := 1, magnifiedStart := 0
    int timeBase;
    int triggerSource;
    int triggerTimeOut;
    int triggerHysteresis;
    bool resetFftWindow;     // fftWindow := 1, averagesIndex := 1
    bool resetPositions;     // tracePosition and markerPosition := 0
    int transMode;
    double sampleTime;       // negative: keep
    bool placeCrosshair;     // crosshair and reference point at column 250 on the centre row
    int dataDirectory;       // default directory of the device's data files
    double generatorFrequency;
};

constexpr std::array<DeviceDefaults, 5> kDefaults = {{
    // LIVE
    {kKeep, 1, 0, kKeep, kKeep, 1, 4, 1, 500, true, true, true, 2, kKeep, 4, 4, false, true, kKeep, -1.0, true, 2, 2000.0},
    // HOLD
    {kKeep, 1, kKeep, kKeep, kKeep, 1, 4, 1, 7500, false, true, true, 2, kKeep, 4, 4, false, true, kKeep, -1.0, true, 2, 2000.0},
    // SPECTRUM
    {kKeep, kKeep, kKeep, kKeep, 0, 1, kKeep, 1, 500, false, true, true, 18, 12, 1, kKeep, true, false, kKeep, -1.0, true, 3, 2000.0},
    // VOLT
    {kKeep, kKeep, kKeep, 0, kKeep, 1, kKeep, 3, 500, false, false, false, 4, kKeep, kKeep, kKeep, false, false, kKeep, -1.0, false, 4, 2000.0},
    // TRANS
    {0, 1, kKeep, kKeep, kKeep, 0, 4, kKeep, 30000, false, false, true, 3, kKeep, 4, 2, false, true, 1, 0.05, true, 5, 1000.0},
}};

template <class T>
void setIf(T& field, int value)
{
    if (value != kKeep) field = T(value);
}

template <class T, int N>
void setBothIf(OneBased<T, N>& field, int value)
{
    if (value == kKeep) return;
    field[1] = T(value);
    field[2] = T(value);
}

const DeviceDefaults& defaultsOf(DeviceKind kind)
{
    switch (kind) {
    case DeviceKind::Live: return kDefaults[0];
    case DeviceKind::Hold: return kDefaults[1];
    case DeviceKind::Spectrum: return kDefaults[2];
    case DeviceKind::Volt: return kDefaults[3];
    case DeviceKind::Trans: return kDefaults[4];
    }
    return kDefaults[0];
}

} // namespace

int defaultDataDirectoryOf(DeviceKind kind) { return defaultsOf(kind).dataDirectory; }

void applyDeviceDefaults(DeviceKind kind, DeviceRecord& r, int16_t centreRow, std::string_view dataDirectory)
{
    const DeviceDefaults& d = defaultsOf(kind);
    r = recordTemplate();
    setBothIf(r.couplingAc, d.couplingAc);
    setIf(r.slopePositive, d.slopePositive);
    setIf(r.slopeBoth, d.slopeBoth);
    setIf(r.voltFrequencyMode, d.voltFrequencyMode);
    setBothIf(r.spectrumDecibel, d.spectrumDecibel);
    setBothIf(r.autoRange, d.autoRange);
    setIf(r.pageStep, d.pageStep);
    r.viewPosition = 0;
    setIf(r.channelMode, d.channelMode);
    setIf(r.recordLength, d.recordLength);
    if (d.unitImpedance) {
        r.referenceImpedance[1] = 1.0;
        r.relativeValue[1] = 1.0;
    }
    r.range[1] = 12;
    r.range[2] = 12;
    setIf(r.timeBase, d.timeBase);
    if (d.shownFollows) {
        r.lastRange = r.range;
        r.lastTimeBase = r.timeBase;
    }
    if (d.resetMagnification) {
        r.magnification = 1;
        r.magnifiedStart = 0;
    }
    setIf(r.triggerSource, d.triggerSource);
    setIf(r.triggerTimeOut, d.triggerTimeOut);
    setIf(r.triggerHysteresis, d.triggerHysteresis);
    if (d.resetFftWindow) {
        r.fftWindow = 1;
        r.averagesIndex = 1;
    }
    if (d.resetPositions) {
        r.tracePosition = {};
        r.markerPosition = {};
    }
    r.ch2InputMode = 1;
    setIf(r.transMode, d.transMode);
    // The recorder's empty record counts as taken at the time set, so that its readouts step by it.
    if (d.sampleTime >= 0) r.sampleTime = r.sampleInterval = d.sampleTime;
    if (d.placeCrosshair) {
        r.crosshairColumn = 250;
        r.crosshairRow = centreRow;
        r.cursorCoordinates[1] = 250;
        r.cursorCoordinates[2] = 0;
        r.cursorCoordinates[3] = centreRow;
        r.cursorCoordinates[4] = 250;
    }
    r.dataFileName.assign(std::string(dataDirectory) + "DATA_1");
    r.settingsComment.assign("");
    r.generatorWaveform = 2;
    r.generatorAmplitude = 1.0;
    r.generatorFrequency = d.generatorFrequency;
    r.generatorSymmetry = 50.0;
    r.generatorOffset = 0.0;
    r.generatorReserved = 0.0;
}

} // namespace kv
