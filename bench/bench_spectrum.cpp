// One spectrum computation of the analyser: both channels' 1024 samples windowed, transformed, reduced to
// 500 magnitudes, averaged and written as linear and dB spectra. The same work with the transform done by
// FFTW (real input, and complex input as the analyser's own transform takes it) runs beside it in the
// same process, so that the figures compare as ratios; each FFTW pass checks it gives the analyser's spectra.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numbers>
#include <string>

#include "model/program_memory.h"
#include "analysis/spectrum_analysis.h"

namespace {

constexpr int kN = kv::kTransformLength;

const char* windowName(int16_t window)
{
    return window == kv::kWindowRectangle ? "RECTANGLE" : window == kv::kWindowHanning ? "HANNING" : "BLACKMAN";
}

// Two channels of test signals: a line on channel 1, two lines between bins on channel 2.
std::unique_ptr<kv::SampleRecord[]> testRecords()
{
    auto records = std::make_unique<kv::SampleRecord[]>(2);
    for (int k = 1; k <= kN; ++k) {
        records[0][k] = int16_t(2048 + std::lround(1500 * std::sin(2 * std::numbers::pi * 204.8 * k / kN)));
        records[1][k] = int16_t(2048 + std::lround(700 * std::sin(2 * std::numbers::pi * 51.3 * k / kN) +
                                                   200 * std::sin(2 * std::numbers::pi * 333.0 * k / kN)));
    }
    return records;
}

void spectrumPass(benchmark::State& state)
{
    const auto window = int16_t(state.range(0));
    const auto records = testRecords();
    auto accumulators = std::make_unique<std::array<kv::SpectrumAccumulator, 2>>();
    int pass = 1;
    for (auto _ : state) {
        for (int c = 1; c <= 2; ++c) {
            const kv::SampleRecord& r = records[size_t(c - 1)];
            kv::analyseChannel([&r](int i) { return r[i]; }, window, pass, false, (*accumulators)[size_t(c - 1)],
                               kv::linearSpectrum(c), kv::decibelSpectrum(c));
        }
        benchmark::DoNotOptimize(kv::linearSpectrum(1).data());
        pass = pass % 200 + 1;
    }
    state.SetLabel(windowName(window));
}
BENCHMARK(spectrumPass)->Arg(kv::kWindowRectangle)->Arg(kv::kWindowHanning)->Arg(kv::kWindowBlackman)->Unit(benchmark::kMicrosecond);

// The analyser's pass with FFTW for the transform: the samples come through the same kind of call, the
// window weights are the analyser's own (taken once from it), and the magnitudes are blended into the
// spectra by the analyser's own code, so that the two passes differ in the transform alone.
class FftwPass {
public:
    FftwPass(int16_t window, bool realInput) : realInput_(realInput)
    {
        kv::TransformArray ones;
        for (int i = 1; i <= kN; ++i) ones[i] = {1, 0};
        kv::applyWindow(kN, window, ones);
        for (int i = 1; i <= kN; ++i) weight_[size_t(i - 1)] = ones[i].re;
        real_ = fftw_alloc_real(kN);
        in_ = fftw_alloc_complex(kN);
        out_ = fftw_alloc_complex(kN);
        plan_ = realInput ? fftw_plan_dft_r2c_1d(kN, real_, out_, FFTW_MEASURE)
                          : fftw_plan_dft_1d(kN, in_, out_, FFTW_FORWARD, FFTW_MEASURE);
    }
    ~FftwPass()
    {
        fftw_destroy_plan(plan_);
        fftw_free(real_);
        fftw_free(in_);
        fftw_free(out_);
    }
    FftwPass(const FftwPass&) = delete;
    FftwPass& operator=(const FftwPass&) = delete;

    void analyse(const std::function<int16_t(int)>& sample, int pass, kv::SpectrumAccumulator& accumulator,
                 kv::SpectrumArray& linear, kv::SpectrumArray& decibel)
    {
        if (realInput_) {
            for (int i = 0; i < kN; ++i) real_[i] = (sample(i + 1) - 2048) / 2048.0 * weight_[size_t(i)];
        } else {
            for (int i = 0; i < kN; ++i) {
                in_[i][0] = (sample(i + 1) - 2048) / 2048.0 * weight_[size_t(i)];
                in_[i][1] = 0;
            }
        }
        fftw_execute(plan_);
        kv::PassMagnitudes magnitude{};
        for (int k = 1; k <= 500; ++k)
            magnitude[size_t(k)] = std::sqrt(out_[k][0] * out_[k][0] + out_[k][1] * out_[k][1]) / 512;
        kv::blendPass(magnitude, pass, false, accumulator, linear, decibel);
    }

private:
    bool realInput_;
    std::array<double, kN> weight_{};
    double* real_ = nullptr;
    fftw_complex* in_ = nullptr;
    fftw_complex* out_ = nullptr;
    fftw_plan plan_{};
};

// The largest difference between the FFTW pass's linear spectra and the analyser's for the same records.
int largestDifferenceFromAnalyser(FftwPass& fftw, int16_t window, const kv::SampleRecord* records)
{
    int largest = 0;
    for (int c = 0; c < 2; ++c) {
        const kv::SampleRecord& r = records[c];
        const auto sample = [&r](int i) { return r[i]; };
        kv::SpectrumAccumulator ours{}, theirs{};
        kv::SpectrumArray ourLinear{}, ourDecibel{}, theirLinear{}, theirDecibel{};
        kv::analyseChannel(sample, window, 1, false, ours, ourLinear, ourDecibel);
        fftw.analyse(sample, 1, theirs, theirLinear, theirDecibel);
        for (size_t k = 0; k < ourLinear.size(); ++k)
            largest = std::max(largest, std::abs(ourLinear[k] - theirLinear[k]));
    }
    return largest;
}

void spectrumPassFftw(benchmark::State& state, bool realInput)
{
    const auto window = int16_t(state.range(0));
    const auto records = testRecords();
    FftwPass fftw(window, realInput);
    if (const int d = largestDifferenceFromAnalyser(fftw, window, records.get()); d > 1) {
        state.SkipWithError(("the FFTW pass differs from the analyser by " + std::to_string(d) + " counts").c_str());
        return;
    }
    auto accumulators = std::make_unique<std::array<kv::SpectrumAccumulator, 2>>();
    int pass = 1;
    for (auto _ : state) {
        for (int c = 1; c <= 2; ++c) {
            const kv::SampleRecord& r = records[size_t(c - 1)];
            fftw.analyse([&r](int i) { return r[i]; }, pass, (*accumulators)[size_t(c - 1)], kv::linearSpectrum(c),
                         kv::decibelSpectrum(c));
        }
        benchmark::DoNotOptimize(kv::linearSpectrum(1).data());
        pass = pass % 200 + 1;
    }
    state.SetLabel(std::string(windowName(window)) + (realInput ? " FFTW real" : " FFTW complex"));
}
BENCHMARK_CAPTURE(spectrumPassFftw, real, true)
    ->Arg(kv::kWindowRectangle)->Arg(kv::kWindowHanning)->Arg(kv::kWindowBlackman)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(spectrumPassFftw, complex, false)
    ->Arg(kv::kWindowRectangle)->Arg(kv::kWindowHanning)->Arg(kv::kWindowBlackman)->Unit(benchmark::kMicrosecond);

} // namespace
