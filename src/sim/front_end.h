// The analogue front end: input paths decoded from relays, register 34 and the converter words, and conversion.
#pragma once
#include <cmath>
#include <cstdint>
#include <memory>

#include "sim/calibration_image.h"
#include "sim/converter_chains.h"
#include "sim/generator.h"
#include "sim/signal_source.h"

namespace sim {

// Full-scale values of the voltage ranges 1..12 (index 0 = range 1), the ohm ranges 1..9 and the current
// ranges 1..3: the input that drives the converter from its centre (2048) to full scale.
inline constexpr double kRangeVolts[12] = {0.02, 0.04, 0.1, 0.2, 0.4, 0.8, 2, 4, 8, 20, 40, 80};
inline constexpr double kRangeOhms[9] = {100, 100, 1000, 1000, 10000, 100000, 100000, 100000, 1000000};
inline constexpr double kRangeAmperes[3] = {0.02, 0.2, 0.4};
// Relay bits of a channel's latched byte; bit 3 is DC coupling.
inline constexpr uint8_t kRelayBits = 0xE4;
inline constexpr uint8_t kDcCoupled = 0x08;
// Register 34: the channel's high path (ranges 3..12) is on.
inline constexpr uint8_t kHighPath[2] = {0x01, 0x02};
// Register-35 shift chain outputs of channel 2's special inputs.
inline constexpr uint16_t kShiftAttenuators = 0xE000; // 2000h, 4000h, 8000h: voltmeter divider
inline constexpr uint16_t kShiftDc = 0x1000;          // DC coupling of the special input
inline constexpr uint16_t kShiftMode = 0x0C00;        // 0: voltmeter, 0800h: ohm, 0C00h: current
inline constexpr uint16_t kShiftOhmSource = 0x000F;   // ohm test-current selection

enum class InputPath { disconnected, scope, voltmeter, ohm, ampere };

// How one channel turns its input into converter counts, decoded when a run starts.
struct ChannelPath {
    InputPath path = InputPath::disconnected;
    bool acCoupled = false;
    int range = 0;               // identified range (1-based) of the path's table, 0 when none
    double nominalFullScale = 1; // the identified range's full-scale value
    double countsPerUnit = 0;    // counts per volt (ohm, ampere) the channel's first converter gives
    double shift = 0;            // input units subtracted before conversion: the DC level
    double zeroSteps[2] = {0, 0}; // zero error of the channel's first and second converter, in 8-bit steps
    double secondGain = 1;       // gain of the channel's second converter relative to its first
};

// Decodes channel c's path (0 = channel 1) from what the chains hold. interleavedOn is 1 or 2 when both
// converters sample that channel (for channel 2 this adds the offset error the dual-offset word corrects).
// The range is recognised from the relay group and the words sent: the member of the group whose nominal
// gain word (scope) or calibration bytes (special inputs) lie nearest.
ChannelPath decodeChannelPath(int channel, const ConverterValues& converters, uint8_t register34,
                              const CalibrationWords& calibration, int interleavedOn);

// Nominal gain word of voltage range r (1-based): 2048 x the largest range of its relay group / its range.
int nominalGainWord(int range);

// Counts on the 12-bit scale (not yet quantised) for input value x through converter role 0 (the channel's
// own converter) or 1 (its second converter, in interleaved sampling).
double pathCounts(const ChannelPath& path, double x, int role);

// The 8-bit conversion of a count: bits 4..11 of the 12-bit value, clipped to 0..255.
uint8_t convertCounts(double counts);

// What one channel's path sees, with what stays fixed while it is sampled computed once: the source prepared
// for the coupling, or the generator as it stood (a snapshot it shares with other inputs taken since the
// generator last changed) with its output levels from the converter words and calibration.
class ChannelInput {
public:
    ChannelInput() = default;
    ChannelInput(const ChannelPath& path, const Source* source, std::shared_ptr<const Generator> generator,
                 const ConverterValues& converters, const CalibrationWords& calibration);
    // Volts (after coupling), ohms or amperes at time t.
    double value(double t) const;
    // How many samples, periodS apart, after the one at t certainly stay within less than `within` (in the
    // path's units) of the value at t; see SourceSignal::steadySamples.
    int64_t steadySamples(double t, double periodS, double within) const;
    // Whether a change of the generator or of the converter words leaves this input as it is. A rewired
    // source is a new input in any case.
    bool sameGeneratorOutput(const ChannelInput& other) const;
    // The generator whose output this input is, else none: such an input's value at t depends on t only
    // through the generator's memory point under the phase.
    const Generator* generator() const { return kind_ == Kind::generator ? generator_.get() : nullptr; }

private:
    enum class Kind { constant, source, generator };
    Kind kind_ = Kind::constant;
    double constant_ = 0;
    SourceSignal signal_;
    bool acCoupled_ = false;
    bool loaded_ = false; // the generator's level converter has had a word: before that the output is 0 V
    std::shared_ptr<const Generator> generator_; // set for a generator input only
    double offset_ = 0, amplitude_ = 0, mean_ = 0, shapeStep_ = 0;
};

// The input side of a run: both channels' paths as decoded when it started and what they see.
struct FrontEnd {
    ChannelPath path[2];
    int interleavedOn = 0;
    ChannelInput input[2];

    // The value channel c's path sees at time t: volts (after coupling), ohms or amperes.
    double inputValue(int channel, double t) const { return input[channel].value(t); }
    // Which channel converter k (0 writes channel 1's memory) samples, and in which role.
    int channelOf(int converter) const;
    int roleOf(int converter) const;
    // Counts of converter k for a sample at time t.
    double converterCounts(int converter, double t) const;
};

// What a read clock evaluates once per sample shown is defined here, where the read path can inline it.

inline double pathCounts(const ChannelPath& p, double x, int role)
{
    double counts = p.countsPerUnit * (x - p.shift);
    if (role == 1) counts *= p.secondGain;
    if (!std::isfinite(counts)) counts = counts > 0 ? 1e9 : -1e9;
    return 2048 + counts + 16 * p.zeroSteps[role];
}

inline uint8_t convertCounts(double counts)
{
    // Rounded to the nearest step: below 0 the step is 0, from 256 on 255, and in between truncation floors.
    const double x = counts / 16 + 0.5;
    if (!(x >= 0)) return 0;
    if (x >= 256) return 255;
    return static_cast<uint8_t>(static_cast<int>(x));
}

inline double ChannelInput::value(double t) const
{
    switch (kind_) {
    case Kind::constant: return constant_;
    case Kind::source: return signal_.volts(t);
    case Kind::generator: {
        double v = loaded_ ? offset_ + amplitude_ * generator_->shapeAt(t) : 0;
        if (acCoupled_) v -= mean_;
        return v;
    }
    }
    return 0;
}

inline int FrontEnd::channelOf(int converter) const { return interleavedOn ? interleavedOn - 1 : converter; }

inline int FrontEnd::roleOf(int converter) const { return interleavedOn && converter != interleavedOn - 1 ? 1 : 0; }

inline double FrontEnd::converterCounts(int converter, double t) const
{
    int c = channelOf(converter);
    return pathCounts(path[c], inputValue(c, t), roleOf(converter));
}

} // namespace sim
