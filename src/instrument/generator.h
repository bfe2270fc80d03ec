// The signal generator: amplitude and offset converter, waveform memory and frequency synthesiser.
#pragma once
#include <array>
#include <cstdint>

#include "model/device_record.h"

namespace kv {

inline constexpr int kWaveformPoints = 1024;
using Waveform = std::array<uint16_t, kWaveformPoints>;
// Waveform memory values: 0 and 4094 are the extremes, 2047 the zero line.
inline constexpr uint16_t kWaveHigh = 4094, kWaveLow = 0, kWaveMid = 2047;
// Waveform numbers of generatorWaveform.
enum WaveformType : int16_t { kSquare = 1, kSine = 2, kTriangle = 3, kNoise = 4, kConstantHigh = 5, kZeroWave = 6 };
// Frequency dividers by index 1..14 and the frequency word's scale.
inline constexpr std::array<double, 15> kGeneratorDivider = {0,   2,    5,     10,    20,     40,     80,      160,
                                                             320, 640, 2560, 10240, 40960, 655360, 10485760};
inline constexpr double kFrequencyWordScale = 8388608.0;
inline constexpr double kMaxGeneratorHz = 5'000'000.0;

// The generator's state: its noise source.
struct GeneratorState {
    uint32_t noiseSeed = 1; // state of the noise waveform's random source
};
extern GeneratorState generator;

// The amplitude range for an amplitude in volts (already limited to 0..12): 1 above 0.9 V, 2 above
// 0.45 V, else 3.
int amplitudeRangeOf(double amplitude);

// Called by the device switch and the generator dialog: levels, waveform, then frequency of the record.
void applyGenerator(DeviceRecord& record);
// Limits amplitude to 0..12 V and offset to -12..12 V in place and programs the output converter.
void setGeneratorLevels(Real48& amplitude, Real48& offset);
// One period of a waveform type with symmetry in percent (the share of the first half-wave).
Waveform buildWaveform(int16_t type, double symmetry);
// Writes the waveform memory.
void loadWaveform(const Waveform& values);
// Sets the output frequency in hertz (at most 5 MHz); the output is the nearest step below it.
void setGeneratorFrequency(double frequency);

} // namespace kv
