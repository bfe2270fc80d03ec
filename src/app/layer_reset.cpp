// The reset of this layer's records.
#include "app/layer_reset.h"

#include "app/app_state.h"
#include "app/channel_settings.h"
#include "app/command_dispatch.h"
#include "app/device_switch.h"
#include "app/scope_commands.h"
#include "app/startup.h"

namespace kv {

// Each of the six records is value-initialised from its member initialisers, so the dispatch, for
// example, returns to commandPreset 0 and miscellaneousChoice 1.
void resetAppLayer()
{
    app = AppState{};
    channelMenus = ChannelSettingsState{};
    dispatch = DispatchState{};
    deviceSwitch = DeviceSwitchState{};
    scopeCommands = ScopeCommandsState{};
    startup = StartupState{};
}

} // namespace kv
