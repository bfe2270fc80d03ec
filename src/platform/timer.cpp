// Interval timer channels, the speaker gate and lazy delivery of tick interrupts.
#include "platform/timer.h"

#include "platform/clock.h"
#include "platform/speaker.h"

namespace pc {

namespace {
// Nanoseconds for one count-down of divisor input clocks, truncated.
uint64_t periodNs(uint32_t divisor) { return uint64_t(divisor) * 1000000000ull / kPitHz; }
} // namespace

Timer::Timer(Clock& clock, Speaker& speaker)
    : clock_(clock), speaker_(speaker), nextTickNs_(0), dueNs_(0), tickPeriodNs_(periodNs(65536))
{
    // The first tick falls one full period after construction.
    setNextTick(clock_.nowUs() * 1000 + tickPeriodNs_);
}

void Timer::setNextTick(uint64_t ns)
{
    nextTickNs_ = ns;
    // dueNs_ rounds up to a whole microsecond: 54,925,493 ns gives 54,926,000.
    dueNs_ = (ns + 999) / 1000 * 1000;
}

uint8_t Timer::in(uint16_t port)
{
    if (port == 0x61) return port61_;
    // Any port other than 61h reads 0.
    return 0; // counter read-back is not used
}

void Timer::out(uint16_t port, uint8_t value)
{
    if (port == 0x61) {
        port61_ = value;
        updateSpeaker();
        return;
    }
    if (port == 0x43) {
        // The top two bits select the channel; 3 there is ignored.
        int channel = value >> 6;
        if (channel == 3) return;
        accessMode_[channel] = (value >> 4) & 3;
        // A new access mode restarts a two-byte load at its low byte.
        lowWritten_[channel] = false;
        return;
    }
    int channel = port - 0x40;
    if (channel < 0 || channel > 2) return;
    switch (accessMode_[channel]) {
    // Mode 1 loads the low byte only, mode 2 the high byte only, mode 3 low then high: 9Ch then
    // 2Eh gives 2E9Ch; other modes ignore the write.
    case 1: pending_[channel] = value; reloadChannel(channel); break;
    case 2: pending_[channel] = uint16_t(value << 8); reloadChannel(channel); break;
    case 3:
        if (!lowWritten_[channel]) {
            pending_[channel] = value;
            lowWritten_[channel] = true;
        } else {
            pending_[channel] = uint16_t(pending_[channel] | (value << 8));
            lowWritten_[channel] = false;
            reloadChannel(channel);
        }
        break;
    default: break;
    }
}

void Timer::reloadChannel(int channel)
{
    // A count of 0 stands for 65536.
    divisor_[channel] = pending_[channel] == 0 ? 65536 : pending_[channel];
    if (channel == 0) {
        tickPeriodNs_ = periodNs(divisor_[0]);
        // Reloading channel 0 restarts the tick schedule one new period from now.
        setNextTick(clock_.nowUs() * 1000 + tickPeriodNs_);
    }
    if (channel == 2) updateSpeaker();
}

void Timer::updateSpeaker()
{
    // The speaker sounds only with both bits 0 and 1 of port 61h set.
    bool sounding = (port61_ & 3) == 3;
    speaker_.set(clock_.nowUs(), sounding ? kPitHz / divisor_[2] : 0);
}

void Timer::fireDueTicks(const std::array<InterruptHandler, 256>& vectors)
{
    uint64_t nowNs = clock_.nowUs() * 1000;
    while (nowNs >= nextTickNs_) {
        // Each passed tick advances from the previous tick, not from now, so late delivery neither
        // drifts nor drops ticks; the schedule advances even without a 1Ch handler.
        setNextTick(nextTickNs_ + tickPeriodNs_);
        if (vectors[0x1C]) vectors[0x1C]();
    }
}

uint64_t Timer::usToNextTick() const
{
    uint64_t nowNs = clock_.nowUs() * 1000;
    // Rounded up, so waiting this many microseconds always reaches the tick.
    return nowNs >= nextTickNs_ ? 0 : (nextTickNs_ - nowNs + 999) / 1000;
}

void Speaker::set(uint64_t timeUs, uint32_t frequencyHz)
{
    std::lock_guard lock(mutex_);
    // Only changes are recorded: setting the current frequency again adds no history entry.
    if (frequencyHz == frequencyHz_) return;
    frequencyHz_ = frequencyHz;
    history_.push_back({timeUs, frequencyHz});
}

uint32_t Speaker::frequencyHz() const
{
    std::lock_guard lock(mutex_);
    return frequencyHz_;
}

std::vector<ToneChange> Speaker::history() const
{
    std::lock_guard lock(mutex_);
    // Returns a copy taken under the mutex, so it stays intact while set keeps appending.
    return history_;
}

void Speaker::clearHistory()
{
    std::lock_guard lock(mutex_);
    history_.clear();
}

} // namespace pc
