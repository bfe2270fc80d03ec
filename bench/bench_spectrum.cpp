// One spectrum computation of the analyser: both channels' 1024 samples windowed, transformed, reduced to
// 500 magnitudes, averaged and written as linear and dB spectra.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "model/program_memory.h"
#include "analysis/spectrum_analysis.h"

namespace {

void spectrumPass(benchmark::State& state)
{
    const auto window = int16_t(state.range(0));
    auto records = std::make_unique<kv::SampleRecord[]>(2);
    for (int k = 1; k <= 1024; ++k) {
        records[0][k] = int16_t(2048 + std::lround(1500 * std::sin(2 * std::numbers::pi * 204.8 * k / 1024)));
        records[1][k] = int16_t(2048 + std::lround(700 * std::sin(2 * std::numbers::pi * 51.3 * k / 1024) +
                                                   200 * std::sin(2 * std::numbers::pi * 333.0 * k / 1024)));
    }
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
    state.SetLabel(window == kv::kWindowRectangle ? "RECTANGLE" : window == kv::kWindowHanning ? "HANNING" : "BLACKMAN");
}
BENCHMARK(spectrumPass)->Arg(kv::kWindowRectangle)->Arg(kv::kWindowHanning)->Arg(kv::kWindowBlackman)->Unit(benchmark::kMicrosecond);

} // namespace
