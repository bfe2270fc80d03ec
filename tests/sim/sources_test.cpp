// Input sources: the description parser, the value of each kind over time, WAV files, and continuity of a
// source across acquisitions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "acquire_side.h"
#include "sim/signal_source.h"

namespace {

using namespace simtest;
using sim::SourceKind;

TEST(Kv520Sources, GoodDescriptionsParse)
{
    // Each case lists the fields a parse should fill. Fields the text does not give come out 0,
    // with duty 50, and a trailing +noise= sets the noise peak on top of the waveform.
    struct Case { const char* text; SourceKind kind; double frequency, amplitude, offset, duty, noise, ohms, amperes; } cases[] = {
        {"gen", SourceKind::generator, 0, 0, 0, 50, 0, 0, 0},
        {"sine:1000:1.0", SourceKind::sine, 1000, 1, 0, 50, 0, 0, 0},
        {"sine:1e3:0.5:-0.25", SourceKind::sine, 1000, 0.5, -0.25, 50, 0, 0, 0},
        {"square:1000:2:0:duty=25", SourceKind::square, 1000, 2, 0, 25, 0, 0, 0},
        {"square:60:1", SourceKind::square, 60, 1, 0, 50, 0, 0, 0},
        {"triangle:50:1:0.1:duty=10", SourceKind::triangle, 50, 1, 0.1, 10, 0, 0, 0},
        {"noise:0.1", SourceKind::noise, 0, 0.1, 0, 50, 0, 0, 0},
        {"noise:0.1:2", SourceKind::noise, 0, 0.1, 2, 50, 0, 0, 0},
        {"dc:0.5", SourceKind::dc, 0, 0, 0.5, 50, 0, 0, 0},
        {"dc:-3", SourceKind::dc, 0, 0, -3, 50, 0, 0, 0},
        {"ohm:4700", SourceKind::resistor, 0, 0, 0, 50, 0, 4700, 0},
        {"amp:0.015", SourceKind::current, 0, 0, 0, 50, 0, 0, 0.015},
        {"amp:-0.2", SourceKind::current, 0, 0, 0, 50, 0, 0, -0.2},
        {"sine:1000:1+noise=0.01", SourceKind::sine, 1000, 1, 0, 50, 0.01, 0, 0},
        {"dc:0+noise=0.2", SourceKind::dc, 0, 0, 0, 50, 0.2, 0, 0},
        {"square:5:1:0:duty=75+noise=0.05", SourceKind::square, 5, 1, 0, 75, 0.05, 0, 0},
    };
    for (auto c : cases) {
        sim::Source s;
        std::string error;
        ASSERT_TRUE(sim::parseSource(c.text, s, error)) << c.text << ": " << error;
        EXPECT_EQ(s.kind, c.kind) << c.text;
        EXPECT_DOUBLE_EQ(s.frequencyHz, c.frequency) << c.text;
        EXPECT_DOUBLE_EQ(s.amplitude, c.amplitude) << c.text;
        EXPECT_DOUBLE_EQ(s.offset, c.offset) << c.text;
        EXPECT_DOUBLE_EQ(s.dutyPercent, c.duty) << c.text;
        EXPECT_DOUBLE_EQ(s.noise, c.noise) << c.text;
        EXPECT_DOUBLE_EQ(s.ohms, c.ohms) << c.text;
        EXPECT_DOUBLE_EQ(s.amperes, c.amperes) << c.text;
        // text keeps the whole description exactly as given.
        EXPECT_EQ(s.text, c.text);
    }
}

TEST(Kv520Sources, BadDescriptionsAreRefusedWithAMessage)
{
    // Refused cases: unknown or upper-case kinds; missing, empty, extra or unparsable fields;
    // frequency of 0, below 0 or 1e9; negative amplitude or noise; duty on a sine or at 0 % or 100
    // %; hex and comma decimals; nan and inf; noise on a resistor or current; and WAV paths that
    // are empty or cannot be read.
    const char* bad[] = {
        "", "gen:1", "cosine:1:1", "sine", "sine:1000", "sine:abc:1", "sine:0:1", "sine:-5:1", "sine:1e9:1",
        "sine:1000:-1", "sine:1000:1:2:3", "sine:1000:1:0:duty=25", "sine:1000:1:", "sine::1",
        "square:1000:1:0:duty=0", "square:1000:1:0:duty=100", "square:1000:1:0:duty=x", "triangle:1000",
        "noise", "noise:-1", "noise:1:2:3", "dc", "dc:1:2", "dc:nan", "dc:inf", "dc:0x10", "dc:1,5", "ohm:-1",
        "ohm:", "amp:", "amp:1+noise=0.1", "ohm:10+noise=1", "sine:1000:1+noise=-1", "sine:1000:1+noise=",
        "wav:", "wav:/nonexistent/file.wav", "SINE:1000:1",
    };
    for (const char* text : bad) {
        sim::Source s;
        // The source starts as dc at 1.25, so a parse that wrote into it before failing would
        // show.
        s.kind = SourceKind::dc;
        s.offset = 1.25;
        std::string error;
        EXPECT_FALSE(sim::parseSource(text, s, error)) << "'" << text << "'";
        EXPECT_FALSE(error.empty()) << "'" << text << "'";
        // The message must quote the text between single quotes, even when the text is empty.
        EXPECT_NE(error.find(std::string("'") + text + "'"), std::string::npos) << "names the text: " << error;
        EXPECT_EQ(s.kind, SourceKind::dc) << "'" << text << "'";
        EXPECT_EQ(s.offset, 1.25) << "unchanged on failure: '" << text << "'";
    }
}

TEST(Kv520Sources, EachKindGivesItsWaveform)
{
    // At 1 kHz with duty 25, the square is high for the first 0.25 ms: 0.2 ms gives +2 and 0.3 ms
    // gives −2. Offset 1 with amplitude 2 gives −1 in the low part. The 100 Hz triangle starts at
    // −1 and peaks at duty × 10 ms (5 ms, or 2 ms at duty 20). It is 0 halfway up or down, so 6 ms
    // lies halfway from the 2 ms peak to the 10 ms end.
    struct Case { const char* text; double t, expected; } cases[] = {
        {"sine:1000:1", 0.25e-3, 1},          {"sine:1000:1", 0.75e-3, -1},        {"sine:1000:2:0.5", 10.0, 0.5},
        {"sine:50:1", 1001.005, 1},           // a quarter period, a thousand seconds in
        {"square:1000:2:0:duty=25", 0.2e-3, 2}, {"square:1000:2:0:duty=25", 0.3e-3, -2},
        {"square:1000:2:1", 0.6e-3, -1},       {"triangle:100:1", 0, -1},           {"triangle:100:1", 0.005, 1},
        {"triangle:100:1", 0.0025, 0},         {"triangle:100:1:0:duty=20", 0.002, 1}, {"triangle:100:1:0:duty=20", 0.006, 0},
        {"dc:-0.7", 123.456, -0.7},
    };
    for (auto c : cases) EXPECT_NEAR(sim::sourceVolts(parsed(c.text), c.t, false), c.expected, 1e-6) << c.text << " at " << c.t;

    // Noise stays within its band around the offset, averages to the offset, and is a function of the time.
    sim::Source noise = parsed("noise:0.1:2");
    // 20000 samples 0.1 µs apart span 2 ms. The noise must stay within offset ± 0.1, come within
    // 0.01 of both edges, and average to 2 within 0.003.
    double sum = 0, low = 1e9, high = -1e9;
    for (int i = 0; i < 20000; ++i) {
        double v = sim::sourceVolts(noise, i * 1e-7, false);
        sum += v;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_GE(low, 1.9);
    EXPECT_LE(high, 2.1);
    EXPECT_LT(low, 1.91);
    EXPECT_GT(high, 2.09);
    EXPECT_NEAR(sum / 20000, 2, 0.003);
    EXPECT_EQ(sim::sourceVolts(noise, 0.5, false), sim::sourceVolts(noise, 0.5, false));
    // Added noise rides on the waveform within its peak value.
    sim::Source noisy = parsed("sine:1000:1+noise=0.01"), clean = parsed("sine:1000:1");
    // The difference from the clean sine must exceed 0.009 but never pass 0.01, the noise peak.
    double largest = 0;
    for (int i = 0; i < 5000; ++i) {
        double d = sim::sourceVolts(noisy, i * 3.3e-7, false) - sim::sourceVolts(clean, i * 3.3e-7, false);
        largest = std::max(largest, std::fabs(d));
    }
    EXPECT_LE(largest, 0.01);
    EXPECT_GT(largest, 0.009);
    // Resistor and current are no voltages.
    EXPECT_EQ(sim::sourceVolts(parsed("ohm:100"), 1, false), 0);
    EXPECT_EQ(sim::sourceVolts(parsed("amp:1"), 1, false), 0);
}

// Builds a PCM WAV image: the RIFF header, then a 16-byte fmt chunk whose format tag is 1 unless
// given. A 3-byte LIST chunk padded to 4 bytes follows, which the decoder must skip, and then the
// data chunk. Samples go in as given, interleaved for several channels, each low byte first in
// bits / 8 bytes.
std::vector<uint8_t> wavBytes(int channels, int bits, int rate, const std::vector<int>& samples, int formatTag = 1)
{
    std::vector<uint8_t> b;
    auto put = [&b](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * (bits / 8));
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    put(36 + dataBytes, 4);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4);
    put(static_cast<uint32_t>(formatTag), 2);
    put(static_cast<uint32_t>(channels), 2);
    put(static_cast<uint32_t>(rate), 4);
    put(static_cast<uint32_t>(rate * channels * bits / 8), 4);
    put(static_cast<uint32_t>(channels * bits / 8), 2);
    put(static_cast<uint32_t>(bits), 2);
    b.insert(b.end(), {'L', 'I', 'S', 'T'}); // a chunk to skip
    put(3, 4);
    b.insert(b.end(), {1, 2, 3, 0});         // odd size, padded
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put(dataBytes, 4);
    // Only the low bits / 8 bytes of each value are written, so negative 16-bit samples are passed
    // masked with 0xFFFF.
    for (int s : samples) put(static_cast<uint32_t>(s), bits / 8);
    return b;
}

TEST(Kv520Sources, WavFilesDecodeToMonoAndPlayInALoop)
{
    sim::WavData mono8;
    std::string error;
    // Unsigned 8-bit samples map as (v − 128) / 128: 128 gives 0, 255 gives 127/128 and 0 gives
    // −1.
    ASSERT_TRUE(sim::decodeWav(wavBytes(1, 8, 8000, {128, 255, 0, 192}), mono8, error)) << error;
    ASSERT_EQ(mono8.samples.size(), 4u);
    EXPECT_FLOAT_EQ(mono8.samples[0], 0);
    EXPECT_FLOAT_EQ(mono8.samples[1], 127 / 128.0f);
    EXPECT_FLOAT_EQ(mono8.samples[2], -1);
    EXPECT_DOUBLE_EQ(mono8.rateHz, 8000);

    sim::WavData stereo16;
    // These are two stereo frames, each averaged to one mono sample. The first gives (1000 + 3000)
    // / 2 = 2000 scaled by 1/32768, and two −32768 values give −1.
    ASSERT_TRUE(sim::decodeWav(wavBytes(2, 16, 44100, {1000, 3000, 0xFFFF & -32768, 0xFFFF & -32768}), stereo16, error)) << error;
    ASSERT_EQ(stereo16.samples.size(), 2u);
    EXPECT_FLOAT_EQ(stereo16.samples[0], 2000 / 32768.0f);
    EXPECT_FLOAT_EQ(stereo16.samples[1], -1);

    struct Bad { const char* name; std::vector<uint8_t> bytes; } bad[] = {
        {"empty", {}},
        {"not RIFF", std::vector<uint8_t>(64, 'x')},
        {"24-bit", wavBytes(1, 24, 8000, {1, 2, 3})},
        {"float", wavBytes(1, 16, 8000, {1, 2}, 3)},
        {"three channels", wavBytes(3, 16, 8000, {1, 2, 3})},
        {"no samples", wavBytes(1, 16, 8000, {})},
    };
    for (auto& b : bad) {
        sim::WavData d;
        EXPECT_FALSE(sim::decodeWav(b.bytes, d, error)) << b.name;
    }
    // A file cut short in its data plays what it holds; one cut in its format chunk is refused.
    std::vector<uint8_t> cut = wavBytes(1, 16, 8000, {100, 200, 300, 400});
    // Dropping 3 of the 8 data bytes leaves 5, enough for two whole 16-bit samples. The file cut
    // to 30 bytes ends inside its fmt chunk.
    cut.resize(cut.size() - 3);
    sim::WavData shortened;
    ASSERT_TRUE(sim::decodeWav(cut, shortened, error)) << error;
    EXPECT_EQ(shortened.samples.size(), 2u);
    std::vector<uint8_t> noFormat = wavBytes(1, 16, 8000, {100});
    noFormat.resize(30);
    EXPECT_FALSE(sim::decodeWav(noFormat, shortened, error));

    // Through a file: wav:PATH:AMP plays at the file's rate, interpolating, and starts over at the end.
    const auto path = std::filesystem::temp_directory_path() / ("kv520-source-" + std::to_string(std::random_device{}()) + ".wav");
    {
        // At 1000 Hz the samples 0, 0.5, −0.5, 0 sit 1 ms apart. With amplitude 2, 1 ms gives 1.0,
        // 1.5 ms interpolates between 0.5 and −0.5 to 0, and 2 ms gives −1. The loop is 4 samples,
        // 4 ms, so 5 ms repeats the 1 ms value.
        std::vector<uint8_t> bytes = wavBytes(1, 16, 1000, {0, 16384, 0xFFFF & -16384, 0});
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    sim::Source wav = parsed("wav:" + path.string() + ":2");
    EXPECT_EQ(wav.kind, SourceKind::wav);
    EXPECT_NEAR(sim::sourceVolts(wav, 0.001, false), 1.0, 1e-6);
    EXPECT_NEAR(sim::sourceVolts(wav, 0.0015, false), 0.0, 1e-6);
    EXPECT_NEAR(sim::sourceVolts(wav, 0.002, false), -1.0, 1e-6);
    EXPECT_NEAR(sim::sourceVolts(wav, 0.005, false), 1.0, 1e-6) << "one loop of 4 ms later";
    EXPECT_NEAR(sim::sourcePeriod(wav), 0.004, 1e-12);
    // Without an amplitude field the amplitude is 1.0.
    sim::Source plain = parsed("wav:" + path.string());
    EXPECT_DOUBLE_EQ(plain.amplitude, 1.0);
    std::filesystem::remove(path);
}

TEST(Kv520Sources, SineContinuesFromOneAcquisitionToTheNext)
{
    // Two free runs at different moments both see the same function of the platform clock.
    sim::Kv520Options options;
    sim::Source sine = parsed("sine:200:1.9");
    options.input[0] = sine;
    PcSide pc(true, options);
    programInput(pc, 1, {7, true, 0, false}, pc.kv().calibration());
    programInputCodes(pc, 7, 7);
    // The second run starts 12345 µs later. The sine must keep following the same function of the
    // platform clock rather than restart at each arm.
    for (uint64_t gapUs : {0u, 12345u}) {
        pc.clock.advanceUs(gapUs);
        programPostCount(pc, 260);
        programTimebase(pc, 25e3);
        programTrigger(pc, 0, 0);
        arm(pc);
        // armed is the clock time of the arm in seconds. Sample k is then expected at armed + k /
        // 25e3.
        const double armed = pc.clock.nowUs() * 1e-6;
        ASSERT_TRUE(waitFinished(pc, 1.0));
        Record rec = readChannel(pc, 1, 260, 255, 12, true);
        for (int k = 0; k < 250; ++k) {
            const double t = armed + k / 25e3;
            // Volts scaled by v / 2 move a 12-bit code around 2048, and dividing by 16 gives the
            // byte compared. So 1.9 V gives (2048 + 1945.6) / 16 ≈ 249.6 and −1.9 V gives about
            // 6.4, with one count of slack.
            const double expected = (2048 + 2048 * sim::sourceVolts(sine, t, false) / 2) / 16;
            ASSERT_NEAR(rec.value(k) >> 4, expected, 1.0) << "gap " << gapUs << " sample " << k;
        }
    }
}

} // namespace
