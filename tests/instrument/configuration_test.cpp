// Labels, the time base, trigger levels, source and mode, and the generator on the recording bus.
#include <gtest/gtest.h>

#include <cmath>

#include "instrument/configuration.h"
#include "instrument/detection.h"
#include "instrument/generator.h"
#include "instrument/instrument_tables.h"
#include "link_fixture.h"

namespace {

using linktest::LinkFixture;
using linktest::RegisterWrite;
using linktest::registerWrites;
using linktest::valuesOf;

using Configuration = LinkFixture;

// Expects the label texts at fixed widths, with numbers right-aligned and unit text padded. The
// cases show the tables indexed from 1, so index 0 is never read.
TEST(Labels, TextsOfRangesTimeBasesHysteresisAndFrequencies)
{
    // The tables are filled by this call, so it must run before any reference into kv::tables is
    // read.
    kv::buildLabelTables();
    const auto& t = kv::tables;
    // The micro prefix is the single byte 0xE6, so each microsecond label keeps the same character
    // count as its "msec" and " sec" neighbours.
    const std::string mu(1, '\xE6');
    struct Case {
        const std::string& actual;
        std::string expected;
    } cases[] = {
        {t.rangeLabel[1], "  20 mV"},       {t.rangeLabel[6], " 800 mV"},         {t.rangeLabel[7], " 2.0  V"},
        {t.rangeLabel[12], "80.0  V"},      {t.voltsPerDivLabel[1], "   5 mV"},   {t.voltsPerDivLabel[5], " 100 mV"},
        {t.voltsPerDivLabel[7], " 500 mV"}, {t.voltsPerDivLabel[8], " 1.0  V"},   {t.voltsPerDivLabel[12], "20.0  V"},
        {t.eighthLabel[1], "   3 mV"},      {t.eighthLabel[3], "  13 mV"},        {t.eighthLabel[7], " 250 mV"},
        {t.eighthLabel[10], " 2.5  V"},     {t.eighthLabel[12], "10.0  V"},       {t.ohmLabel[2], "500R "},
        {t.ohmLabel[10], "AUTO "},          {t.currentLabel[1], " 20mA"},         {t.currentLabel[4], "AUTO "},
        {t.timePerDivLabel[1], " 0.50 " + mu + "sec"}, {t.timePerDivLabel[5], "10.00 " + mu + "sec"},
        {t.timePerDivLabel[7], "50.00 " + mu + "sec"}, {t.timePerDivLabel[8], " 0.10 msec"},
        {t.timePerDivLabel[17], " 0.10  sec"},         {t.timePerDivLabel[18], " 0.20  sec"},
        {t.hysteresisLabel[1], "0.000 DIV"},           {t.hysteresisLabel[3], "0.250 DIV"},
        {t.hysteresisLabel[7], "1.250 DIV"},           {t.hysteresisLabel[12], "2.500 DIV"},
        {t.frequencyLabel[1], "100.00  Hz"},           {t.frequencyLabel[4], "  1.00 kHz"},
        {t.frequencyLabel[10], "100.00 kHz"},          {t.frequencyLabel[13], "  1.00 MHz"},
        {t.frequencyLabel[16], " 12.50 MHz"},          {t.frequencyLabel[18], " 50.00 MHz"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
    // Index 0 is a placeholder so that decimals[i] lines up with the 1-based frequency index. The
    // expected count of decimals falls as the frequency index rises.
    const int decimals[19] = {0, 3, 3, 3, 3, 3, 2, 2, 2, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 1; i <= 18; ++i) EXPECT_EQ(t.frequencyDecimals[size_t(i)], decimals[i]) << i;
    // For frequency index 1 the spacing is 100 divided by 512.
    EXPECT_DOUBLE_EQ(t.spectrumDeltaF[1], 100.0 / 512);
    EXPECT_DOUBLE_EQ(t.screenTime[1], 5e-6);
    EXPECT_DOUBLE_EQ(t.screenTime[18], 2.0);
    EXPECT_DOUBLE_EQ(t.momentalMinSampleTime, 0.01);
}

// Each case gives the register writes for one time base and the sample rate that programTimebase
// reports back.
TEST_F(Configuration, TimeBaseRegistersAndAchievedRate)
{
    struct Case {
        int16_t timeBase, mode;
        bool interleave;
        std::vector<RegisterWrite> writes;
        double rate;
    } cases[] = {
        {1, 1, true, {{40, 2}, {37, 15}}, 50e6},
        {1, 2, true, {{40, 4}, {37, 15}}, 50e6},
        {1, 3, false, {{40, 6}, {37, 15}}, 50e6},
        {2, 1, false, {{40, 6}, {37, 15}}, 50e6},
        {3, 1, false, {{40, 6}, {37, 16}}, 25e6},
        {4, 1, false, {{40, 6}, {37, 17}}, 10e6},
        {5, 1, false, {{40, 6}, {37, 18}}, 5e6},
        // prescaler 5, divider 50: exactly the slow threshold, so the slow routing
        {10, 1, false, {{37, 49}, {38, 0xCF}, {39, 0xFF}, {36, 1}, {36, 0}, {40, 15}}, 100e3},
        {9, 1, false, {{37, 33}, {38, 0xED}, {39, 0xFF}, {36, 1}, {36, 0}, {40, 6}}, 250e3},
        {18, 1, false, {{37, 50}, {38, 0xF1}, {39, 0xD8}, {36, 1}, {36, 0}, {40, 15}}, 250},
    };
    for (const auto& c : cases) {
        recorder.clear();
        kv::AcquisitionSettings s;
        // The requested rate is derived from the time base's screen time. programTimebase then
        // replaces s.rate with the rate the hardware can reach.
        s.rate = kv::kSamplesPerScreen / kv::screenTimeOf(c.timeBase);
        kv::programTimebase(c.mode, c.interleave, s);
        // Writes are compared in order, so an added, dropped or reordered write fails the case.
        // Each case starts from an empty recorder.
        EXPECT_EQ(registerWrites(recorder.accesses()), c.writes) << "time base " << c.timeBase;
        // For time base 1 the reported rate is 50e6 in every mode and interleave setting. From
        // time base 3 upward it falls to 25e6, 10e6 and 5e6.
        EXPECT_DOUBLE_EQ(s.rate, c.rate) << "time base " << c.timeBase;
    }
}

TEST_F(Configuration, TriggerLevelBytesFromMarkerPositionGainAndHysteresis)
{
    // The cases show the levels for gain 1: the lower byte is 128 minus the marker, so marker 10
    // gives 118 and marker -10 gives 138. At hysteresis 3 the two bytes are 8 apart, with the
    // upper below the lower on a rising slope and above it on a falling slope.
    struct Case {
        const char* what;
        int16_t marker;
        double position, gain;
        int16_t hysteresis, slope;
        uint8_t upper, lower, enable;
    } cases[] = {
        {"marker +10 rising", 10, 0, 1, 3, 1, 110, 118, 1},
        {"marker -10 rising", -10, 0, 1, 3, 1, 130, 138, 1},
        {"marker +10 falling", 10, 0, 1, 3, 2, 126, 118, 2},
        {"marker +10 both", 10, 0, 1, 3, 3, 126, 118, 1},
        {"far above the screen", -200, 0, 1, 3, 1, 247, 255, 1},
        {"far below the screen", 200, 0, 1, 3, 1, 0, 0, 1},
        {"gain 2 scales position and hysteresis", 0, 10, 2, 3, 1, 114, 118, 1},
        {"gain -0.5 inverts", 10, 0, -0.5, 3, 1, 132, 148, 1},
        {"no hysteresis", 10, 0, 1, 1, 1, 118, 118, 1},
    };
    for (const auto& c : cases) {
        recorder.clear();
        kv::AcquisitionSettings s;
        // Every index from 1 to 3 gets the same input, so each register pair in use can be checked
        // against one expected value.
        for (int a = 1; a <= 3; ++a) {
            s.markerPosition[a] = c.marker;
            s.tracePosition[a] = c.position;
            s.gain[a] = c.gain;
            s.hysteresis[a] = c.hysteresis;
            s.slope[a] = c.slope;
        }
        kv::programTriggerLevels(s);
        const auto w = registerWrites(recorder.accesses());
        // Results are clipped to a byte. At marker 200 the lower byte 128 - 200 becomes 0 and the
        // upper byte follows it. At marker -200 the lower byte is 255 and the upper byte is 255 -
        // 8 = 247.
        EXPECT_EQ(valuesOf(w, 43), std::vector<uint8_t>{c.upper}) << c.what;
        EXPECT_EQ(valuesOf(w, 44), std::vector<uint8_t>{c.lower}) << c.what;
        // The same upper and lower bytes are written a second time, to registers 54 and 55. Each
        // register is written exactly once.
        EXPECT_EQ(valuesOf(w, 54), std::vector<uint8_t>{c.upper}) << c.what;
        EXPECT_EQ(valuesOf(w, 55), std::vector<uint8_t>{c.lower}) << c.what;
        EXPECT_EQ(valuesOf(w, 48), std::vector<uint8_t>{c.enable}) << c.what;
        EXPECT_EQ(valuesOf(w, 57), std::vector<uint8_t>{c.enable}) << c.what;
        // In every case register 47 is written once, with 5, whatever the slope or gain.
        EXPECT_EQ(valuesOf(w, 47), std::vector<uint8_t>{5}) << c.what;
        EXPECT_TRUE(valuesOf(w, 56).empty()) << c.what << ": no precise trigger";
    }
}

TEST_F(Configuration, PreciseTriggerEnableBitsAndLevelsWithinTheRangeLimit)
{
    kv::AcquisitionSettings s;
    s.triggerSource = kv::kSourcePrecise;
    // The existing note gives the limit and divisor for range 1. The marker of -100 gives e =
    // -1600 in the level arithmetic.
    s.range[1] = 1; // limit 255 above 2047, divisor 32
    for (int a = 1; a <= 3; ++a) {
        s.markerPosition[a] = -100; // e = -1600
        s.gain[a] = 1;
        s.slope[a] = kv::kSlopeRising;
        s.hysteresis[a] = 1;
    }
    // The expected levels below equal the value computed without this correction.
    kv::detection.calibration.triggerOffset[1] = 4000; // a correction larger than the level
    kv::programTriggerLevels(s);
    const auto w = registerWrites(recorder.accesses());
    // With the precise source, register 56 is written twice, first with 1 and then with 9.
    EXPECT_EQ(valuesOf(w, 56), (std::vector<uint8_t>{1, 9}));
    // The level is -1600 / 32 + 2047 = -50 + 2047 = 1997, the same for both entries.
    EXPECT_EQ(s.level[3][0], -1600 / 32 + 2047);
    EXPECT_EQ(s.level[3][1], -1600 / 32 + 2047);
    s.markerPosition[1] = 10000; // far beyond the limit
    kv::programTriggerLevels(s);
    // A marker of 10000 would give far more than 255 above 2047. The level is held at 255 + 2047 =
    // 2302.
    EXPECT_EQ(s.level[3][0], 255 + 2047);
}

TEST_F(Configuration, SourceAndModeFromTheRecord)
{
    // Source 5 maps to channel 1, and source 3 maps to the register value 4. A time-out of 1 or
    // channel mode 6 selects mode 3; with time-out 1 the source register is also 0.
    struct Case {
        const char* what;
        int16_t triggerSource, channelMode, timeOut;
        uint8_t modeRegister, sourceRegister;
    } cases[] = {
        {"channel 1", 1, 1, 4, 0, 1},
        {"channel 2", 2, 1, 4, 0, 2},
        {"external: the precise trigger", 3, 1, 4, 0, 4},
        {"OR TRIG falls back to channel 1", 5, 1, 4, 0, 1},
        {"time-out 0 DIV runs free", 2, 1, 1, 3, 0},
        {"X-Y PLOT: channel 1, automatic", 2, 6, 4, 3, 1},
    };
    for (const auto& c : cases) {
        kv::DeviceRecord r;
        r.recordLength = 500;
        r.timeBase = 5;
        r.triggerHysteresis = 3;
        r.triggerSource = c.triggerSource;
        r.channelMode = c.channelMode;
        r.triggerTimeOut = c.timeOut;
        r.gain[1] = r.gain[2] = 1.0;
        r.range[1] = r.range[2] = 7;
        kv::AcquisitionSettings s;
        // The record is first turned into settings. The recorder is cleared only afterwards, so
        // only the writes from programAcquisition are checked.
        kv::buildAcquisitionSettings(r, s);
        recorder.clear();
        kv::programAcquisition(s);
        const auto w = registerWrites(recorder.accesses());
        EXPECT_EQ(valuesOf(w, 41), std::vector<uint8_t>{c.modeRegister}) << c.what;
        EXPECT_EQ(valuesOf(w, 42), std::vector<uint8_t>{c.sourceRegister}) << c.what;
        // post-trigger count first, the arm last
        ASSERT_GE(w.size(), 6u);
        // The post-trigger count of 505 is sent as two bytes, 0xF9 to register 58 and then 0x01 to
        // register 59.
        EXPECT_EQ(w[0], (RegisterWrite{58, 505 & 0xFF})) << c.what;
        EXPECT_EQ(w[1], (RegisterWrite{59, 505 >> 8})) << c.what;
        const std::vector<RegisterWrite> arm = {{61, 0xAC}, {36, 0x7E}, {36, 0x20}, {61, 0xAE}};
        // The last four writes must be this fixed sequence in every case, so any write added after
        // the arm fails the test.
        EXPECT_EQ(std::vector<RegisterWrite>(w.end() - 4, w.end()), arm) << c.what;
        EXPECT_EQ(r.lastTimeBase, 5);
        // Time base 5 runs at 5e6 samples per second, so the sample interval is 1 / 5e6 = 2e-7 s.
        EXPECT_NEAR(double(r.sampleInterval), 2e-7, 1e-15);
    }
}

TEST_F(Configuration, GeneratorFrequencyWordAndDivider)
{
    struct Case {
        double hz;
        std::vector<RegisterWrite> writes;
    } cases[] = {
        {2000, {{2, 159}, {3, 2}, {4, 0}, {62, 1}, {63, 0x56}, {63, 0x56}, {63, 0x57}}},
        {100, {{2, 167}, {3, 0}, {4, 0}, {62, 3}, {63, 0x56}, {63, 0x56}, {63, 0x57}}},
        // above 5 MHz: 5 MHz, W = 1677721.6
        {9e6, {{2, 0x99}, {3, 0x99}, {4, 0x19}, {62, 1}, {63, 0x56}, {63, 0x56}, {63, 0x57}}},
        {0.001, {{2, 109}, {3, 0}, {4, 0}, {62, 13}, {63, 0x56}, {63, 0x56}, {63, 0x57}}},
        {0.0001, {{2, 175}, {3, 0}, {4, 0}, {62, 14}, {63, 0x56}, {63, 0x56}, {63, 0x57}}}, // below every divider
    };
    for (const auto& c : cases) {
        recorder.clear();
        // A frequency above 5 MHz is clamped. The truncated word 0x199999 appears as 0x99, 0x99,
        // 0x19.
        kv::setGeneratorFrequency(c.hz);
        EXPECT_EQ(registerWrites(recorder.accesses()), c.writes) << c.hz;
    }
}

TEST_F(Configuration, GeneratorLevelsAreLimitedInPlaceAndPickTheirAmplitudeRange)
{
    // Values are passed through Real48 so that the boundaries are compared at that type's
    // precision. Above 0.9 gives range 1, above 0.45 gives range 2, and anything else, including
    // 0, gives range 3.
    EXPECT_EQ(kv::amplitudeRangeOf(double(kv::Real48(0.91))), 1);
    EXPECT_EQ(kv::amplitudeRangeOf(double(kv::Real48(0.9))), 2);
    EXPECT_EQ(kv::amplitudeRangeOf(double(kv::Real48(0.46))), 2);
    EXPECT_EQ(kv::amplitudeRangeOf(double(kv::Real48(0.45))), 3);
    EXPECT_EQ(kv::amplitudeRangeOf(0.0), 3);
    struct Case {
        double amplitude, offset, limitedAmplitude, limitedOffset;
    } cases[] = {{13, 20, 12, 12}, {-1, -20, 0, -12}, {5, -3, 5, -3}};
    for (const auto& c : cases) {
        kv::Real48 a = c.amplitude, o = c.offset;
        // The levels are passed by reference and clamped in place, so the test reads the limits
        // back from a and o.
        kv::setGeneratorLevels(a, o); // with the calibration words all 0, as from a damaged memory
        EXPECT_DOUBLE_EQ(double(a), c.limitedAmplitude);
        EXPECT_DOUBLE_EQ(double(o), c.limitedOffset);
    }
}

TEST(Waveforms, ShapesAndSymmetryLimits)
{
    const auto square = kv::buildWaveform(kv::kSquare, 50);
    // A waveform has 1024 points between 0 and 4094. At symmetry 50 the square wave stays high for
    // the first 512 points.
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(square[size_t(i)], i < 512 ? 4094 : 0) << i;
    const auto triangle = kv::buildWaveform(kv::kTriangle, 50);
    EXPECT_EQ(triangle[0], 4094);
    EXPECT_EQ(triangle[256], 2047);
    EXPECT_EQ(triangle[512], 0);
    EXPECT_EQ(triangle[768], 2047);
    // The triangle starts at the top, reaches 0 at point 512 and rises again. It passes 2047 at
    // the quarter points.
    for (int i = 1; i < 512; ++i) ASSERT_LT(triangle[size_t(i)], triangle[size_t(i - 1)]) << "falls over 512 points";
    for (int i = 513; i < 1024; ++i) ASSERT_GT(triangle[size_t(i)], triangle[size_t(i - 1)]) << "rises over 512 points";
    const auto sine = kv::buildWaveform(kv::kSine, 50);
    EXPECT_EQ(sine[0], 2047);
    EXPECT_EQ(sine[256], 4094);
    EXPECT_EQ(sine[768], 0);
    // At symmetry 25 the sine wave peaks at point 128. The falling half is spread over the
    // remaining 768 points, so its trough moves to 256 + 384 = 640.
    const auto sine25 = kv::buildWaveform(kv::kSine, 25);
    EXPECT_EQ(sine25[128], 4094);
    EXPECT_EQ(sine25[256 + 384], 0);
    struct Case {
        double symmetry;
        int highPoints;
    } cases[] = {{0, 1}, {-50, 1}, {100, 1023}, {250, 1023}, {25, 256}, {0.01, 1}};
    for (const auto& c : cases) {
        const auto w = kv::buildWaveform(kv::kSquare, c.symmetry);
        int high = 0;
        for (uint16_t v : w) high += v == 4094;
        EXPECT_EQ(high, c.highPoints) << c.symmetry;
    }
    for (uint16_t v : kv::buildWaveform(kv::kZeroWave, 50)) ASSERT_EQ(v, 2047);
    for (uint16_t v : kv::buildWaveform(kv::kConstantHigh, 50)) ASSERT_EQ(v, 4094);
    int distinct = 0;
    const auto noise = kv::buildWaveform(kv::kNoise, 50);
    for (size_t i = 1; i < noise.size(); ++i) {
        // Noise values stay at or below 4093, and consecutive points must differ more than 1000
        // times in 1023 steps.
        ASSERT_LE(noise[i], 4093);
        distinct += noise[i] != noise[i - 1];
    }
    EXPECT_GT(distinct, 1000);
}

TEST_F(Configuration, WaveformLoadSequence)
{
    kv::Waveform w{};
    w.fill(2047);
    w[0] = 0x123;
    // Values above the top are stored as 4094, so the last point is written as 0xFE and 0x0F.
    w[1023] = 5000; // beyond the memory's top: 4094
    kv::loadWaveform(w);
    const auto writes = registerWrites(recorder.accesses());
    // The expected count is 6 set-up writes, then 6 writes for each of the 1024 points, then one
    // closing write.
    ASSERT_EQ(writes.size(), 6u + 1024 * 6 + 1);
    const std::vector<RegisterWrite> head = {{2, 0}, {3, 0x20}, {4, 0}, {62, 15}, {63, 0x31}, {63, 0x71},
                                             {0, 0x23}, {1, 0x01}, {63, 0x70}, {63, 0x71}, {63, 0x51}, {63, 0x71}};
    EXPECT_EQ(std::vector<RegisterWrite>(writes.begin(), writes.begin() + 12), head);
    const std::vector<RegisterWrite> tail = {{0, 0xFE}, {1, 0x0F}, {63, 0x70}, {63, 0x71}, {63, 0x51}, {63, 0x71}, {63, 0x75}};
    EXPECT_EQ(std::vector<RegisterWrite>(writes.end() - 7, writes.end()), tail);
}

} // namespace
