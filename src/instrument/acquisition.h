// Acquisition: arming, waiting for the trigger, reading the sample memory and copying records into the
// devices' sample buffers, for LIVE, HOLD, SPECTRUM, VOLT and TRANS.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "model/device_record.h"
#include "model/program_memory.h"
#include "instrument/configuration.h"

namespace kv {

// Sample values: 8-bit conversions in bits 4..11; 2048 is the centre of the input range.
inline constexpr int16_t kSampleCentre = 2048;
// A sample above or below these left the converter's safe span.
inline constexpr int16_t kOverRangeHigh = 4047, kOverRangeLow = 48;
// The sample memory is a ring of this many samples per channel.
inline constexpr int32_t kSampleMemorySize = 65536;
// Trigger time-out in samples by triggerTimeOut index 1..12; index 12 (INFINITE) never forces.
inline constexpr std::array<int32_t, 13> kTimeOutSamples = {0,      1,      500,    1000,   2500,   5000,  10000,
                                                            25000, 50000, 100000, 250000, 500000, 80000};
inline constexpr int16_t kTimeOutInfinite = 12;
// Sample rates of the VOLT frequency measurement, rate step 1..13.
inline constexpr std::array<double, 14> kFrequencyRates = {0,     1e3,   2.5e3, 5e3,   1e4,   2.5e4, 5e4,
                                                           1e5,   2.5e5, 5e5,   1e6,   2.5e6, 5e6,   1e7};

// LIVE's record of one channel: samples k = -505..505.
struct LiveRecord {
    static constexpr int kFirst = -505;
    static constexpr int kLast = 505;
    std::array<int16_t, kLast - kFirst + 1> samples{};
    int16_t& operator[](int k) { return samples[size_t(k - kFirst)]; }
    const int16_t& operator[](int k) const { return samples[size_t(k - kFirst)]; }
};

// VOLT's record of one channel: samples 0..505 after the trigger.
using VoltRecord = std::array<int16_t, 506>;

// The channels of one acquisition as read from the instrument. Positions not read hold the centre value.
// The record is kept from one acquisition to the next: clear() puts the centre back only where samples
// were written, so a pass does not refill 2 x 15041 samples to read a thousand.
struct ScratchRecord {
    ScratchRecord();
    const SampleRecord& operator[](int c) const { return channel[size_t(c - 1)]; }
    // Stores sample k of channel c (1, 2); k within SampleRecord's positions.
    void put(int c, int32_t k, int16_t value);
    // Every position back to the centre value.
    void clear();

private:
    std::array<SampleRecord, 2> channel;   // [0] channel 1, [1] channel 2
    std::array<int32_t, 2> writtenFirst{}; // positions written since the last clear (first > last: none)
    std::array<int32_t, 2> writtenLast{};
};

// Results of the acquisitions kept for the displays, meters and recorder.
struct AcquisitionState {
    OneBased<LiveRecord, 2> liveRecord;       // LIVE samples per channel
    OneBased<VoltRecord, 2> voltRecord;       // VOLT samples per channel
    OneBased<double, 2> voltFrequency;        // VOLT frequency per channel in hertz (0: no period found)
    OneBased<double, 2> voltDutyCycle;        // VOLT duty cycle per channel in percent
    OneBased<int16_t, 2> transDcValue;        // TRANS DC reading per channel, in counts
    OneBased<double, 2> transMean;            // TRANS mean over whole periods, in counts from the centre
    OneBased<double, 2> transRms;             // TRANS RMS over whole periods, in counts
    OneBased<double, 2> transMax;             // TRANS largest sample of the period read, from the centre
    OneBased<double, 2> transMin;             // TRANS smallest sample of the period read, from the centre
    OneBased<int16_t, 2> transCount;          // TRANS: the latest sample of each channel in counts (2048 = zero)
    std::unique_ptr<ScratchRecord> scratch;      // the scope, spectrum and VOLT acquisitions' scratch, cleared per record
    std::unique_ptr<ScratchRecord> transScratch; // the TRANS readings' scratch, kept from one sample to the next
};
extern AcquisitionState acquisition;

// What an acquisition asks of the layers above it; set by the program at start-up, each may be null.
struct AcquisitionHooks {
    // A range of a channel the current device shows moved (auto-ranging): its labels and readouts follow
    // at once, before the traces of the next refresh.
    void (*rangesChanged)() = nullptr;
};
extern AcquisitionHooks acquisitionHooks;

// Start-up defaults: clears the per-run measurement results above; the VOLT records read 0 V.
void resetMeasurementGlobals();

// pollKind of the acquisition waits: the main loop's poll or keys and mouse buttons only.
inline constexpr int kPollMainLoop = 1;
inline constexpr int kPollKeyOrButton = 2;

// Called by the main loop while LIVE runs: one acquisition of the LIVE record into acquisition.liveRecord.
// A key ends the wait without data (the key stays in inputState for the dispatch); Space forces a trigger.
void acquireLive();
// Called by the main loop on a HOLD request: one acquisition into the HOLD sample records.
void acquireHold();
// Called by the spectrum analyser: one free-running record of 2 x 1024 samples at the frequency range's
// rate into the two records handed in (positions as read). False when a key ended the wait first: the
// records are left as they were and the key stays in the keyboard buffer.
bool acquireSpectrumRecord(SampleRecord& channel1, SampleRecord& channel2);
// Called by the main loop while VOLT runs: ranges and measures both channels.
void voltStep(int pollKind);
// One triggered VOLT record of channel a (1, 2) at the centre frequency's rate into voltRecord[a].
void acquireVoltFast(int a, int pollKind);
// Frequency and duty cycle of channel a by adapting the sample rate from 10 MS/s down; voltRecord[a] too.
void acquireVoltFrequency(int a, int pollKind);
// Called by the transient recorder: the DC level of both channels into transDcValue.
void transDcLevel();
// Called by the transient recorder: mean and RMS over whole periods of both channels.
void transPeriodMeasure();
// Called by the transient recorder: one sample of both channels in a measure mode (1 MOMENTAL, 2 TRUE
// RMS, 3 MEAN VALUE, 4 MAX VALUE, 5 MIN VALUE) into transCount, each within 0 … 4095. A reading that did
// not finish leaves the counts of the previous one.
void transMeasure(int16_t mode);
// The shortest TRANS sample time (seconds) the recorder holds with the record's measure mode and centre
// frequency: 1.5 s and 0.5 s outside MOMENTAL, as the period measurements need; in MOMENTAL one
// measurement over the link, which takes about 24 ms when every access is repeated (SLOW IO) and a few
// milliseconds at full speed, so that a sample is never due before the one before it has been taken.
double shortestSampleTime(const DeviceRecord& r);
// Reads the channels the channel mode needs from the stopped instrument into scratch, each checked
// against its range; sets s.overRange and s.underRange.
void readRecord(AcquisitionSettings& s, ScratchRecord& scratch);
// Reads span samples of channel c that begin at ring address start; positions follow the trigger point.
void readChannel(int c, AcquisitionSettings& s, ScratchRecord& scratch, int32_t span, int32_t start);

} // namespace kv
