// "kv520 capture": a measurement without the window. The program runs headless as a user would run it:
// HOLD records written by its automatic disk writing, or a VOLT log written by ACQUIRE TO; the capture
// hands them out as CSV (or the log's text) and says in its exit status whether it measured.
#pragma once
#include <string>
#include <vector>

namespace host {

// The exit status of a capture that ran but measured nothing (no record written, no reading logged).
inline constexpr int kNothingMeasured = 8;

// kv520 capture HOLD|VOLT|SETTINGS.SET [--records N | --duration SECONDS] [--every SECONDS] [-o OUT]
// [--keep DIR] [host options such as --instrument, --ch1, --ch2]. Returns 0 when it measured what was
// asked, kNothingMeasured when not, 2 for a bad command line, or the run's own failure status.
int runCapture(const std::vector<std::string>& args);

} // namespace host
