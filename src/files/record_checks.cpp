// The check of a device record read from a file, field by field, against the values its users take.
#include "files/record_checks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "model/record_access.h"
#include "model/record_limits.h"

namespace kv {

namespace {

constexpr int16_t kLiveRecordLength = 500, kHoldRecordLength = 7500, kSpectrumRecordLength = 500;
constexpr int kHalfGraticule = kTallestGraticule / 2;
// SPECTRUM puts a channel switched to dB at 128 / gain - 128 rows, which the smallest gain takes this far.
constexpr int kFarthestTracePosition = int(kTallestGraticule / 2 / kSmallestGain) + kTallestGraticule / 2;
constexpr int kXyHalfWidth = 250; // the X-Y plot's horizontal position, in columns from the centre
constexpr int kColumns = 500;
constexpr std::array<int16_t, 6> kMagnifications = {1, 2, 4, 5, 10, 20};
constexpr std::array<int16_t, 3> kPageSteps = {1, 2, 4};

template <class T>
void within(T& value, int lowest, int highest)
{
    value = T(std::clamp<int64_t>(value, lowest, highest));
}

// A real outside its range is set to the nearest bound; one inside keeps its stored bytes.
void withinReal(Real48& value, double lowest, double highest)
{
    const double v = value;
    if (v < lowest) value = lowest;
    else if (v > highest) value = highest;
}

// As within, and a magnitude below `smallest` becomes `smallest` with its sign (0 becomes +smallest),
// so that the value can divide.
void withinAwayFromZero(Real48& value, double lowest, double highest, double smallest)
{
    withinReal(value, lowest, highest);
    const double v = value;
    if (std::fabs(v) < smallest) value = v < 0 ? -smallest : smallest;
}

void flag(uint8_t& value)
{
    if (value > 1) value = 1;
}

template <int N>
void flags(OneBased<uint8_t, N>& values)
{
    for (int i = 1; i <= N; ++i) flag(values[i]);
}

// The member of a set of allowed values nearest to a value; the smaller on a tie.
template <size_t N>
void nearestOf(int16_t& value, const std::array<int16_t, N>& allowed)
{
    int16_t best = allowed[0];
    for (int16_t a : allowed)
        if (std::abs(int(value) - a) < std::abs(int(value) - best)) best = a;
    value = best;
}

template <int N>
void counted(Str<N>& text)
{
    if (text.length > N) text.length = uint8_t(N);
}

} // namespace

bool checkDeviceRecord(DeviceKind device, DeviceRecord& r)
{
    if (r.storedKind != int16_t(device)) return false;

    for (int c = 1; c <= 2; ++c) flag(r.couplingAc[c]);
    flag(r.spectrumFromHold);
    flag(r.slopePositive);
    flag(r.autoDiskWriting);
    flag(r.slopeBoth);
    flag(r.voltFrequencyMode);
    flags(r.spectrumDecibel);
    flag(r.spectrumLogAxis);
    flags(r.autoRange);
    flags(r.relativeOn);
    flag(r.frozen);
    flags(r.overRange);
    flags(r.underRange);
    flags(r.spectrumMaxMode);
    flag(r.referenceShown);

    nearestOf(r.pageStep, kPageSteps);
    within(r.acquireTarget, 1, 2);
    within(r.channelMode, 1, 7);

    switch (device) {
    case DeviceKind::Live: r.recordLength = kLiveRecordLength; break;
    case DeviceKind::Hold: r.recordLength = kHoldRecordLength; break;
    case DeviceKind::Spectrum: r.recordLength = kSpectrumRecordLength; break;
    case DeviceKind::Volt:
    case DeviceKind::Trans: within(r.recordLength, 1, kMaxSampleCount); break;
    }
    // The view position counts quarter screens of 125 samples; the last page of TRANS starts two quarter
    // pages before the record's end.
    switch (device) {
    case DeviceKind::Live: within(r.viewPosition, -4, 0); break;
    case DeviceKind::Hold: within(r.viewPosition, -60, 56); break;
    case DeviceKind::Trans: within(r.viewPosition, 0, std::max(0, r.recordLength / 125 - 2)); break;
    case DeviceKind::Spectrum:
    case DeviceKind::Volt: within(r.viewPosition, 0, 0); break;
    }

    for (int d = 1; d <= 6; ++d) {
        within(r.measureType[d], 1, 10);
        within(r.displayFunction[d], 1, 16);
        withinAwayFromZero(r.gain[d], kGainLimits.minimum, kGainLimits.maximum, kSmallestGain);
        withinReal(r.unitsOffset[d], kUnitsOffsetLimits.minimum, kUnitsOffsetLimits.maximum);
        withinAwayFromZero(r.unitsPerVolt[d], kDisplayUnitsPerVoltLimits.minimum, kDisplayUnitsPerVoltLimits.maximum,
                           kSmallestUnitsPerVolt);
        withinReal(r.referenceImpedance[d], kImpedanceLimits.minimum, kImpedanceLimits.maximum);
        withinReal(r.relativeValue[d], kRelativeValueLimits.minimum, kRelativeValueLimits.maximum);
        withinReal(r.compareHigh[d], kCompareLimits.minimum, kCompareLimits.maximum);
        withinReal(r.compareLow[d], kCompareLimits.minimum, kCompareLimits.maximum);
        withinReal(r.dcLevel[d], kDcLevelLimits.minimum, kDcLevelLimits.maximum);
        counted(r.unitText[d]);
    }

    within(r.ch2InputMode, 1, 4); // 0, the mode of old files, means Scope Mode
    for (int c = 1; c <= 2; ++c) {
        r.range[c] = clampRange(inputKindOf(r, c), r.range[c]);
        // The recorded range is limited by its user as the range is; here only to the largest table.
        within(r.lastRange[c], 1, 12);
    }

    nearestOf(r.magnification, kMagnifications);
    if (isTraceDevice(device)) within(r.magnifiedStart, 0, kColumns - kColumns / r.magnification);

    // Time/div and frequency ranges 1..18; CENTER FREQ. 1..9, TRANS also 10 (AUTO FREQ).
    const int timeBases = device == DeviceKind::Volt ? 9 : device == DeviceKind::Trans ? 10 : 18;
    within(r.timeBase, 1, timeBases);
    within(r.lastTimeBase, 1, timeBases);
    within(r.holdTimeBase, 1, 18);
    within(r.triggerSource, 1, 12);
    within(r.triggerTimeOut, 1, 12);
    // VOLT keeps its acquisition hysteresis in percent here.
    within(r.triggerHysteresis, 1, device == DeviceKind::Volt ? 50 : 12);
    within(r.fftWindow, 1, 5);
    within(r.averagesIndex, 1, 8);

    within(r.xyVerticalPosition, -kHalfGraticule, kHalfGraticule);
    within(r.xyHorizontalPosition, -kXyHalfWidth, kXyHalfWidth);
    for (int c = 1; c <= 2; ++c) {
        within(r.tracePosition[c], -kFarthestTracePosition, kFarthestTracePosition);
        within(r.markerPosition[c], -kHalfGraticule, kHalfGraticule);
    }

    within(r.transMode, 1, 5);
    switch (device) {
    case DeviceKind::Trans: {
        const double shortest = r.transMode == 1 ? kMomentalSampleTime
                                : r.timeBase == 1 ? kSampleTimeFastCentre
                                                  : kSampleTimeOther;
        withinReal(r.sampleTime, shortest, kMaxSampleTime);
        withinReal(r.sampleInterval, kMomentalSampleTime, kMaxSampleTime);
        break;
    }
    case DeviceKind::Volt: withinReal(r.sampleTime, 0, kMaxAcquireTime); [[fallthrough]];
    case DeviceKind::Live:
    case DeviceKind::Hold:
    case DeviceKind::Spectrum: withinReal(r.sampleInterval, 0, kMaxSampleTime); break;
    }

    within(r.crosshairColumn, 0, kColumns);
    within(r.crosshairRow, 0, kTallestGraticule);
    within(r.cursorCoordinates[1], 0, kColumns);
    within(r.cursorCoordinates[2], 0, kColumns);
    within(r.cursorCoordinates[3], 0, kTallestGraticule);
    within(r.cursorCoordinates[4], 0, kColumns);

    // A record never measured holds a date and time of zeros.
    within(r.measuredTime[1], 0, 23);
    within(r.measuredTime[2], 0, 59);
    within(r.measuredTime[3], 0, 59);
    within(r.measuredTime[4], 0, 99);
    within(r.measuredDate[1], 0, 9999);
    within(r.measuredDate[2], 0, 12);
    within(r.measuredDate[3], 0, 31);
    within(r.measuredDate[4], 0, 6);

    counted(r.dataFileName);
    counted(r.shownFileName);
    counted(r.referenceFileName);
    for (int i = 1; i <= 3; ++i) counted(r.commentLines[i]);
    for (int i = 1; i <= 3; ++i) counted(r.settingsText[i]);
    counted(r.settingsComment);
    within(r.commentLineCount, 0, 3);

    within(r.generatorWaveform, 1, 6);
    withinReal(r.generatorAmplitude, 0, 12);
    withinReal(r.generatorFrequency, kLowestGeneratorEntry, kHighestGeneratorEntry);
    withinReal(r.generatorSymmetry, 1, 99);
    withinReal(r.generatorOffset, -12, 12);

    within(r.displayCount, 1, 3);
    within(r.menuLayout, 1, 2);
    within(r.lowSound, 1, 8);
    within(r.highSound, 1, 8);
    within(r.passSound, 1, 8);
    within(r.failSound, 1, 8);
    return true;
}

} // namespace kv
