// The instrument's signal generator: waveform memory, frequency synthesiser and output converter.
#pragma once
#include <array>
#include <cmath>
#include <cstdint>

#include "sim/calibration_image.h"
#include "sim/converter_chains.h"

namespace sim {

inline constexpr int kWaveformPoints = 1024;
inline constexpr int kWaveformZero = 2047; // memory value of the zero line; 0 and 4094 are the extremes
inline constexpr double kGeneratorClockHz = 50e6;
inline constexpr double kFrequencyWordScale = 8388608.0; // 2^23
// Clock dividers selected by register 62 = 1..14.
inline constexpr int kGeneratorDividers[14] = {2, 5, 10, 20, 40, 80, 160, 320, 640, 2560, 10240, 40960, 655360, 10485760};
// Register 63 lines.
inline constexpr uint8_t kGenLatch = 0x01;      // rising: store a point (load mode) or take the frequency word
inline constexpr uint8_t kGenFrequency = 0x02;  // 1: the latch line takes the frequency word, not a point
inline constexpr uint8_t kGenRun = 0x04;        // 1: the synthesiser drives the memory address, 0: load mode
inline constexpr uint8_t kGenAdvance = 0x20;    // rising in load mode: next memory address
inline constexpr uint8_t kGenAddressRun = 0x40; // 0 holds the load address at 0
// Output ranges: latched generator byte bits 0..1 -> amplitude range 1 (code 3), 2 (code 2), 3 (code 0).
inline constexpr double kGeneratorAmplitudeScale[3] = {10e6, 100e6, 200e6};

class Generator {
public:
    Generator();
    // Register 63 has been written at time nowS; registers holds the whole register file after the write.
    void control(const std::array<uint8_t, 64>& registers, double nowS);
    // The output in volts at time t: offset + amplitude x the memory point under the phase (-1..1).
    // The output stays at 0 V until the amplitude and offset converter has received a word.
    double outputVolts(double t, const ConverterValues& converters, const CalibrationWords& calibration) const;
    double meanVolts(const ConverterValues& converters, const CalibrationWords& calibration) const;
    // Seconds per period of the waveform, 0 when the synthesiser stands still.
    double periodS() const { return frequencyHz_ > 0 ? 1.0 / frequencyHz_ : 0; }
    double frequencyHz() const { return frequencyHz_; }
    // Amplitude (peak) and offset in volts as the converter and calibration set them.
    double amplitudeVolts(const ConverterValues& converters, const CalibrationWords& calibration) const;
    double offsetVolts(const ConverterValues& converters, const CalibrationWords& calibration) const;
    const std::array<uint16_t, kWaveformPoints>& waveform() const { return memory_; }
    // The memory point under the phase at time t, -1..1 (what outputVolts scales).
    double shapeAt(double t) const;
    // The phase at time t in periods since the synthesiser's origin (its fraction picks the memory point).
    double phaseAt(double t) const;
    // The memory point under a phase whose whole periods (its floor) are given: the output at a time of that
    // phase depends on nothing else.
    static int pointOf(double phase, double wholePeriods);
    // Largest difference of neighbouring memory points as a share of the zero-to-peak range, the last and
    // the first point included.
    double maxShapeStep() const;
    // Generators in the same state (what maxShapeStep has remembered aside).
    bool operator==(const Generator& other) const;

private:
    std::array<uint16_t, kWaveformPoints> memory_{};
    int64_t memorySum_ = 0;
    int loadAddress_ = 0;
    uint8_t lines_ = 0;
    double frequencyHz_ = 0;
    double phaseOrigin_ = 0; // phase (periods) at timeOrigin_
    double timeOrigin_ = 0;
    // maxShapeStep of memory_ once asked for, below 0 until then: every run that samples the generator asks,
    // and the memory changes only when the program loads a waveform.
    mutable double maxShapeStep_ = -1;
};

// The read path evaluates these once per sample it shows.
inline double Generator::phaseAt(double t) const { return phaseOrigin_ + frequencyHz_ * (t - timeOrigin_); }

inline int Generator::pointOf(double phase, double wholePeriods)
{
    int index = static_cast<int>((phase - wholePeriods) * kWaveformPoints);
    if (index >= kWaveformPoints) index = kWaveformPoints - 1;
    return index;
}

inline double Generator::shapeAt(double t) const
{
    double phase = phaseAt(t);
    return (memory_[pointOf(phase, std::floor(phase))] - static_cast<double>(kWaveformZero)) / kWaveformZero;
}

} // namespace sim
