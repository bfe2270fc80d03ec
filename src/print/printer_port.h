// The printer ports: finding them, handing the instrument's port to the printer and back, the print
// channel, and the texts of a print-out.
#pragma once
#include <string>
#include <string_view>

namespace kv {

// What the probe found and the state of the print channel.
struct PrinterPortState {
    bool present[3] = {false, false, false}; // 3BCh, 378h, 278h
    int count = 0;                           // ports present, 0 ... 3
    bool printerReady = false;               // the print channel is open on a ready printer
};
extern PrinterPortState printerPorts;

// Finds the printer ports at 3BCh, 378h and 278h; called at start-up.
void probePrinterPorts();
// Hands the port to the printer (asking for the cables to be swapped when there is only one port), waits
// for a ready printer or the user's decision and opens the print channel on the preferred printer device.
// True when printerReady.
bool connectPrinter();
// Closes the print channel and hands the port back to the instrument.
void connectInstrument();
// Writes bytes to the open print channel; false on an output error (or when no channel is open).
bool writePrinter(std::string_view bytes);
// "Date : MM-DD-YY" (or DD-MM-YY by the date-format preference) and "Time : hh:mm:ss" from the DOS clock,
// 15 characters each.
std::string currentDateText();
std::string currentTimeText();
// COMMENT: the comment lines of prints and the screen.
void editPrintComment();

} // namespace kv
