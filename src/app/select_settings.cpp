// SELECT SETTINGS from the key panel, the title's mouse area and Esc of the simple menu.
#include "app/select_settings.h"

#include <string>

#include "app/device_switch.h"
#include "display/axis_labels.h"
#include "filemgr/file_browser.h"
#include "files/data_files.h"
#include "files/file_io.h"
#include "files/settings_files.h"
#include "model/preferences.h"
#include "model/shared_state.h"

namespace kv {

bool selectSettings()
{
    const FileChoice choice = settingsBrowser(preferences.settingsDirectory, "*.set", false);
    if (choice.cancelled || choice.path.empty()) return false;
    if (!loadSettingsFile(choice.path)) return false;
    readDataFile(withoutExtension(choice.path), false);
    commitWorkingCopies();
    resetLabelState();
    shared.previousDevice = 0;
    switchDevice(true, false);
    return true;
}

} // namespace kv
