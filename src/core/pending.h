// Entry points of parts of the program still to be built, in one place so that what is missing stays
// visible. Each does nothing yet (or the least that keeps the program running).
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

namespace kv {

struct DeviceRecord;
struct MouseSample;

// Observation of the entry points above for tests: called with the entry point's name on every call.
struct PendingState {
    std::function<void(std::string_view name)> onCall; // empty in the program
};
extern PendingState pending;

// --- display/ ---
void refreshTraces();             // trace refresh of LIVE, HOLD, SPECTRUM and TRANS
void refreshMeter();              // VOLT display step
void toggleCrosshair();           // inverts the crosshair of the current device
// Bounds of the VOLT meter panels as the VOLT screen last laid them out.
struct MeterPanelBounds {
    int16_t left = 0, right = 0, top = 0, bottom = 0;
};
MeterPanelBounds meterPanelBounds();

// --- ui/ ---
int panelKeyAt(const DeviceRecord& record, const MouseSample& mouse); // key panel hit test: key, or ≤ 0 above the panel
int moveKeySelection(const DeviceRecord& record, int code, int key);  // moves the panel highlight; returns the new key

// --- print/ ---
void printScreen();               // the print-screen hardcopy

} // namespace kv
