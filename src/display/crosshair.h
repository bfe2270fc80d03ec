// The crosshair of the trace devices, its reference point and the readouts of what it points at.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "model/device_record.h"

namespace kv {

// The crosshair's step sizes, shared with the step keys ("+", "-").
struct CrosshairState {
    int16_t horizontalStep = 50; // columns a Left or Right move goes
    int16_t verticalStep = 32;   // pixels an Up or Down move goes; (height + 2) div 8 after the graphics set-up
};
extern CrosshairState crosshair;

// The start-up steps for the screen laid out; called by the start-up once graphics are set up.
void resetCrosshairSteps();

// Key codes of the crosshair (the cursor keypad's scan codes) and the three codes that set the reference.
inline constexpr int kCrosshairHome = 71, kCrosshairUp = 72, kCrosshairPgUp = 73, kCrosshairLeft = 75,
                     kCrosshairRight = 77, kCrosshairEnd = 79, kCrosshairDown = 80, kCrosshairPgDn = 81;
inline constexpr int kSetReferenceR = 82, kSetReferenceS = 83, kSetReferenceLowerR = 114;

// Inverts both lines of the current device's crosshair: draws it, or takes it off again. Nothing for VOLT.
// Called by everything that clears or redraws the trace area (before and after) and by the device switch.
void toggleCrosshair();

// Moves the crosshair or its reference by a key code (see above) on LIVE, HOLD, SPECTRUM and TRANS, then
// refreshes the readouts the code concerns. Any other code, or VOLT, changes nothing. Called by the
// command dispatch.
void crosshairKey(int code);

// Recomputes and writes the readouts of the current device that the code concerns (79: all of them).
// Called by everything that changes what a readout depends on.
void refreshReadouts(int code);

// The texts of the readouts of a record on a device as refreshReadouts would write them; "" where a place
// is cleared, and `kept` where it is left alone (X-Y PLOT outside LIVE).
struct ReadoutTexts {
    std::string channel1, channel2, horizontal, sampleDate;
};
inline constexpr const char* kReadoutKept = "\x01";
ReadoutTexts readoutTexts(DeviceKind device, const DeviceRecord& record);

// Sets the reference at the crosshair of a record on a device and stores the offsets that make every
// readout read 0 there.
void setReference(DeviceKind device, DeviceRecord& record);

// The transient recorder's readout of channel k's latest count (0 … 4095, 2048 = zero) at the channel's
// readout place, inverted.
void showSampleValue(int channel, int count);
// The recorder's readout of the number of the sample just taken ("no." and six places) at the time place,
// inverted.
void showSampleNumber(int64_t number);
// Blanks the recorder's two channel readouts.
void blankSampleValues();

// A date and time (year, month, day; hour, minute, second, hundredths) advanced by a number of hundredths
// of a second, across days, months, years and leap years. The day of the week is left as it is.
struct DateTime {
    int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0, hundredths = 0;
};
DateTime addHundredths(DateTime t, int64_t hundredths);
// The number of a day of the proleptic Gregorian calendar: consecutive days have consecutive numbers,
// across months, leap days and years.
int64_t calendarDayNumber(int year, int month, int day);

// The SPECTRUM record's frequency of one bin in hertz (its range, or the HOLD time base it came from), and
// the first bin on the screen at its magnification, as the axis and the readouts take them.
double spectrumBinHz(const DeviceRecord& spectrum);
int spectrumViewStart(const DeviceRecord& spectrum);

} // namespace kv
