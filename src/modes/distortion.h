// Harmonic distortion of both channels from the spectra on the screen: the fundamental the user points
// at, its harmonics 2 … 10 in true RMS, and the total harmonic distortion of each channel.
#pragma once
#include <array>

#include "ui/window.h"

namespace kv {

inline constexpr int kHarmonics = 10; // the fundamental and harmonics 2 … 10

// What the command keeps from one DISTORTION to the next.
struct DistortionState {
    WindowPosition resultAt{140, 20}; // top-left corner of the result window, moved with 4, 6, 8, 2
};
extern DistortionState distortionState;

// Start-up state: the result window at its first place.
void resetDistortion();

// DISTORTION of SPECTRUM (linear frequency axis): the crosshair selects the fundamental, Enter shows the
// result window, Esc cancels. Works on the spectra in the arrays; measures nothing.
void distortion();

// The peak amplitude in volts of a channel's linear spectrum near bin centre: the largest value within
// centre ± halfWidth, the window clipped to the bins 1 … 500. A centre outside the spectrum gives 0.
double harmonicAmplitude(int channel, int centre, int halfWidth);

// One channel's figures for a fundamental bin.
struct ChannelDistortion {
    std::array<double, kHarmonics + 1> rms{}; // [k]: true RMS of harmonic k (1: the fundamental) in the channel's units
    bool fundamentalFound = false;            // the fundamental has an amplitude: the THD means something
    double thdDb = 0;                          // total harmonic distortion of harmonics 2 … 10, at most 60 dB
};
// Both channels' figures for fundamental bin f (the search half-width is f div 2 − 2, at least 1).
std::array<ChannelDistortion, 2> analyseDistortion(int fundamentalBin);

} // namespace kv
