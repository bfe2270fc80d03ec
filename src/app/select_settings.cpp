// SELECT SETTINGS from the key panel, the title's mouse area and Esc of the simple menu.
#include "app/select_settings.h"

#include "app/device_switch.h"
#include "model/shared_state.h"
#include "prefs/settings_menu.h"

namespace kv {

bool selectSettings()
{
    if (!loadSelectedSettings()) return false;
    shared.previousDevice = 0;
    switchDevice(true, false);
    return true;
}

} // namespace kv
