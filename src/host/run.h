// Builds the virtual PC the options describe, plugs in the instrument, and runs the program on it.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "host/options.h"
#include "platform/clock.h"

namespace host {

// The process exit statuses besides the program's own exit code (0 when it ends normally); each but the
// hung end comes with a message on standard error.
enum ExitStatus : int {
    exitUsage = 2,      // a bad option or script, or a script step that cannot be done
    exitHung = 3,       // the program did not take the request to end; its exit procedure did not run
    exitInstrument = 4, // the instrument's port cannot be had
    exitFile = 5,       // a drive directory, log or trace file that cannot be made or written
    exitNoWindow = 6,   // no window can be opened (or none built in)
    exitMonkeyHang = 7, // the monkey's program stopped looking at its input
};

// The machine's time source for a run: virtual wherever the instrument model answers on the port or nothing
// does (headless it runs as fast as it can, the window paces it to the wall clock); real with a real
// instrument, whose own pace the program must keep, in the window and headless alike.
std::unique_ptr<pc::Clock> clockFor(const Options& options);

// Runs the program to its end and returns the process exit status: the program's exit code, or one of
// the statuses above when the host could not start or go on.
// enough: headless, ends each wait of the script once it answers true (a capture that has its records).
int runProgram(const Options& options, std::function<bool(uint64_t nowUs)> enough = {});

} // namespace host
