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
    auto x = std::make_unique<TransformArray>();
    for (int i = 1; i <= kTransformLength; ++i) (*x)[i] = {(sample(i) - 2048) / 2048.0, 0};
    applyWindow(kTransformLength, windowType, *x);
    bitReversePermute(kTransformLength, *x);
    if (!fftInPlace(kTransformLength, *x, stopRequested)) return false;
    const double p = std::max(pass, 1);
    // Transform element k + 1 holds bin k; the spectrum keeps bin k at index k, k × Δf, as the trace, the axis
    // and the crosshair read it.
    for (int k = 1; k <= kShownBins; ++k) {
        const double m = std::hypot((*x)[k + 1].re, (*x)[k + 1].im) / kMagnitudeScale;
        const double v = std::min(m / p + accumulator[size_t(k)] * (p - 1) / p, kLargestAmplitude);
        if (maxMode && !(accumulator[size_t(k)] < v)) continue;
        accumulator[size_t(k)] = v;
        linear[size_t(k)] = int16_t(std::lround(4095 * v));
    }
    // Bin 0 (DC) is never shown, nor are the cells beyond the 500 bins.
    for (int k : {0, 501, 502}) linear[size_t(k)] = 0;
    toDecibelScale(linear, decibel);
    return true;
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
