// The record screen with the program's command state at its start, for tests of the commands that a user
// drives through popups, menus and number entries.
#pragma once
#include "app/app_state.h"
#include "app/channel_settings.h"
#include "app/scope_commands.h"
#include "support/display/record_screen.h"

namespace kvtest {

struct CommandScreen : RecordScreen {
    CommandScreen()
    {
        kv::app = kv::AppState{};
        kv::scopeCommands = kv::ScopeCommandsState{};
        kv::channelMenus = kv::ChannelSettingsState{};
    }
};

} // namespace kvtest
