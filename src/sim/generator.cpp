// The generator: points loaded through registers 0, 1 and 63, the synthesised frequency and the output levels.
#include "sim/generator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace sim {

// The memory starts on the zero line, and memorySum_ is kept equal to the sum of all points so
// that meanVolts needs no loop.
Generator::Generator()
{
    memory_.fill(kWaveformZero);
    memorySum_ = static_cast<int64_t>(kWaveformZero) * kWaveformPoints;
}

void Generator::control(const std::array<uint8_t, 64>& r, double nowS)
{
    const uint8_t v = r[63];
    // A line rises when it is set now but was clear in lines_, the register-63 value of the
    // previous call.
    const auto rises = [&](uint8_t line) { return (v & line) && !(lines_ & line); };
    if (!(v & kGenAddressRun)) loadAddress_ = 0;
    if (rises(kGenLatch)) {
        if (v & kGenFrequency) {
            // The new word takes over where the old one left the phase, so the output stays continuous.
            double phase = phaseAt(nowS);
            // Only the fraction is kept. For example, phase 3.25 restarts at 0.25.
            phaseOrigin_ = phase - std::floor(phase);
            timeOrigin_ = nowS;
            // The 24-bit word comes from registers 2..4. With index 1 (divider 2, 25 MHz), word
            // 2^23 gives 25 MHz and word 1 about 2.98 Hz. An index outside 1..14 stops the
            // synthesiser.
            uint32_t word = static_cast<uint32_t>(r[2] | r[3] << 8 | r[4] << 16);
            int index = r[62];
            frequencyHz_ = index >= 1 && index <= 14
                               ? word * (kGeneratorClockHz / kGeneratorDividers[index - 1]) / kFrequencyWordScale
                               : 0;
        } else if (!(v & kGenRun)) {
            int point = (r[0] | r[1] << 8) & 0x0FFF;
            // The sum is corrected before the old point is overwritten.
            memorySum_ += point - memory_[loadAddress_];
            memory_[loadAddress_] = static_cast<uint16_t>(point);
            // Marks the cached step as unknown so maxShapeStep recomputes it.
            maxShapeStep_ = -1;
        }
    }
    // The load address wraps after point 1023.
    if (rises(kGenAdvance) && !(v & kGenRun) && (v & kGenAddressRun)) loadAddress_ = (loadAddress_ + 1) % kWaveformPoints;
    lines_ = v;
}

namespace {

int amplitudeRange(const ConverterValues& c)
{
    // Code 3 picks range 1 and code 2 range 2. Codes 0 and 1 both fall to range 3.
    switch (c.latched[latchGenerator] & 0x03) {
    case 3: return 0;
    case 2: return 1;
    default: return 2;
    }
}

} // namespace

double Generator::amplitudeVolts(const ConverterValues& c, const CalibrationWords& cal) const
{
    int i = amplitudeRange(c);
    return c.generator.b * static_cast<double>(cal.generator[i][0]) / kGeneratorAmplitudeScale[i];
}

double Generator::offsetVolts(const ConverterValues& c, const CalibrationWords& cal) const
{
    int i = amplitudeRange(c);
    // With a = 2048 and a calibration zero of 0, the offset is 0 V.
    return (c.generator.a - 2048.0 - cal.generator[i][2]) * cal.generator[i][1] / 4e6;
}

double Generator::maxShapeStep() const
{
    if (maxShapeStep_ >= 0) return maxShapeStep_;
    int step = 0;
    for (int i = 0; i < kWaveformPoints; ++i) step = std::max(step, std::abs(memory_[(i + 1) % kWaveformPoints] - memory_[i]));
    // A jump from 0 to 4094 gives about 2.
    maxShapeStep_ = static_cast<double>(step) / kWaveformZero;
    return maxShapeStep_;
}

bool Generator::operator==(const Generator& o) const
{
    // maxShapeStep_ is left out because it only caches a value derived from memory_.
    return memory_ == o.memory_ && memorySum_ == o.memorySum_ && loadAddress_ == o.loadAddress_ && lines_ == o.lines_ &&
           frequencyHz_ == o.frequencyHz_ && phaseOrigin_ == o.phaseOrigin_ && timeOrigin_ == o.timeOrigin_;
}

double Generator::outputVolts(double t, const ConverterValues& c, const CalibrationWords& cal) const
{
    if (c.generator.loads == 0) return 0;
    return offsetVolts(c, cal) + amplitudeVolts(c, cal) * shapeAt(t);
}

double Generator::meanVolts(const ConverterValues& c, const CalibrationWords& cal) const
{
    if (c.generator.loads == 0) return 0;
    // The mean point is normalised like shapeAt. A memory holding only 2047 gives 0.
    double shape = (static_cast<double>(memorySum_) / kWaveformPoints - kWaveformZero) / kWaveformZero;
    return offsetVolts(c, cal) + amplitudeVolts(c, cal) * shape;
}

} // namespace sim
