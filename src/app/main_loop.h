// The measuring screen's only loop: poll the input, then one step of the current device or one command.
#pragma once

namespace kv {

// One pass: pollInput; without a key one step of the current device, with one the command dispatch.
void mainLoopPass();

// Repeats mainLoopPass until the program halts.
[[noreturn]] void runMainLoop();

} // namespace kv
