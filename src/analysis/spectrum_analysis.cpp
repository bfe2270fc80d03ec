// The spectrum analysis: window, transform, magnitudes, averaging and the decibel form.
#include "analysis/spectrum_analysis.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace kv {

SpectrumState spectra;

namespace {
constexpr int kShownBins = 500;          // output indices 1 … 500 are reduced to magnitudes
constexpr double kMagnitudeScale = 512;  // |X| of a full-scale sine on a bin: half the transform length

// std::lround of a value from 0 to 4095, halves away from zero, without the library call: x + 0.5 can round
// up to the next integer in floating point (x just under a half), which the subtraction, exact in this
// range, catches.
int roundNonNegative(double x)
{
    int r = int(x + 0.5);
    if (r - x > 0.5) --r;
    return r;
}
} // namespace

void resetSpectra()
{
    spectra = SpectrumState{};
    for (auto& d : spectra.decibel) d.fill(kDecibelOfNothing);
}

SpectrumArray& linearSpectrum(int channel) { return spectra.linear[channel == 2 ? 1 : 0]; }
SpectrumArray& decibelSpectrum(int channel) { return spectra.decibel[channel == 2 ? 1 : 0]; }

bool analyseChannel(const std::function<int16_t(int)>& sample, int16_t windowType, int pass, bool maxMode,
                    SpectrumAccumulator& accumulator, SpectrumArray& linear, SpectrumArray& decibel,
                    const std::function<bool()>& stopRequested)
{
    // The windowed samples go in pairs straight to their places after the bit-reversal permutation.
    auto x = std::make_unique<SplitTransform>();
    const WindowWeights& weight = windowWeights(windowType);
    const PairOrder& order = pairOrder();
    for (int m = 0; m < kHalfLength; ++m) {
        const size_t place = order[size_t(m)];
        x->re[place] = (sample(2 * m + 1) - 2048) / 2048.0 * weight[size_t(2 * m)];
        x->im[place] = (sample(2 * m + 2) - 2048) / 2048.0 * weight[size_t(2 * m + 1)];
    }
    if (!fftRealStages(*x, stopRequested)) return false;
    // Element k holds bin k; the spectrum keeps bin k at index k, k × Δf, as the trace, the axis and the
    // crosshair read it.
    PassMagnitudes magnitude{};
    for (int k = 1; k <= kShownBins; ++k) {
        const double re = x->re[size_t(k)], im = x->im[size_t(k)];
        magnitude[size_t(k)] = std::sqrt(re * re + im * im) / kMagnitudeScale;
    }
    blendPass(magnitude, pass, maxMode, accumulator, linear, decibel);
    return true;
}

void blendPass(const PassMagnitudes& magnitude, int pass, bool maxMode, SpectrumAccumulator& accumulator,
               SpectrumArray& linear, SpectrumArray& decibel)
{
    const double p = std::max(pass, 1);
    for (int k = 1; k <= kShownBins; ++k) {
        const double v = std::min(magnitude[size_t(k)] / p + accumulator[size_t(k)] * (p - 1) / p, kLargestAmplitude);
        if (maxMode && !(accumulator[size_t(k)] < v)) continue;
        accumulator[size_t(k)] = v;
        linear[size_t(k)] = int16_t(roundNonNegative(4095 * v));
    }
    // Bin 0 (DC) is never shown, nor are the cells beyond the 500 bins.
    for (int k : {0, 501, 502}) linear[size_t(k)] = 0;
    toDecibelScale(linear, decibel);
}

int holdStartSample(int choice, int32_t viewPosition, int16_t crosshairColumn)
{
    if (choice != 2) return 0;
    // The view's first sample in whole samples, taken to 16 bits as the record's column arithmetic is.
    const int64_t first = std::llround(double(viewPosition) / 4 * 500) + crosshairColumn;
    const auto start = int16_t(uint16_t(uint64_t(first) & 0xFFFF));
    // Samples start + 1 … start + 1024 must lie inside the HOLD record at either end.
    return std::clamp<int>(start, SampleRecord::kFirst - 1, kLastHoldStart);
}

} // namespace kv
