// The way out when the program does not honour a request to end (a signal, the window closed): the program
// honours one at its next service call, and a computation that calls none keeps the process alive, so the
// host ends the process itself once the request has waited the grace time.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/machine.h"

namespace host {

using SteadyClock = std::chrono::steady_clock;

// How long a request to end waits for the program's next service call; with the guard's polling the
// process ends within a second of the request.
inline constexpr std::chrono::milliseconds kCloseGrace{900};
inline constexpr std::chrono::milliseconds kGuardPoll{20};
// The exit status of a process the host ended: the program's exit procedure did not run.
inline constexpr int kUnhonouredExitStatus = 3;

enum class CloseState {
    none,     // nobody asked the program to end
    pending,  // asked; waiting for the program's next service call
    honoured, // the program's exit procedure has begun
    overdue,  // the grace time passed without it: the host ends the process
};

// One run's request to end, as the host has seen it.
struct CloseWatch {
    std::optional<SteadyClock::time_point> requestedAt; // when the request was first seen
};

// Moves the watch on to now: requested tells whether a request to end has been made, ending whether the
// program's exit procedure has begun. The grace time runs from the first time a request was seen.
CloseState watchClose(CloseWatch& watch, bool requested, bool ending, SteadyClock::time_point now,
                      std::chrono::milliseconds grace = kCloseGrace);

// From now on SIGINT and SIGTERM only raise exitSignal(); an ExitGuard turns it into the machine's request to end.
void catchExitSignals();
std::atomic<bool>& exitSignal();

// Ends the process whose program left a request to end unhonoured: a line on standard error says so, and
// the process exits with kUnhonouredExitStatus at once, without the program's exit procedure.
[[noreturn]] void endUnhonoured();

// Watches one machine for a request to end: a caught signal becomes the machine's close request, which the
// program honours at its next service call, and the guard tells when the program has let it wait too long.
// The window host polls it from its event loop; the headless host, whose only thread runs the program,
// lets it watch on a thread of its own.
class ExitGuard {
public:
    explicit ExitGuard(pc::Machine& machine, std::chrono::milliseconds grace = kCloseGrace);
    ~ExitGuard();
    ExitGuard(const ExitGuard&) = delete;
    ExitGuard& operator=(const ExitGuard&) = delete;

    CloseState poll(SteadyClock::time_point now);
    // Polls every kGuardPoll on a thread until the guard goes; an overdue request runs restore (what the
    // host must put back before the process goes) and then endUnhonoured.
    void watchOnThread(std::function<void()> restore);

private:
    pc::Machine& machine_;
    std::chrono::milliseconds grace_;
    CloseWatch watch_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace host
