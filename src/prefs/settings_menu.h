// The settings menu DEFAULT SETTINGS (not built yet) and the RESTORE it offers.
#pragma once
#include <string>

namespace kv {

// SETTINGS; settingsName is the name SAVE SETTINGS suggests and becomes the name last saved.
void settingsMenu(std::string& settingsName);

// RESTORE of the settings menu: a file over "*.set" in the settings directory is chosen and, after a
// question, read into the working copies; the settings directory follows it. True when a file was read.
bool restoreSettings();

} // namespace kv
