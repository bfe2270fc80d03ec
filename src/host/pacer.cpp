// The window's pacing of virtual time to the wall clock.
#include "host/pacer.h"

#include <chrono>

namespace host {

uint64_t SteadyWallTime::nowUs() const
{
    return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

bool SteadyWallTime::waitUs(uint64_t us)
{
    std::unique_lock lock(mutex_);
    // wait_for with a predicate returns the predicate's value, so the result is true only when
    // wakePending_ was set, including by a wake() that came before this wait began.
    const bool woken = woken_.wait_for(lock, std::chrono::microseconds(us), [this] { return wakePending_; });
    // The flag is cleared on a timeout as well, so one wake() ends at most one wait.
    wakePending_ = false;
    return woken;
}

void SteadyWallTime::wake()
{
    {
        std::lock_guard lock(mutex_);
        wakePending_ = true;
    }
    // Notifying after the lock is released lets the waiter take the mutex at once.
    woken_.notify_one();
}

Pacer::Pacer(WallTime& wall, PacerLimits limits) : wall_(wall), limits_(limits) {}

void Pacer::rebase(uint64_t virtualUs, uint64_t wallUs)
{
    started_ = true;
    // Example: virtual 5,000,000 at wall 1,000,000 gives an offset of 4,000,000.
    virtualMinusWallUs_ = int64_t(virtualUs) - int64_t(wallUs);
    if (onRebase) onRebase(virtualUs);
}

PaceStep Pacer::pace(uint64_t virtualUs)
{
    const uint64_t wallUs = wall_.nowUs();
    PaceStep step;
    if (!started_) {
        rebase(virtualUs, wallUs);
        step.rebased = true;
        return step;
    }
    // With that offset, wall 1,010,000 stands for virtual 5,010,000; a virtualUs of 5,030,000 is
    // 20,000 ahead and is waited off.
    const int64_t aheadUs = int64_t(virtualUs) - (int64_t(wallUs) + virtualMinusWallUs_);
    if (aheadUs > int64_t(limits_.maxLeadUs) || -aheadUs > int64_t(limits_.maxLagUs)) {
        rebase(virtualUs, wallUs);
        step.rebased = true;
    } else if (aheadUs >= int64_t(limits_.minWaitUs)) {
        step.waitUs = uint64_t(aheadUs);
        step.woken = wall_.waitUs(step.waitUs);
    }
    return step;
}

uint64_t Pacer::nextEventUs() const
{
    if (!started_) return UINT64_MAX;
    // Wall now mapped to virtual time plus one frame; a negative sum is clamped to 0.
    const int64_t us = int64_t(wall_.nowUs()) + virtualMinusWallUs_ + int64_t(limits_.frameUs);
    return us > 0 ? uint64_t(us) : 0;
}

} // namespace host
