// The measured data and instrument tables as the trace and label modules see them.
#include "display/trace_sources.h"

#include <cmath>

#include "core/program_memory.h"

namespace kv {

namespace {

// Until the acquisition module provides them, the LIVE samples, spectra and instrument tables live here;
// the accessors are the only way the display reaches them, so the owner can change without the display.
struct SourceStore {
    std::array<std::array<int16_t, 1011>, 2> live{}; // LIVE samples -505 … 505 per channel
    std::array<SpectrumArray, 2> linear{};           // linear spectra per channel
    std::array<SpectrumArray, 2> decibel{};          // decibel spectra per channel
    int16_t scratch = 2048;                          // answer for an index outside a buffer
};
SourceStore store;

constexpr std::array<double, 14> kRangeVolts = {0, 0.02, 0.04, 0.1, 0.2, 0.4, 0.8, 2, 4, 8, 20, 40, 80, 80};
constexpr std::array<double, 11> kOhmRanges = {0, 100, 100, 1000, 1000, 10000, 100000, 100000, 100000, 1000000, 1000000};
constexpr std::array<double, 5> kCurrentRanges = {0, 0.02, 0.2, 0.4, 0.4};
constexpr std::array<int32_t, 19> kTimeBaseDivider = {0,    1,    2,     4,     10,    20,     40,     100,    200,   400,
                                                      1000, 2000, 4000, 10000, 20000, 40000, 100000, 200000, 400000};
constexpr std::array<int32_t, 19> kSpectrumDivider = {0,    500000, 200000, 100000, 50000, 20000, 10000, 5000, 2000, 1000,
                                                      500,  200,    100,    50,     20,    10,    4,     2,    1};

template <size_t N>
double at(const std::array<double, N>& table, int i)
{
    return i >= 1 && size_t(i) < N ? table[size_t(i)] : 0.0;
}

int clampIndex(int i) { return i < 1 ? 1 : i > 18 ? 18 : i; }

int16_t& scratch()
{
    store.scratch = 2048;
    return store.scratch;
}

} // namespace

int16_t& liveSample(int channel, int k)
{
    if (channel < 1 || channel > 2 || k < -505 || k > 505) return scratch();
    return store.live[size_t(channel - 1)][size_t(k + 505)];
}

SpectrumArray& linearSpectrum(int channel) { return store.linear[channel == 2 ? 1 : 0]; }
SpectrumArray& decibelSpectrum(int channel) { return store.decibel[channel == 2 ? 1 : 0]; }

int16_t& referenceSample(int channel, int k)
{
    if (channel < 1 || channel > 2 || k < kReferenceFirst || k > kReferenceLast) return scratch();
    const size_t first = size_t(2 * (channel - 1));
    auto& negative = memory.traceBuffers[first];
    auto& positive = memory.traceBuffers[first + 1];
    if (k < 0) return negative ? (*negative)[size_t(k + 506)] : scratch();
    return positive ? (*positive)[size_t(k)] : scratch();
}

double channelFullScale(const DeviceRecord& record, int channel)
{
    const int r = record.range[channel == 2 ? 2 : 1];
    if (channel == 2 && record.ch2InputMode == 3) return at(kOhmRanges, r);
    if (channel == 2 && record.ch2InputMode == 4) return at(kCurrentRanges, r);
    return at(kRangeVolts, r);
}

double screenTimeAt(int tb) { return 500.0 * kTimeBaseDivider[size_t(clampIndex(tb))] / 100'000'000.0; }

double frequencyStepAt(int index)
{
    return 100'000'000.0 / (2.0 * kSpectrumDivider[size_t(clampIndex(index))]) / 512.0;
}

int frequencyDecimalsAt(int index)
{
    const int i = clampIndex(index);
    return i <= 5 ? 3 : i <= 8 ? 2 : i <= 11 ? 1 : 0;
}

} // namespace kv
