// The commands that change how the instrument acquires: time base, ranges, coupling, magnification,
// trigger, freeze and single shot, the recorder's sample time and count, HOLD's automatic disk writing,
// and the meter's digit thickness and tones.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "display/display_refresh.h"
#include "model/device_record.h"

namespace kv {

// Scan codes of the function keys the step commands take.
inline constexpr uint8_t kScanF3 = 0x3D, kScanF4 = 0x3E, kScanF5 = 0x3F, kScanF6 = 0x40, kScanF7 = 0x41, kScanF8 = 0x42;

// Magnification factors by index 1..6 and their popup labels.
inline constexpr std::array<int16_t, 6> kMagnificationFactors{1, 2, 4, 5, 10, 20};
// Trigger sources the popup offers (the TV sources are never offered).
inline constexpr int kOfferedTriggerSources = 6;
// Time-out labels by triggerTimeOut index 1..12.
inline constexpr std::array<std::string_view, 12> kTimeOutLabels{
    "    0 DIV", "   10 DIV", "   20 DIV", "   50 DIV", "  100 DIV", "  200 DIV",
    "  500 DIV", " 1000 DIV", " 2000 DIV", " 5000 DIV", "10000 DIV", " INFINITE"};
// Tone labels by lowSound/passSound/highSound/failSound index 1..8 (1 is silence).
inline constexpr std::array<std::string_view, 8> kToneLabels{" OFF   ", " 100 Hz", " 200 Hz", " 500 Hz",
                                                             " 1  kHz", " 2  kHz", " 5  kHz", "10  kHz"};
// At most this many files are written per start of the automatic disk writing (numbers 0 … 998).
inline constexpr int kAutoDiskFiles = 999;
// The base name of an automatic disk writing keeps this many characters, to leave room for the number.
inline constexpr size_t kAutoDiskBaseLength = 5;

// Module state that outlives one command.
struct ScopeCommandsState {
    int toneItem = 1; // item of the "Set sound frequency" menu chosen last
};
extern ScopeCommandsState scopeCommands;

// F3 (one step slower, or a higher frequency range) and F4 (the other way) of the advanced menu: LIVE,
// HOLD and SPECTRUM move timeBase within 1 … 18; every device redraws its horizontal labels.
void stepTimeBase(int key);
// F5/F6 raise/lower one channel's range, F7/F8 the other's, as the channel mode assigns them; a stepped
// channel leaves automatic ranging. Works on a copy of the current record and stores it.
void stepRange(int key);
// "A"/"a" AC, "D"/"d" DC coupling of channel 1, of channel 2 when Shift was held with the key. Changes the
// record it is given; the caller stores it and redraws the labels.
void setCoupling(int key, bool shift, DeviceRecord& record);
// Key 1 of LIVE, SPECTRUM and VOLT: freeze or run again, with the panel labels of the new state. TRANS:
// starts or stops a recording (startRequested). HOLD: nothing.
void toggleFreeze();
// TIME/DIV (LIVE, HOLD), FREQUENCY (SPECTRUM), the acquire time (VOLT), SAMPLETIME (TRANS).
void chooseTimeBase();
// TIME-MAG. and FREQ-MAG.: the magnification factor; the magnified window stays inside the screen block.
// preset 0 (as the key dispatch passes) lets the user choose in the popup; 1 … 6 takes that factor index.
void chooseMagnification(int preset);
// TIME-OUT and HYSTERESIS of LIVE and HOLD: take effect at the next acquisition, nothing is redrawn.
void chooseTimeOut();
void chooseHysteresis();
// SLOPE of LIVE and HOLD, with the key label of the new slope.
void toggleSlope();
// TRIGSOURCE: the record's triggerSource (changes the record it is given), then the labels and readouts.
void chooseTriggerSource(DeviceRecord& record);
// SAMPLES of TRANS: the number of samples, 1 … 30000.
void chooseSampleCount();
// AUTO DISK of HOLD: turns the record's automatic disk writing on or off and rewrites the state labels.
void toggleAutoDisk(DeviceRecord& record);
// Called by the main loop in HOLD when a measurement is requested with automatic disk writing on: asks for
// a base name (or takes the command line's data file) and writes one numbered data file per acquisition
// until Esc or 999 files. Clears startRequested.
void runAutoDiskWriting(bool fromCommandLine);
// DIGIT SET of VOLT: the meter digits' stroke width.
void chooseDigitThickness();
// SOUND of VOLT: the tones of LOW, PASS, HIGH and FAIL in the record it is given.
void chooseTones(DeviceRecord& record);

} // namespace kv
