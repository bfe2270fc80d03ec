// The programmable interval timer (channels 0 and 2), port 61h and the interrupt vector table.
#pragma once
#include <array>
#include <cstdint>

#include "platform/ports.h"

namespace pc {

class Clock;
class Speaker;

using InterruptHandler = void (*)();

inline constexpr uint32_t kPitHz = 1193182;

// Ports 40h..43h and 61h. Channel 0 paces the tick interrupt (08h, which calls 1Ch); channel 2 with
// the two low bits of port 61h drives the speaker.
class Timer final : public PortDevice {
public:
    Timer(Clock& clock, Speaker& speaker);
    uint8_t in(uint16_t port) override;
    void out(uint16_t port, uint8_t value) override;

    // Calls the 1Ch handler once for every tick that has fallen due. Called by the machine at every
    // service call while interrupts are enabled.
    void fireDueTicks(const std::array<InterruptHandler, 256>& vectors);
    // A tick has fallen due at nowUs of the machine's clock (the check service calls make first).
    bool tickDue(uint64_t nowUs) const { return nowUs * 1000 >= nextTickNs_; }
    // The same at a virtual clock's nowNs, whose microseconds are nowNs / 1000: due from the first whole
    // microsecond at or after the tick, so both checks agree at every instant.
    bool tickDueAtNs(uint64_t nowNs) const { return nowNs >= dueNs_; }
    // The virtual time from which tickDueAtNs holds.
    uint64_t dueAtNs() const { return dueNs_; }
    // Microseconds until the next tick falls due (0 when one is due already).
    uint64_t usToNextTick() const;
    uint32_t channel0Divisor() const { return divisor_[0]; }
    double tickRateHz() const { return double(kPitHz) / divisor_[0]; }

private:
    void reloadChannel(int channel);
    void updateSpeaker();
    void setNextTick(uint64_t ns);
    Clock& clock_;
    Speaker& speaker_;
    std::array<uint32_t, 3> divisor_ = {65536, 65536, 65536};
    std::array<uint8_t, 3> accessMode_ = {3, 3, 3};
    std::array<bool, 3> lowWritten_ = {false, false, false};
    std::array<uint16_t, 3> pending_ = {0, 0, 0};
    uint8_t port61_ = 0x30;
    uint64_t nextTickNs_;
    uint64_t dueNs_; // nextTickNs_ rounded up to a whole microsecond
    uint64_t tickPeriodNs_;
};

} // namespace pc
