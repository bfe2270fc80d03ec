// SELECT SETTINGS from the key panel, the title's mouse area and Esc of the simple menu.
#include "app/select_settings.h"

#include <cctype>
#include <string>

#include "app/device_switch.h"
#include "display/axis_labels.h"
#include "filemgr/file_browser.h"
#include "files/data_files.h"
#include "files/file_io.h"
#include "files/settings_files.h"
#include "model/preferences.h"
#include "model/shared_state.h"
#include "platform/machine.h"

namespace kv {

namespace {
constexpr std::string_view kQuitSettings = "QUIT.SET";

bool isQuitSettings(std::string_view name)
{
    if (name.size() != kQuitSettings.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != kQuitSettings[i]) return false;
    return true;
}
} // namespace

bool selectSettings()
{
    const FileChoice choice = settingsBrowser(preferences.settingsDirectory, "*.set", false);
    if (choice.cancelled || choice.path.empty()) return false;
    if (isQuitSettings(namePart(choice.path))) pc::halt(1);
    if (!loadSettingsFile(choice.path)) return false;
    readDataFile(withoutExtension(choice.path), false);
    commitWorkingCopies();
    resetLabelState();
    shared.previousDevice = 0;
    switchDevice(true, false);
    return true;
}

} // namespace kv
