// Recording and positioning runs, trigger detection and the lazy filling of the sample memories.
#include "sim/acquisition.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <limits>

namespace sim {

namespace {

// Ring indices are masked with kRing − 1, so kSampleMemorySize must be a power of two.
constexpr int64_t kRing = kSampleMemorySize;
// An untriggered run is searched for a trigger over at least this many samples past the hold-off, and over
// two periods of the trigger signal up to the cap; a signal that has not crossed by then never will.
constexpr int64_t kSearchLeast = 1 << 18;
constexpr int64_t kSearchCap = 1 << 23;

// Code 2047 is 0 V and the sign is inverted: code 0 gives +2047/2048 of full scale, and code 4095
// gives −1 full scale.
double preciseVolts(int code, double fullScale) { return -(code - 2047) * fullScale / 2048; }

} // namespace

double preciseFullScale(uint8_t modeBits)
{
    // Bits 1 … 3 choose the full scale; any other pattern gives 0, which decodeTrigger reads as a
    // precise input that is not connected.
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
    // Register values 1, 2 and 4 pick the source; anything else leaves the run without a trigger
    // search.
    switch (r[t::source]) {
    case 1: s.source = TriggerSource::channel1; break;
    case 2: s.source = TriggerSource::channel2; break;
    case 4: s.source = TriggerSource::precise; break;
    default: s.source = TriggerSource::none; break;
    }
    s.automatic = r[t::mode] == kTriggerAtOnce;
    s.level[0] = r[t::level1];
    s.rearm[0] = r[t::rearm1];
    // Bit 0 enables the rising comparator and bit 1 the falling one; both may be on.
    s.rising[0] = r[t::enable1] & 1;
    s.falling[0] = r[t::enable1] & 2;
    s.level[1] = r[t::level2];
    s.rearm[1] = r[t::rearm2];
    s.rising[1] = r[t::enable2] & 1;
    s.falling[1] = r[t::enable2] & 2;
    double fullScale = preciseFullScale(cv.latched[latchTrigger]);
    s.preciseConnected = fullScale > 0;
    // The two codes are sorted, so the window does not depend on which register holds the upper
    // edge.
    double va = preciseVolts(cv.trigger.a, fullScale), vb = preciseVolts(cv.trigger.b, fullScale);
    s.preciseHigh = std::max(va, vb);
    s.preciseLow = std::min(va, vb);
    s.preciseRising = r[t::precise] & 1;
    s.preciseFalling = r[t::precise] & 2;
    return s;
}

int triggerLatency(TriggerSource source, bool slow)
{
    // triggerLatency is added to the post-trigger count in triggerAt; the precise source's −2 can
    // put the end before n + postCount.
    if (slow) return 3;
    switch (source) {
    case TriggerSource::none: return 3;
    case TriggerSource::channel1:
    case TriggerSource::channel2: return 5;
    case TriggerSource::precise: return -2;
    }
    return 3;
}

namespace {

// One byte through comparator k: the arming it leaves and whether it fires (were firing allowed).
bool byteStep(const TriggerSetup& s, int k, uint8_t b, bool& armedRising, bool& armedFalling)
{
    // Rising edge: a byte below the level and at or below the re-arm byte arms it, and a later
    // byte at or above the level fires and disarms. With level 128 and re-arm 100, byte 90 arms
    // and byte 130 fires; byte 110 does neither.
    bool fire = false;
    if (s.rising[k]) {
        if (armedRising && b >= s.level[k]) {
            fire = true;
            armedRising = false;
        } else if (b < s.level[k] && b <= s.rearm[k]) {
            armedRising = true;
        }
    }
    if (s.falling[k]) {
        if (armedFalling && b <= s.level[k]) {
            fire = true;
            armedFalling = false;
        } else if (b > s.level[k] && b >= s.rearm[k]) {
            armedFalling = true;
        }
    }
    return fire;
}

// The window comparator of the precise trigger, likewise.
bool preciseStep(const TriggerSetup& s, double v, bool& armedRising, bool& armedFalling)
{
    // The window edges take the place of level and re-arm: rising arms below preciseLow and fires
    // at or above preciseHigh, and falling works the other way round.
    bool fire = false;
    if (s.preciseRising) {
        if (armedRising && v >= s.preciseHigh) {
            fire = true;
            armedRising = false;
        } else if (v < s.preciseLow) {
            armedRising = true;
        }
    }
    if (s.preciseFalling) {
        if (armedFalling && v <= s.preciseLow) {
            fire = true;
            armedFalling = false;
        } else if (v > s.preciseHigh) {
            armedFalling = true;
        }
    }
    return fire;
}

} // namespace

int64_t Acquisition::samplesBy(uint64_t nowUs) const
{
    if (clock_.rateHz <= 0 || nowUs < startUs_) return 0;
    // Sample 0 is taken at startUs itself, hence the + 1: at 1 MHz, 10 µs after the start 11
    // samples exist.
    return static_cast<int64_t>(std::floor(static_cast<double>(nowUs - startUs_) * 1e-6 * clock_.rateHz)) + 1;
}

uint64_t Acquisition::firstUsWithSamples(int64_t count) const
{
    constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();
    if (count <= 0) return startUs_;
    if (!(clock_.rateHz > 0)) return kNever;
    // This is the inverse of samplesBy, giving the first time that holds count samples; at 1 MHz,
    // count 11 gives an offset of 10 µs.
    const double offset = std::ceil(static_cast<double>(count - 1) * 1e6 / clock_.rateHz);
    if (!(offset < 1e15)) return kNever;
    // The floor in samplesBy decides; the estimate is off by a rounding step at most.
    uint64_t us = startUs_ + static_cast<uint64_t>(offset);
    while (us > startUs_ && samplesBy(us - 1) >= count) --us;
    while (samplesBy(us) < count) ++us;
    return us;
}

// Returns the first time a status bit may change: the wrap at kRing samples or, with finishes set,
// the run's end; it returns the maximum when neither can happen.
uint64_t Acquisition::statusSteadyUntilUs(const SampleMemory& memory, bool finishes) const
{
    constexpr int64_t kNoChange = std::numeric_limits<int64_t>::max();
    if (!active_) return std::numeric_limits<uint64_t>::max();
    int64_t changeAt = kNoChange; // the sample count at which a status bit may change
    if (kind_ == Kind::positioning) {
        if (finishes) changeAt = static_cast<int64_t>(postCount_) + 2;
    } else {
        // The wrapped flag turns on once kRing samples exist.
        if (!memory.wrapped) changeAt = kRing;
        const bool searching = setup_.source == TriggerSource::channel1 || setup_.source == TriggerSource::channel2 ||
                               (setup_.source == TriggerSource::precise && setup_.preciseConnected);
        if (finishes && trigger_ >= 0) {
            // A known trigger ends the run at end_ samples.
            changeAt = std::min(changeAt, end_);
        } else if (finishes && searching && next_ < searchEnd_) {
            // A trigger found at the next sample searched (or, for a converter pair, the one before it) ends the
            // run soonest.
            const int64_t soonest = std::max(next_, holdoff_) - 1;
            // Example: hold-off 1000, next_ 500, postCount 1000 and latency 5 give soonest 999 and
            // an end at 2004 samples.
            const int64_t end = soonest + std::max<int64_t>(static_cast<int64_t>(postCount_) + triggerLatency(setup_.source, clock_.slow), 1);
            // The result is kept past next_ so that the time returned lies beyond the samples
            // already searched.
            changeAt = std::min(changeAt, std::max(end, next_ + 1));
        }
    }
    return changeAt == kNoChange ? std::numeric_limits<uint64_t>::max() : firstUsWithSamples(changeAt);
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
    // No trigger may fire before sample postCount.
    holdoff_ = postCount;
    int64_t span = kSearchLeast;
    // With a 1 MHz clock and a 1 s period the span is 2 000 016 samples, above kSearchLeast and
    // below kSearchCap.
    if (searchPeriodS > 0) span = std::max(span, static_cast<int64_t>(std::min(2 * searchPeriodS * clock.rateHz, 1e12)) + 16);
    searchEnd_ = holdoff_ + std::min(span, kSearchCap);
    std::fill(std::begin(armedRising_), std::end(armedRising_), false);
    std::fill(std::begin(armedFalling_), std::end(armedFalling_), false);
    // dropHidden runs before the new run is pushed: an empty run, as the new one is until samples
    // arrive, would itself be dropped as hidden.
    memory.address = 0;
    memory.wrapped = false;
    dropHidden(memory);
    written_.push_back(Written{nowUs, clock, 0, 0, {Stretch{0, frontEnd}}});
    forgetReaders();
    // With automatic trigger or no source, the run counts as triggered at sample 0 and ends after
    // the post-trigger count plus latency.
    if (setup_.automatic || setup_.source == TriggerSource::none) triggerAt(0);
    advance(nowUs, memory);
}

// Positioning records no samples; only the address moves, through advance.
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
    // The end lies at least one sample past the trigger: with postCount 0 and latency −2 it is n +
    // 1.
    end_ = std::max(n + postCount_ + triggerLatency(setup_.source, clock_.slow), n + 1);
}

Acquisition::SampleSource::SampleSource(const Written& run, const FrontEnd& frontEnd, int k)
    : startS(static_cast<double>(run.startUs) * 1e-6),
      periodS(1.0 / run.clock.rateHz),
      // Interleaved, the channel's own converter samples half a period before the other one.
      early(frontEnd.interleavedOn && frontEnd.roleOf(k) == 0),
      role(frontEnd.roleOf(k)),
      path(&frontEnd.path[frontEnd.channelOf(k)]),
      input(&frontEnd.input[frontEnd.channelOf(k)])
{
}

// Returns how many samples the input stays between both cuts. It returns 0 within the margin of a
// cut, and kSteadyForever when the counts do not follow the input. The distance in counts becomes
// input units through the channel's slope, including the second gain for role 1.
int64_t Acquisition::steadyAfter(int k, double when, double counts, const std::array<double, 2>& cuts) const
{
    // Counts between the cuts convert to bytes the comparator treats alike; how long the input keeps them there.
    const double margin = 1e-6 * (std::fabs(counts) + 1);
    const double distance = std::min(counts - cuts[0], cuts[1] - counts) - margin;
    if (distance <= 0) return 0;
    const int c = frontEnd_.channelOf(k);
    const ChannelPath& p = frontEnd_.path[c];
    const double slope = std::fabs(p.countsPerUnit * (frontEnd_.roleOf(k) == 1 ? p.secondGain : 1));
    if (slope == 0) return kSteadyForever;
    if (!std::isfinite(slope)) return 0;
    return frontEnd_.input[c].steadySamples(when, 1.0 / clock_.rateHz, distance / slope);
}

// Returns how far next_ may move: 1 means only sample n was decided, and a larger value means the
// following samples provably leave the comparator unchanged.
int64_t Acquisition::searchTrigger(int64_t n)
{
    const double period = 1.0 / clock_.rateHz;
    const double t = static_cast<double>(startUs_) * 1e-6 + static_cast<double>(n) * period;
    const auto when = [&](int k) { return frontEnd_.interleavedOn && frontEnd_.roleOf(k) == 0 ? t - period / 2 : t; };
    // Before the hold-off the comparator still arms but may not fire.
    const bool mayFire = n >= holdoff_;
    if (setup_.source == TriggerSource::precise) {
        const ChannelPath& p = frontEnd_.path[0];
        // scale turns the input, less its shift, into volts at the comparator.
        const double scale = p.countsPerUnit * p.nominalFullScale / 2048;
        auto volts = [&](double at) { return (frontEnd_.inputValue(0, at) - p.shift) * scale; };
        // Both converters on channel 1 feed the comparator in time order, the pair's first half a period early.
        const bool pair = frontEnd_.interleavedOn == 1;
        const double at[2] = {pair ? when(0) : t, t};
        const double v[2] = {volts(at[0]), pair ? volts(at[1]) : 0};
        bool& rising = armedRising_[2];
        bool& falling = armedFalling_[2];
        if (preciseStep(setup_, v[0], rising, falling) && mayFire) {
            triggerAt(pair ? std::max<int64_t>(n - 1, 0) : n);
            return 1;
        }
        if (pair && preciseStep(setup_, v[1], rising, falling) && mayFire) {
            triggerAt(n);
            return 1;
        }
        // The same values are run again through copies of the arming flags; if that would fire or
        // change them, the next sample may differ and only one sample is skipped.
        bool r = rising, f = falling;
        bool again = preciseStep(setup_, v[0], r, f);
        if (pair) again = preciseStep(setup_, v[1], r, f) || again;
        if (again || r != rising || f != falling) return 1;
        int64_t steady = kSteadyForever;
        for (int i = 0; i < (pair ? 2 : 1); ++i) {
            // Distance in volts to the nearer window edge, less a small relative margin so that
            // rounding cannot carry a value across.
            const double distance = std::min(std::fabs(v[i] - setup_.preciseLow), std::fabs(v[i] - setup_.preciseHigh)) -
                                    1e-9 * (std::fabs(v[i]) + 1);
            if (distance <= 0 || !std::isfinite(v[i])) return 1;
            // With scale 0 the volts never change, so this converter does not limit the skip.
            if (scale == 0) continue;
            steady = std::min(steady, frontEnd_.input[0].steadySamples(at[i], period, distance / std::fabs(scale)));
        }
        return 1 + std::min(steady, kSteadyForever);
    }
    const int c = setup_.source == TriggerSource::channel1 ? 0 : 1;
    const bool pair = frontEnd_.interleavedOn == c + 1;
    // The comparator sees converter c and, when both sample its channel, then the other one.
    const int converters[2] = {c, 1 - c};
    double counts[2] = {0, 0};
    uint8_t bytes[2] = {0, 0};
    for (int i = 0; i < (pair ? 2 : 1); ++i) {
        counts[i] = frontEnd_.converterCounts(converters[i], when(converters[i]));
        bytes[i] = convertCounts(counts[i]);
    }
    bool& rising = armedRising_[c];
    bool& falling = armedFalling_[c];
    if (byteStep(setup_, c, bytes[0], rising, falling) && mayFire) {
        // The trigger falls on the pair whose second sample is nearest at or after the crossing.
        triggerAt(pair ? std::max<int64_t>(n - 1, 0) : n);
        return 1;
    }
    if (pair && byteStep(setup_, c, bytes[1], rising, falling) && mayFire) {
        triggerAt(n);
        return 1;
    }
    // While the same bytes come again, the comparator neither changes nor fires.
    bool r = rising, f = falling;
    bool again = byteStep(setup_, c, bytes[0], r, f);
    if (pair) again = byteStep(setup_, c, bytes[1], r, f) || again;
    if (again || r != rising || f != falling) return 1;
    // Bytes from one cut to the next are alike to the comparator: below and at the level, at the re-arm byte.
    const int level = setup_.level[c], rearm = setup_.rearm[c];
    int64_t steady = kSteadyForever;
    for (int i = 0; i < (pair ? 2 : 1); ++i) {
        int low = 0, high = 255;
        // Example: level 128, re-arm 100 and byte 110 give low 101 and high 127, so counts from
        // 1608 to 2040 keep the comparator as it is.
        for (int cut : {level, level + 1, rearm, rearm + 1}) {
            if (cut <= bytes[i]) low = std::max(low, cut);
            else high = std::min(high, cut - 1);
        }
        // Low 0 and high 255 have no cut beyond them, so that side is unbounded.
        const std::array<double, 2> cuts = {low == 0 ? -std::numeric_limits<double>::infinity() : 16 * (low - 0.5),
                                            high == 255 ? std::numeric_limits<double>::infinity() : 16 * (high + 0.5)};
        steady = std::min(steady, steadyAfter(converters[i], when(converters[i]), counts[i], cuts));
    }
    return 1 + steady;
}

void Acquisition::advance(uint64_t nowUs, SampleMemory& memory)
{
    if (!active_) return;
    const int64_t target = samplesBy(nowUs);
    if (kind_ == Kind::positioning) {
        const int64_t clocks = std::min<int64_t>(target, static_cast<int64_t>(postCount_) + 2);
        // Positioning counts clocks from address 0xFFFF, which wraps: one clock gives address 0,
        // and the run ends after postCount + 2 clocks.
        memory.address = static_cast<uint16_t>(0xFFFF + clocks);
        if (clocks >= static_cast<int64_t>(postCount_) + 2) active_ = false;
        return;
    }
    const bool searching = setup_.source == TriggerSource::channel1 || setup_.source == TriggerSource::channel2 ||
                           (setup_.source == TriggerSource::precise && setup_.preciseConnected);
    while (next_ < target) {
        if (trigger_ >= 0) {
            // Once triggered, samples are taken without search up to end_ or now, whichever comes
            // first.
            next_ = std::max(next_, std::min(target, end_));
            break;
        }
        if (!searching || next_ >= searchEnd_) {
            // A signal that has not crossed by now never will: the run goes on until it is stopped or forced.
            next_ = target;
            break;
        }
        const int64_t steady = searchTrigger(next_);
        // Comparing with the remaining distance avoids overflow when steady is kSteadyForever.
        next_ = steady >= target - next_ ? target : next_ + steady;
    }
    // The run now reaches next_; readers cached over the old end are dropped.
    if (written_.back().hi != next_) {
        written_.back().hi = next_;
        forgetReaders();
    }
    // Sample n sits at address n mod kRing, and wrapped is set once the ring has been filled.
    memory.address = static_cast<uint16_t>(next_ & (kRing - 1));
    memory.wrapped = next_ >= kRing;
    if (trigger_ >= 0 && next_ >= end_) active_ = false;
}

void Acquisition::force(uint64_t nowUs, SampleMemory& memory)
{
    if (!active_ || kind_ != Kind::recording) return;
    advance(nowUs, memory);
    // A run still searching after catching up is triggered at the next sample and advanced again,
    // which may end it.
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

void Acquisition::inputsChanged(const ChannelInput (&inputs)[2])
{
    if (!recording()) return;
    frontEnd_.input[0] = inputs[0];
    frontEnd_.input[1] = inputs[1];
    std::vector<Stretch>& stretches = written_.back().stretches;
    // A stretch already starting at next_ has no samples yet, so it is replaced rather than
    // followed by an empty one.
    if (stretches.back().from == next_) stretches.back().frontEnd = frontEnd_;
    else stretches.push_back(Stretch{next_, frontEnd_});
    forgetReaders();
}

uint8_t Acquisition::Reader::evaluate(int64_t n) const { return source.sample(n); }

void Acquisition::fetchBlock(SampleMemory& memory, int k, uint16_t address, int64_t n, int64_t end)
{
    Reader& r = readers_[k];
    uint8_t* ring = memory.ring[k].data();
    // Samples n … end − 1 go to consecutive addresses from address, wrapping at the ring's end.
    for (int64_t i = n; i < end; ++i) ring[(address + (i - n)) & (kRing - 1)] = r.sample(i);
    r.readyFrom = n;
    r.readyTo = end;
}

// Fills the byte at one address from the newest run that wrote it and, when no newer run stands in
// the way, points the reader at the rest of that stretch.
void Acquisition::fetchSearching(SampleMemory& memory, int k, uint16_t address)
{
    bool latest = true; // no later run wrote anything
    // Runs are searched newest first; if none wrote the address, its byte stays as it is.
    for (auto run = written_.rbegin(); run != written_.rend(); ++run) {
        if (run->hi <= run->lo) continue;
        // The last sample the run wrote at this address.
        const int64_t n = run->hi - 1 - ((run->hi - 1 - address) & (kRing - 1));
        if (n < run->lo) {
            // A newer run that wrote other addresses may have overwritten parts of an older
            // stretch, so no reader is cached from older runs.
            latest = false;
            continue;
        }
        const auto next = std::upper_bound(run->stretches.begin(), run->stretches.end(), n,
                                           [](int64_t at, const Stretch& s) { return at < s.from; });
        const Stretch& stretch = *std::prev(next);
        const SampleSource source(*run, stretch.frontEnd, k);
        memory.ring[k][address] = source.sample(n);
        // Any address whose last sample in this run lies in the stretch is the stretch's, unless a later run
        // wrote it too.
        if (latest) {
            Reader& r = readers_[k];
            r.from = std::max(run->lo, stretch.from);
            r.to = next == run->stretches.end() ? run->hi : std::min(next->from, run->hi);
            r.last = run->hi - 1;
            r.source = source;
            r.readyFrom = n;
            r.readyTo = n + 1;
            r.block = 1;
            r.generator = source.input->generator();
            if (r.generator) {
                r.wholePeriods = std::numeric_limits<double>::quiet_NaN();
                r.pointBytes.fill(-1);
            }
        }
        return;
    }
}

void Acquisition::settle(SampleMemory& memory)
{
    for (const Written& run : written_) {
        // Only the last kRing samples of each run can still be in memory; runs are written oldest
        // first so that newer ones overwrite them.
        const int64_t first = std::max(run.lo, run.hi - kRing);
        for (size_t s = 0; s < run.stretches.size(); ++s) {
            const int64_t from = s == 0 ? first : std::max(first, run.stretches[s].from);
            const int64_t to = s + 1 < run.stretches.size() ? std::min(run.stretches[s + 1].from, run.hi) : run.hi;
            for (int k = 0; k < 2; ++k) {
                const SampleSource source(run, run.stretches[s].frontEnd, k);
                for (int64_t n = from; n < to; ++n) memory.ring[k][n & (kRing - 1)] = source.sample(n);
            }
        }
    }
    forgetReaders();
    if (!written_.empty()) {
        Written last = std::move(written_.back());
        // The last run is kept empty, with lo = hi and only its last stretch, so that samples
        // written from here on continue with the current front end.
        last.lo = last.hi;
        last.stretches.erase(last.stretches.begin(), last.stretches.end() - 1);
        written_.clear();
        written_.push_back(std::move(last));
    }
}

void Acquisition::dropHidden(SampleMemory& memory)
{
    // A later run that wrote every address an earlier one did hides it.
    std::vector<Written> kept;
    for (size_t i = 0; i < written_.size(); ++i) {
        const Written& w = written_[i];
        // A run is hidden when it is empty, or when a later run wrote at least kRing samples or
        // covers its whole sample range.
        bool hidden = w.hi <= w.lo;
        for (size_t j = i + 1; j < written_.size() && !hidden; ++j) {
            const Written& later = written_[j];
            hidden = later.hi - later.lo >= kRing || (later.lo <= w.lo && later.hi >= w.hi);
        }
        if (!hidden) kept.push_back(std::move(written_[i]));
    }
    written_ = std::move(kept);
    forgetReaders();
    // Runs that each wrote a little more than the next are rare; past a few, the memories take them.
    if (written_.size() > 16) settle(memory);
}

} // namespace sim
