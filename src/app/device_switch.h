// Device switching: taking the outgoing device's screen away, building the incoming one, the device menu,
// the title line and the TRANS file line.
#pragma once
#include <cstdint>

namespace kv {

struct DeviceSwitchState {
    bool panelDrawn = false; // a key panel is on the screen; when clear, the next switch draws the panel whatever the layouts
};

extern DeviceSwitchState deviceSwitch;

// Makes the screen show currentDevice. Callers set currentDevice first, and set previousDevice to 0 (or −1)
// to rebuild the screen of the same device; when previousDevice already equals currentDevice only the
// mouse areas are set again. forcePanel redraws the key panel even when the layout stays; resetTransRecords
// sets both TRANS sample records to the mid value before the screen is built. Called by the start-up, the
// device menu, MISCELLANEOUS, the settings menu and SELECT SETTINGS.
void switchDevice(bool forcePanel, bool resetTransRecords);

// Start-up: the screen is about to be cleared, so the next switch draws the key panel.
void forgetKeyPanel();

// The DEVICE command. preset 0 asks with a popup (Esc changes nothing); 1 … 5 switches to that device
// without asking; 6 (QUIT) ends the program through its exit procedure.
void deviceMenu(int preset);

// The title above the graticule: device and channel mode, or the settings comment in the simple menu;
// blanks after it up to character place 29 cover a longer title.
void drawTitleLine();

// TRANS, lower label row: the horizontal labels, then the data file's base name, the sample time and the
// number of samples, so that the name stays readable after the labels' clearing of the row.
void drawTransFileLine();

} // namespace kv
