// The spectrum analyser device: the measured and the from-HOLD runs with their status box, and its own
// commands (FFT OPTION, F-AXIS, HOLD->FFT).
#pragma once
#include "analysis/spectrum_analysis.h"

namespace kv {

// Sources of runSpectrum.
inline constexpr int kSpectrumMeasuring = 1; // a fresh record from the instrument each pass
inline constexpr int kSpectrumFromHold = 2;  // 1024 samples of the HOLD record

// The commands' remembered choices.
struct SpectrumCommandState {
    int fftOptionsItem = 1; // the line of FFT OPTIONS highlighted when it last closed
    int holdPoint = 1;      // last choice of FFT-HOLD POINT: 1 "HOLD t=0", 2 "HOLD crosshair"
};
extern SpectrumCommandState spectrumCommands;

// Start-up state: the commands' first choices.
void resetSpectrumCommands();

// Called by the main loop (measuring) and HOLD->FFT (from HOLD) while SPECTRUM is current: runs cycles of
// averaged passes with a status box until Esc or the right button, which freezes the device; a frozen
// device runs one cycle. The spectra keep the last completed pass.
void runSpectrum(int source);

// FFT OPTION: the options list (window, number of averages, max mode of each channel) until Esc.
void fftOptions();
// F-AXIS LOG / F-AXIS LIN: switches the frequency axis, back to magnification 1, and redraws.
void toggleFrequencyAxis();
// HOLD->FFT: the spectrum of 1024 HOLD samples from t=0 or from the HOLD crosshair, shown with the HOLD
// record's ranges, time base and time stamp.
void holdToFft();

} // namespace kv
