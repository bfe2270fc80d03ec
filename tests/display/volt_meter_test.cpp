// The VOLT meter: statistics of known records, every measurement type and source, the compare words with
// their tones, and the seven-segment drawing that touches only the segments that change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "model/record_defaults.h"
#include "model/record_access.h"
#include "display/meter_display.h"
#include "display/volt_measurements.h"
#include "instrument/acquisition.h"
#include "support/golden.h"
#include "support/display/trace_screen.h"

namespace {

using kvtest::TraceScreen;

// Meter puts both channels on this range, so each reading here is quantised in steps of 2/128 V.
constexpr int kRange2V = 7; // 2.0 V full scale

// The VOLT device current on a VGA screen with its meter of two displays built.
struct Meter : TraceScreen {
    // Builds the VOLT device afresh for each test: defaults, current device, both channels at 2 V,
    // then every measurement and meter global reset before drawMeterScreen draws the panels from
    // that state.
    Meter() : TraceScreen(pc::Adapter::vga)
    {
        kv::applyDeviceDefaults(kv::DeviceKind::Volt, volt(), 128, "");
        kv::shared.currentDevice = int16_t(kv::DeviceKind::Volt);
        volt().range = {{kRange2V, kRange2V}};
        kv::resetMeasurementGlobals();
        kv::resetMeterDisplay();
        kv::resetVoltMeasurements();
        kv::drawMeterScreen();
    }
    kv::DeviceRecord& volt() { return kv::recordOf(kv::DeviceKind::Volt); }
    // Channel ch's record from a signal in volts at sample i, quantised as the 8-bit converter does.
    void record(int ch, const std::function<double(int)>& volts)
    {
        // R is the full scale of the channel's range, so ±R spans codes 0…4096 around 2048.
        const double R = kv::rangeValueOf(kv::RangeKind::volts, volt().range[ch]);
        for (int i = 0; i < int(kv::acquisition.voltRecord[ch].size()); ++i) {
            // Clamped at 4080, the highest multiple of 16, then rounded to a multiple of 16, which
            // leaves 256 levels. With R = 2, 0.75 V gives 2816 exactly and 2 V clamps to 4080.
            const double code = std::clamp(2048 + volts(i) / R * 2048, 0.0, 4080.0);
            kv::acquisition.voltRecord[ch][size_t(i)] = int16_t(std::lround(code / 16) * 16);
        }
    }
    // The pitch the machine's speaker sounds, which the compare words set.
    uint32_t tone() { return pc.machine.speaker.frequencyHz(); }
};

// What a display shows, read back from its segments: digits (O is 0, I is 1, S is 5), '-', blanks and points.
std::string shown(int display)
{
    // Bit s of a mask is segment s (a is bit 0, g is bit 6), the usual seven-segment encoding; a
    // mask not in this table reads '?'.
    const std::pair<uint8_t, char> font[] = {{0x00, ' '}, {0x40, '-'}, {0x3F, '0'}, {0x06, '1'}, {0x5B, '2'},
                                             {0x4F, '3'}, {0x66, '4'}, {0x6D, '5'}, {0x7D, '6'}, {0x07, '7'},
                                             {0x7F, '8'}, {0x6F, '9'}, {0x77, 'A'}, {0x71, 'F'}, {0x76, 'H'},
                                             {0x38, 'L'}, {0x73, 'P'}};
    std::string text;
    // Position 5 is the leftmost digit, so the text is built left to right, with each lit point
    // following its digit.
    for (int k = 5; k >= 1; --k) {
        uint8_t mask = 0;
        for (int s = 0; s < kv::kSegments; ++s)
            if (kv::meter.segmentLit[size_t(display)][size_t(k)][size_t(s)]) mask |= uint8_t(1u << s);
        char c = '?';
        for (const auto& [m, ch] : font)
            if (m == mask) c = ch;
        text += c;
        if (kv::meter.pointLit[size_t(display)][size_t(k)]) text += '.';
    }
    // Leading blanks are dropped; a wholly blank display gives an empty string, because
    // find_first_not_of returns npos and min holds it to the size.
    return text.substr(std::min(text.find_first_not_of(' '), text.size()));
}

TEST(VoltStatistics, KnownRecordsOverWholePeriods)
{
    const double pi = std::numbers::pi;
    struct Case {
        const char* what;
        std::function<double(int)> signal;
        double rms, peakToPeak, mean, maximum, minimum;
    } cases[] = {
        {"1 V peak sine, 20 samples a period", [&](int i) { return std::sin(2 * pi * i / 20); }, 0.707, 2.0, 0, 1, -1},
        {"sine 0.5 V peak on 0.3 V, 37.3 samples a period", [&](int i) { return 0.3 + 0.5 * std::sin(2 * pi * i / 37.3); },
         std::sqrt(0.09 + 0.125), 1.0, 0.3, 0.8, -0.2},
        {"square of 0.5 V", [](int i) { return (i / 25) % 2 ? -0.5 : 0.5; }, 0.5, 1.0, 0, 0.5, -0.5},
        {"flat 0.75 V: the window runs to the end of the block", [](int) { return 0.75; }, 0.75, 0, 0.75, 0.75, 0.75},
    };
    // For the offset sine the rms is sqrt(0.3² + 0.5²/2) = sqrt(0.215), about 0.464.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Meter m;
        m.record(1, c.signal);
        // The statistics settle on the record once three acquisitions have been averaged.
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(kv::computeChannelStatistics(1));
        const kv::ChannelStatistics& s = kv::voltMeasurements.statistics[1];
        // One converter step is 16 codes of the 2048 that make 2 V, which is 2/128 V.
        const double q = 2.0 / 128; // one converter step in the 2 V range
        EXPECT_NEAR(s.rms.value, c.rms, q);
        // Both ends are quantised, so their difference may be off by two steps.
        EXPECT_NEAR(s.peakToPeak.value, c.peakToPeak, 2 * q);
        EXPECT_NEAR(s.mean.value, c.mean, q);
        EXPECT_NEAR(s.maximum.value, c.maximum, q);
        EXPECT_NEAR(s.minimum.value, c.minimum, q);
    }
}

TEST(VoltStatistics, AveragedOverThreeAcquisitionsFromTheirStartValues)
{
    Meter m;
    m.record(1, [](int) { return 0.75; });
    const kv::ChannelStatistics& s = kv::voltMeasurements.statistics[1];
    // Before any computation the rms is 0.00001 and the mean is 0; these are the start values the
    // three-acquisition average begins from.
    EXPECT_NEAR(s.rms.value, 0.00001, 1e-15);
    ASSERT_TRUE(kv::computeChannelStatistics(1));
    // One 0.75 V acquisition next to two start values gives a mean of (0.75 + 0 + 0)/3 = 0.25 and
    // an rms of (0.75 + 2 × 0.00001)/3; a second acquisition gives a mean of 0.5.
    EXPECT_NEAR(s.mean.value, 0.25, 1e-9);
    EXPECT_NEAR(s.rms.value, (0.75 + 2 * 0.00001) / 3, 1e-9);
    ASSERT_TRUE(kv::computeChannelStatistics(1));
    EXPECT_NEAR(s.mean.value, 0.5, 1e-9);
}

TEST(VoltStatistics, AKeyAbandonsTheRefreshWithNothingChanged)
{
    Meter m;
    m.record(1, [](int) { return 0.75; });
    // A key waiting before refreshMeter makes it give up at once: the mean keeps its start value
    // 0, lastDrawn stays kNeverDrawn and the display stays blank.
    m.pc.machine.keyboard.push({'x', 0x2D});
    kv::refreshMeter();
    EXPECT_DOUBLE_EQ(kv::voltMeasurements.statistics[1].mean.value, 0.0);
    EXPECT_EQ(kv::voltMeasurements.lastDrawn[1], kv::kNeverDrawn);
    EXPECT_EQ(shown(1), "") << "nothing drawn";
}

TEST(VoltDisplayValue, EachTypeInTheDisplaysUnits)
{
    struct Case {
        int16_t type;
        double rms, units, impedance;
        double value;
        int decimals;
    } cases[] = {
        {1, 0.5, 2, 600, 1.0, 4},          // TRUE RMS × UNITS/VOLT, the 2 V range's decimals
        {2, 0.5, 1, 600, 1.6, 4},          // PEAK-PEAK
        {3, 0.5, 1, 600, 0.1, 4},          // MEAN
        {4, 0.5, 1, 600, 0.9, 4},          // MAX
        {5, 0.5, -1, 600, 0.7, 4},         // MIN, negative units
        {6, 0.7746, 1, 600, 0.0, 2},       // dBm: 0.7746 V into 600 ohm is 1 mW
        {6, 0, 1, 600, 10 * std::log10(1e-9 / 600), 2}, // an rms of 0 counts as 0.000001
        {7, 2, 1, 50, 0.08, 2},            // POWER
        {8, 0.5, 1, 600, 1.8, 2},          // CREST: max(|0.9|, |-0.7|) / 0.5
        {9, 0.5, 0.001, 600, 2.0, 2},      // FREQUENCY: 2000 Hz in kHz
        {10, 0.5, 1, 600, 25, 0},          // DUTY CYCLE
        {9, 0.5, 0, 600, 2000 * 1e-7, 2},  // UNITS/VOLT 0 is taken as 1e-7
        {12, 0.5, 1, 600, 0, 4},           // no such type
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Meter m;
        // Display 3 sits in channel 1's column, so its value comes from statistics[1] and from
        // channel 1's frequency and duty cycle.
        kv::ChannelStatistics& s = kv::voltMeasurements.statistics[1];
        s.rms.value = c.rms;
        // With these values, POWER is rms²/impedance (2²/50 = 0.08), and dBm is 10·log10 of
        // rms²/impedance in mW, so an rms read as 0.000001 gives 10·log10(1e-9/600).
        s.peakToPeak.value = 1.6;
        s.mean.value = 0.1;
        s.maximum.value = 0.9;
        s.minimum.value = -0.7;
        kv::acquisition.voltFrequency[1] = 2000;
        kv::acquisition.voltDutyCycle[1] = 25;
        m.volt().measureType[3] = c.type;
        m.volt().unitsPerVolt[3] = c.units;
        m.volt().referenceImpedance[3] = c.impedance;
        kv::computeDisplayValue(3);
        EXPECT_NEAR(kv::voltMeasurements.value[3], c.value, 1e-3);
        // Four decimals for the voltage types in the 2 V range; two for dBm, POWER, CREST and
        // FREQUENCY; none for DUTY CYCLE; and four, with a value of 0, for an unknown type.
        EXPECT_EQ(kv::voltMeasurements.decimals[3], c.decimals);
    }
}

TEST(VoltSources, CombinationsComparesAndHolds)
{
    struct Case {
        const char* what;
        int16_t source;
        std::vector<std::pair<double, double>> readings; // A, B of each refresh
        double relative;
        std::string display1;
        const char* word;
        uint32_t toneHz;
    } cases[] = {
        {"CH1 with its relative value", 1, {{1.234, 0}}, 0.2, "1.0340", "    ", 0},
        {"CH1 * CH2", 3, {{2, 3}}, 0, "6.0000", "    ", 0},
        {"CH1 / CH2", 4, {{1, 4}}, 0, "0.2500", "    ", 0},
        {"CH1 / CH2 with channel 2 at 0 V", 4, {{1, 0}}, 0, "-----", "    ", 0},
        {"CH2 / CH1", 5, {{4, 1}}, 0, "0.2500", "    ", 0},
        {"CH1 - CH2", 6, {{2, 0.5}}, 0.5, "1.0000", "    ", 0},
        {"CH2 - CH1", 7, {{2, 0.5}}, 0, "-1.500", "    ", 0},
        {"CH1 + CH2", 8, {{2, 0.5}}, 0, "2.5000", "    ", 0},
        {"> then Hi above", 9, {{2.5, 0}}, 0, "PA55", "PASS", 1000},
        {"> then Hi below", 9, {{1.5, 0}}, 0, "L0", "LOW ", 0},
        {"< then Lo below", 10, {{0.5, 0}}, 0, "PA55", "PASS", 1000},
        {"< then Lo above", 10, {{1.5, 0}}, 0, "H1", "HIGH", 5000},
        {">< COMP low", 11, {{0.5, 0}}, 0, "L0", "LOW ", 0},
        {">< COMP pass", 11, {{1.5, 0}}, 0, "PA55", "PASS", 1000},
        {">< COMP high", 11, {{2.5, 0}}, 0, "H1", "HIGH", 5000},
        {"<> Hi Lo inside", 12, {{1.5, 0}}, 0, "FA1L", "FAIL", 100},
        {"<> Hi Lo outside", 12, {{2.5, 0}}, 0, "PA55", "PASS", 1000},
        {"relative value moves the compare", 11, {{2.5, 0}}, 1, "PA55", "PASS", 1000},
        {"MAX holds the largest", 13, {{1, 0}, {3, 0}, {2, 0}}, 0, "3.0000", "    ", 0},
        {"MIN holds the smallest", 14, {{1, 0}, {-0.5, 0}, {2, 0}}, 0, "-0.500", "    ", 0},
        {"log(1/2)", 15, {{1, 0.1}}, 0, "20.000", "    ", 0},
        {"log(2/1)", 16, {{1, 0.1}}, 0, "-20.00", "    ", 0},
        {"log(1/2) of a near-zero channel", 15, {{1, 0.00005}}, 0, "-----", "    ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Meter m;
        kv::DeviceRecord& r = m.volt();
        r.displayFunction[1] = c.source;
        // With limits 1 and 2: > then Hi passes above 2 and is LOW below it, < then Lo passes
        // below 1 and is HIGH above it, >< COMP goes LOW, PASS and HIGH across the limits, and <>
        // Hi Lo fails between them.
        r.compareLow[1] = 1;
        r.compareHigh[1] = 2;
        // With relative on, the relative value is taken off the reading before display and
        // compare: 1.234 - 0.2 shows 1.0340, and 2.5 - 1 = 1.5 passes ><.
        r.relativeOn[1] = c.relative != 0;
        r.relativeValue[1] = c.relative;
        r.passSound = 5;  // 1 kHz
        r.lowSound = 1;   // silent
        r.highSound = 7;  // 5 kHz
        r.failSound = 2;  // 100 Hz
        // Every display gets four decimals and a threshold of 0.00005; a channel 2 reading of
        // exactly 0.00005 already dashes log(1/2), and 0 dashes CH1 / CH2.
        kv::voltMeasurements.decimals = {4, 4, 4, 4, 4, 4, 4};
        kv::voltMeasurements.threshold = {{0.00005, 0.00005, 0.00005, 0.00005, 0.00005, 0.00005}};
        // Each pair is one refresh; MAX and MIN keep their hold across refreshes, so 1, 3, 2 shows
        // 3.
        for (const auto& [a, b] : c.readings) {
            kv::voltMeasurements.value[1] = a;
            kv::voltMeasurements.value[2] = b;
            // log(1/2) gives 20·log10(A/B), so 1 over 0.1 shows 20.000, and log(2/1) gives the
            // same value negated.
            kv::computeSourceDisplay(1);
        }
        EXPECT_EQ(shown(1), c.display1);
        // The table writes four blanks for sources that show no word; the meter keeps an empty
        // word for them.
        EXPECT_EQ(kv::meter.compareWord[1], c.word == std::string("    ") ? "" : c.word);
        // The tolerance is 1% of the expected tone, so an expected 0 for a silent sound must match
        // exactly.
        EXPECT_NEAR(m.tone(), c.toneHz, c.toneHz / 100.0) << "the nearest the timer divides to";
    }
}

TEST(VoltColumns, OverRangeDashesTheColumnAndOtherChannelSourceFollowsItsDisplay)
{
    Meter m;
    kv::DeviceRecord& r = m.volt();
    // Two rows of two displays; the screen is drawn again so the panels match the new count.
    r.displayCount = 2;
    kv::drawMeterScreen();
    // Displays 1 and 2 both read channel 1; displays 3 and 4 are left as Meter set them up.
    r.displayFunction[1] = kv::kSourceCh1;
    r.displayFunction[2] = kv::kSourceCh1; // display 2 shows channel 1's reading
    m.record(1, [](int i) { return std::sin(2 * std::numbers::pi * i / 20); });
    m.record(2, [](int) { return 0.5; });
    // Three refreshes fill the three-acquisition average, so the reading is the record's own rms,
    // 1/√2 ≈ 0.7071.
    for (int i = 0; i < 3; ++i) kv::refreshMeter();
    const std::string rms = shown(1);
    EXPECT_NEAR(std::stod(rms), 0.707, 0.005) << rms;
    EXPECT_EQ(rms.size(), 6u) << "four decimals in the 2 V range";
    EXPECT_EQ(shown(2), rms) << "the other channel's value in its decimals";
    EXPECT_EQ(shown(3), rms) << "display 3: channel 1, TRUE RMS";
    EXPECT_EQ(shown(4), "0.5000") << "display 4: channel 2, TRUE RMS";
    // With channel 1 over range, the displays in channel 1's column show dashes, while channel 2's
    // display keeps its reading.
    r.overRange[1] = 1;
    kv::refreshMeter();
    EXPECT_EQ(shown(1), "-----");
    EXPECT_EQ(shown(3), "-----");
    EXPECT_EQ(shown(4), "0.5000") << "channel 2 is in range";
    r.overRange[1] = 0;
    // Clearing the flag brings the reading back on the next refresh.
    kv::refreshMeter();
    EXPECT_EQ(shown(1), rms) << "back once channel 1 is in range";
    EXPECT_EQ(shown(3), rms);
}

TEST(VoltDisplayRestart, AChangedSettingRestartsTheDisplaysThatShowIt)
{
    using Change = std::function<void(kv::DeviceRecord&)>;
    struct Case {
        const char* what;
        Change change;
        std::vector<int> restarted;
    } cases[] = {
        {"measured quantity of display 3", [](kv::DeviceRecord& r) { r.measureType[3] = kv::kMeasureMean; }, {3}},
        {"source of display 1", [](kv::DeviceRecord& r) { r.displayFunction[1] = 3; }, {1}},
        {"relative on for display 2", [](kv::DeviceRecord& r) { r.relativeOn[2] = 1; }, {2}},
        {"relative value of display 5", [](kv::DeviceRecord& r) { r.relativeValue[5] = 0.5; }, {5}},
        {"UNITS/VOLT of display 6", [](kv::DeviceRecord& r) { r.unitsPerVolt[6] = 2; }, {6}},
        {"impedance of display 4", [](kv::DeviceRecord& r) { r.referenceImpedance[4] = 50; }, {4}},
        {"compare high of display 1", [](kv::DeviceRecord& r) { r.compareHigh[1] = 3; }, {1}},
        {"compare low of display 2", [](kv::DeviceRecord& r) { r.compareLow[2] = -3; }, {2}},
        // Channel 2 measures another quantity: its column, and display 1 only when its source reads channel 2.
        {"input mode of channel 2", [](kv::DeviceRecord& r) { r.ch2InputMode = 3; }, {2, 4, 6}},
        {"input mode under CH1 * CH2 on display 1",
         [](kv::DeviceRecord& r) {
             // Display 1's source then reads both channels, so display 1 restarts along with
             // channel 2's column.
             r.ch2InputMode = 3;
             r.displayFunction[1] = 3;
         },
         {1, 2, 4, 6}},
        // A unit only names the value; a range change is the refresh's own business and keeps the holds.
        {"unit text of display 1", [](kv::DeviceRecord& r) { r.unitText[1].assign("A"); }, {}},
        {"range of channel 1", [](kv::DeviceRecord& r) { r.range[1] = 5; }, {}},
        {"nothing", [](kv::DeviceRecord&) {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Meter m;
        kv::VoltMeasurementState& s = kv::voltMeasurements;
        for (int n = 1; n <= 6; ++n) {
            // The holds and the last-drawn value are set away from their restart values so a
            // restart shows: a restarted display has maxHold -kNeverDrawn, minHold kNeverDrawn and
            // lastDrawn kNeverDrawn.
            s.maxHold[n] = 5;
            s.minHold[n] = -5;
            s.lastDrawn[n] = 1.25;
        }
        // A copy of the settings before the change, which restartChangedDisplays compares with the
        // changed record.
        const kv::DeviceRecord before = m.volt();
        c.change(m.volt());
        kv::restartChangedDisplays(before, m.volt());
        for (int n = 1; n <= 6; ++n) {
            const bool restarted = std::find(c.restarted.begin(), c.restarted.end(), n) != c.restarted.end();
            EXPECT_EQ(s.maxHold[n], restarted ? -kv::kNeverDrawn : 5) << "display " << n;
            EXPECT_EQ(s.minHold[n], restarted ? kv::kNeverDrawn : -5) << "display " << n;
            EXPECT_EQ(s.lastDrawn[n], restarted ? kv::kNeverDrawn : 1.25) << "display " << n;
        }
    }
}

TEST(VoltDisplayRestart, NothingOfTheOldSettingStaysOnTheDisplay)
{
    struct Case {
        const char* what;
        int16_t source, type;                       // display 1 before the change
        std::vector<std::pair<double, double>> old; // A, B of each refresh before the change
        int16_t newSource, newType;
        std::pair<double, double> reading;          // A, B of the refresh after it
        std::string display1;
    } cases[] = {
        // The product equals the value the compare word was drawn for: only a whole redraw replaces the word.
        {"a compare word gives way to CH1 * CH2 of the same value", 11, kv::kMeasureRms, {{1.5, 1}}, 3, kv::kMeasureRms,
         {1.5, 1}, "1.5000"},
        {"a MAX hold starts again for another quantity", kv::kSourceMax, kv::kMeasureRms, {{3, 0}}, kv::kSourceMax,
         kv::kMeasureMean, {1, 0}, "1.0000"},
        {"a MIN hold starts again for another quantity", kv::kSourceMin, kv::kMeasureRms, {{-2, 0}}, kv::kSourceMin,
         kv::kMeasureMean, {1, 0}, "1.0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Meter m;
        kv::DeviceRecord& r = m.volt();
        r.displayFunction[1] = c.source;
        r.measureType[1] = c.type;
        r.compareLow[1] = 1;
        r.compareHigh[1] = 2;
        kv::voltMeasurements.decimals = {4, 4, 4, 4, 4, 4, 4};
        kv::voltMeasurements.threshold = {{0.00005, 0.00005, 0.00005, 0.00005, 0.00005, 0.00005}};
        auto refresh = [](std::pair<double, double> reading) {
            kv::voltMeasurements.value[1] = reading.first;
            kv::voltMeasurements.value[2] = reading.second;
            kv::computeSourceDisplay(1);
        };
        // The old setting's readings come first, so display 1 carries a word or a hold when the
        // setting changes.
        for (const auto& reading : c.old) refresh(reading);
        const kv::DeviceRecord before = r;
        r.displayFunction[1] = c.newSource;
        r.measureType[1] = c.newType;
        // The restart clears lastDrawn and the holds, so the next refresh draws in full: the equal
        // value 1.5 replaces the word, and a hold of 3 or -2 gives way to 1.
        kv::restartChangedDisplays(before, r);
        refresh(c.reading);
        EXPECT_EQ(shown(1), c.display1);
    }
}

// --- the seven-segment drawing ---

TEST(MeterDigits, NumbersPointsDashesAndClamping)
{
    struct Case {
        double value;
        int decimals;
        std::string shown;
    } cases[] = {
        {1.234, 3, "1.234"}, {-0.5, 2, "-0.50"}, {123456, 0, "99999"}, {-123456, 1, "-9999."},
        {0.70712, 4, "0.7071"}, {12.5, 0, "13"}, {0, 0, "0"},
    };
    // Five positions: 123456 at no decimals is held at 99999, -123456 at one decimal at -9999.
    // with the point after the last digit, and 12.5 rounds to 13.
    for (const Case& c : cases) {
        Meter m;
        kv::drawNumber(c.value, 1, c.decimals);
        EXPECT_EQ(shown(1), c.shown) << c.value;
    }
    Meter m;
    kv::drawNumber(1.234, 1, 3);
    // Positions count from the right: 1.234 fills positions 4 to 1, so the digit 1 and its point
    // are at 4.
    EXPECT_TRUE(kv::meter.pointLit[1][4]) << "the point right of the digit 1 at position 4";
    kv::drawDashes(1);
    EXPECT_EQ(shown(1), "-----");
}

TEST(MeterDigits, OnlyChangedSegmentsAreDrawn)
{
    Meter m;
    // An 8 lights all seven segments of position 1 first.
    kv::drawNumber(8, 1, 0);
    const int X = kv::digitRight(1, 1), Y = kv::digitBaseLine(1), H = kv::meter.layout.digitHeight;
    // The middles of segments a … g of position 1, each marked with a colour no drawing uses.
    const int points[7][2] = {{X - 20, Y - H - 1}, {X - 3, Y - 3 * H / 4}, {X - 3, Y - H / 4}, {X - 20, Y - 2},
                              {X - 36, Y - H / 4}, {X - 36, Y - 3 * H / 4}, {X - 20, Y - H / 2 - 1}};
    // Colour 7 marks each segment's middle; a segment that is drawn again overwrites its mark.
    for (const auto& p : points) pc::putPixel(p[0], p[1], 7);
    kv::drawNumber(8, 1, 0);
    for (const auto& p : points) EXPECT_EQ(m.pixel(p[0], p[1]), 7) << "the same number draws nothing";
    kv::drawNumber(0, 1, 0);
    // From 8 to 0 only segment g changes: a to f keep their marks, and g is drawn in the unlit
    // colour, the panel's foregroundIndex.
    for (int s = 0; s < 6; ++s) EXPECT_EQ(m.pixel(points[s][0], points[s][1]), 7) << s;
    EXPECT_EQ(m.pixel(points[6][0], points[6][1]), kv::graphicsState.foregroundIndex) << "g alone goes dark";
}

TEST(MeterDigits, ThicknessGivesStrokeAndPointSize)
{
    for (int16_t thickness : {2, 4, 6, 8, 10}) {
        Meter m;
        kv::setDigitThickness(thickness);
        kv::drawNumber(8.8, 1, 1);
        // Segment d of position 2 down its middle column, and the lit point beside it.
        const int X = kv::digitRight(1, 2), Y = kv::digitBaseLine(1);
        // A lit segment is colour 1 on a colour display and the background colour otherwise.
        const int lit = kv::graphicsState.colourDisplay ? 1 : kv::graphicsState.backgroundIndex;
        int stroke = 0;
        for (int y = Y - 20; y <= Y + 5; ++y) stroke += m.pixel(X - 20, y) == lit;
        // A stroke is thickness + 1 pixels across, so thickness 6 gives 7.
        EXPECT_EQ(stroke, thickness + 1);
        // The point lies between this digit and the next one to the right (which begins at X + 15).
        int pointWidth = 0, pointHeight = 0;
        for (int x = X; x <= X + 14; ++x) pointWidth += m.pixel(x, Y + 1) == lit;
        // Column X + (thickness + 14)/2 runs through the point: thickness 10 gives X + 12, inside
        // the gap from X to X + 14.
        for (int y = Y - 20; y <= Y + 5; ++y) pointHeight += m.pixel(X + (thickness + 14) / 2, y) == lit;
        EXPECT_EQ(pointWidth, thickness + 1);
        EXPECT_EQ(pointHeight, thickness + 1);
    }
    // An odd thickness is rounded up to the next even one and anything above 10 is held at 10; 6
    // is put back for the tests that follow.
    kv::setDigitThickness(7);
    EXPECT_EQ(kv::digitThickness(), 8);
    kv::setDigitThickness(40);
    EXPECT_EQ(kv::digitThickness(), 10);
    kv::setDigitThickness(6);
}

TEST(MeterDigits, BlankingLeavesTheBarePanel)
{
    Meter m;
    // The frame with the panels alone, before any digit is drawn.
    const pc::Frame bare = m.pc.frame();
    for (int n = 1; n <= 2; ++n) kv::drawNumber(-88.8, n, 1);
    kv::showFail(1);
    // Blanking after the numbers and a FAIL word leaves every pixel as it was before them.
    kv::blankAllDisplays();
    EXPECT_EQ(m.pc.frame().pixels, bare.pixels);
}

TEST(MeterScreen, LayoutForTwoFourAndSixDisplays)
{
    struct Case {
        int16_t count;
        int digitHeight, bottom;
        int baseLines[3];
    } cases[] = {
        {1, 72, 154, {148, 0, 0}},
        {2, 60, 226, {136, 220, 0}},
        {3, 48, 274, {124, 196, 268}},
    };
    // displayCount counts rows of two displays: 1, 2 and 3 rows give digits of 72, 60 and 48
    // pixels, and the panel runs from x 36 to 604 and from y 10 down to the given bottom.
    for (const Case& c : cases) {
        Meter m;
        m.volt().displayCount = c.count;
        kv::drawMeterScreen();
        EXPECT_EQ(kv::meter.layout.digitHeight, c.digitHeight);
        const kv::MeterPanelBounds b = kv::meterPanelBounds();
        EXPECT_EQ((std::vector<int>{b.left, b.right, b.top, b.bottom}), (std::vector<int>{36, 604, 10, c.bottom}));
        // digitBaseLine(2 × row) is the base line of the row's even-numbered display.
        for (int row = 1; row <= c.count; ++row) EXPECT_EQ(kv::digitBaseLine(2 * row), c.baseLines[row - 1]);
        // Light panels with dark frames: inside the left column, and its frame.
        EXPECT_EQ(m.pixel(100, c.bottom - 4), kv::graphicsState.foregroundIndex);
        EXPECT_EQ(m.pixel(38, c.bottom - 4), kv::graphicsState.backgroundIndex);
    }
}

TEST(MeterScreen, HeadingsWithTheirUnitsSourcesAndRanges)
{
    Meter m;
    std::vector<std::string> texts;
    // Every text the video draws is recorded as x, y and the string, so each heading is found by
    // its place.
    m.pc.machine.video->textObserver = [&](int x, int y, int, int, int, std::string_view t) {
        texts.push_back(std::to_string(x) + " " + std::to_string(y) + " " + std::string(t));
    };
    kv::DeviceRecord& r = m.volt();
    r.displayFunction[2] = 3;
    r.unitText[2].assign("KO");
    r.unitText[1].assign("hm");
    // Channel 2 measures ohms, so its range heading comes from the ohm labels.
    r.ch2InputMode = 3; // ohm
    r.range[2] = 5;
    r.couplingAc[2] = 0;
    kv::drawMeterHeadings();
    for (const char* t : {"54 58 TRUE RMS", "303 58 Ohm", "337 58 TRUE RMS", "586 58 KOhm", "544 58 CH1 * CH2", "269 58 CH1"}) {
        EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
    }
    texts.clear();
    kv::drawRangeHeadings();
    // Channel 1's heading reads 2.0 V~; channel 2's shows ohm label 5 followed by '=' because its
    // coupling is DC.
    EXPECT_EQ(texts, (std::vector<std::string>{"308 40  2.0  V~", "592 40 " + kv::tables.ohmLabel[5] + "="}));
    texts.clear();
    // A second draw with nothing changed draws nothing; forceRangeHeadings makes the next draw put
    // out both headings again.
    kv::drawRangeHeadings();
    EXPECT_TRUE(texts.empty()) << "unchanged headings are left alone";
    kv::forceRangeHeadings();
    kv::drawRangeHeadings();
    EXPECT_EQ(texts.size(), 2u);
}

// Six displays at the widest stroke: numbers with points, a negative value, dashes and the compare words.
TEST(MeterScreen, SixDisplaysWithReadingsAndWords)
{
    Meter m;
    // Three rows of two displays; display 1 is set to >< COMP, display 3 to PEAK-PEAK and display
    // 5 to FREQUENCY in Hz.
    m.volt().displayCount = 3;
    m.volt().displayFunction[1] = 11;
    m.volt().measureType[3] = kv::kMeasurePeakPeak;
    m.volt().measureType[5] = kv::kMeasureFrequency;
    m.volt().unitText[5].assign("Hz");
    // The widest stroke; it is set back to 6 once the picture has been compared.
    kv::setDigitThickness(10);
    kv::drawMeterScreen();
    kv::drawRangeHeadings();
    kv::drawMeterHeadings();
    kv::showPass(1);
    kv::showFail(2);
    kv::drawNumber(1.9992, 3, 4);
    kv::drawNumber(-0.0123, 4, 4);
    kv::drawNumber(2000.04, 5, 2);
    kv::drawDashes(6);
    EXPECT_TRUE(kvtest::matchesGolden(m.pc.frame(), "display/golden/meter-six-displays.png"));
    kv::setDigitThickness(6);
}

} // namespace
