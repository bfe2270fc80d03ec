// Real-time clock with an interruptible idle wait.
#include "platform/clock.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace pc {

// The steady-clock start is the zero point of nowUs(). The woken flag, guarded by mutex, lets
// wake() end an idle() early.
struct RealClock::Impl {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::mutex mutex;
    std::condition_variable cv;
    bool woken = false;
};

RealClock::RealClock() : impl_(std::make_unique<Impl>()) {}
RealClock::~RealClock() = default;

uint64_t RealClock::nowUs() const
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now() - impl_->start)
                                     .count());
}

void RealClock::idle(uint64_t maxUs)
{
    std::unique_lock lock(impl_->mutex);
    // Returns when woken is set or maxUs has passed. Because of the predicate, a spurious wakeup
    // waits again, and a wake() that came before this call ends the wait at once.
    impl_->cv.wait_for(lock, std::chrono::microseconds(maxUs), [this] { return impl_->woken; });
    // Cleared so that one wake() ends only one idle(), not the next one as well.
    impl_->woken = false;
}

void RealClock::wake()
{
    {
        std::lock_guard lock(impl_->mutex);
        impl_->woken = true;
    }
    impl_->cv.notify_one();
}

} // namespace pc
