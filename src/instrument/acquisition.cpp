// The acquisitions of every device: arm, wait for the trigger, read the sample memory, check the range.
#include "instrument/acquisition.h"

#include <algorithm>
#include <cmath>

#include "model/record_access.h"
#include "model/record_limits.h"
#include "model/shared_state.h"
#include "instrument/detection.h"
#include "instrument/instrument_tables.h"
#include "instrument/link.h"
#include "platform/machine.h"

namespace kv {

AcquisitionHooks acquisitionHooks;

AcquisitionState acquisition;

void resetMeasurementGlobals()
{
    acquisition = AcquisitionState{};
    // A VOLT record not measured yet reads as 0 V, not as the bottom of the range.
    for (int c = 1; c <= 2; ++c) acquisition.voltRecord[c].fill(kSampleCentre);
    for (int c = 1; c <= 2; ++c) acquisition.transCount[c] = kSampleCentre;
}

ScratchRecord::ScratchRecord()
{
    for (auto& ch : channel) ch.samples.fill(kSampleCentre);
    writtenFirst.fill(SampleRecord::kLast + 1);
    writtenLast.fill(SampleRecord::kFirst - 1);
}

void ScratchRecord::put(int c, int32_t k, int16_t value)
{
    const size_t i = size_t(c - 1);
    channel[i][k] = value;
    writtenFirst[i] = std::min(writtenFirst[i], k);
    writtenLast[i] = std::max(writtenLast[i], k);
}

void ScratchRecord::clear()
{
    for (size_t i = 0; i < channel.size(); ++i) {
        if (writtenFirst[i] <= writtenLast[i])
            std::fill(&channel[i][writtenFirst[i]], &channel[i][writtenLast[i]] + 1, kSampleCentre);
        writtenFirst[i] = SampleRecord::kLast + 1;
        writtenLast[i] = SampleRecord::kFirst - 1;
    }
}

namespace {

constexpr uint8_t kKeySpace = 32;
// Ticks per second as the time-outs count them.
constexpr double kTicksPerSecond = 20;
// Ticks after which the short positioning run is given up.
constexpr int32_t kPositionRunTicks = 10;
// Reads of one channel until its read ends at the expected address.
constexpr int kReadAttempts = 3;
// Rate of the positioning run.
constexpr double kPositionRunRate = 50'000'000.0;
// Acquisition set-ups of VOLT and TRANS put the trigger level markers out of the way.
constexpr int16_t kMarkerAside = 128;
// The spectrum record: samples per channel before and after the trigger point.
constexpr int32_t kSpectrumReadLength = 1029;

void resetTicks(int32_t& counter)
{
    pc::InterruptsOff off;
    counter = 0;
}

int32_t ticksOf(const int32_t& counter)
{
    pc::InterruptsOff off;
    return counter;
}

// What the acquisition waits see on the keyboard. A plain Space that forces the trigger is taken; any
// other key stays in the keyboard buffer, ends the wait and reaches the command dispatch.
enum class KeySeen { none, space, other };

KeySeen lookAtKeys(int /*pollKind*/, bool spaceForces)
{
    if (!pc::dosCharReady()) return KeySeen::none;
    pc::KeyStroke key{};
    if (!pc::biosPeekKey(key)) return KeySeen::none;
    if (spaceForces && key.character == kKeySpace) {
        pc::biosReadKey();
        return KeySeen::space;
    }
    return KeySeen::other;
}

// Between two status polls of a run that lasts longer than a tick, let the time pass.
void pauseIfLong(double expectedSeconds)
{
    if (expectedSeconds * kTicksPerSecond > 1) pc::waitForTick();
}

// Waits for the armed instrument: forces the trigger once timeOutTicks have passed (unless mayForce is
// off: INFINITE), and with spaceForces a Space forces it at once and the wait goes on until the record is
// complete or spaceTicks have passed. Ends on the finished bit or another key.
bool waitForTrigger(int32_t timeOutTicks, int32_t spaceTicks, bool mayForce, bool spaceForces, double expectedSeconds,
                    int pollKind)
{
    resetTicks(shared.tickCount);
    for (;;) {
        if (mayForce && ticksOf(shared.tickCount) > timeOutTicks) forceTrigger();
        const KeySeen seen = lookAtKeys(pollKind, spaceForces);
        if (seen == KeySeen::space) {
            resetTicks(shared.tickCount);
            forceTrigger();
            while (!acquisitionFinished() && ticksOf(shared.tickCount) <= spaceTicks) pauseIfLong(expectedSeconds);
        }
        if (acquisitionFinished()) return true;
        if (seen == KeySeen::other) return false;
        pauseIfLong(expectedSeconds);
    }
}

// Waits without forcing until finished or a key.
bool waitFinishedOrKey(double expectedSeconds, int pollKind)
{
    for (;;) {
        if (acquisitionFinished()) return true;
        if (lookAtKeys(pollKind, false) != KeySeen::none) return false;
        pauseIfLong(expectedSeconds);
    }
}

double runSeconds(const AcquisitionSettings& s) { return (s.postTrigger + s.readLength) / std::max(1.0, s.rate); }

int16_t limitedSample(int32_t v) { return int16_t(std::clamp(v, 0, 4095)); }

// Copies channel c's read (positions -n .. n + 5) into dest; with interleave the other channel's memory
// holds the second converter's samples of the same input, which fill the even positions after the
// converter correction, while c's own samples fill the odd ones.
template <class Dest>
void copyChannel(const AcquisitionSettings& s, const ScratchRecord& scratch, int c, int32_t n, Dest& dest)
{
    const int first = Dest::kFirst, last = Dest::kLast;
    if (!s.interleave) {
        for (int32_t k = -n; k <= n + 5; ++k)
            if (k >= first && k <= last && k >= SampleRecord::kFirst && k <= SampleRecord::kLast) dest[k] = scratch[c][k];
        return;
    }
    const int other = c == 1 ? 2 : 1;
    const double clip = detection.calibration.clipCal[size_t(c)];
    const int32_t band = std::abs(roundHalfAway(clip / 10000.0 * 2048));
    for (int32_t k = -n / 2; k <= (n + 5) / 2; ++k) {
        if (k < SampleRecord::kFirst || k > SampleRecord::kLast) continue;
        int32_t w = roundHalfAway((scratch[other][k] - 2048) * clip / 10000.0) + 2048;
        w = std::clamp(w, 2048 - band, 2048 + band);
        if (2 * k >= first && 2 * k <= last) dest[2 * k] = limitedSample(w);
        if (2 * k - 1 >= first && 2 * k - 1 <= last) dest[2 * k - 1] = scratch[c][k];
    }
}

// The scope devices' copy by channel mode, with the range flags.
template <class Dest>
void copyByMode(DeviceRecord& r, const AcquisitionSettings& s, const ScratchRecord& scratch, int32_t n, Dest& d1, Dest& d2)
{
    switch (s.channelMode) {
    case 1:
    case 5:
        r.overRange[1] = s.overRange[1];
        r.underRange[1] = s.underRange[1];
        copyChannel(s, scratch, 1, n, d1);
        break;
    case 2:
        r.overRange[2] = s.overRange[2];
        r.underRange[2] = s.underRange[2];
        copyChannel(s, scratch, 2, n, d2);
        break;
    case 3:
    case 4:
    case 6:
    case 7: // ALTERNATE (no popup offers it; a settings file can) shows both channels of the one record
        for (int c = 1; c <= 2; ++c) {
            r.overRange[c] = s.overRange[c];
            r.underRange[c] = s.underRange[c];
        }
        copyChannel(s, scratch, 1, n, d1);
        copyChannel(s, scratch, 2, n, d2);
        break;
    default: break;
    }
}

void clearRangeFlags(DeviceRecord& r)
{
    for (int c = 1; c <= 2; ++c) r.overRange[c] = r.underRange[c] = 0;
}

// The acquisitions' scratch, made once and cleared for each record.
ScratchRecord& clearedScratch()
{
    if (!acquisition.scratch) acquisition.scratch = std::make_unique<ScratchRecord>();
    else acquisition.scratch->clear();
    return *acquisition.scratch;
}

// After auto-ranging, before the settings are built: when a range of a channel the mode shows moved away
// from the range the shown record was taken with, the device's labels and crosshair readouts follow at
// once (the traces follow with the refresh after the acquisition).
void redrawOnRangeChange(DeviceKind kind, const DeviceRecord& r)
{
    const ShownChanges c = changesSinceShown(r);
    bool changed = false;
    switch (r.channelMode) {
    case 1:
    case 5: changed = c.range1; break;
    case 2: changed = c.range2; break;
    default: changed = c.range1 || c.range2; break;
    }
    if (!changed || DeviceKind(shared.currentDevice) != kind) return;
    if (acquisitionHooks.rangesChanged) acquisitionHooks.rangesChanged();
}

// LIVE and HOLD: the same acquisition into their own buffers.
template <class Dest>
void acquireScope(DeviceKind kind, Dest& d1, Dest& d2)
{
    DeviceRecord& r = recordOf(kind);
    ScratchRecord& scratch = clearedScratch();
    autoRangeStep(r);
    redrawOnRangeChange(kind, r);
    AcquisitionSettings s;
    buildAcquisitionSettings(r, s);
    s.interleave = r.timeBase == 1 && (r.channelMode == 1 || r.channelMode == 5);
    programInputs(s);
    programAcquisition(s);
    const double sampleTime = screenTimeOf(r.timeBase) / kSamplesPerScreen;
    const int16_t timeOut = int16_t(std::clamp<int>(r.triggerTimeOut, 1, 12));
    const int32_t t1 = roundHalfAway(sampleTime * kTicksPerSecond * kTimeOutSamples[size_t(timeOut)]) + 1;
    const double spaceSamples = kind == DeviceKind::Hold ? 10.0 * 15 : 10.0;
    const int32_t t2 = roundHalfAway(sampleTime * kTicksPerSecond * spaceSamples) + 1;
    const bool finished = waitForTrigger(t1, t2, timeOut != kTimeOutInfinite, true, runSeconds(s), kPollMainLoop);
    if (kind == DeviceKind::Live) stopAcquisition();
    if (finished) {
        s.range[1] = r.range[1];
        s.range[2] = r.range[2];
        readRecord(s, scratch);
        copyByMode(r, s, scratch, r.recordLength, d1, d2);
    } else {
        clearRangeFlags(r);
    }
}

// The address counter of the sample memory.
int32_t memoryAddress() { return 256 * readRegister(regs::kAddressHigh) + readRegister(regs::kAddressLow); }

// Runs the memory forward to target at the top rate without sampling anything of interest, so that the
// bulk read begins there.
void positioningRun(const AcquisitionSettings& s, int32_t target)
{
    inOneSequence([&] {
        writeRegister(regs::kPostTriggerLow, uint8_t(uint32_t(target) & 0xFF));
        writeRegister(regs::kPostTriggerHigh, uint8_t((uint32_t(target) >> 8) & 0xFF));
        // on a copy: the record keeps the rate it was taken with, which picks the alignment of the next channel
        AcquisitionSettings fast = s;
        fast.rate = kPositionRunRate;
        programTimebase(s.channelMode, s.interleave, fast);
        writeRegister(regs::kTriggerMode, 3);
        writeRegister(regs::kControl, kControlPositionArm);
        writeRegister(regs::kCommand, 86);
        writeRegister(regs::kCommand, 0);
        writeRegister(regs::kControl, kControlPositionRun);
    });
    resetTicks(shared.tickCount2);
    while (!acquisitionFinished() && ticksOf(shared.tickCount2) <= kPositionRunTicks) {}
    writeRegister(regs::kControl, kControlStop);
}

struct Alignment {
    int32_t lead; // how far before start the positioning run stops (start != 0)
    int32_t g;    // added to every position
    int32_t e;    // samples at the end not read
    int32_t f;    // dummy clocks after the read
};

Alignment alignmentFor(bool fromStart, uint8_t source, bool slow)
{
    if (fromStart) {
        if (source == kSourceFreeRun || slow) return {0, 3, 5, 5};
        if (source == kSourcePrecise) return {0, -2, 3, 3};
        return {0, 5, 5, 5};
    }
    if (slow) return {5, 0, 5, 8};
    if (source == kSourcePrecise) return {2, -2, 3, 3};
    return {6, 1, 5, 9};
}

// A VOLT or TRANS set-up with the markers aside, a rising slope and both channels read.
void voltStyleSettings(AcquisitionSettings& s, int16_t hysteresis)
{
    for (int a = 1; a <= 3; ++a) {
        s.markerPosition[a] = kMarkerAside;
        s.hysteresis[a] = hysteresis;
        s.slope[a] = kSlopeRising;
    }
    s.channelMode = 3;
    s.readLength = 0;
}

} // namespace

void readChannel(int c, AcquisitionSettings& s, ScratchRecord& scratch, int32_t span, int32_t start)
{
    stopAcquisition();
    const RangeKind kind = rangeKindOf(c, s.ch2InputMode);
    const int r = s.range[c];
    const double value = rangeValueOf(kind, r);
    const double smaller = rangeValueOf(kind, std::max(r - 1, 3));
    const int32_t amount = value > 0 ? roundHalfAway(smaller * 0.9 / value * 2048) : 0;
    const int32_t upper = 2048 + amount, lower = 2048 - amount;
    s.overRange[c] = 0;
    s.underRange[c] = 1;
    for (int32_t k = std::max(-s.readLength, SampleRecord::kFirst); k <= 0; ++k) scratch.put(c, k, kSampleCentre);

    const bool slow = s.rate <= kSlowRateThresholdHz;
    const Alignment a = alignmentFor(start == 0, s.triggerSource, slow);
    if (start == 0) {
        writeRegister(regs::kCommand, 86);
        writeRegister(regs::kCommand, 2);
    } else {
        positioningRun(s, start - a.lead);
    }
    writeRegister(regs::kReadSelect, c == 1 ? 1 : 0);
    writeRegister(regs::kRangeCode, uint8_t(configuration.rangeCode | kRangeCodeReading));
    writeRegister(regs::kControl, kControlBulkRead);
    bool over = false, inBand = true;
    const int32_t last = s.postTrigger - a.e;
    uint16_t chunk[256];
    for (int32_t k = s.postTrigger - span; k <= last;) {
        const int32_t n = std::min<int32_t>(last - k + 1, int32_t(std::size(chunk)));
        readSamples(std::span(chunk, size_t(n)));
        for (int32_t i = 0; i < n; ++i, ++k) {
            const uint16_t v = chunk[i];
            const int32_t pos = k + a.g;
            if (pos >= SampleRecord::kFirst && pos <= SampleRecord::kLast) scratch.put(c, pos, int16_t(v));
            if (v >= upper || v <= lower) inBand = false;
            if (v > kOverRangeHigh || v < kOverRangeLow) over = true;
        }
    }
    s.overRange[c] = over;
    s.underRange[c] = inBand;
    skipSamples(a.f);
    stopAcquisition();
}

void readRecord(AcquisitionSettings& s, ScratchRecord& scratch)
{
    const bool wrapped = readRegister(regs::kStatus) & kStatusWrapped;
    const int32_t address = memoryAddress();
    int32_t span = s.postTrigger + s.readLength;
    int32_t start;
    if (wrapped) {
        start = address - span;
        if (start < 0) start += kSampleMemorySize;
    } else if (address - span >= 0) {
        start = address - span;
    } else {
        span = address;
        start = 0;
    }
    int order[2] = {1, 2};
    int count = 2;
    switch (s.channelMode) {
    case 1:
        count = s.interleave ? 2 : 1;
        break;
    case 2:
        order[0] = 2;
        order[1] = 1;
        count = s.interleave ? 2 : 1;
        break;
    default: break;
    }
    for (int i = 0; i < count; ++i) {
        for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
            readChannel(order[i], s, scratch, span, start);
            const int32_t after = ((memoryAddress() - span) % kSampleMemorySize + kSampleMemorySize) % kSampleMemorySize;
            if (after == start) break;
        }
    }
}

void acquireLive() { acquireScope(DeviceKind::Live, acquisition.liveRecord[1], acquisition.liveRecord[2]); }

void acquireHold() { acquireScope(DeviceKind::Hold, holdSamples(1), holdSamples(2)); }

bool acquireSpectrumRecord(SampleRecord& channel1, SampleRecord& channel2)
{
    DeviceRecord& r = recordOf(DeviceKind::Spectrum);
    ScratchRecord& scratch = clearedScratch();
    autoRangeStep(r);
    redrawOnRangeChange(DeviceKind::Spectrum, r);
    AcquisitionSettings s;
    buildAcquisitionSettings(r, s);
    s.interleave = r.timeBase == 18 && (r.channelMode == 1 || r.channelMode == 5);
    programInputs(s);
    programAcquisition(s);
    for (int a = 1; a <= 3; ++a) {
        s.markerPosition[a] = kMarkerAside;
        s.hysteresis[a] = 0;
    }
    s.rate = tables.spectrumDeltaF[size_t(std::clamp<int>(r.timeBase, 1, 18))] * 1024;
    s.postTrigger = s.readLength = kSpectrumReadLength;
    s.triggerSource = kSourceFreeRun;
    programAcquisition(s);
    if (waitFinishedOrKey(runSeconds(s), kPollMainLoop)) {
        s.range[1] = r.range[1];
        s.range[2] = r.range[2];
        readRecord(s, scratch);
        copyByMode(r, s, scratch, kSpectrumReadLength, channel1, channel2);
        return true;
    }
    clearRangeFlags(r);
    return false;
}

void voltStep(int pollKind)
{
    DeviceRecord& r = recordOf(DeviceKind::Volt);
    for (int i = 1; i <= 2; ++i) {
        if (r.autoRange[i]) {
            if (r.overRange[i]) ++r.range[i];
            if (r.underRange[i]) --r.range[i];
            r.range[i] = clampRange(inputKindOf(r, i), r.range[i]);
        }
        if (r.range[i] != r.lastRange[i]) {
            if (shared.currentDevice == int16_t(DeviceKind::Volt) && acquisitionHooks.rangesChanged)
                acquisitionHooks.rangesChanged();
            r.lastRange[i] = r.range[i];
            r.lastTimeBase = r.timeBase;
            stampMeasurement(r);
        }
        if (!pc::biosKeyBufferEmpty()) return;
        bool frequency = r.voltFrequencyMode != 0;
        for (int d = i; d <= i + 4; d += 2) {
            const bool shown = d == i || (d == i + 2 && r.displayCount > 1) || (d == i + 4 && r.displayCount > 2);
            const int16_t type = r.measureType[d];
            if (shown && (type == 9 || type == 10 || type == 11)) frequency = true;
        }
        if (frequency) acquireVoltFrequency(i, pollKind);
        else acquireVoltFast(i, pollKind);
    }
}

void acquireVoltFast(int a, int pollKind)
{
    DeviceRecord& r = recordOf(DeviceKind::Volt);
    ScratchRecord& scratch = clearedScratch();
    AcquisitionSettings s;
    buildAcquisitionSettings(r, s);
    programInputs(s);
    voltStyleSettings(s, 2);
    s.rate = std::max(1.0, kSamplesPerScreen / centreTimeOf(r.timeBase));
    s.postTrigger = r.recordLength + 5;
    s.triggerSource = uint8_t(a == 1 ? kSourceChannel1 : kSourceChannel2);
    const int32_t t = roundHalfAway((r.recordLength + 5) / s.rate * kTicksPerSecond) + 1;
    programAcquisition(s);
    const bool finished = waitForTrigger(t, t, true, false, runSeconds(s), pollKind);
    if (!finished) return;
    readRecord(s, scratch);
    r.overRange[a] = s.overRange[a];
    r.underRange[a] = s.underRange[a];
    VoltRecord& dest = acquisition.voltRecord[a];
    for (int k = 0; k <= r.recordLength + 5 && k < int(dest.size()); ++k) dest[size_t(k)] = scratch[a][k];
}

void acquireVoltFrequency(int a, int pollKind)
{
    DeviceRecord& r = recordOf(DeviceKind::Volt);
    const int32_t n = std::clamp<int32_t>(r.recordLength, 0, SampleRecord::kLast - 20);
    int g = 13;
    double frequency = 0;
    int32_t highSum = 0, lowSum = 0;
    uint8_t overRange = 0, underRange = 0; // of the last record read
    ScratchRecord& scratch = clearedScratch();
    for (;;) {
        g = std::clamp(g, 1, 13);
        scratch.clear();
        AcquisitionSettings s;
        buildAcquisitionSettings(r, s);
        for (int i = 1; i <= 3; ++i) {
            s.markerPosition[i] = kMarkerAside;
            s.hysteresis[i] = 0;
        }
        s.channelMode = 3;
        s.triggerSource = kSourceFreeRun;
        s.postTrigger = n + 10;
        s.readLength = 10;
        s.rate = kFrequencyRates[size_t(g)];
        programInputs(s);
        programAcquisition(s);
        if (!waitFinishedOrKey(runSeconds(s), pollKind)) {
            r.overRange[a] = r.underRange[a] = 0;
            return;
        }
        const double rate = s.rate;
        readRecord(s, scratch);
        overRange = s.overRange[a];
        underRange = s.underRange[a];
        const SampleRecord& v = scratch[a];
        int32_t mx = v[5], mn = v[5];
        for (int32_t k = 5; k <= n + 5; ++k) {
            mx = std::max<int32_t>(mx, v[k]);
            mn = std::min<int32_t>(mn, v[k]);
        }
        const int32_t mid = mn + (mx - mn) / 2, band = (mx - mn) / 5;
        const int32_t lo = mid - band, hi = mid + band;
        int32_t periods = 0, firstStart = 0, lastStart = 0;
        highSum = lowSum = 0;
        if (band >= 64) {
            const int32_t end = n + 5;
            int32_t k = 15;
            while (k <= end && v[k] >= lo) ++k;
            while (k <= end && v[k] <= hi) ++k;
            firstStart = lastStart = k;
            while (k <= end) {
                int32_t high = 0, low = 0;
                while (k <= end && v[k] >= lo) ++high, ++k;
                if (k > end) break;
                while (k <= end && v[k] <= hi) ++low, ++k;
                if (k > end) break;
                ++periods;
                highSum += high;
                lowSum += low;
                lastStart = k;
            }
        }
        if (periods > 0) {
            frequency = rate / (double(lastStart - firstStart) / periods);
            // at the slowest rate there is no lower step left to take
            if (rate / 100 > frequency && g > 1) {
                --g;
                continue;
            }
            break;
        }
        frequency = 0;
        g -= g < 3 ? 1 : 2;
        if (g < 1) break;
    }
    const SampleRecord& v = scratch[a];
    VoltRecord& dest = acquisition.voltRecord[a];
    for (int k = 0; k <= r.recordLength && k < int(dest.size()); ++k) dest[size_t(k)] = v[k];
    // The automatic range follows this record as it follows a triggered one; flags left from an earlier
    // record would walk the range away from the signal.
    r.overRange[a] = overRange;
    r.underRange[a] = underRange;
    const int32_t counted = highSum + lowSum;
    acquisition.voltFrequency[a] = frequency;
    acquisition.voltDutyCycle[a] = counted < 2 ? 0.0 : 100.0 * highSum / counted;
}

namespace {
// The recorder reads a few samples many times a second: its scratch is made once.
ScratchRecord& transScratch()
{
    if (!acquisition.transScratch) acquisition.transScratch = std::make_unique<ScratchRecord>();
    return *acquisition.transScratch;
}
} // namespace

void transDcLevel()
{
    DeviceRecord& r = recordOf(DeviceKind::Trans);
    ScratchRecord& scratch = transScratch();
    AcquisitionSettings s;
    buildAcquisitionSettings(r, s);
    voltStyleSettings(s, 2);
    s.rate = 500'000;
    s.postTrigger = 10;
    s.triggerMode = kModeAutomatic;
    s.triggerSource = kSourceFreeRun;
    programInputs(s);
    programAcquisition(s);
    resetTicks(shared.tickCount2);
    while (!acquisitionFinished() && ticksOf(shared.tickCount2) <= 100) pauseIfLong(runSeconds(s));
    if (!acquisitionFinished()) return;
    readRecord(s, scratch);
    for (int c = 1; c <= 2; ++c)
        acquisition.transDcValue[c] = int16_t((scratch[c][3] + scratch[c][4] + scratch[c][5]) / 3);
}

void transPeriodMeasure()
{
    DeviceRecord& r = recordOf(DeviceKind::Trans);
    DeviceRecord& volt = recordOf(DeviceKind::Volt);
    ScratchRecord& scratch = clearedScratch();
    AcquisitionSettings s;
    buildAcquisitionSettings(r, s);
    voltStyleSettings(s, 2);
    const double centre = centreTimeOf(r.timeBase);
    s.rate = kSamplesPerScreen / centre;
    s.postTrigger = volt.recordLength + 5;
    s.triggerSource = kSourceChannel1;
    s.triggerMode = kModeNormal;
    const int32_t timeOut = roundHalfAway(centre / kSamplesPerScreen * kTicksPerSecond * 200) + 1;
    programInputs(s);
    programAcquisition(s);
    resetTicks(shared.tickCount2);
    bool finished = false;
    for (;;) {
        if (acquisitionFinished()) {
            finished = true;
            break;
        }
        const int32_t t = ticksOf(shared.tickCount2);
        if (t >= 361) break;
        if (t > timeOut) forceTrigger();
        pauseIfLong(runSeconds(s));
    }
    if (!finished) return;
    readRecord(s, scratch);
    for (int c = 1; c <= 2; ++c) {
        volt.overRange[c] = 0;
        const SampleRecord& v = scratch[c];
        int32_t k = 100;
        while (k < 196 && v[k] > 2048 - 128) ++k;
        while (k < 197 && v[k] < 2048) ++k;
        const int32_t n = k;
        double sum = 0, squares = 0, mx = -1, mn = 1;
        for (int32_t i = 2; i <= n; ++i) {
            const double x = (v[i] - 2048) / 2048.0;
            sum += x;
            squares += x * x;
            mx = std::max(mx, x);
            mn = std::min(mn, x);
        }
        acquisition.transMean[c] = sum / (n - 1) * 2048;
        acquisition.transRms[c] = std::sqrt(squares / (n - 1)) * 2048;
        acquisition.transMax[c] = mx * 2048;
        acquisition.transMin[c] = mn * 2048;
    }
}

double shortestSampleTime(const DeviceRecord& r)
{
    if (r.transMode != 1) return r.timeBase == 1 ? kSampleTimeFastCentre : kSampleTimeOther;
    return instrumentLink.slowIo ? kSlowIoMomentalSampleTime : tables.momentalMinSampleTime;
}

void transMeasure(int16_t mode)
{
    const auto fromCentre = [](double v) { return int16_t(std::clamp(2048 + roundHalfAway(v), 0, 4095)); };
    if (mode < 2 || mode > 5) {
        transDcLevel();
        for (int c = 1; c <= 2; ++c)
            acquisition.transCount[c] = int16_t(std::clamp<int>(acquisition.transDcValue[c], 0, 4095));
        return;
    }
    transPeriodMeasure();
    for (int c = 1; c <= 2; ++c) {
        switch (mode) {
        case 2: acquisition.transCount[c] = fromCentre(acquisition.transRms[c]); break;
        case 3: acquisition.transCount[c] = fromCentre(acquisition.transMean[c]); break;
        case 4: acquisition.transCount[c] = fromCentre(acquisition.transMax[c]); break;
        default: acquisition.transCount[c] = fromCentre(acquisition.transMin[c]); break;
        }
    }
}

} // namespace kv
