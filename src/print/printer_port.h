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
    bool channelOpen = false;                // the print channel holds a DOS handle
    uint16_t channel = 0;                    // its handle: a printer device or a print file
    bool outputFailed = false;               // a write to the channel failed since it was opened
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

// The print channel on a new scratch file beside the print file path (createScratchFile), which takes
// the print file's place when the page is whole; scratch gets its path. False when it cannot be created.
bool openPrintFile(std::string_view path, std::string& scratch);
// Closes the print channel, whatever it is open on.
void closePrintChannel();

// Messages of the hand-over.
inline constexpr std::string_view kOffLineText = " PRINTER MAY BE OFF-LINE, PLEASE CHECK (A=Abort I=Ignore)";
inline constexpr std::string_view kPrintErrorText = "PRINT ERROR, SELECT CORRECT PRINTER PORT WITH SETTINGS ";
inline constexpr std::string_view kConnectPrinterText = "Disconnect the Korvane scope and connect the printer";
inline constexpr std::string_view kConnectInstrumentText = "Disconnect the printer and connect the Korvane scope";
inline constexpr std::string_view kCommentTitle = "COMMENT TEXT, PLACED UNDER PRINT OUT";

} // namespace kv
