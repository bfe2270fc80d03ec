// The generator loaded over the cable: waveform memory, frequency word and divider, amplitude and offset, and
// its output read back through channel 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "acquire_side.h"
#include "sim/generator.h"

namespace {

using namespace simtest;

// The generator's waveform table for a type and symmetry, as the instrument expects it.
std::vector<int> buildWaveform(int type, double symmetry)
{
    const int n = 1024;
    int s = static_cast<int>(std::lround(symmetry / 100 * n));
    s = std::clamp(s, 1, 1023);
    const int t = n - s;
    std::vector<int> w(n);
    for (int i = 0; i < n; ++i) {
        switch (type) {
        case 1: w[i] = i < s ? 4094 : 0; break;
        case 2:
            w[i] = i < s ? 2047 + static_cast<int>(std::lround(2047 * std::sin(std::numbers::pi * i / s)))
                         : 2047 + static_cast<int>(std::lround(2047 * std::sin(std::numbers::pi + std::numbers::pi * (i - s) / t)));
            break;
        case 3: w[i] = i < s ? 4094 - static_cast<int>(std::lround(i * 4094.0 / s)) : static_cast<int>(std::lround((i - s) * 4094.0 / t)); break;
        default: w[i] = 2047; break;
        }
    }
    return w;
}

struct Extremes {
    double high = -1e9, low = 1e9, highShare = 0;
};
// Samples the output over one period at 8192 points.
Extremes overOnePeriod(PcSide& pc, double frequency)
{
    Extremes e;
    const double t0 = pc.clock.nowUs() * 1e-6;
    const int points = 8192;
    std::vector<double> v(points);
    for (int i = 0; i < points; ++i) {
        v[i] = pc.kv().generator().outputVolts(t0 + i / (frequency * points), pc.kv().converters(), pc.kv().calibration());
        e.high = std::max(e.high, v[i]);
        e.low = std::min(e.low, v[i]);
    }
    for (double x : v) e.highShare += x > (e.high + e.low) / 2 ? 1.0 / points : 0;
    return e;
}

TEST(Kv520Generator, WaveformFrequencyAmplitudeAndOffsetAsLoaded)
{
    struct Case { int type; double symmetry, frequency, amplitude, offset; } cases[] = {
        {1, 50, 2000, 1.5, 0.5},   {1, 25, 1000, 0.9, -1},  {2, 50, 12345, 0.45, 0}, {2, 70, 50, 5, 3},
        {3, 50, 100000, 0.6, 2.5}, {3, 10, 7, 11.5, -0.4},  {6, 50, 1000, 2, 1.25},
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " f " << c.frequency << " A " << c.amplitude << " O " << c.offset);
        PcSide pc;
        EXPECT_EQ(pc.kv().generator().outputVolts(0.01, pc.kv().converters(), pc.kv().calibration()), 0)
            << "silent until its converter is loaded";
        setGeneratorLevels(pc, c.amplitude, c.offset, pc.kv().calibration());
        const std::vector<int> table = buildWaveform(c.type, c.symmetry);
        loadWaveform(pc, table);
        const double achieved = setGeneratorFrequency(pc, c.frequency);
        for (int i = 0; i < 1024; ++i) ASSERT_EQ(pc.kv().generator().waveform()[i], table[i]) << "point " << i;
        EXPECT_DOUBLE_EQ(pc.kv().generator().frequencyHz(), achieved);
        EXPECT_NEAR(achieved, c.frequency, c.frequency * 0.01);
        Extremes e = overOnePeriod(pc, achieved);
        const double tolerance = 0.013; // one offset-converter step and the forced low bit, one amplitude step
        if (c.type == 6) {
            EXPECT_NEAR(e.high, c.offset, tolerance);
            EXPECT_NEAR(e.low, c.offset, tolerance);
        } else {
            EXPECT_NEAR(e.high, c.offset + c.amplitude, tolerance);
            EXPECT_NEAR(e.low, c.offset - c.amplitude, tolerance);
        }
        if (c.type == 1) {
            EXPECT_NEAR(e.highShare, c.symmetry / 100, 0.002);
        }
    }
}

TEST(Kv520Generator, FrequencyWordOf2000Hz)
{
    PcSide pc;
    const double achieved = setGeneratorFrequency(pc, 2000);
    EXPECT_EQ(pc.kv().writtenRegister(2), 159);
    EXPECT_EQ(pc.kv().writtenRegister(3), 2);
    EXPECT_EQ(pc.kv().writtenRegister(4), 0);
    EXPECT_EQ(pc.kv().writtenRegister(62), 1);
    EXPECT_DOUBLE_EQ(pc.kv().generator().frequencyHz(), 671 * 25e6 / 8388608);
    EXPECT_DOUBLE_EQ(achieved, pc.kv().generator().frequencyHz());
}

TEST(Kv520Generator, NewFrequencyContinuesThePhase)
{
    PcSide pc;
    setGeneratorLevels(pc, 1, 0, pc.kv().calibration());
    loadWaveform(pc, buildWaveform(3, 50));
    setGeneratorFrequency(pc, 1000);
    pc.clock.advanceUs(3217);
    const sim::Generator old = pc.kv().generator();
    const uint64_t t1 = pc.clock.nowUs();
    setGeneratorFrequency(pc, 3000);
    const uint64_t t2 = pc.clock.nowUs();
    auto at = [&pc](const sim::Generator& g, double t) { return g.outputVolts(t, pc.kv().converters(), pc.kv().calibration()); };
    // The word changes at a microsecond within the writes; there the new output takes over the old one's point.
    const double point = 2.0 / 1024 * 2 + 1e-9;
    bool continuous = false;
    for (uint64_t us = t1; us <= t2; ++us)
        continuous = continuous || std::fabs(at(pc.kv().generator(), us * 1e-6) - at(old, us * 1e-6)) <= point;
    EXPECT_TRUE(continuous);
    // From there it runs at the new rate: a 3 kHz period later it is where it was.
    const double f = pc.kv().generator().frequencyHz();
    EXPECT_NEAR(f, 3000, 25e6 / 8388608); // the word is truncated
    EXPECT_NEAR(at(pc.kv().generator(), t2 * 1e-6 + 1 / f), at(pc.kv().generator(), t2 * 1e-6), point);
    EXPECT_GT(std::fabs(at(pc.kv().generator(), t2 * 1e-6 + 0.25 / f) - at(pc.kv().generator(), t2 * 1e-6)), 0.5);
}

TEST(Kv520Generator, OutputReadBackThroughChannelOne)
{
    // Channel 1 is wired to the generator unless a host says otherwise.
    PcSide pc;
    loadWaveform(pc, buildWaveform(2, 50));
    const double f = setGeneratorFrequency(pc, 2000);
    programInput(pc, 1, {8, true, 0, false}, pc.kv().calibration()); // 4 V range
    programInputCodes(pc, 8, 7);
    programPostCount(pc, 1010);
    programTrigger(pc, 0, 0);
    // One record after another on the same unit, each with the levels set before it; 32 bytes a volt.
    struct Levels { double amplitude, offset; int high, low; } levels[] = {{1.5, 0.5, 192, 96}, {1, -0.5, 144, 80}};
    for (const Levels& l : levels) {
        SCOPED_TRACE(l.offset);
        setGeneratorLevels(pc, l.amplitude, l.offset, pc.kv().calibration());
        programTimebase(pc, 100e3); // the read leaves register 37 at its read code
        arm(pc);
        ASSERT_TRUE(waitFinished(pc, 1.0));
        Record rec = readChannel(pc, 1, 1010, 1005, 12, true);
        const int middle = (l.high + l.low) / 2;
        int high = 0, low = 255;
        std::vector<int> rises;
        for (int k = 0; k < 1000; ++k) {
            int b = rec.value(k) >> 4;
            high = std::max(high, b);
            low = std::min(low, b);
            if (k > 0 && (rec.value(k - 1) >> 4) < middle && b >= middle) rises.push_back(k); // crossing the offset upwards
        }
        EXPECT_EQ(high, l.high);
        EXPECT_EQ(low, l.low);
        ASSERT_GE(rises.size(), 15u);
        const double samplesPerPeriod = static_cast<double>(rises.back() - rises.front()) / (rises.size() - 1);
        EXPECT_NEAR(samplesPerPeriod, 100e3 / f, 0.1);
    }
}

} // namespace

TEST(Kv520Generator, AStillSynthesiserReadsAsTheLevelsOfEachRun)
{
    // Without a frequency word the synthesiser stays on one memory point and a record is flat at the output's
    // level: levels set between runs show in every sample of the next record.
    PcSide pc;
    loadWaveform(pc, std::vector<int>(1024, 3070)); // half way up
    programInput(pc, 1, {8, true, 0, false}, pc.kv().calibration()); // 4 V range, 32 bytes a volt
    programInputCodes(pc, 8, 7);
    programPostCount(pc, 300);
    programTrigger(pc, 0, 0);
    const double levels[][2] = {{1.5, 0.5}, {1, -0.5}, {0.4, -1}}; // amplitude, offset
    for (const auto& l : levels) {
        SCOPED_TRACE(l[1]);
        setGeneratorLevels(pc, l[0], l[1], pc.kv().calibration());
        const double volts = pc.kv().generator().outputVolts(0, pc.kv().converters(), pc.kv().calibration());
        programTimebase(pc, 100e3);
        arm(pc);
        ASSERT_TRUE(waitFinished(pc, 1.0));
        const Record rec = readChannel(pc, 1, 300, 295, 12, true);
        for (int k = 0; k < 299; ++k) ASSERT_NEAR(rec.value(k) >> 4, 128 + 32 * volts, 1) << "position " << k;
    }
}
