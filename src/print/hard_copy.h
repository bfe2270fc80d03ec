// Hard copies of the screen and printed pages of a measurement (not built yet).
#pragma once

namespace kv {

// The print-screen hard copy; served by the input polls through their hook.
void printScreen();
// PRINT.
void printMenu();

} // namespace kv
