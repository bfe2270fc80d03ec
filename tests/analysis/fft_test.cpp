// The analyser's arithmetic on known inputs: the transform and the analyser's spectra against direct sums,
// lines of bin-centred sines under each window, DC, two tones, the decibel scale, averaging and peak hold,
// and a transform stopped between its stages.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "analysis/fft.h"
#include "analysis/spectrum_analysis.h"

namespace {

constexpr int kN = kv::kTransformLength;

// A record of counts: the sum of sines (amplitude relative to full scale, on a bin) around the zero level.
struct Tone {
    double amplitude;
    int bin;
};
std::function<int16_t(int)> tones(std::vector<Tone> parts, int16_t level = 2048)
{
    return [parts, level](int i) {
        double v = 0;
        for (const Tone& t : parts) v += t.amplitude * std::sin(2 * std::numbers::pi * t.bin * (i - 1) / kN);
        return int16_t(level + std::lround(2047 * v));
    };
}

struct Analysis {
    kv::SpectrumAccumulator accumulator{};
    kv::SpectrumArray linear{};
    kv::SpectrumArray decibel{};
    bool run(const std::function<int16_t(int)>& s, int16_t window, int pass = 1, bool maxMode = false)
    {
        return kv::analyseChannel(s, window, pass, maxMode, accumulator, linear, decibel);
    }
    int largestOutside(int from, int to) const
    {
        int m = 0;
        for (int k = 0; k <= kv::kSpectrumLast; ++k)
            if (k < from || k > to) m = std::max<int>(m, linear[size_t(k)]);
        return m;
    }
};

TEST(Fft, BitReversalPutsEachElementAtItsMirroredIndex)
{
    kv::TransformArray x;
    for (int i = 1; i <= kN; ++i) x[i].re = i - 1;
    kv::bitReversePermute(kN, x);
    for (int i = 0; i < kN; ++i) {
        int reversed = 0;
        for (int b = 0; b < 10; ++b) reversed |= ((i >> b) & 1) << (9 - b);
        ASSERT_EQ(x[i + 1].re, reversed) << i;
    }
}

// The direct sum X(k) = sum of x(m) e^(+2 pi i k m / n), the transform's convention, for a reference.
std::vector<std::complex<double>> directTransform(const std::vector<std::complex<double>>& x)
{
    const size_t n = x.size();
    std::vector<std::complex<double>> out(n);
    for (size_t k = 0; k < n; ++k)
        for (size_t m = 0; m < n; ++m) out[k] += x[m] * std::polar(1.0, 2 * std::numbers::pi * double(k * m % n) / double(n));
    return out;
}

// Every length the transform array holds gives the direct sum of arbitrary complex data: each stage's
// factors belong to its span whatever the length.
TEST(Fft, TransformOfEveryLengthIsTheDirectSum)
{
    for (int n : {2, 4, 8, 64, 256, kN}) {
        SCOPED_TRACE(n);
        std::vector<std::complex<double>> input(static_cast<size_t>(n));
        kv::TransformArray x;
        for (int i = 0; i < n; ++i) {
            input[size_t(i)] = {std::sin(0.37 * i * i + 1), std::cos(1.3 * i) * 0.5 - 0.1};
            x[i + 1] = {input[size_t(i)].real(), input[size_t(i)].imag()};
        }
        kv::bitReversePermute(n, x);
        ASSERT_TRUE(kv::fftInPlace(n, x));
        const auto expected = directTransform(input);
        for (int k = 0; k < n; ++k) {
            ASSERT_NEAR(x[k + 1].re, expected[size_t(k)].real(), 1e-9 * n) << k;
            ASSERT_NEAR(x[k + 1].im, expected[size_t(k)].imag(), 1e-9 * n) << k;
        }
    }
}

// The analyser's spectrum of a signal between bins is the windowed direct sum's magnitudes under every
// window; an unknown window type weighs as the rectangle.
TEST(Fft, AnalyserSpectrumIsTheWindowedDirectSum)
{
    const auto signal = [](int i) {
        const double t = i - 1;
        return int16_t(2048 + std::lround(2047 * (0.45 * std::sin(2 * std::numbers::pi * 37.4 * t / kN) +
                                                  0.3 * std::sin(2 * std::numbers::pi * 211.7 * t / kN + 1) +
                                                  0.2 * std::sin(0.001 * t * t))));
    };
    for (int16_t window : {kv::kWindowRectangle, kv::kWindowHanning, kv::kWindowHamming, kv::kWindowBlackman,
                           kv::kWindowBartlett, int16_t(9)}) {
        SCOPED_TRACE(window);
        kv::TransformArray weighted;
        for (int i = 1; i <= kN; ++i) weighted[i] = {(signal(i) - 2048) / 2048.0, 0};
        kv::applyWindow(kN, window == 9 ? kv::kWindowRectangle : window, weighted);
        std::vector<std::complex<double>> input(kN);
        for (int i = 0; i < kN; ++i) input[size_t(i)] = weighted[i + 1].re;
        const auto expected = directTransform(input);

        Analysis a;
        ASSERT_TRUE(a.run(signal, window));
        for (int k = 1; k <= 500; ++k) {
            const double relative = std::min(std::abs(expected[size_t(k)]) / 512, kv::kLargestAmplitude);
            ASSERT_NEAR(a.linear[size_t(k)], 4095 * relative, 0.5 + 1e-6) << k;
        }
    }
}

// A sine of 2047/2048 of full scale on bin 100 shows at index 100, its frequency. The rectangle gives one line of 4093
// (4095 x 2047/2048); the other windows keep about that height and spread the line over their main lobe
// by their own shape.
TEST(Fft, BinCentredSineGivesOneLineOfItsHeightUnderEachWindow)
{
    struct Case {
        int16_t window;
        const char* name;
        double neighbour; // each next bin, relative to the line
        double second;    // two bins away
        int lobe;         // bins on either side that still carry the line
    } cases[] = {
        {kv::kWindowRectangle, "RECTANGLE", 0, 0, 0},
        {kv::kWindowHanning, "HANNING", 0.5, 0, 1},
        {kv::kWindowHamming, "HAMMING", 0.426, 0, 1},
        {kv::kWindowBlackman, "BLACKMAN", 0.595, 0.476, 2}, // the 0.4 coefficient widens the lobe
        {kv::kWindowBartlett, "BARTLETT", 0.405, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Analysis a;
        ASSERT_TRUE(a.run(tones({{1.0, 100}}), c.window));
        const int line = a.linear[100];
        EXPECT_NEAR(line, 4093, 4093 * 0.01);
        if (c.window == kv::kWindowRectangle) {
            EXPECT_EQ(line, 4093);
            EXPECT_EQ(a.decibel[100], 4095);
        }
        EXPECT_NEAR(a.linear[99], c.neighbour * line, 4093 * 0.01);
        EXPECT_NEAR(a.linear[101], c.neighbour * line, 4093 * 0.01);
        EXPECT_NEAR(a.linear[98], c.second * line, 4093 * 0.01);
        EXPECT_NEAR(a.linear[102], c.second * line, 4093 * 0.01);
        // Far from the line only leakage of the window's side lobes remains.
        EXPECT_LT(a.largestOutside(100 - c.lobe - 3, 100 + c.lobe + 3), 4093 * 0.03);
    }
}

TEST(Fft, DcIsRemovedTwoTonesKeepTheirHeightsAndTooLoudIsHeldAtFullScale)
{
    Analysis dc;
    ASSERT_TRUE(dc.run([](int) { return int16_t(3072); }, kv::kWindowRectangle));
    EXPECT_EQ(dc.largestOutside(1, 0), 0) << "half of full scale of DC leaves nothing";
    for (int k = 0; k <= kv::kSpectrumLast; ++k) EXPECT_EQ(dc.decibel[size_t(k)], kv::kDecibelOfNothing) << k;

    Analysis two;
    ASSERT_TRUE(two.run(tones({{0.5, 50}, {0.25, 200}}, 2100), kv::kWindowRectangle));
    EXPECT_NEAR(two.linear[50], 2047, 2);
    EXPECT_NEAR(two.linear[200], 1023, 2);
    for (int k = 0; k <= kv::kSpectrumLast; ++k) {
        if (k != 50 && k != 200) {
            EXPECT_LE(two.linear[size_t(k)], 2) << k;
        }
    }

    // A full-scale square's fundamental is 4/pi of full scale: held at 4095, which is 0 dB (4096).
    Analysis square;
    ASSERT_TRUE(square.run([](int i) { return int16_t(((i - 1) / 8) % 2 ? 0 : 4095); }, kv::kWindowRectangle));
    EXPECT_EQ(square.linear[64], 4095);
    EXPECT_EQ(square.decibel[64], 4096);

    // Cells outside the 500 bins and bin 0 (index 0) stay 0 whatever the input.
    for (const Analysis* a : {&dc, &two, &square})
        for (int k : {0, 501, 502}) EXPECT_EQ(a->linear[size_t(k)], 0) << k;
}

TEST(Fft, DecibelScaleOfLinearValues)
{
    struct Case {
        int16_t linear, decibel;
    } cases[] = {
        {0, -2040}, {1, -2040},   // nothing: below the floor's own mark
        {2, -2047}, {4, -2047},   // under −60 dB the floor
        {5, -1871},  {41, 1},     // −58.3 dB; 41 is about −40 dB, the scale's zero
        {410, 2049}, {2048, 3479}, // −20 dB and −6 dB
        {4095, 4096}, {4096, 4096},
        {4097, 4096}, {8192, 4713},   // beyond full scale, as only a data file brings: +6 dB
        {32767, 5946}, {-5, -2040}, {-32768, -2040},
    };
    kv::SpectrumArray linear{}, decibel{};
    for (size_t i = 0; i < std::size(cases); ++i) linear[i] = cases[i].linear;
    kv::toDecibelScale(linear, decibel);
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(decibel[i], cases[i].decibel) << cases[i].linear;
}

TEST(Fft, PassesOfACycleAverageAndMaxModeHoldsThePeak)
{
    // Normal mode: after pass 3 each index shows the mean of the three passes.
    const double amplitudes[] = {0.2, 0.6, 0.4};
    std::vector<int> single;
    for (double amp : amplitudes) {
        Analysis one;
        one.run(tones({{amp, 30}}), kv::kWindowRectangle);
        single.push_back(one.linear[30]);
    }
    Analysis cycle;
    for (int p = 1; p <= 3; ++p) cycle.run(tones({{amplitudes[p - 1], 30}}), kv::kWindowRectangle, p);
    EXPECT_NEAR(cycle.linear[30], (single[0] + single[1] + single[2]) / 3.0, 1);
    // A new cycle starts from a cleared accumulator: pass 1 shows that pass alone.
    cycle.accumulator.fill(0);
    cycle.run(tones({{0.2, 30}}), kv::kWindowRectangle, 1);
    EXPECT_EQ(cycle.linear[30], single[0]);

    // Max mode with one pass a cycle: the largest line stays until a larger one comes.
    Analysis peak;
    peak.run(tones({{0.6, 30}}), kv::kWindowRectangle, 1, true);
    peak.run(tones({{0.2, 30}}), kv::kWindowRectangle, 1, true);
    EXPECT_EQ(peak.linear[30], single[1]);
    peak.run(tones({{0.8, 30}}), kv::kWindowRectangle, 1, true);
    EXPECT_NEAR(peak.linear[30], 4095 * 0.8 * 2047 / 2048, 2);
    // Normal mode follows the latest pass down again.
    Analysis follow;
    follow.run(tones({{0.6, 30}}), kv::kWindowRectangle);
    follow.run(tones({{0.2, 30}}), kv::kWindowRectangle);
    EXPECT_EQ(follow.linear[30], single[0]);
}

TEST(Fft, AStopBeforeAnyStageLeavesEverythingAsItWas)
{
    Analysis a;
    a.run(tones({{0.5, 10}}), kv::kWindowHanning);
    const Analysis before = a;
    // The first stage, one in the middle, and the last one, which joins the even and odd samples' spectra.
    for (int stopAt : {1, 4, 10}) {
        SCOPED_TRACE(stopAt);
        int asked = 0;
        const bool done = kv::analyseChannel(tones({{0.9, 77}}), kv::kWindowHanning, 1, false, a.accumulator,
                                             a.linear, a.decibel, [&asked, stopAt] { return ++asked == stopAt; });
        EXPECT_FALSE(done);
        EXPECT_EQ(asked, stopAt);
        EXPECT_EQ(a.linear, before.linear);
        EXPECT_EQ(a.decibel, before.decibel);
        EXPECT_EQ(a.accumulator, before.accumulator);
    }

    // Unstopped, the transform asks once before each of its ten stages.
    int asked = 0;
    EXPECT_TRUE(kv::analyseChannel(tones({{0.9, 77}}), kv::kWindowHanning, 1, false, a.accumulator, a.linear,
                                   a.decibel, [&asked] { return ++asked > 10; }));
    EXPECT_EQ(asked, 10);
}

TEST(Fft, HoldStartFromTimeZeroOrTheCrosshairStaysInsideTheRecord)
{
    struct Case {
        int choice;
        int32_t viewPosition;
        int16_t column;
        int start;
    } cases[] = {
        {1, 40, 300, 0},          // HOLD t=0 ignores the view
        {2, 0, 100, 100},         // the crosshair column of the first page
        {2, 8, 250, 1250},        // two pages on
        {2, 60, 400, 6475},       // beyond the record's end: the last 1024 samples
        {2, -8, 10, -990},        // before time zero
        {2, -100, 0, -7521},      // far before the record: its first 1024 samples
        {2, 300, 0, -7521},       // a view that wraps the 16-bit start below the record
    };
    for (const Case& c : cases)
        EXPECT_EQ(kv::holdStartSample(c.choice, c.viewPosition, c.column), c.start)
            << c.choice << " " << c.viewPosition << " " << c.column;
}

} // namespace
