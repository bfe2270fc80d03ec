// The trigger search and the sample memories checked against a plain evaluation of every sample: the model
// skips stretches where the comparators cannot change and computes a memory's samples only when they are read,
// and neither may show in what the cable carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "acquire_side.h"
#include "sim/signal_source.h"

namespace {

using namespace simtest;

// A looping sound of two tones with a jump at its seam, 8 kHz.
sim::Source wavSource()
{
    auto wav = std::make_shared<sim::WavData>();
    std::vector<uint8_t> bytes = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                                  1,   0,   1,   0,   0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a'};
    const int frames = 1000;
    for (int v : {frames * 2 & 0xFF, frames * 2 >> 8, 0, 0}) bytes.push_back(static_cast<uint8_t>(v));
    for (int i = 0; i < frames; ++i) {
        const double t = i / 8000.0;
        const auto v = static_cast<int16_t>(std::lround(15000 * std::sin(2 * std::numbers::pi * 440 * t) +
                                                        7000 * std::sin(2 * std::numbers::pi * 1500 * t) + 3000));
        bytes.push_back(static_cast<uint8_t>(v & 0xFF));
        bytes.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
    std::string error;
    EXPECT_TRUE(sim::decodeWav(bytes, *wav, error)) << error;
    sim::Source s;
    s.kind = sim::SourceKind::wav;
    s.amplitude = 1.5;
    s.wav = wav;
    return s;
}

// The comparators as the trigger registers describe them, one sample after another.
struct Comparator {
    bool rising = false, falling = false;
    bool byte(const sim::TriggerSetup& s, int k, int b)
    {
        bool fire = false;
        if (s.rising[k]) {
            if (rising && b >= s.level[k]) fire = true, rising = false;
            else if (b < s.level[k] && b <= s.rearm[k]) rising = true;
        }
        if (s.falling[k]) {
            if (falling && b <= s.level[k]) fire = true, falling = false;
            else if (b > s.level[k] && b >= s.rearm[k]) falling = true;
        }
        return fire;
    }
    bool precise(const sim::TriggerSetup& s, double v)
    {
        bool fire = false;
        if (s.preciseRising) {
            if (rising && v >= s.preciseHigh) fire = true, rising = false;
            else if (v < s.preciseLow) rising = true;
        }
        if (s.preciseFalling) {
            if (falling && v <= s.preciseLow) fire = true, falling = false;
            else if (v > s.preciseHigh) falling = true;
        }
        return fire;
    }
};

// What converter k holds for sample n of the present run, computed for that sample alone.
struct Reference {
    const sim::Kv520& kv;
    double rateHz;
    double time(int64_t n) const { return static_cast<double>(kv.acquisition().startUs()) * 1e-6 + static_cast<double>(n) * (1.0 / rateHz); }
    double when(int k, int64_t n) const
    {
        const sim::FrontEnd& fe = kv.acquisition().frontEnd();
        return fe.interleavedOn && fe.roleOf(k) == 0 ? time(n) - (1.0 / rateHz) / 2 : time(n);
    }
    int byte(int k, int64_t n) const { return sim::convertCounts(kv.acquisition().frontEnd().converterCounts(k, when(k, n))); }

    // The first sample that fires once the hold-off has passed, scanning every sample up to `last`; -1 if none.
    int64_t trigger(int64_t holdoff, int64_t last) const
    {
        const sim::FrontEnd& fe = kv.acquisition().frontEnd();
        const sim::TriggerSetup& s = kv.acquisition().triggerSetup();
        Comparator cmp;
        for (int64_t n = 0; n < last; ++n) {
            const bool may = n >= holdoff;
            if (s.source == sim::TriggerSource::precise) {
                const sim::ChannelPath& p = fe.path[0];
                auto volts = [&](double at) { return (fe.inputValue(0, at) - p.shift) * p.countsPerUnit * p.nominalFullScale / 2048; };
                if (fe.interleavedOn == 1) {
                    if (cmp.precise(s, volts(when(0, n))) && may) return std::max<int64_t>(n - 1, 0);
                    if (cmp.precise(s, volts(when(1, n))) && may) return n;
                } else if (cmp.precise(s, volts(time(n))) && may) {
                    return n;
                }
                continue;
            }
            const int c = s.source == sim::TriggerSource::channel1 ? 0 : 1;
            if (fe.interleavedOn == c + 1) {
                if (cmp.byte(s, c, byte(c, n)) && may) return std::max<int64_t>(n - 1, 0);
                if (cmp.byte(s, c, byte(1 - c, n)) && may) return n;
            } else if (cmp.byte(s, c, byte(c, n)) && may) {
                return n;
            }
        }
        return -1;
    }
};

struct SearchCase {
    const char* name;
    sim::Source ch1, ch2;
    bool generator;   // the instrument's generator drives channel 1 with a sine table
    int index;        // time base
    int routing;      // 6 normal, 2 or 4 both converters on channel 1 or 2 (top rate only)
    bool dc;
    int source;       // 1, 2, 3 precise
    int slope;        // 1 rising, 2 falling, 3 both
    double levelV;
    int hysteresis;
    bool crosses = true; // false: the signal never meets the comparator and the search gives up
    bool loadedDuringARun = false; // generator: its waveform is loaded while a run samples the flat memory
};

TEST(Kv520TriggerSearch, FindsTheSampleThatAScanOfEverySampleFindsAndTheMemoriesHoldEverySample)
{
    const sim::Source none = parsed("dc:0");
    const SearchCase cases[] = {
        {"slow sine, fast rate, rising", parsed("sine:1000:1"), none, false, 3, 6, true, 1, 1, 0.3, 4},
        {"AC-coupled sine with offset, falling", parsed("sine:400:0.8:0.6"), none, false, 6, 6, false, 1, 2, -0.2, 2},
        {"triangle on channel 2, both slopes", none, parsed("triangle:2500:1.2:0.1:duty=20"), false, 5, 6, true, 2, 3, 0.4, 0},
        {"square with a 30 % duty", parsed("square:20000:0.9:0.1:duty=30"), none, false, 4, 6, true, 1, 1, 0.5, 3},
        {"square within one comparator step", parsed("square:5000:0.004:0.3"), none, false, 5, 6, true, 1, 1, 0.3, 0, false},
        {"generator sine table", none, none, true, 5, 6, true, 1, 1, 0.25, 2},
        {"generator sine table loaded while a run looks at it", none, none, true, 5, 6, true, 1, 1, 0.25, 2, true, true},
        {"looping WAV sound", wavSource(), none, false, 8, 6, true, 1, 2, 0.6, 1},
        {"both converters on channel 1", parsed("sine:200000:1"), none, false, 1, 2, true, 1, 1, 0.1, 2},
        {"both converters on channel 2", none, parsed("sine:150000:0.7:-0.1"), false, 1, 4, true, 2, 2, 0.0, 1},
        {"precise trigger, slow rate", parsed("sine:300:1"), none, false, 12, 6, true, 3, 1, -0.35, 2},
        {"precise trigger, both converters on channel 1", parsed("sine:300000:1.1"), none, false, 1, 2, true, 3, 2, 0.2, 1},
        {"sine with added noise", parsed("sine:2000:1+noise=0.05"), none, false, 6, 6, true, 1, 1, 0.2, 2},
        {"DC that never reaches the level", parsed("dc:0.3"), none, false, 5, 6, true, 1, 1, 0.8, 2, false},
    };
    const int post = 600;
    for (const auto& c : cases) {
        // Polled the way the program polls, and polled once long after the start.
        for (bool polled : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (polled ? ", polled" : ", looked at once"));
            sim::Kv520Options options;
            options.input[0] = c.generator ? sim::Kv520Options::defaultSource(0) : c.ch1;
            options.input[1] = c.ch2;
            PcSide pc(true, options);
            pc.clock.advanceUs(777);
            InputStage in;
            in.dc = c.dc;
            programInput(pc, 2, in, pc.kv().calibration());
            programInput(pc, 1, in, pc.kv().calibration());
            programInputCodes(pc, 7, 7);
            if (c.generator) {
                std::vector<int> table(1024);
                for (int i = 0; i < 1024; ++i) table[size_t(i)] = 2047 + static_cast<int>(std::lround(2047 * std::sin(2 * std::numbers::pi * i / 1024)));
                setGeneratorLevels(pc, 1, 0, pc.kv().calibration());
                if (c.loadedDuringARun) arm(pc);
                loadWaveform(pc, table);
                setGeneratorFrequency(pc, 3000);
            }
            programPostCount(pc, post);
            const Timebase tb = programTimebase(pc, requestedRate(c.index), c.routing);
            const int f = levelByte(c.levelV, 7);
            programComparator(pc, 1, c.source == 1 ? f : levelByte(0, 7), c.slope, c.hysteresis);
            programComparator(pc, 2, c.source == 2 ? f : levelByte(0, 7), c.slope, c.hysteresis);
            if (c.source == 3) programPrecise(pc, c.levelV, 7, c.dc, c.slope, 16 * c.hysteresis);
            programTrigger(pc, 0, c.source == 3 ? 4 : c.source);
            arm(pc);
            // Long enough for the search to give up on a signal that never crosses.
            const double seconds = (post + (1 << 18) + 100) / tb.rate;
            if (polled) {
                waitFinished(pc, seconds, std::max<uint64_t>(1, static_cast<uint64_t>(seconds * 1e6 / 300)));
            } else {
                pc.clock.advanceUs(static_cast<uint64_t>(seconds * 1e6) + 1);
                finished(pc);
            }
            const Reference ref{pc.kv(), tb.rate};
            const int64_t expected = ref.trigger(post, post + (1 << 18));
            ASSERT_EQ(pc.kv().acquisition().triggerIndex(), expected);
            if (!c.crosses) {
                EXPECT_EQ(expected, -1);
                continue;
            }
            ASSERT_GE(expected, post);
            ASSERT_TRUE(finished(pc));

            // Every address the run wrote holds its last sample there, read over the cable and seen whole.
            const int64_t end = pc.kv().acquisition().endIndex();
            const int channel = c.source == 2 ? 1 : 0;
            pc.writeRegister(36, 86);
            pc.writeRegister(36, 2);
            pc.writeRegister(60, channel == 0 ? 1 : 0);
            pc.writeRegister(61, 0x47);
            const int64_t first = std::max<int64_t>(0, end - 3000);
            for (int64_t a = 0; a < first % 65536; ++a) pc.readSampleNibblePair();
            for (int64_t n = first; n < end; ++n)
                ASSERT_EQ(pc.readSampleNibblePair() >> 4, ref.byte(channel, n)) << "sample " << n;
            pc.writeRegister(61, 1);
            const auto& ring = pc.kv().sampleMemory().ring;
            for (int64_t n = std::max<int64_t>(0, end - 65536); n < end; n += 7)
                for (int k = 0; k < 2; ++k) ASSERT_EQ(ring[k][n & 0xFFFF], ref.byte(k, n)) << "converter " << k << " sample " << n;
        }
    }
}

}  // namespace

TEST(Kv520TriggerSearch, ShorterRunsOverwriteOnlyTheirAddressesAndARewiredInputShowsFromThatMoment)
{
    sim::Kv520Options options;
    options.input[0] = parsed("sine:1000:1");
    PcSide pc(true, options);
    InputStage in;
    programInput(pc, 2, in, pc.kv().calibration());
    programInput(pc, 1, in, pc.kv().calibration());
    programInputCodes(pc, 7, 7);
    const Timebase tb = programTimebase(pc, requestedRate(5));
    programTrigger(pc, 0, 0); // free runs: the post-trigger count alone sets their length

    // The longest free run, 65538 samples, wraps the memories: every address holds one of its last 65536.
    programPostCount(pc, 65535);
    arm(pc);
    ASSERT_TRUE(waitFinished(pc, 1.0, 200));
    ASSERT_NE(pc.readRegister(2) & 0x40, 0) << "wrapped";
    const Reference first{pc.kv(), tb.rate};
    const int64_t firstEnd = pc.kv().acquisition().endIndex();
    ASSERT_EQ(firstEnd, 65538);
    std::vector<int> older(65536);
    for (int64_t n = firstEnd - 65536; n < firstEnd; ++n) older[size_t(n & 0xFFFF)] = first.byte(0, n);

    // A run of 1003 samples of +0.5 V, rewired to -0.5 V part way through, right after a look at the status.
    pc.kv().setSource(0, parsed("dc:0.5"));
    programPostCount(pc, 1000);
    arm(pc);
    const uint64_t start = pc.kv().acquisition().startUs();
    pc.clock.advanceUs(130);
    const uint64_t before = pc.clock.nowUs();
    ASSERT_FALSE(finished(pc));
    const uint64_t after = pc.clock.nowUs();
    pc.kv().setSource(0, parsed("dc:-0.5"));
    ASSERT_TRUE(waitFinished(pc, 1.0, 20));
    ASSERT_EQ(pc.kv().acquisition().endIndex(), 1003);

    // A third, shorter run of 0 V, before anything is read.
    pc.kv().setSource(0, parsed("dc:0"));
    programPostCount(pc, 400);
    arm(pc);
    ASSERT_TRUE(waitFinished(pc, 1.0, 20));

    pc.writeRegister(36, 86);
    pc.writeRegister(36, 2);
    pc.writeRegister(60, 1);
    pc.writeRegister(61, 0x47);
    std::vector<int> read(65536);
    for (int& v : read) v = pc.readSampleNibblePair() >> 4;
    pc.writeRegister(61, 1);
    for (int a = 0; a < 403; ++a) ASSERT_NEAR(read[size_t(a)], 128, 2) << "address " << a;
    // +0.5 V of the 2 V range is a quarter of the way up from the centre byte 128, -0.5 V a quarter down.
    int change = 403;
    while (change < 1003 && std::abs(read[size_t(change)] - 160) <= 2) ++change;
    const auto samplesBy = [&](uint64_t us) { return static_cast<int>(std::floor((us - start) * 1e-6 * tb.rate)) + 1; };
    EXPECT_GE(change, samplesBy(before));
    EXPECT_LE(change, samplesBy(after));
    for (int a = change; a < 1003; ++a) ASSERT_NEAR(read[size_t(a)], 96, 2) << "address " << a;
    for (int a = 1003; a < 65536; ++a) ASSERT_EQ(read[size_t(a)], older[size_t(a)]) << "address " << a;
    // The memories seen whole hold what the cable showed.
    const auto& ring = pc.kv().sampleMemory().ring[0];
    for (int a = 0; a < 65536; ++a) ASSERT_EQ(ring[size_t(a)], read[size_t(a)]) << "address " << a;
}

TEST(Kv520TriggerSearch, AReadWalksThroughEachInputARunHadAndStopsWhereTheRunStopped)
{
    PcSide pc;
    InputStage in;
    programInput(pc, 2, in, pc.kv().calibration());
    programInput(pc, 1, in, pc.kv().calibration());
    programInputCodes(pc, 7, 7);
    const Timebase tb = programTimebase(pc, requestedRate(5));
    programTrigger(pc, 0, 0);
    programPostCount(pc, 3000);

    // Channel 1 sees +0.5 V, then -0.5 V, then +0.25 V (bytes 160, 96, 144 on the 2 V range), each for about a
    // third of the run; channel 2 stays at 0 V.
    pc.kv().setSource(0, parsed("dc:0.5"));
    arm(pc);
    const auto third = static_cast<uint64_t>(1000 / tb.rate * 1e6);
    for (const char* next : {"dc:-0.5", "dc:0.25"}) {
        pc.clock.advanceUs(third);
        ASSERT_FALSE(finished(pc));
        pc.kv().setSource(0, parsed(next));
    }
    ASSERT_TRUE(waitFinished(pc, 1.0, 20));
    const int end = static_cast<int>(pc.kv().acquisition().endIndex());
    ASSERT_EQ(end, 3003);

    std::vector<int> reads[2];
    for (int channel : {0, 1}) {
        pc.writeRegister(36, 86);
        pc.writeRegister(36, 2);
        pc.writeRegister(60, channel == 0 ? 1 : 0);
        pc.writeRegister(61, 0x47);
        reads[channel].resize(static_cast<size_t>(end) + 300);
        for (int& v : reads[channel]) v = pc.readSampleNibblePair() >> 4;
        pc.writeRegister(61, 1);
    }
    for (int channel : {0, 1}) {
        SCOPED_TRACE(channel == 0 ? "channel 1" : "channel 2");
        const std::vector<int>& read = reads[channel];
        const std::vector<int> levels = channel == 0 ? std::vector<int>{160, 96, 144} : std::vector<int>{128};
        size_t level = 0;
        for (int a = 0; a < end; ++a) {
            while (level + 1 < levels.size() && std::abs(read[size_t(a)] - levels[level]) > 2) ++level;
            ASSERT_NEAR(read[size_t(a)], levels[level], 2) << "address " << a;
        }
        EXPECT_EQ(level, levels.size() - 1);
        // Past the run the memory holds what it held at power-up.
        for (int a = end; a < int(read.size()); ++a)
            ASSERT_EQ(read[size_t(a)], channel == 0 ? a & 0xFF : 0xFF - (a & 0xFF)) << "address " << a;
        const auto& ring = pc.kv().sampleMemory().ring[size_t(channel)];
        for (int a = 0; a < int(read.size()); ++a) ASSERT_EQ(ring[size_t(a)], read[size_t(a)]) << "address " << a;
    }
}
