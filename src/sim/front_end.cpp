// Input paths of both channels: range recognition, calibration errors, coupling, DC level and conversion.
#include "sim/front_end.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>

namespace sim {

namespace {

// A group's first and last range are both inclusive.
struct Group {
    int first, last; // ranges (1-based) sharing relays, register-34 path and, for special inputs, shift bits
};

// Scope relay groups: ranges that share relays differ only by the gain word.
bool scopeGroup(uint8_t relays, bool highPath, Group& group)
{
    // Only the bits under kRelayBits are compared. Pattern 24h is the one case split by the
    // register-34 high-path bit. An unknown pattern returns false and leaves group untouched.
    switch (relays & kRelayBits) {
    case 0x24: group = highPath ? Group{3, 3} : Group{1, 2}; return true;
    case 0x04: group = {4, 5}; return true;
    case 0xA0: group = {6, 6}; return true;
    case 0x80: group = {7, 8}; return true;
    case 0x60: group = {9, 9}; return true;
    case 0x40: group = {10, 12}; return true;
    default: return false;
    }
}

// Returns the last member of the group containing range, trying all relay patterns with both path
// states. For example, range 5 lies in {4, 5} and gives 5. A range in no group is returned as it
// is.
int groupLast(int range)
{
    Group g{};
    for (uint8_t relays : {0x24, 0x04, 0xA0, 0x80, 0x60, 0x40})
        for (bool high : {false, true})
            if (scopeGroup(relays, high, g) && range >= g.first && range <= g.last) return g.last;
    return range;
}

// The member of a group whose calibration bytes match what was sent, else the nearest.
template <typename Entry>
int nearestByTrims(const Entry* table, Group g, int trim1, int trim2)
{
    // Distance is the sum of the absolute trim differences. Because the comparison is strict, a
    // tie keeps the lower range. The table is indexed from 0 while ranges count from 1.
    int best = g.first, bestDistance = std::numeric_limits<int>::max();
    for (int r = g.first; r <= g.last; ++r) {
        int d = std::abs(trim1 - table[r - 1].trim1) + std::abs(trim2 - table[r - 1].trim2);
        if (d < bestDistance) {
            bestDistance = d;
            best = r;
        }
    }
    return best;
}

// One offset-converter count moves the input by fullScale / 1024 x 10000 / offsetScale.
double offsetShift(double counts, double fullScale, uint16_t offsetScale)
{
    // A zero offset scale yields no shift instead of a division by zero. For example, 10 counts on
    // a full scale of 1 with scale 10000 give 10 / 1024 ≈ 0.0098.
    return offsetScale ? counts * fullScale / 1024 * 10000 / offsetScale : 0;
}

// Reads channel 2's special inputs from the shift outputs. An unknown mode or attenuator pattern
// returns with only acCoupled and countsPerUnit = 0 set.
void specialPath(const ConverterValues& cv, uint8_t register34, const CalibrationWords& cal, ChannelPath& p)
{
    const uint16_t s = cv.shiftOutputs;
    const int trim1 = 255 - cv.shiftDac.a, trim2 = cv.shiftDac.b;
    const int offset = cv.word[1].b;
    const uint16_t attenuator = s & kShiftAttenuators;
    p.acCoupled = !(s & kShiftDc);
    p.countsPerUnit = 0;
    Group g{};
    int reference = 2048;
    switch (s & kShiftMode) {
    case 0x0000: // voltmeter
        // Voltmeter attenuator 2000h covers ranges 1..3, or 4..6 when channel 2's high-path bit is
        // set.
        if (attenuator == 0x2000) g = (register34 & kHighPath[1]) ? Group{4, 6} : Group{1, 3};
        else if (attenuator == 0x4000) g = {7, 9};
        else if (attenuator == 0x8000) g = {10, 12};
        else return;
        p.path = InputPath::voltmeter;
        // The trims pick the range within its group. Zero steps are the sent trim minus the
        // calibrated one over 8: for example, 136 against 128 gives +1 step.
        p.range = nearestByTrims(cal.volt, g, trim1, trim2);
        p.nominalFullScale = kRangeVolts[p.range - 1];
        p.zeroSteps[0] = (trim1 - cal.volt[p.range - 1].trim1) / 8.0;
        p.zeroSteps[1] = (trim2 - cal.volt[p.range - 1].trim2) / 8.0;
        reference = cal.volt[p.range - 1].offset;
        break;
    case 0x0800: { // ohm
        const int source = s & kShiftOhmSource;
        if (attenuator == 0x2000 && source == 2) g = {1, 1};
        else if (attenuator == 0x4000 && source == 2) g = {2, 3};
        else if (attenuator == 0x4000 && source == 1) g = {4, 5};
        else if (attenuator == 0x4000 && source == 7) g = {6, 7};
        else if (attenuator == 0x4000 && source == 11) g = {8, 9};
        else return;
        p.path = InputPath::ohm;
        // The ohm path is always DC coupled, whatever the coupling bit says.
        p.acCoupled = false;
        p.range = nearestByTrims(cal.ohm, g, trim1, trim2);
        p.nominalFullScale = kRangeOhms[p.range - 1];
        p.zeroSteps[0] = (trim1 - cal.ohm[p.range - 1].trim1) / 8.0;
        p.zeroSteps[1] = (trim2 - cal.ohm[p.range - 1].trim2) / 8.0;
        reference = cal.ohm[p.range - 1].offset;
        break;
    }
    case 0x0C00: { // current
        if (attenuator == 0x2000) g = {1, 1};
        else if (attenuator == 0x4000) g = {2, 3};
        else return;
        p.path = InputPath::ampere;
        p.range = nearestByTrims(cal.ampere, g, trim1, trim2);
        p.nominalFullScale = kRangeAmperes[p.range - 1];
        const AmpereCalibration& a = cal.ampere[p.range - 1];
        p.zeroSteps[0] = (trim1 - a.trim1) / 8.0;
        p.zeroSteps[1] = (trim2 - a.trim2) / 8.0;
        // The zero reference is the AC or DC offset word, chosen by the current coupling.
        reference = p.acCoupled ? a.offsetAc : a.offsetDc;
        break;
    }
    default: return;
    }
    // A full-scale input yields 2048 counts.
    p.countsPerUnit = 2048 / p.nominalFullScale;
    // The shift counts from channel 2's offset converter relative to the calibrated reference,
    // scaled with channel 2's offset scale.
    p.shift = offsetShift(offset - reference, p.nominalFullScale, cal.offsetScale[1]);
}

} // namespace

// The group's last range gets 2048; another member gets 2048 x (last range's value) / (its own
// value), rounded to the nearest integer.
int nominalGainWord(int range) { return static_cast<int>(std::lround(2048 * kRangeVolts[groupLast(range) - 1] / kRangeVolts[range - 1])); }

ChannelPath decodeChannelPath(int c, const ConverterValues& cv, uint8_t register34, const CalibrationWords& cal,
                              int interleavedOn)
{
    ChannelPath p;
    const uint8_t relays = cv.latched[c == 0 ? latchChannel1 : latchChannel2];
    Group g{};
    // Channel 1 with an unknown relay pattern returns the default-constructed path.
    if (!scopeGroup(relays, register34 & kHighPath[c], g)) {
        // Channel 2 without relays is switched to its special inputs when the shift chain selects a divider.
        if (c == 1 && (cv.shiftOutputs & kShiftAttenuators)) specialPath(cv, register34, cal, p);
        return p;
    }
    p.path = InputPath::scope;
    p.acCoupled = !(relays & kDcCoupled);
    const int word = cv.word[c].a;
    int best = g.first;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int r = g.first; r <= g.last; ++r) {
        // |log(word / nominal)| treats ratios symmetrically: twice the nominal is as far as half
        // of it. A zero word gives distance 0 for every member, so the group's first range wins.
        double d = word > 0 ? std::fabs(std::log(word / static_cast<double>(nominalGainWord(r)))) : 0;
        if (d < bestDistance) {
            bestDistance = d;
            best = r;
        }
    }
    p.range = best;
    const RangeCalibration& rc = cal.range[c][best - 1];
    // The countsPerUnit line below is 2048 x word / (fullScale x unit gain word). A word equal to
    // the unit's word gives 2048 / fullScale, and a word 10 % higher gives 10 % more counts. A
    // zero calibrated gain gives 0.
    p.nominalFullScale = kRangeVolts[best - 1];
    // The unit's own word for the range makes rangeValue volts reach full scale; gain follows the word.
    p.countsPerUnit = rc.gain ? 2048 * word / (p.nominalFullScale * rc.gain) : 0;
    // The second converter is trimmed by trim C and the channel's clip word describes its gain.
    p.zeroSteps[0] = ((255 - cv.trim[c].b) - rc.trimB) / 8.0;
    // The parts take complemented codes, so the trim is 255 - code. For example, code 127 gives
    // trim 128; against a calibrated 124, that is +0.5 step.
    p.zeroSteps[1] = ((255 - cv.trim[c].a) - rc.trimC) / 8.0;
    // A zero clip word leaves the second converter at gain 1.
    p.secondGain = cal.clip[c] ? 10000.0 / cal.clip[c] : 1;
    // The dual offset applies only to channel 2, and only when interleavedOn is 2. It makes the
    // offset converter act that many counts low.
    int offsetError = (c == 1 && interleavedOn == 2) ? -cal.dualOffset : 0;
    p.shift = offsetShift(cv.word[c].b + offsetError - 2048, p.nominalFullScale, cal.offsetScale[c]);
    return p;
}

ChannelInput::ChannelInput(const ChannelPath& p, const Source* s, std::shared_ptr<const Generator> generator,
                           const ConverterValues& converters, const CalibrationWords& calibration)
    : acCoupled_(p.acCoupled)
{
    // Without a source, and on a disconnected path, the input keeps its default-constructed state.
    if (!s) return;
    switch (p.path) {
    case InputPath::disconnected: return;
    case InputPath::ohm:
        // A non-resistor source on the ohm path reads as infinite resistance.
        constant_ = s->kind == SourceKind::resistor ? s->ohms : std::numeric_limits<double>::infinity();
        return;
    // Only a DC-coupled current source gives a current; AC coupling reads 0.
    case InputPath::ampere: constant_ = s->kind == SourceKind::current && !p.acCoupled ? s->amperes : 0; return;
    case InputPath::scope:
    case InputPath::voltmeter:
        if (s->kind == SourceKind::resistor || s->kind == SourceKind::current) return;
        if (s->kind == SourceKind::generator) {
            kind_ = Kind::generator;
            generator_ = std::move(generator);
            // Until the generator converter has taken a word, steadySamples treats the output as
            // steady forever.
            loaded_ = converters.generator.loads != 0;
            offset_ = generator_->offsetVolts(converters, calibration);
            amplitude_ = generator_->amplitudeVolts(converters, calibration);
            mean_ = generator_->meanVolts(converters, calibration);
            shapeStep_ = generator_->maxShapeStep();
            return;
        }
        kind_ = Kind::source;
        signal_ = SourceSignal(*s, p.acCoupled);
        return;
    }
}

// Counts how many sample periods from t the input stays within `within` of its present value.
int64_t ChannelInput::steadySamples(double t, double periodS, double within) const
{
    switch (kind_) {
    case Kind::constant: return kSteadyForever;
    case Kind::source: return signal_.steadySamples(t, periodS, within);
    case Kind::generator: break;
    }
    const double frequency = generator_->frequencyHz();
    const double jump = std::fabs(amplitude_) * shapeStep_; // the largest step from one memory point to the next
    if (!loaded_ || frequency <= 0 || jump == 0) return kSteadyForever;
    // The output holds a memory point until the phase reaches the next; m point changes stay within `within`.
    const double room = within - 1e-9 * (std::fabs(offset_) + std::fabs(amplitude_) + std::fabs(mean_) + 1);
    if (room <= 0) return 0;
    // Counts the point steps that fit in the room, capped at 1e9. For example, room 1.0 and jump
    // 0.3 give ceil(3.33) - 1 = 3.
    const double changes = std::min(std::ceil(room / jump) - 1, 1e9);
    const double phase = generator_->phaseAt(t);
    const double u = (phase - std::floor(phase)) * kWaveformPoints;
    const double error = kWaveformPoints * 64 * 0x1p-52 * (std::fabs(phase) + 2);
    // When u sits within rounding error of a point boundary, a change may come at once, so no
    // steady sample is promised.
    if (u - std::floor(u) < 2 * error) return 0;
    // Points left until the change that would exceed the room. For example, u = 10.25 and 3
    // changes give 10 + 4 - 10.25 = 3.75, less twice the error.
    const double points = std::floor(u) + changes + 1 - u - 2 * error;
    // Divides by the points passed per sample period and keeps two samples back.
    const double samples = std::floor(points / (kWaveformPoints * frequency * periodS)) - 2;
    return samples > 0 ? static_cast<int64_t>(std::min(samples, 1e15)) : 0;
}

bool ChannelInput::sameGeneratorOutput(const ChannelInput& o) const
{
    // Inputs that are not both generators match only when their kinds match. Generators also need
    // the same or an equal generator and identical captured levels.
    if (kind_ != Kind::generator || o.kind_ != Kind::generator) return kind_ == o.kind_;
    return (generator_ == o.generator_ || *generator_ == *o.generator_) && loaded_ == o.loaded_ && offset_ == o.offset_ && amplitude_ == o.amplitude_ &&
           mean_ == o.mean_;
}

} // namespace sim
