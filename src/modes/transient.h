// The transient recorder TRANS: rolling recordings on the screen and recordings into a data file, timed by
// the interval timer set to 100 Hz for the length of a recording.
#pragma once
#include <cstdint>
#include <string>

#include "display/crosshair.h"
#include "model/device_record.h"

namespace kv {

// Channel 0 of the interval timer during a recording and afterwards (control byte 36h: channel 0, low
// then high byte, square wave, binary).
inline constexpr uint16_t kRecorderDivisor = 0x2E9A; // 11930: about 100 ticks a second
inline constexpr uint16_t kNormalDivisor = 0xFFFF;
// The rolling recorder keeps at most this many samples; a disk recording at most kMaxDiskSamples.
inline constexpr int kRollingLimit = 7500;
inline constexpr int kMaxDiskSamples = 30000;

struct TransientState {
    bool handBack = false;   // a key ended the rolling recording: transientStep hands Esc to the dispatch
    bool fastTimer = false;  // channel 0 runs at 100 Hz for a recording now
    int64_t ticksBefore = 0; // ticks of this recording that the tick counter no longer holds (resets, restores)
    DateTime clockAtStart;   // DOS date and time when the timing of this recording began
    bool diskRecordingOpen = false; // a disk recording is writing its samples to its scratch file
    uint16_t diskHandle = 0;        // the scratch file's handle
    std::string diskScratch;        // the scratch file, beside the data file
    std::string diskName;           // the data file's path without extension
    int32_t diskTaken = 0;          // samples written so far
};
extern TransientState transient;

// What the recorder asks of the program above it; set at start-up, may be null.
struct TransientHooks {
    void (*dispatchKey)() = nullptr;  // runs the command of the key in inputState (the command dispatch)
    void (*drawFileLine)() = nullptr; // writes the TRANS file line (data file name, sample time, samples)
};
extern TransientHooks transientHooks;

// Start-up state: no recording, the timer at its normal rate as far as the recorder knows.
void resetTransient();

// Before a recording: a sample time shorter than the link holds now (set over a faster link, or read
// from a file) becomes the shortest it holds, and the user is told, so that the record's time axis states
// the times its samples were taken at.
void keepSampleTimeHeld(DeviceRecord& r);
// Called by the main loop while TRANS is current and no key waits (simple menu: while the recorder is
// not stopped; advanced menu: on MEASURE): one rolling or disk recording; a key that ended a rolling
// recording then reaches the command dispatch as Esc.
void transientStep();
// The simple menu's recorder: samples into the TRANS sample records (numbers 1 − n … 0), rolling over
// the screen, serving the menu commands, until stopped, Esc, key 1 or a device or layout change; then the
// record is put in order (oldest at 1 − n, newest at 0) and shown.
void rollingRecording();
// The advanced menu's recorder: asks for the data file's name, records n samples (or until Esc) into it
// and writes the companion settings file.
void diskRecording();

// Sets channel 0 back to its normal rate if a recording left it at 100 Hz; called by the exit procedure.
void restoreTimerRate();
// Called by the exit procedure: a disk recording that the program's end cut short leaves the samples
// taken as its data file, with a companion that counts them; nothing is asked on the way out.
void endDiskRecording();

// The sample time in hundredths of a second, 1 … 30000 (the timer ticks it takes are a little more).
int32_t sampleTicks(double sampleTime);
// Line k (without its CR LF) of an ASCII data file of a disk recording: k, k × the recorded sample time
// with two decimals, the channel 1 and channel 2 values with their ranges' decimals.
std::string transAsciiLine(const DeviceRecord& record, int32_t k, int16_t count1, int16_t count2);

} // namespace kv
