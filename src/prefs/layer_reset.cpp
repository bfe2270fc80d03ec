// The reset of this layer's records.
#include "prefs/layer_reset.h"

#include "prefs/generator_dialog.h"
#include "prefs/settings_menu.h"

namespace kv {

void resetPrefsLayer()
{
    settingsMenuState = SettingsMenuState{};
    settingsMenuHooks = SettingsMenuHooks{};
    generatorDialogState = GeneratorDialogState{};
}

} // namespace kv
