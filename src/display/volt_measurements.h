// The VOLT measurements: per-channel statistics over whole periods, the value of each meter display, the
// combined and compare sources of the two top displays, and when each display is redrawn.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "model/device_record.h"
#include "instrument/instrument_tables.h"

namespace kv {

// Measurement names by measureType 1 … 10 and source names by displayFunction 1 … 16.
inline constexpr std::array<std::string_view, 10> kMeasureLabels{"TRUE RMS", "PEAK-PEAK", "MEAN",  "MAX",       "MIN",
                                                                 "dBm",      "POWER",     "CREST", "FREQUENCY", "DUTY CYCLE"};
inline constexpr std::array<std::string_view, 16> kDisplayFunctionLabels{
    "CH1",       "CH2",       "CH1 * CH2", "CH1 / CH2", "CH2 / CH1", "CH1 - CH2", "CH2 - CH1", "CH1 + CH2",
    "> then Hi", "< then Lo", ">< COMP",   "<> Hi Lo",  "MAX",       "MIN",       "log(1/2)",  "log(2/1)"};

// measureType values with a meaning of their own.
inline constexpr int16_t kMeasureRms = 1, kMeasurePeakPeak = 2, kMeasureMean = 3, kMeasureMax = 4, kMeasureMin = 5,
                         kMeasureDbm = 6, kMeasurePower = 7, kMeasureCrest = 8, kMeasureFrequency = 9,
                         kMeasureDutyCycle = 10, kMeasureFrequencyInternal = 11;
// displayFunction values with a meaning of their own.
inline constexpr int16_t kSourceCh1 = 1, kSourceCh2 = 2, kSourceMax = 13, kSourceMin = 14;

// A last drawn value no reading equals: the display is drawn whole at the next refresh.
inline constexpr double kNeverDrawn = 1000000;

// One statistic averaged over the current and the two previous acquisitions.
struct AveragedValue {
    Real48 value = 0.0;                 // the average shown
    std::array<Real48, 2> history{};    // the previous raw value and the one before
};

// A channel's statistics over whole periods of its last three records, in volts (or the channel's unit).
struct ChannelStatistics {
    AveragedValue mean, rms, peakToPeak, maximum, minimum;
};

struct VoltMeasurementState {
    OneBased<ChannelStatistics, 2> statistics;   // per channel
    OneBased<double, 6> value{};                 // per display: computed this refresh
    OneBased<double, 6> lastDrawn{};             // per display: the value last drawn (kNeverDrawn: draw whole)
    std::array<int16_t, 7> decimals{};           // [0]: the larger of displays 1 and 2; [1 … 6] per display
    OneBased<double, 6> threshold{};             // per display: a change below it is not redrawn
    OneBased<double, 6> maxHold{};               // per display: the MAX source's hold
    OneBased<double, 6> minHold{};               // per display: the MIN source's hold
    OneBased<int16_t, 2> seenRange{};            // per channel: range index of the previous refresh
};
extern VoltMeasurementState voltMeasurements;

// Start-up and settings defaults: statistics at their start values (rms and peak-to-peak 0.00001), every
// display to be drawn whole, holds reset.
void resetVoltMeasurements();

// Decimals of a range's readings: about five digits across the range's span.
int rangeDecimals(RangeKind kind, int range);

// The VOLT display step, run by refreshDeviceDisplay after every VOLT acquisition: statistics and
// thresholds of both channels, the value of every display, then both columns drawn as they changed. A key
// pressed during the statistics abandons the step with nothing changed.
void refreshMeter();

// Statistics of channel ch over the whole periods in its VOLT record, averaged with the two previous ones;
// false (nothing changed) when a key was pressed meanwhile.
bool computeChannelStatistics(int ch);
// The change thresholds of the displays of channel ch's column, from its range's decimals.
void computeThresholds(int ch);
// The value of display n in its own type and units, and its decimals.
void computeDisplayValue(int n);
// Displays 1 and 2 by their source: a combination of both channels, a compare word, or a hold.
void computeSourceDisplay(int n);

// The display is drawn whole at the next refresh.
void invalidateDisplay(int n);
// The MAX and MIN holds of display n start again.
void resetHolds(int n);
// Display n starts again after a change of its settings: its holds are reset and it is drawn whole at the
// next refresh, so nothing the old setting put there (a hold, a compare word) outlives it.
void restartDisplay(int n);
// Restarts every display whose settings differ between the VOLT record before and after a command that
// edits them: measured quantity, source, units, impedance, relative value, compare limits, and the input
// mode of channel 2 for the displays that show channel 2. Every command that edits them calls it before
// the next refresh.
void restartChangedDisplays(const DeviceRecord& before, const DeviceRecord& after);

} // namespace kv
