// Paces the virtual clock to the wall clock for the window host: the program's thread sleeps off the time it
// has run ahead of the wall clock; far ahead or far behind, the clocks are mapped anew instead.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace host {

// The wall clock and a wait on it, as the pacer sees them: the steady clock in the window, a script in tests.
class WallTime {
public:
    virtual ~WallTime() = default;
    // Microseconds on a clock that never goes back.
    virtual uint64_t nowUs() const = 0;
    // Waits us microseconds, or less when wake() is called; true when woken. A wake() that came while
    // nobody waited ends the next wait at once, so that input arriving just before a wait is not slept past.
    virtual bool waitUs(uint64_t us) = 0;
    // Any thread.
    virtual void wake() = 0;
};

// The steady clock, and a wait on a condition that wake() signals.
class SteadyWallTime final : public WallTime {
public:
    uint64_t nowUs() const override;
    bool waitUs(uint64_t us) override;
    void wake() override;

private:
    std::mutex mutex_;
    std::condition_variable woken_;
    bool wakePending_ = false;
};

struct PacerLimits {
    uint64_t maxLagUs = 200'000;  // virtual time further behind the wall clock is let go, not run flat out to catch up
    uint64_t maxLeadUs = 200'000; // further ahead, the program has worked that long without looking at its input
                                  // (the start-up's later stages): what it did is shown now, not after a freeze.
                                  // It also bounds a wait, so that the program's services (and with them a
                                  // request to end) come round at least this often even without a wake()
    uint64_t frameUs = 16'667;    // how far past the wall clock the machine may skip time before it looks again
    uint64_t minWaitUs = 1'000;   // a smaller lead is kept for a later look: the wait would cost more than it saves
};

// What one look at the clocks did.
struct PaceStep {
    uint64_t waitUs = 0;  // the wait asked of the wall time (0: none)
    bool woken = false;   // the wait ended early on a wake()
    bool rebased = false; // the virtual time now was made to stand for the wall clock's now
};

class Pacer {
public:
    explicit Pacer(WallTime& wall, PacerLimits limits = {});

    // Program thread, at every input service, with the machine's virtual time. The first call maps virtual
    // now onto wall now: the start-up before it runs as fast as it can. Afterwards a lead of virtual time over
    // the wall clock is waited off, a small lag is caught up by not waiting, and a lead beyond maxLeadUs or a lag
    // beyond maxLagUs (a long computation, a starved thread) is forgiven by mapping the clocks anew.
    PaceStep pace(uint64_t virtualUs);
    // Program thread: the virtual time up to which the machine may run before the host wants it back: the
    // wall clock now plus one frame; unbounded before the first pace().
    uint64_t nextEventUs() const;
    // Any thread: ends the program thread's wait (input has arrived, or a request to end).
    void wake() { wall_.wake(); }

    // Called on the program thread whenever the clocks are mapped anew, with the virtual time that stands
    // for the wall clock's now (the window keeps the DOS clock on the host's time with it).
    std::function<void(uint64_t virtualUs)> onRebase;

private:
    void rebase(uint64_t virtualUs, uint64_t wallUs);

    WallTime& wall_;
    PacerLimits limits_;
    bool started_ = false;
    int64_t virtualMinusWallUs_ = 0; // the mapping: virtual time = wall time + this
};

} // namespace host
