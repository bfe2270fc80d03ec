// A request to end that the program leaves waiting: when the host sees it, when the program has honoured it,
// and the process that ends either through the exit procedure or, busy elsewhere, from outside.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "host/exit_guard.h"
#include "platform/clock.h"

namespace {

using host::CloseState;
using std::chrono::milliseconds;

TEST(CloseWatch, TheGraceTimeRunsFromTheFirstRequestSeenUntilTheExitProcedureBegins)
{
    struct Step {
        int atMs;
        bool requested, ending;
        CloseState state;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"left waiting",
         {{0, false, false, CloseState::none},
          {100, true, false, CloseState::pending},
          {99 + int(host::kCloseGrace.count()), true, false, CloseState::pending},
          {100 + int(host::kCloseGrace.count()), true, false, CloseState::overdue}}},
        {"honoured at the next service",
         {{0, true, false, CloseState::pending}, {50, true, true, CloseState::honoured}, {60000, true, true, CloseState::honoured}}},
        {"the program ends by itself", {{0, false, true, CloseState::honoured}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::CloseWatch watch;
        const host::SteadyClock::time_point start{};
        for (const Step& s : c.steps)
            EXPECT_EQ(host::watchClose(watch, s.requested, s.ending, start + milliseconds(s.atMs)), s.state) << s.atMs << " ms";
    }
}

TEST(ExitGuard, ACaughtSignalBecomesTheMachinesRequestToEnd)
{
    pc::VirtualClock clock;
    pc::Machine m(clock);
    host::ExitGuard guard(m);
    const host::SteadyClock::time_point start{};
    EXPECT_EQ(guard.poll(start), CloseState::none);
    host::exitSignal() = true;
    EXPECT_EQ(guard.poll(start + milliseconds(10)), CloseState::pending);
    EXPECT_TRUE(m.closeRequested) << "the program honours it at its next service call";
    EXPECT_FALSE(host::exitSignal());
    EXPECT_EQ(guard.poll(start + milliseconds(10) + host::kCloseGrace), CloseState::overdue);
    m.ending = true;
    EXPECT_EQ(guard.poll(start + milliseconds(10) + host::kCloseGrace), CloseState::honoured);
}

// A program on the headless host's thread with the guard watching: SIGTERM arrives, then the program either
// polls the keyboard or computes without ever calling a service.
[[noreturn]] void runSignalledProgram(bool callsServices, const std::string& restoredMark)
{
    // A child the guard fails to end dies of the alarm, far beyond the grace time, instead of hanging.
    alarm(30);
    pc::VirtualClock clock;
    pc::Machine m(clock);
    pc::install(&m);
    pc::setExitProc([] { std::fputs("exit procedure\n", stderr); });
    host::catchExitSignals();
    host::ExitGuard guard(m);
    guard.watchOnThread([restoredMark] { std::ofstream(restoredMark) << "restored"; });
    std::raise(SIGTERM);
    try {
        if (callsServices) {
            for (;;) pc::biosKeyBufferEmpty();
        } else {
            std::atomic<unsigned> spins{0};
            for (;;) spins.fetch_add(1, std::memory_order_relaxed);
        }
    } catch (const pc::ProgramEnded& e) {
        std::fflush(stderr);
        std::_Exit(e.exitCode);
    }
}

TEST(ExitGuardDeathTest, ASignalEndsTheProgramThroughItsExitProcedureOrFromOutsideWhenItNeverCallsAService)
{
    // Each run is a child forked here, so that it shares the mark's name; the guard's thread starts in it.
    GTEST_FLAG_SET(death_test_style, "fast");
    struct Case {
        const char* what;
        bool callsServices;
        int status;
        const char* message; // on standard error
        bool restored;       // the host's restore ran
    } cases[] = {
        {"polling: the exit procedure runs", true, 0, "^exit procedure\n$", false},
        {"computing: the host ends the process", false, host::kUnhonouredExitStatus,
         "did not stop within [0-9]+ ms of the request to end it; ended without its exit procedure", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string mark = std::filesystem::temp_directory_path() / ("kv_exit_guard_" + std::to_string(getpid()));
        std::filesystem::remove(mark);
        EXPECT_EXIT(runSignalledProgram(c.callsServices, mark), ::testing::ExitedWithCode(c.status), c.message);
        EXPECT_EQ(std::filesystem::exists(mark), c.restored);
        std::filesystem::remove(mark);
    }
}

} // namespace
