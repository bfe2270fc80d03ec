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

// --- instrument/ ---

// --- display/ ---
bool initGraphics();              // enters graphics mode and fills the screen layout; on failure sets exitMessage 2 or 3 and halts
bool graphicsActive();            // graphics mode is on (already asks the adapter)
void closeGraphics();             // closes the graphics library and returns to text mode (already does)
int16_t graticuleHeight();        // height of the graticule in pixels (256 on EGA/VGA)
void clearWholeScreen();          // sets the viewport to the whole screen and clears it
void resetDisplayGlobals();       // sets the per-run display globals of the trace and label modules
void resetTraceBuffers();         // screen traces of both channels to the centre row, sample arrays to 2048
void refreshDeviceDisplay();      // redraws what the current device shows (traces, meter)
void showStartupScreen();         // adapter, mouse, colour and serial number screen

// --- ui/ ---
void initMouse();                 // detects and sets up the mouse driver, fills mouseState
void resetMouse();                // resets the mouse driver and frees the cursor background
void showMouseCursor();           // draws the mouse cursor at its current position
void pollInput();                 // the main loop's poll of keyboard and mouse into inputState
void drawKeyPanel(const DeviceRecord& record);                              // frames of the record's key panel
void writeKeyLabel(const DeviceRecord& record, int key, std::string_view text); // label of one panel key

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

} // namespace kv
