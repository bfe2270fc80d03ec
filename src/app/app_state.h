// What the main loop, the command dispatch and the command line share: the measurement requests and the
// keypad's owner.
#pragma once
#include <string>

namespace kv {

struct AppState {
    bool startRequested = false;      // one measurement requested (ONE SHOT, START, command line)
    bool autoDiskOnStart = false;     // command line "START": begin automatic disk writing at once
    bool keypadToggle = true;         // which handler receives numeric-keypad digits
    std::string commandLineDataFile;  // command line parameter 4: data file for auto-disk writing on START
};

extern AppState app;

} // namespace kv
