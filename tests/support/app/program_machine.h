// A virtual PC with a DOS drive C: on a fresh host directory, the instrument's parallel port at 378h, a VGA
// adapter, a test host and every program global back at its initial value, installed for the service
// calls; for tests of the core.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace kvtest {

// The host's side for tests: onPump runs wherever a host would deliver input (every keyboard service,
// mouse status and press query), so a test can act at the program's input polls.
struct TestHost final : pc::HostLink {
    void pump() override
    {
        ++pumps;
        if (onPump) onPump();
    }
    std::function<void()> onPump;
    int pumps = 0;
};

struct ProgramMachine {
    ProgramMachine();
    ~ProgramMachine();
    ProgramMachine(const ProgramMachine&) = delete;
    ProgramMachine& operator=(const ProgramMachine&) = delete;

    // Parameters 1..n of the program's command line.
    void commandLine(std::vector<std::string> parameters);
    pc::Dos& dos() { return *machine.dos; }

    std::filesystem::path driveC; // host directory behind C:
    pc::VirtualClock clock;
    pc::Machine machine{clock};
    TestHost host;
};

// Resets the core's globals, the input records and the pending entry points' observer, and frees the
// program's memory.
void resetProgramState();

} // namespace kvtest
