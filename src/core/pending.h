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
struct MouseSample;

// Observation of the entry points above for tests: called with the entry point's name on every call.
struct PendingState {
    std::function<void(std::string_view name)> onCall; // empty in the program
};
extern PendingState pending;

// --- instrument/ ---
void buildLabelTables();          // builds channel-mode, measurement, time/div and frequency labels for the instrument's clock
void resetMeasurementGlobals();   // clears the per-run measurement globals (start-up defaults)
void acquireLive();               // one LIVE acquisition into the LIVE sample arrays
void acquireHold();               // one HOLD acquisition into the HOLD sample records
inline constexpr int kPollMainLoop = 1;    // pollKind: the main loop's poll (mouse cursor tracked)
inline constexpr int kPollKeyOrButton = 2; // pollKind: keys and mouse buttons only
void voltStep(int pollKind);      // one VOLT measurement step of both channels; pollKind picks the input poll

// --- display/ ---
void resetDisplayGlobals();       // sets the per-run display globals of the trace and label modules
void resetTraceBuffers();         // screen traces of both channels to the centre row, sample arrays to 2048
void refreshTraces();             // trace refresh of LIVE, HOLD, SPECTRUM and TRANS (the current device)
void refreshMeter();              // the VOLT display step
void toggleCrosshair();           // inverts the crosshair of the current device
// Bounds of the VOLT meter panels as the VOLT screen last laid them out.
struct MeterPanelBounds {
    int16_t left = 0, right = 0, top = 0, bottom = 0;
};
MeterPanelBounds meterPanelBounds();

// --- ui/ ---
void drawKeyPanel(const DeviceRecord& record);                              // frames of the record's key panel
void writeKeyLabel(const DeviceRecord& record, int key, std::string_view text); // label of one panel key
int panelKeyAt(const DeviceRecord& record, const MouseSample& mouse); // key under a left press, or ≤ 0 above the panel
int moveKeySelection(const DeviceRecord& record, int code, int key);  // moves the panel highlight; returns the new key
void showHelp(std::string_view topic); // the help viewer on a topic ("{POPUP_MENU},"); the caller's screen stays as it was

// --- core/ (key dispatch, device switching, scope commands) ---
void dispatchKey();               // maps inputState's key and the current device to a command
void switchDevice(bool forcePanel, bool resetTransRecords); // builds the screen of currentDevice
void forgetKeyPanel();            // clears the flag that says the key panel is drawn
void updateStateLabels(const DeviceRecord& record);         // panel labels that depend on the record's state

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

// --- entry points the scope commands and channel settings call ---
// instrument/: the label tables of the menus (index 13 of the volts/div and eighth labels is " AUTO  ").
std::string timePerDivLabel(int index);    // TIME/DIV, index 1..18
std::string hysteresisLabel(int index);    // TRIGGER HYSTERESIS, index 1..12
std::string voltsPerDivLabel(int index);   // VOLTS/DIV, index 1..13
std::string eighthLabel(int index);        // SPECTRUM's input ranges, index 1..13
std::string ohmLabel(int index);           // channel 2 in Ohm mode, index 1..10
std::string currentLabel(int index);       // channel 2 in Ampere mode, index 1..4
double momentalMinSampleTime();            // shortest SAMPLETIME of the TRANS measure mode MOMENTAL, seconds
// display/: axis labels, readouts, markers and the meter screen.
void drawHorizontalLabels();              // the values along the bottom of the current device
void updateLabels();                      // channel labels (scope devices) or range headings (VOLT) of the current device
void refreshReadouts(int code);           // crosshair readouts of the current device (79 all, 80 vertical only)
void drawMeterHeadings();                 // headings of every existing meter display
void forgetSegments();                    // the meter's segment cache back to unlit, without drawing
void buildMeterScreen();                  // the VOLT screen's panels for the record's displayCount
void forceRangeHeading(int channel);      // the next updateLabels redraws that channel's range heading
void blankAllDisplays();                  // every existing meter display blanked with the digit thickness in force
void forceDisplayRedraw(int display);     // the next meter refresh draws that display whole
int16_t digitThickness();                 // stroke width of the meter digits: 2, 4, 6, 8 or 10 pixels
void setDigitThickness(int16_t pixels);
// modes/: commands of the mode menus and the trace-position module.
void chooseFrequency();                   // FREQUENCY (SPECTRUM) or CENTER FREQ. (VOLT, TRANS)
void chooseAcquireTime();                 // VOLT: the ACQUIRE TIME entry
void selectMarkerItem(int item);          // makes a position marker (1..4) the one the keypad moves and marks it
// files/: the file-name entry, the file test and the data files.
struct FileNameEntry {
    std::string path;       // at most 50 characters, leading blanks removed
    bool cancelled = false; // Esc
};
FileNameEntry enterFileName(std::string_view preset, int mode, std::string_view syntaxLine); // mode 2: a name without extension
bool fileExists(std::string_view path);   // the file can be opened
void writeDataFile(std::string_view name); // the measurement data file name + ".DAT" and its companion name + ".GEG"

} // namespace kv
