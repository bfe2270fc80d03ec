// The host's watch over a request to end that the program leaves waiting.
#include "host/exit_guard.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/clock.h"

namespace host {

namespace {

// Set from the signal handler and read by every ExitGuard's poll, including one on the watching
// thread.
std::atomic<bool> gExitSignal{false};
void onExitSignal(int) { gExitSignal = true; }

} // namespace

CloseState watchClose(CloseWatch& watch, bool requested, bool ending, SteadyClock::time_point now,
                      std::chrono::milliseconds grace)
{
    // A begun exit procedure wins over a request, so an ending program is never counted overdue.
    if (ending) return CloseState::honoured;
    if (!requested) return CloseState::none;
    // The first sighting starts the grace time and later polls keep it: with 900 ms grace, a
    // request first seen at 0 is pending at 899 ms and overdue at 900 ms.
    if (!watch.requestedAt) watch.requestedAt = now;
    return now - *watch.requestedAt >= grace ? CloseState::overdue : CloseState::pending;
}

void catchExitSignals()
{
    std::signal(SIGINT, onExitSignal);
    std::signal(SIGTERM, onExitSignal);
}

std::atomic<bool>& exitSignal() { return gExitSignal; }

void endUnhonoured()
{
    // Other threads may be anywhere: write straight to the descriptor and leave without destructors.
    const std::string message = "kv520: the program did not stop within " + std::to_string(kCloseGrace.count()) +
                                " ms of the request to end it; ended without its exit procedure (settings not saved)\n";
    ssize_t ignored = ::write(STDERR_FILENO, message.data(), message.size());
    (void)ignored;
    // _Exit runs no atexit handlers or destructors.
    std::_Exit(kUnhonouredExitStatus);
}

ExitGuard::ExitGuard(pc::Machine& machine, std::chrono::milliseconds grace) : machine_(machine), grace_(grace) {}

ExitGuard::~ExitGuard()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex so the watching thread cannot miss it between checking its predicate
        // and waiting.
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

CloseState ExitGuard::poll(SteadyClock::time_point now)
{
    // exchange consumes the signal; a signal arriving while a request is already made only clears
    // the flag.
    if (gExitSignal.exchange(false) && !machine_.closeRequested) {
        machine_.closeRequested = true;
        machine_.clock.wake();
    }
    return watchClose(watch_, machine_.closeRequested, machine_.ending, now, grace_);
}

void ExitGuard::watchOnThread(std::function<void()> restore)
{
    thread_ = std::thread([this, restore = std::move(restore)] {
        std::unique_lock<std::mutex> lock(mutex_);
        // Each 20 ms timeout polls; once stopping_ is set the wait returns true and the thread
        // ends.
        while (!wake_.wait_for(lock, kGuardPoll, [this] { return stopping_; })) {
            if (poll(SteadyClock::now()) != CloseState::overdue) continue;
            // restore runs on the watching thread, just before the process ends.
            if (restore) restore();
            endUnhonoured();
        }
    });
}

} // namespace host
