// Entry points of parts of the program still to be built, in one place so that what is missing stays
// visible. Each does nothing yet (or the least that keeps the program running) and moves to the folder
// named in its comment when its subsystem lands; callers already call them where they belong.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kv {

struct DeviceRecord;

// Observation of the entry points above for tests: called with the entry point's name on every call.
struct PendingState {
    std::function<void(std::string_view name)> onCall; // empty in the program
};
extern PendingState pending;

// --- display/ ---
void refreshMeter();              // the VOLT display step
void toggleCrosshair();           // inverts the crosshair of the current device
void refreshCursorReadouts();     // rewrites the crosshair readouts after the axis values changed
// Bounds of the VOLT meter panels as the VOLT screen last laid them out.
struct MeterPanelBounds {
    int16_t left = 0, right = 0, top = 0, bottom = 0;
};
MeterPanelBounds meterPanelBounds();

// --- ui/ ---
void showHelp(std::string_view topic); // the help viewer on a topic ("{POPUP_MENU},"); the caller's screen stays as it was

// --- core/ (key dispatch, device switching, scope commands) ---
void dispatchKey();               // maps inputState's key and the current device to a command
void switchDevice(bool forcePanel, bool resetTransRecords); // builds the screen of currentDevice
void forgetKeyPanel();            // clears the flag that says the key panel is drawn
void updateStateLabels(const DeviceRecord& record);         // panel labels that depend on the record's state
void runAutoDiskWriting(bool fromCommandLine);              // HOLD: acquires and writes records to numbered data files

// --- modes/ ---
void runSpectrum(int source);     // one spectrum measurement (1 measuring, 2 from the HOLD record)
void transientStep();             // one turn of the transient recorder

// --- files/ ---
void loadStartupSettings();       // reads KV520.DEF and the program directory
void saveStartupSettings();       // rewrites KV520.DEF
std::string defaultDirectory(int which); // default directory 1 print, 2 LIVE/HOLD, 3 SPECTRUM, 4 VOLT, 5 TRANS data ("" = current)
bool restoreSettingsFile(std::string_view path); // loads a .SET file into the five device records; false leaves them
void resetSettingsDirectory();    // the settings directory := the program directory

// --- print/ ---
void probePrinterPorts();         // finds the printer ports 3BCh, 378h, 278h
void printScreen();               // the print-screen hardcopy, served by the input polls

} // namespace kv
