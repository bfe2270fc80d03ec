// Where the trace and label modules read what the instrument measured and the fixed tables of the
// instrument: LIVE samples, spectra, reference traces, range values, screen times and frequency steps.
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "model/device_record.h"
#include "analysis/spectrum_analysis.h"

namespace kv {

// LIVE sample k (-505 … 505) of a channel (1, 2), as the acquisition left it. Outside that range the
// value is the zero level 2048 (read) and writes go to a scratch cell.
int16_t& liveSample(int channel, int k);
// LIVE samples first, first + 1, … of a channel into out, read as liveSample reads them. For the trace
// sweeps, which want a screen of samples at once.
void copyLiveSamples(int channel, long first, std::span<int16_t> out);

// The spectra of the channels come from the spectrum analyser (modes/spectrum.h): linearSpectrum and
// decibelSpectrum, entries 0 … 502.

// The module's own cell for reads and writes outside the buffers.
struct TraceSourceState {
    int16_t scratch = 2048; // what an index outside a buffer reads (and where it writes)
};
extern TraceSourceState traceSources;

// Reference trace of a channel (1, 2), entries -506 … 505, kept in the two trace buffers of the channel
// (the first for the negative entries, the second from 0 up). Filled by the data-file reader and the
// transient recorder; an entry outside the range, or before the buffers exist, reads as 2048.
int16_t& referenceSample(int channel, int k);
inline constexpr int kReferenceFirst = -506;
inline constexpr int kReferenceLast = 505;
// Reference entries first, first + 1, … of a channel into out, read as referenceSample reads them.
void copyReferenceSamples(int channel, long first, std::span<int16_t> out);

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
