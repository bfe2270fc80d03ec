// Builds the virtual PC the options describe, plugs in the instrument, and runs the program on it.
#pragma once
#include <string>

#include "host/options.h"

namespace host {

// Runs the program to its end and returns the process exit status: the program's exit code, or 2 with a
// message on standard error when the host could not start (bad script, no window, port not available).
int runProgram(const Options& options);

} // namespace host
