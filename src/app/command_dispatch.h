// The command dispatch: every key of both key layouts to its command, the help topics of the panel keys,
// and the MISCELLANEOUS menu of the simple layout.
#pragma once
#include <cstdint>
#include <string_view>

#include "model/shared_state.h"

namespace kv {

struct DispatchState {
    int16_t commandPreset = 0;      // preset handed to the commands that take one; 0 makes them ask
    int16_t miscellaneousChoice = 1; // item of MISCELLANEOUS chosen last; lives for the run
};

extern DispatchState dispatch;

// Acts once on inputState's key for the current device, with the layout of its record (2 advanced,
// 1 simple; any other layout ignores the key). Called by the main loop and the rolling recorder.
void dispatchKey();
void advancedDispatch();
void simpleDispatch();

// The help topic of a panel key of a device in a layout, as the help viewer takes it; empty when the key
// has none (in the record's present state).
std::string_view advancedHelpTopic(DeviceKind device, int key, uint8_t frozen, uint8_t spectrumLogAxis);
std::string_view simpleHelpTopic(DeviceKind device, int key);

// MISCELLANEOUS of the simple menu: switch the layout, save the settings, or quit.
void miscellaneousMenu();

} // namespace kv
