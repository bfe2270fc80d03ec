// The settings menu (not built yet) and its RESTORE.
#include "prefs/settings_menu.h"

#include "filemgr/file_browser.h"
#include "files/file_io.h"
#include "files/file_name_entry.h"
#include "files/settings_files.h"
#include "model/not_built.h"
#include "model/preferences.h"
#include "ui/dialogs.h"

namespace kv {

void settingsMenu(std::string& settingsName) { reportNotBuilt("settingsMenu " + settingsName); }

bool restoreSettings()
{
    const FileChoice choice = fileBrowser(addBackslash(preferences.settingsDirectory.empty() ? currentDirectory() : preferences.settingsDirectory) + "*.set", false);
    if (choice.cancelled || choice.path.empty()) return false;
    if (!askYesNo(kDialogAt30x30, " Reading data from file: " + choice.path + " ? (Y/N)")) return false;
    if (!loadSettingsFile(choice.path)) return false;
    preferences.settingsDirectory = directoryPart(choice.path);
    return true;
}

} // namespace kv
