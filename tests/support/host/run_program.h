// Runs the kv520 program as a user would, headless, in a scratch directory of its own.
#pragma once
#include <string>
#include <vector>

namespace kvtest {

struct ProgramRun {
    int status = -1;          // exit status, or 128 + signal
    std::string out, err;     // what it printed
    std::string dir;          // the scratch directory (drive C: is dir/C)
    std::string file(const std::string& name) const; // contents of dir/name, "" when missing
};

// Writes script to dir/script.txt and runs kv520 --headless --fixed-date --script with the given extra arguments;
// KV520_HOME points into the scratch directory; "$DIR" in the script and the arguments stands for it. sigtermAfterMs > 0 sends SIGTERM after that much real time.
ProgramRun runProgram(const std::string& script, const std::vector<std::string>& args = {}, int sigtermAfterMs = 0);

// A script line (or lines) n times over.
std::string repeat(const std::string& line, int n);

// The same without a script: kv520 --headless and the arguments alone (a monkey run, for one).
ProgramRun runHeadless(const std::vector<std::string>& args);

} // namespace kvtest
