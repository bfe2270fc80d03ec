// The signal generator's register writes: levels, waveform memory and frequency word.
#include "instrument/generator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "instrument/configuration.h"
#include "instrument/detection.h"
#include "instrument/link.h"

namespace kv {

// Holds only the noise seed, which every noise waveform built advances, so successive noise loads
// differ.
GeneratorState generator;

namespace {

// The amplitude ranges: converter code and amplitude scale, by range 1..3.
constexpr std::array<uint8_t, 4> kAmplitudeCode = {0, 3, 2, 0};
// The amplitude converter word is amplitude x this scale / the range's calibration gain.
constexpr std::array<double, 4> kAmplitudeScale = {0, 10'000'000.0, 100'000'000.0, 200'000'000.0};
// The amplitude converter's mode lines other than the range code.
constexpr uint8_t kLevelMode = 0xFC;
// Register 63 values of the waveform load and the frequency set.
constexpr uint8_t kLoadBegin1 = 0x31, kLoadBegin2 = 0x71;
// Each waveform point is latched by these four control writes after its two data bytes.
constexpr std::array<uint8_t, 4> kLoadPoint = {0x70, 0x71, 0x51, 0x71};
constexpr uint8_t kLoadEnd = 0x75;
constexpr std::array<uint8_t, 3> kFrequencySet = {0x56, 0x56, 0x57};
// The load runs with the frequency word 20 00 00h and divider 15.
constexpr uint8_t kLoadWordMid = 0x20, kLoadDivider = 15;

// Clamped before rounding, so negative words become 0 and large ones 4095. A NaN passes the clamp
// and ends as 0 through roundHalfAway.
uint16_t converterWord(double v) { return uint16_t(roundHalfAway(std::clamp(v, 0.0, 4095.0))); }

} // namespace

int amplitudeRangeOf(double amplitude)
{
    // the thresholds as the record stores reals, so that a stored 0.9 is not above 0.9
    if (amplitude > double(Real48(0.9))) return 1;
    if (amplitude > double(Real48(0.45))) return 2;
    return 3;
}

void setGeneratorLevels(Real48& amplitude, Real48& offset)
{
    // The record's values are clamped in place and then read back, so the words use the values as
    // stored. For example, 2 V in range 1 with gain 20000 gives 2 x 10,000,000 / 20000 = 1000. An
    // offset of 1 V with cal[1][1] = 8000 gives a scale of 0.002 and the word 500 + 2048 +
    // cal[2][1].
    double a = amplitude, o = offset;
    if (a > 12.0) amplitude = 12.0;
    if (a < 0.0) amplitude = 0.0;
    if (o > 12.0) offset = 12.0;
    if (o < -12.0) offset = -12.0;
    a = amplitude;
    o = offset;
    const auto& cal = detection.calibration.generatorCal;
    const int i = amplitudeRangeOf(a);
    // a memory that lost its words gives 0: the output stays at its zero line instead of dividing by it
    const double gain = cal[0][size_t(i)], offsetScale = cal[1][size_t(i)] / 4'000'000.0;
    const double aw = gain != 0 ? a * kAmplitudeScale[size_t(i)] / gain : 0.0;
    const double ow = (offsetScale != 0 ? o / offsetScale : 0.0) + 2048 + cal[2][size_t(i)];
    dac12Generator(uint8_t(kAmplitudeCode[size_t(i)] | kLevelMode), converterWord(aw), converterWord(ow));
}

Waveform buildWaveform(int16_t type, double symmetry)
{
    const int n = kWaveformPoints;
    // s is the first half-wave's point count, kept within 1..1023 so neither half is empty.
    // Symmetry 25 gives s = 256 and t = 768.
    const int s = std::clamp(roundHalfAway(symmetry / 100 * n), 1, n - 1);
    const int t = n - s;
    const double pi = std::numbers::pi;
    Waveform w{};
    for (int i = 0; i < n; ++i) {
        int32_t v = kWaveMid;
        switch (type) {
        case kSquare: v = i < s ? kWaveHigh : kWaveLow; break;
        case kSine:
            // The first half rises from the zero line to +2047 and back over s points. The second
            // goes below the zero line over t points.
            v = i < s ? kWaveMid + roundHalfAway(2047 * std::sin(pi * i / s))
                      : kWaveMid + roundHalfAway(2047 * std::sin(pi + pi * (i - s) / t));
            break;
        case kTriangle:
            // Falls from 4094 to 0 over s points, then climbs back over t. With s = 512, point 256
            // gives 4094 - 2047 = 2047.
            v = i < s ? kWaveHigh - roundHalfAway(double(i) * 4094 / s) : kWaveLow + roundHalfAway(double(i - s) * 4094 / t);
            break;
        case kNoise:
            // A linear congruential step that wraps modulo 2^32. Bits 8 up, taken modulo 4094,
            // give values 0..4093.
            generator.noiseSeed = generator.noiseSeed * 1103515245u + 12345u;
            v = kWaveLow + int32_t((generator.noiseSeed >> 8) % 4094u);
            break;
        case kConstantHigh: v = kWaveHigh; break;
        case kZeroWave: v = kWaveMid; break;
        default: break;
        }
        // An unknown type keeps the zero line.
        w[size_t(i)] = uint16_t(std::clamp<int32_t>(v, kWaveLow, kWaveHigh));
    }
    return w;
}

void loadWaveform(const Waveform& values)
{
    // The load reprograms the frequency registers and the divider, so setGeneratorFrequency must
    // follow, as in applyGenerator.
    writeRegister(regs::kFreqLow, 0);
    writeRegister(regs::kFreqMid, kLoadWordMid);
    writeRegister(regs::kFreqHigh, 0);
    writeRegister(regs::kGenDivider, kLoadDivider);
    writeRegister(regs::kGenControl, kLoadBegin1);
    writeRegister(regs::kGenControl, kLoadBegin2);
    for (uint16_t v : values) {
        // Values above 4094 are cut to it. The low byte is written before the high byte.
        v = std::min(v, kWaveHigh);
        writeRegister(regs::kWaveLow, uint8_t(v & 0xFF));
        writeRegister(regs::kWaveHigh, uint8_t(v >> 8));
        for (uint8_t c : kLoadPoint) writeRegister(regs::kGenControl, c);
    }
    writeRegister(regs::kGenControl, kLoadEnd);
}

void setGeneratorFrequency(double f)
{
    f = std::clamp(f, 0.0, kMaxGeneratorHz);
    int i = 1;
    while (i < 14 && !(f >= (kConverterClockHz / kGeneratorDivider[size_t(i)]) * 100 / kFrequencyWordScale)) ++i;
    const double w = kFrequencyWordScale / (kConverterClockHz / kGeneratorDivider[size_t(i)]) * f;
    // Truncation gives the step at or below f. Its low 24 bits go to registers 2..4, low byte
    // first.
    const uint32_t whole = uint32_t(w);
    writeRegister(regs::kFreqLow, uint8_t(whole & 0xFF));
    writeRegister(regs::kFreqMid, uint8_t((whole >> 8) & 0xFF));
    writeRegister(regs::kFreqHigh, uint8_t((whole >> 16) & 0xFF));
    writeRegister(regs::kGenDivider, uint8_t(i));
    for (uint8_t c : kFrequencySet) writeRegister(regs::kGenControl, c);
}

void applyGenerator(DeviceRecord& record)
{
    // The order matters: the waveform load overwrites the frequency registers, so the frequency
    // comes last.
    setGeneratorLevels(record.generatorAmplitude, record.generatorOffset);
    loadWaveform(buildWaveform(record.generatorWaveform, record.generatorSymmetry));
    setGeneratorFrequency(record.generatorFrequency);
}

} // namespace kv
