// The reset of this layer's records.
#include "files/layer_reset.h"

#include "files/settings_files.h"

namespace kv {

void resetFilesLayer()
{
    settingsFiles = SettingsFilesState{};
}

} // namespace kv
