// Where the trace and label modules read what the instrument measured and the fixed tables of the
// instrument: LIVE samples, spectra, reference traces, range values, screen times and frequency steps.
#pragma once
#include <array>
#include <cstdint>

#include "core/device_record.h"

namespace kv {

// LIVE sample k (-505 … 505) of a channel (1, 2), as the acquisition left it. Outside that range the
// value is the zero level 2048 (read) and writes go to a scratch cell.
int16_t& liveSample(int channel, int k);

// The spectrum of a channel (1, 2) as the spectrum analyser leaves it, entries 0 … 502: linear
// magnitudes (0 = nothing, 4095 a full-scale sine) and the decibel form of the same bins.
using SpectrumArray = std::array<int16_t, 503>;
SpectrumArray& linearSpectrum(int channel);
SpectrumArray& decibelSpectrum(int channel);

// The spectra, kept here until the spectrum analyser that fills them takes them over.
struct SpectrumStore {
    std::array<SpectrumArray, 2> linear{};  // linear spectra of channel 1 and 2
    std::array<SpectrumArray, 2> decibel{}; // decibel spectra of channel 1 and 2
    int16_t scratch = 2048;                 // what an index outside a buffer reads (and where it writes)
};
extern SpectrumStore spectra;

// Reference trace of a channel (1, 2), entries -506 … 505, kept in the two trace buffers of the channel
// (the first for the negative entries, the second from 0 up). Filled by the data-file reader and the
// transient recorder; an entry outside the range, or before the buffers exist, reads as 2048.
int16_t& referenceSample(int channel, int k);
inline constexpr int kReferenceFirst = -506;
inline constexpr int kReferenceLast = 505;

// Full scale in volts (ohms, amperes) of a channel's current range: channel 1 always from the voltage
// ranges, channel 2 from the table of its input mode.
double channelFullScale(const DeviceRecord& record, int channel);
// Seconds that the 500 columns span at time/div index tb (1 … 18) at magnification 1.
double screenTimeAt(int tb);
// SPECTRUM: hertz per column of frequency range index (1 … 18) at magnification 1.
double frequencyStepAt(int index);
// SPECTRUM: decimals of the horizontal axis values for frequency range index (1 … 18).
int frequencyDecimalsAt(int index);

} // namespace kv
