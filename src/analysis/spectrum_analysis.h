// The spectrum analysis: the windowed transform of 1024 samples of a channel, averaged or peak-held over
// the passes of a cycle, and the spectra it leaves for the display, the data files and DISTORTION.
#pragma once
#include <array>
#include <cstdint>
#include <functional>

#include "analysis/fft.h"
#include "model/program_memory.h"

namespace kv {

// Passes per cycle by averagesIndex 1 … 8, and the labels of the AVERAGE SPECTRUM popup.
inline constexpr std::array<int, 8> kAverageCounts = {1, 2, 5, 10, 20, 50, 100, 200};

// The largest relative amplitude kept; 4095 of it is a full-scale sine.
inline constexpr double kLargestAmplitude = 0.99999;
// What a dB spectrum holds where its linear value is 0 (nothing measured yet, or the removed DC bin).
inline constexpr int16_t kDecibelOfNothing = -2040;
// The last HOLD sample a spectrum from HOLD may start after: 1024 samples from there end at 7499.
inline constexpr int kLastHoldStart = 6475;

// The spectra of both channels; shown while the device is frozen.
struct SpectrumState {
    std::array<SpectrumArray, 2> linear{};  // linear spectra of channel 1 and 2 (index k: bin k, k × Δf; index 0: nothing)
    std::array<SpectrumArray, 2> decibel{}; // their decibel form
};
extern SpectrumState spectra;

// Start-up state: linear spectra 0, dB spectra −2040.
void resetSpectra();

// The spectrum of a channel (1, 2) for the display, DISTORTION and the data files.
SpectrumArray& linearSpectrum(int channel);
SpectrumArray& decibelSpectrum(int channel);

// The running average (or maximum) of one channel's relative amplitudes over the passes of a run,
// indices 1 … 500 (index 0 unused).
using SpectrumAccumulator = std::array<double, 501>;

// One channel's analysis of 1024 samples: the samples s(1) … s(1024) (counts, 2048 = zero) are weighted
// with the window and transformed; stopRequested is asked before each stage of the transform. When it
// ran to the end, pass p of a cycle (1 …) is blended into the accumulator (the mean of the cycle's passes,
// or with maxMode only a larger blend replaces the kept value) and the linear and dB spectra are written
// from it; then true. A stopped transform changes nothing and gives false.
bool analyseChannel(const std::function<int16_t(int)>& sample, int16_t windowType, int pass, bool maxMode,
                    SpectrumAccumulator& accumulator, SpectrumArray& linear, SpectrumArray& decibel,
                    const std::function<bool()>& stopRequested = {});

// One pass's magnitudes of bins 1 … 500 relative to a full-scale sine on a bin (index 0 unused).
using PassMagnitudes = std::array<double, 501>;

// The second half of analyseChannel, for a pass whose transform ran to the end: the magnitudes of pass p
// blended into the accumulator, and the linear and dB spectra written from it.
void blendPass(const PassMagnitudes& magnitude, int pass, bool maxMode, SpectrumAccumulator& accumulator,
               SpectrumArray& linear, SpectrumArray& decibel);

// The HOLD sample after which a spectrum from HOLD starts: 0 for "HOLD t=0" (choice 1); for "HOLD
// crosshair" (choice 2) the HOLD view position's first sample plus the crosshair column, kept within the
// HOLD record.
int holdStartSample(int choice, int32_t viewPosition, int16_t crosshairColumn);

} // namespace kv
