// The time source of the virtual PC: virtual time, run flat out or paced to the wall clock by a host, or real
// time where a peripheral on a real port keeps its own pace.
#pragma once
#include <cstdint>
#include <memory>

namespace pc {

// Microseconds since the machine was built. Called by the timer, the DOS clock and the hosts.
class Clock {
public:
    virtual ~Clock() = default;
    virtual uint64_t nowUs() const = 0;
    // One port access has happened; a virtual clock charges its fixed cost.
    virtual void chargePortAccess() = 0;
    // The program has nothing to do for at most maxUs: a virtual clock jumps ahead, a real clock sleeps
    // unless woken earlier by the host (wake()).
    virtual void idle(uint64_t maxUs) = 0;
    // A service call that takes time on a real machine (a keyboard or mouse poll) has happened; a virtual
    // clock charges it, so that a program that only polls and draws still sees time pass.
    virtual void chargeUs(uint64_t us) {}
    // Ends an idle() early; may be called from another thread.
    virtual void wake() {}
    virtual bool isVirtual() const = 0;
};

// Deterministic time: advances only by port accesses, idling and explicit advance().
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(uint32_t portAccessNs = 1000) : portAccessNs_(portAccessNs) {}
    uint64_t nowUs() const override { return nowNs_ / 1000; }
    uint64_t nowNs() const { return nowNs_; }
    void chargePortAccess() override { nowNs_ += portAccessNs_; }
    void idle(uint64_t maxUs) override { nowNs_ += maxUs * 1000; }
    void chargeUs(uint64_t us) override { nowNs_ += us * 1000; }
    bool isVirtual() const override { return true; }
    void advanceUs(uint64_t us) { nowNs_ += us * 1000; }
    void advanceNs(uint64_t ns) { nowNs_ += ns; }
    // What one port access costs; a run of accesses made in one step is charged at once.
    uint32_t portAccessNs() const { return portAccessNs_; }
    void chargePortAccesses(uint64_t count) { nowNs_ += count * portAccessNs_; }
    // For one that charges accesses on a count of its own: the time it has reached, never earlier than now.
    void moveToNs(uint64_t ns) { nowNs_ = ns; }

private:
    uint64_t nowNs_ = 0;
    uint32_t portAccessNs_;
};

// Wall-clock time from the steady clock; idle() sleeps on a condition the host can signal.
class RealClock final : public Clock {
public:
    RealClock();
    ~RealClock() override;
    uint64_t nowUs() const override;
    void chargePortAccess() override {}
    void idle(uint64_t maxUs) override;
    void wake() override;
    bool isVirtual() const override { return false; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace pc
