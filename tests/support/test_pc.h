// A virtual PC with a DOS drive C: on a fresh host directory, the instrument's parallel port at 378h, a VGA
// adapter and a test host, installed for the service calls. The program's records are the tests' business
// (each layer's reset function); support/app/program_machine.h adds the whole program's.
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

struct TestPc {
    TestPc();
    ~TestPc();
    TestPc(const TestPc&) = delete;
    TestPc& operator=(const TestPc&) = delete;

    // Parameters 1..n of the program's command line.
    void commandLine(std::vector<std::string> parameters);
    pc::Dos& dos() { return *machine.dos; }

    std::filesystem::path driveC; // host directory behind C:
    pc::VirtualClock clock;
    pc::Machine machine{clock};
    TestHost host;
};

// The scratch files a rewrite goes through (NNNNNNNN.$$$) still in a host directory: none once every
// rewrite has ended, whether it succeeded or not.
std::vector<std::string> scratchFilesIn(const std::filesystem::path& directory);

} // namespace kvtest
