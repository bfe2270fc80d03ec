// Entry points of parts of the program still to be built, in one place so that what is missing stays
// visible. Each does nothing yet (or the least that keeps the program running) and moves to the folder
// named in its comment when its subsystem lands; callers already call them where they belong.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The scope commands and channel settings have landed; callers that reach them through this file still do.
#include "core/channel_settings.h"
#include "core/scope_commands.h"
// So have the file-name entry, the settings files, the meter and the crosshair.
#include "display/crosshair.h"
#include "display/meter_display.h"
#include "display/volt_measurements.h"
#include "files/file_name_entry.h"
#include "files/settings_files.h"
// And the help viewer.
#include "ui/help_viewer.h"

namespace kv {

struct DeviceRecord;
template <int N>
struct Str;

// Observation of the entry points above for tests: called with the entry point's name on every call.
struct PendingState {
    std::function<void(std::string_view name)> onCall; // empty in the program
};
extern PendingState pending;


// --- modes/ ---
void transientStep();             // one turn of the transient recorder
void mouseClick();                // hit test of a left press: markers, view bar, crosshair, then the mouse areas
void stepSizeKey(int key);        // "+" and "-": vertical, horizontal and page steps
void positionKey(int key);        // keypad digits with the crosshair mode off: trace positions and markers
void pagingKey(int key);          // Home, End, PgUp, PgDn: the view over a long record
void limitMarkerItem(int low, int high); // keeps the selected marker item within low … high
void chooseZoom();                // ZOOM
void distortion();                // DISTORTION
void acquireTo();                 // ACQUIRE TO of VOLT
void chooseAcquireTime();         // TIME (acquire time) of VOLT
void chooseAcquireHysteresis();   // HYSTERESIS IN % of VOLT
void chooseChannelMode(int preset); // MODE; preset 0 opens the popup
void chooseFrequency();           // FREQUENCY / CENTER FREQ.
void chooseTransMode();           // MEAS. MODE of TRANS
void writeDisk(Str<50>& name);    // WRITE DISK with the record's data file name
void readDisk(Str<50>& name);     // READ DISK with the record's data file name
void goToSample();                // GO TO of TRANS

// --- files/ ---
void readDataFile(std::string_view name, bool withSettings); // a data file (name without extension) into the current device

// --- print/ ---
void probePrinterPorts();         // finds the printer ports 3BCh, 378h, 278h
void printScreen();               // the print-screen hardcopy, served by the input polls
void printMenu();                 // PRINT
void editPrintComment();          // COMMENT

// --- prefs/ ---
void settingsMenu(std::string& settingsName); // SETTINGS

// --- filemgr/ ---
// What a browser returns: the full path of the file accepted, or cancelled.
struct FileChoice {
    std::string path;
    bool cancelled = true;
};
FileChoice fileBrowser(std::string_view mask, bool maskFirst);  // the file browser over a directory and mask ("C:\KV520\*.set")
FileChoice settingsBrowser(std::string_view directory, std::string_view mask, bool maskFirst); // the settings files by their comment

// --- docview/ ---
void showDocument();              // the document viewer of the simple menu (F9)

// --- entry points the scope commands and channel settings call ---
// files/: the data files.
void writeDataFile(std::string_view name); // the measurement data file name + ".DAT" and its companion name + ".GEG"

} // namespace kv
