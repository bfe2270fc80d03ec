// The fixed tables of the instrument: input ranges, time bases, trigger hysteresis, spectrum frequency
// ranges and the labels the menus and axes show for them.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace kv {

// Converter clock of the instrument; the time-base and generator dividers count it down.
inline constexpr double kConverterClockHz = 50'000'000.0;
// At or below this rate the time base runs on its slow routing and the read takes the slow alignment.
inline constexpr double kSlowRateThresholdHz = 100'000.0;
// Samples on one screen width (ten divisions of 50).
inline constexpr int kSamplesPerScreen = 500;
// The 'µ' of the PC character set.
inline constexpr char kMicroSign = '\xE6';

// Volts that drive the converter from its centre to full scale, by range index 1..13 (13 is the AUTO
// entry of the menus and repeats 12); index 0 unused.
inline constexpr std::array<double, 14> kRangeVolts = {0,   0.02, 0.04, 0.1, 0.2, 0.4, 0.8,
                                                       2.0, 4.0,  8.0,  20., 40., 80., 80.};
// Channel 2 in ohm mode: the range values (1..10) and in current mode (1..4).
inline constexpr std::array<double, 11> kOhmRangeValues = {0, 100, 100, 1000, 1000, 10000, 100000,
                                                           100000, 100000, 1000000, 1000000};
inline constexpr std::array<double, 5> kCurrentRangeValues = {0, 0.02, 0.2, 0.4, 0.4};
// Divider of the time base by time/div index 1..18: a screen lasts 500 x divider / 100 MHz.
inline constexpr std::array<int32_t, 19> kTimeBaseDivider = {
    0, 1, 2, 4, 10, 20, 40, 100, 200, 400, 1000, 2000, 4000, 10000, 20000, 40000, 100000, 200000, 400000};
// Trigger hysteresis in pixels by hysteresis index 1..12.
inline constexpr std::array<int16_t, 13> kHysteresisPixels = {0, 0, 4, 8, 16, 24, 32, 40, 48, 56, 64, 72, 80};
// Spectrum frequency-range divider by index 1..18: the upper frequency is 100 MHz / (2 x divider).
inline constexpr std::array<int32_t, 19> kSpectrumDivider = {
    0, 500000, 200000, 100000, 50000, 20000, 10000, 5000, 2000, 1000, 500, 200, 100, 50, 20, 10, 4, 2, 1};
// VOLT and TRANS centre frequencies by CENTER FREQ. index 1..9; a measuring record spans 24 periods.
inline constexpr std::array<double, 10> kCentreFrequencyHz = {0, 10, 50, 100, 500, 1000, 5000, 10000, 50000, 100000};

// Which range table a channel's read and labels use.
enum class RangeKind { volts, ohm, current };

// The tables and labels built at start-up; constant afterwards.
struct InstrumentTables {
    std::array<double, 14> rangeValue{};           // [1..13] volts of each range (kRangeVolts)
    std::array<std::string, 13> rangeLabel{};      // [1..12] "  20 mV" .. "80.0  V": INPUT RANGE of VOLT
    std::array<std::string, 13> voltsPerDivLabel{}; // [1..12] value / 4: VOLTS/DIV menu and vertical axis
    std::array<std::string, 13> eighthLabel{};     // [1..12] value / 8: SPECTRUM's vertical axis
    std::array<double, 11> ohmValue{};             // [1..10] channel 2 ohm ranges
    std::array<std::string, 11> ohmLabel{};        // [1..10] "100R " .. "AUTO "
    std::array<double, 5> currentValue{};          // [1..4] channel 2 current ranges
    std::array<std::string, 5> currentLabel{};     // [1..4] " 20mA" .. "AUTO "
    std::array<double, 19> screenTime{};           // [1..18] seconds of one 500-sample screen
    std::array<std::string, 19> timePerDivLabel{}; // [1..18] " 0.50 µsec" .. " 0.20  sec"
    std::array<std::string, 13> hysteresisLabel{}; // [1..12] "0.000 DIV" .. "2.500 DIV"
    std::array<double, 19> spectrumDeltaF{};       // [1..18] spectrum bin width in hertz (upper frequency / 512)
    std::array<std::string, 19> frequencyLabel{};  // [1..18] "100.00  Hz" .. " 50.00 MHz"
    std::array<uint8_t, 19> frequencyDecimals{};   // [1..18] decimals of SPECTRUM's horizontal axis labels
    double momentalMinSampleTime = 0;              // shortest TRANS sample time in measure mode MOMENTAL, seconds
};

extern InstrumentTables tables;

// Called twice at start-up (the second build is the one in force): fills every table and label above.
void buildLabelTables();

// The value of range r of a table kind; 0 when r lies outside the table.
double rangeValueOf(RangeKind kind, int r);
// The seconds of one screen at time/div index tb (clamped to 1..18).
double screenTimeOf(int tb);
// Hysteresis in pixels of index (clamped to 1..12).
int hysteresisPixelsOf(int index);
// Seconds of a VOLT/TRANS measuring record at CENTER FREQ. index (clamped to 1..9): 24 periods.
double centreTimeOf(int index);

// Rounds to the nearest integer, halves away from zero, as every computation of the instrument does.
// A value beyond the int32 range gives the nearest int32, NaN gives 0.
int32_t roundHalfAway(double v);
// The same into 64 bits, for counts of samples and hundredths that outgrow 32.
int64_t roundHalfAwayWide(double v);
// v with the given width and decimals, rounded halves away from zero, right-aligned in blanks. A value
// too large for whole units is written in full; NaN and infinities as "NAN", "INF", "-INF".
std::string fixedText(double v, int width, int decimals);

} // namespace kv
