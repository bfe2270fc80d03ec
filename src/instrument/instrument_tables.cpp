// The instrument's range, time-base, hysteresis and frequency tables and their labels.
#include "instrument/instrument_tables.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace kv {

// Its labels stay empty until buildLabelTables runs.
InstrumentTables tables;

// Halves round away from zero, NaN gives 0, and results saturate at the int32 limits: 2.5 gives 3,
// -2.5 gives -3, and 1e12 gives 2147483647.
int32_t roundHalfAway(double v)
{
    if (std::isnan(v)) return 0;
    return int32_t(std::clamp(std::round(v), double(INT32_MIN), double(INT32_MAX)));
}

int64_t roundHalfAwayWide(double v)
{
    if (std::isnan(v)) return 0;
    // The largest double below 2^63; the comparison against 2^63 itself would let it through.
    constexpr double kBelowTwoTo63 = 9223372036854774784.0;
    return int64_t(std::clamp(std::round(v), -kBelowTwoTo63, kBelowTwoTo63));
}

// decimals is limited to 0..15. Text longer than width is never cut.
std::string fixedText(double v, int width, int decimals)
{
    decimals = std::clamp(decimals, 0, 15);
    double scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    const double x = v * scale;
    std::string text;
    if (std::isnan(v)) {
        text = "NAN";
    } else if (std::isinf(v)) {
        text = v < 0 ? "-INF" : "INF";
    } else if (!(std::fabs(x) < 9007199254740992.0)) {
        // From 2^53 units on every double is a whole number of units: nothing is left to round.
        const int n = std::snprintf(nullptr, 0, "%.*f", decimals, v);
        text.resize(size_t(n) + 1);
        std::snprintf(text.data(), text.size(), "%.*f", decimals, v);
        text.resize(size_t(n));
    } else {
        // Table values such as 0.02 / 8 come out a hair below their decimal half; they are meant as halves.
        // The hair grows with the value but stays far below a unit, so that large values keep their digits.
        const double a = std::fabs(x);
        // below is how far the fraction falls short of one half. It is negative from the half on,
        // so 2.6 gives 3 and 2.4 gives 2. For 0.02/8 with 3 decimals, x is about
        // 2.4999999999999996 and below is about 4e-16, under the 2.5e-12 tolerance, so the text is
        // 0.003.
        const double below = 0.5 - (a - std::floor(a));
        const long long magnitude = (long long)std::floor(a) + (below <= std::min(a * 1e-12, 1e-6) ? 1 : 0);
        const long long units = x < 0 ? -magnitude : magnitude;
        const long long whole = magnitude / (long long)scale;
        const long long frac = magnitude % (long long)scale;
        // The sign follows the rounded units, so -0.0004 with 3 decimals prints as "0.000".
        text = units < 0 ? "-" : "";
        text += std::to_string(whole);
        if (decimals > 0) {
            text += '.';
            const std::string f = std::to_string(frac);
            // The fraction is zero-padded to decimals digits: 5 hundredths with 2 decimals gives
            // ".05".
            for (int i = int(f.size()); i < decimals; ++i) text += '0';
            text += f;
        }
    }
    if (int(text.size()) < width) text.insert(0, size_t(width) - text.size(), ' ');
    return text;
}

namespace {

std::string voltageLabel(double v)
{
    // Below 1 V the label is in whole millivolts, so 0.05 gives "  50 mV". From 1 V it has one
    // decimal, so 2 gives " 2.0  V".
    if (v < 1) return fixedText(v * 1000, 4, 0) + " mV";
    return fixedText(v, 4, 1) + "  V";
}

std::string timePerDivLabel(double perDiv)
{
    static constexpr const char* units[] = {"  sec", " msec", " \xE6sec", " nsec"};
    double factor = 1;
    int unit = 0;
    // A value that lands exactly on 0.1 of a unit stays in that unit.
    while (unit < 3 && perDiv * factor < 0.1 * (1 - 1e-9)) {
        factor *= 1000;
        ++unit;
    }
    return fixedText(perDiv * factor, 5, 2) + units[unit];
}

std::string frequencyLabel(double f)
{
    // The 999.99 thresholds move a value that would print as 1000.00 up a unit: 1500 gives "  1.50
    // kHz".
    if (f < 999.99) return fixedText(f, 6, 2) + "  Hz";
    if (f / 1000 < 999.99) return fixedText(f / 1000, 6, 2) + " kHz";
    return fixedText(f / 1'000'000, 6, 2) + " MHz";
}

} // namespace

void buildLabelTables()
{
    InstrumentTables& t = tables;
    t.rangeValue = kRangeVolts;
    for (int r = 1; r <= 12; ++r) {
        t.rangeLabel[size_t(r)] = voltageLabel(t.rangeValue[size_t(r)]);
        t.voltsPerDivLabel[size_t(r)] = voltageLabel(t.rangeValue[size_t(r)] / 4);
        t.eighthLabel[size_t(r)] = voltageLabel(t.rangeValue[size_t(r)] / 8);
    }
    t.ohmValue = kOhmRangeValues;
    t.ohmLabel = {"", "100R ", "500R ", "  1K ", "  5K ", " 10K ", " 50K ", "100K ", "500K ", "  1M ", "AUTO "};
    t.currentValue = kCurrentRangeValues;
    t.currentLabel = {"", " 20mA", "200mA", "400mA", "AUTO "};
    for (int i = 1; i <= 18; ++i) {
        t.screenTime[size_t(i)] = kSamplesPerScreen * double(kTimeBaseDivider[size_t(i)]) / (2 * kConverterClockHz);
        t.timePerDivLabel[size_t(i)] = timePerDivLabel(t.screenTime[size_t(i)] / 10);
        // The upper frequency reduces to the clock divided by the spectrum divider; deltaF splits
        // it into 512 bins.
        const double upper = 2 * kConverterClockHz / (2.0 * kSpectrumDivider[size_t(i)]);
        t.spectrumDeltaF[size_t(i)] = upper / 512;
        t.frequencyLabel[size_t(i)] = frequencyLabel(upper);
        // Indexes 1..5 get 3 decimals, 6..8 two, 9..11 one, and 12..18 none.
        t.frequencyDecimals[size_t(i)] = i <= 5 ? 3 : i <= 8 ? 2 : i <= 11 ? 1 : 0;
    }
    // At 32 pixels per division, 16 pixels gives "0.500 DIV".
    for (int i = 1; i <= 12; ++i) t.hysteresisLabel[size_t(i)] = fixedText(kHysteresisPixels[size_t(i)] / 32.0, 0, 3) + " DIV";
    t.momentalMinSampleTime = 0.01;
}

double rangeValueOf(RangeKind kind, int r)
{
    switch (kind) {
    // Indexes outside a table's span give 0. Volts accept 1..13, ohm 1..10 and current 1..4.
    case RangeKind::volts: return r >= 1 && r <= 13 ? kRangeVolts[size_t(r)] : 0;
    case RangeKind::ohm: return r >= 1 && r <= 10 ? kOhmRangeValues[size_t(r)] : 0;
    case RangeKind::current: return r >= 1 && r <= 4 ? kCurrentRangeValues[size_t(r)] : 0;
    }
    return 0;
}

double screenTimeOf(int tb)
{
    // tb is clamped to 1..18, so 0 gives index 1's screen time, by the same formula
    // buildLabelTables uses.
    tb = tb < 1 ? 1 : tb > 18 ? 18 : tb;
    return kSamplesPerScreen * double(kTimeBaseDivider[size_t(tb)]) / (2 * kConverterClockHz);
}

int hysteresisPixelsOf(int index) { return kHysteresisPixels[size_t(index < 1 ? 1 : index > 12 ? 12 : index)]; }

double centreTimeOf(int index)
{
    // The index is clamped to 1..9. The result is 24 periods of that centre frequency: 1000 Hz
    // would give 0.024 s.
    index = index < 1 ? 1 : index > 9 ? 9 : index;
    return 24.0 / kCentreFrequencyHz[size_t(index)];
}

} // namespace kv
