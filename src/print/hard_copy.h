// Hard copies of the screen and printed pages of a measurement: the print-screen hard copy, the PRINT
// command of both key layouts, a page to the printer or to a print file, and their byte streams.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

// Module state: what the print command remembers for the run.
struct PrintState {
    int16_t printDestination = 1; // the advanced menu's choice: 1 DISK, 2 PRINTER
};
extern PrintState printState;

// The print-screen hard copy; served by the input polls through their hook. Asks first, hands the port
// to the printer, prints the user texts, the screen's pixels and the comment lines, and hands it back.
void printScreen();
// PRINT (advanced menu) and PRINT MEASUREMENT (simple menu).
void printMenu();
// A page of the current device to the open print channel on the printer (printerReady).
void printPage();
// A page of the current device to the print file name + ".PRN", through a scratch file that replaces it
// when the page is whole: when Esc or an output error ends the page early, the page is deleted, an older
// file of that name stays as it was, and the user is told.
void printPageToFile(std::string_view name);

// Bytes of one page as printPage sends it to a printer type, when it is not ended early.
uint32_t pageBytes(int printerType);

// The band encodings: band n of the page buffer as the printer type takes it.
std::string epsonBand(const uint8_t* columns, int count);
std::string hpBand(const uint8_t* columns, int count);

} // namespace kv
