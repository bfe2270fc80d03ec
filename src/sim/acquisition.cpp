// Recording and positioning runs, trigger detection and the lazy filling of the sample memories.
#include "sim/acquisition.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

constexpr int64_t kRing = kSampleMemorySize;
// An untriggered run is searched for a trigger over at least this many samples past the hold-off, and over
// two periods of the trigger signal up to the cap; a signal that has not crossed by then never will.
constexpr int64_t kSearchLeast = 1 << 18;
constexpr int64_t kSearchCap = 1 << 23;

double preciseVolts(int code, double fullScale) { return -(code - 2047) * fullScale / 2048; }

} // namespace

double preciseFullScale(uint8_t modeBits)
{
    switch (modeBits & 0x0E) {
    case 0x08: return 0.8;
    case 0x04: return 8;
    case 0x02: return 80;
    default: return 0;
    }
}

TriggerSetup decodeTrigger(const std::array<uint8_t, 64>& r, const ConverterValues& cv)
{
    namespace t = triggerReg;
    TriggerSetup s;
    switch (r[t::source]) {
    case 1: s.source = TriggerSource::channel1; break;
    case 2: s.source = TriggerSource::channel2; break;
    case 4: s.source = TriggerSource::precise; break;
    default: s.source = TriggerSource::none; break;
    }
    s.automatic = r[t::mode] == kTriggerAtOnce;
    s.level[0] = r[t::level1];
    s.rearm[0] = r[t::rearm1];
    s.rising[0] = r[t::enable1] & 1;
    s.falling[0] = r[t::enable1] & 2;
    s.level[1] = r[t::level2];
    s.rearm[1] = r[t::rearm2];
    s.rising[1] = r[t::enable2] & 1;
    s.falling[1] = r[t::enable2] & 2;
    double fullScale = preciseFullScale(cv.latched[latchTrigger]);
    s.preciseConnected = fullScale > 0;
    double va = preciseVolts(cv.trigger.a, fullScale), vb = preciseVolts(cv.trigger.b, fullScale);
    s.preciseHigh = std::max(va, vb);
    s.preciseLow = std::min(va, vb);
    s.preciseRising = r[t::precise] & 1;
    s.preciseFalling = r[t::precise] & 2;
    return s;
}

int triggerLatency(TriggerSource source, bool slow)
{
    if (slow) return 3;
    switch (source) {
    case TriggerSource::none: return 3;
    case TriggerSource::channel1:
    case TriggerSource::channel2: return 5;
    case TriggerSource::precise: return -2;
    }
    return 3;
}

int64_t Acquisition::samplesBy(uint64_t nowUs) const
{
    if (clock_.rateHz <= 0 || nowUs < startUs_) return 0;
    return static_cast<int64_t>(std::floor(static_cast<double>(nowUs - startUs_) * 1e-6 * clock_.rateHz)) + 1;
}

void Acquisition::startRecording(const FrontEnd& frontEnd, const SampleClock& clock, const TriggerSetup& trigger,
                                 uint32_t postCount, uint64_t nowUs, double searchPeriodS, SampleMemory& memory)
{
    active_ = true;
    kind_ = Kind::recording;
    frontEnd_ = frontEnd;
    clock_ = clock;
    setup_ = trigger;
    startUs_ = nowUs;
    next_ = 0;
    trigger_ = -1;
    end_ = -1;
    postCount_ = postCount;
    holdoff_ = postCount;
    int64_t span = kSearchLeast;
    if (searchPeriodS > 0) span = std::max(span, static_cast<int64_t>(std::min(2 * searchPeriodS * clock.rateHz, 1e12)) + 16);
    searchEnd_ = holdoff_ + std::min(span, kSearchCap);
    std::fill(std::begin(armedRising_), std::end(armedRising_), false);
    std::fill(std::begin(armedFalling_), std::end(armedFalling_), false);
    memory.address = 0;
    memory.wrapped = false;
    if (setup_.automatic || setup_.source == TriggerSource::none) triggerAt(0);
    advance(nowUs, memory);
}

void Acquisition::startPositioning(const SampleClock& clock, uint32_t postCount, uint64_t nowUs, SampleMemory& memory)
{
    active_ = true;
    kind_ = Kind::positioning;
    clock_ = clock;
    startUs_ = nowUs;
    postCount_ = postCount;
    advance(nowUs, memory);
}

void Acquisition::triggerAt(int64_t n)
{
    trigger_ = n;
    end_ = std::max(n + postCount_ + triggerLatency(setup_.source, clock_.slow), n + 1);
}

bool Acquisition::byteFires(int k, uint8_t b, bool mayFire)
{
    bool fire = false;
    if (setup_.rising[k]) {
        if (armedRising_[k] && b >= setup_.level[k]) {
            fire = mayFire;
            armedRising_[k] = false;
        } else if (b < setup_.level[k] && b <= setup_.rearm[k]) {
            armedRising_[k] = true;
        }
    }
    if (setup_.falling[k]) {
        if (armedFalling_[k] && b <= setup_.level[k]) {
            fire = fire || mayFire;
            armedFalling_[k] = false;
        } else if (b > setup_.level[k] && b >= setup_.rearm[k]) {
            armedFalling_[k] = true;
        }
    }
    return fire;
}

bool Acquisition::preciseFires(double v, bool mayFire)
{
    bool fire = false;
    if (setup_.preciseRising) {
        if (armedRising_[2] && v >= setup_.preciseHigh) {
            fire = mayFire;
            armedRising_[2] = false;
        } else if (v < setup_.preciseLow) {
            armedRising_[2] = true;
        }
    }
    if (setup_.preciseFalling) {
        if (armedFalling_[2] && v <= setup_.preciseLow) {
            fire = fire || mayFire;
            armedFalling_[2] = false;
        } else if (v > setup_.preciseHigh) {
            armedFalling_[2] = true;
        }
    }
    return fire;
}

void Acquisition::takeSample(int64_t n, SampleMemory& memory)
{
    const double period = 1.0 / clock_.rateHz;
    const double t = static_cast<double>(startUs_) * 1e-6 + static_cast<double>(n) * period;
    // Interleaved, the channel's own converter samples half a period before the other one.
    double when[2];
    uint8_t bytes[2];
    for (int k = 0; k < 2; ++k) {
        when[k] = frontEnd_.interleavedOn && frontEnd_.roleOf(k) == 0 ? t - period / 2 : t;
        bytes[k] = convertCounts(frontEnd_.converterCounts(k, when[k]));
        memory.ring[k][n & (kRing - 1)] = bytes[k];
    }
    if (trigger_ >= 0 || n >= searchEnd_) return;
    const bool mayFire = n >= holdoff_;
    switch (setup_.source) {
    case TriggerSource::none: return;
    case TriggerSource::channel1:
    case TriggerSource::channel2: {
        int c = setup_.source == TriggerSource::channel1 ? 0 : 1;
        if (frontEnd_.interleavedOn == c + 1) {
            // Both converters feed the comparator in time order; the trigger falls on the pair whose second
            // sample is nearest at or after the crossing.
            if (byteFires(c, bytes[c], mayFire)) return triggerAt(std::max<int64_t>(n - 1, 0));
            if (byteFires(c, bytes[1 - c], mayFire)) return triggerAt(n);
        } else if (byteFires(c, bytes[c], mayFire)) {
            triggerAt(n);
        }
        return;
    }
    case TriggerSource::precise: {
        if (!setup_.preciseConnected) return;
        const ChannelPath& p = frontEnd_.path[0];
        auto volts = [&](double at) {
            return (frontEnd_.inputValue(0, at) - p.shift) * p.countsPerUnit * p.nominalFullScale / 2048;
        };
        if (frontEnd_.interleavedOn == 1) {
            if (preciseFires(volts(when[0]), mayFire)) return triggerAt(std::max<int64_t>(n - 1, 0));
            if (preciseFires(volts(when[1]), mayFire)) return triggerAt(n);
        } else if (preciseFires(volts(t), mayFire)) {
            triggerAt(n);
        }
        return;
    }
    }
}

void Acquisition::advance(uint64_t nowUs, SampleMemory& memory)
{
    if (!active_) return;
    const int64_t target = samplesBy(nowUs);
    if (kind_ == Kind::positioning) {
        const int64_t clocks = std::min<int64_t>(target, static_cast<int64_t>(postCount_) + 2);
        memory.address = static_cast<uint16_t>(0xFFFF + clocks);
        if (clocks >= static_cast<int64_t>(postCount_) + 2) active_ = false;
        return;
    }
    while (next_ < target && (trigger_ < 0 || next_ < end_)) {
        if (trigger_ < 0 && next_ >= searchEnd_ && target - next_ > kRing) {
            // Past the trigger search nothing but the last ring's worth of samples can still be read.
            next_ = target - kRing;
        }
        takeSample(next_, memory);
        ++next_;
    }
    memory.address = static_cast<uint16_t>(next_ & (kRing - 1));
    memory.wrapped = next_ >= kRing;
    if (trigger_ >= 0 && next_ >= end_) active_ = false;
}

void Acquisition::force(uint64_t nowUs, SampleMemory& memory)
{
    if (!active_ || kind_ != Kind::recording) return;
    advance(nowUs, memory);
    if (active_ && trigger_ < 0) {
        triggerAt(next_);
        advance(nowUs, memory);
    }
}

void Acquisition::stop(uint64_t nowUs, SampleMemory& memory)
{
    advance(nowUs, memory);
    active_ = false;
}

} // namespace sim
