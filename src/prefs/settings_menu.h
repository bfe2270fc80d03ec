// The settings menu DEFAULT SETTINGS with its sub-menus and dialogs, the RESTORE and the SELECT SETTINGS
// it offers.
#pragma once
#include <array>
#include <string>
#include <string_view>

namespace kv {

// The menus' remembered entries for the run of the program (1 at the first use).
struct SettingsMenuState {
    int settingsChoice = 1;  // DEFAULT SETTINGS
    int directoryChoice = 1; // DEFAULT DIRECTORY
    int colourChoice = 1;    // COLOURS
};
extern SettingsMenuState settingsMenuState;

// What the settings menu asks of the program above it: the device switch that rebuilds the screen of the
// current device when the menu closes. Filled at start-up; null-checked.
struct SettingsMenuHooks {
    void (*switchDevice)(bool forcePanel, bool resetTransRecords) = nullptr;
};
inline SettingsMenuHooks settingsMenuHooks;

// The colour names of the colour table's numbers 0 … 15.
inline constexpr std::array<std::string_view, 16> kColourNames = {
    "BLACK",    "BLUE",       "GREEN",       "CYAN",       "RED",       "MAGENTA",       "BROWN",  "LIGHT GRAY",
    "DARK GRAY", "LIGHT BLUE", "LIGHT GREEN", "LIGHT CYAN", "LIGHT RED", "LIGHT MAGENTA", "YELLOW", "WHITE"};

// SETTINGS of the advanced key panel. settingsName is the name SAVE suggests and becomes the name last
// saved. Changes to the preferences are live at once; a RESTORE reaches the device records, and a key
// layout or colour display change the screen, when the menu closes, which rebuilds the current device's
// screen.
void settingsMenu(std::string& settingsName);

// RESTORE of the settings menu: a file over "*.set" in the settings directory is chosen and, after a
// question, read into the working copies; the settings directory follows it. True when a file was read.
bool restoreSettings();

// SELECT SETTINGS without the screen: a settings file chosen from the settings browser (QUIT.SET ends the
// program) and the measurement of the same name replace the five device records, and the channel labels
// are drawn anew at the next update. True when a file was accepted; the caller rebuilds the screen.
bool loadSelectedSettings();

} // namespace kv
