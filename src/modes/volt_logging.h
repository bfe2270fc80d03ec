// Logging of the voltmeter readings, with date and time, to a text file or the printer: at a fixed acquire
// time and whenever a display moves by more than the hysteresis; and the two settings that steer it.
#pragma once
#include <cstdint>

namespace kv {

// What the logger leaves behind.
struct VoltLoggingState {
    uint16_t lastIoResult = 0; // DOS result of the last log file operation that failed (0: none failed)
};
extern VoltLoggingState voltLogging;

// Start-up state: no failure noted.
void resetVoltLogging();

// ACQUIRE TO of VOLT: the popup DISK / PRINTER, then the logging to that target until Esc.
void acquireTo();
// Logging to a file the user names (asked to overwrite an existing one).
void acquireToDisk();
// Logging to the printer through the port hand-over; nothing is logged when no printer could be opened.
void acquireToPrinter();
// TIME (the acquire time) of VOLT: 0 … 300 s; below 0.5 s a notice says that only changes are logged.
void chooseAcquireTime();
// HYSTERESIS IN % of VOLT: 1 … 50.
void chooseAcquireHysteresis();

} // namespace kv
