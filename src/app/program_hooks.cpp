// The program's handlers behind the lower layers' hooks.
#include "app/program_hooks.h"

#include "app/command_dispatch.h"
#include "app/device_switch.h"
#include "app/mouse_commands.h"
#include "display/axis_labels.h"
#include "display/crosshair.h"
#include "instrument/acquisition.h"
#include "model/shared_state.h"
#include "modes/mode_options.h"
#include "modes/positions.h"
#include "modes/transient.h"
#include "prefs/settings_menu.h"
#include "print/hard_copy.h"
#include "screen/input.h"
#include "ui/key_panel.h"

namespace kv {

namespace {
// Auto-ranging moved a shown channel's range: the labels follow at once, and on a trace device the
// crosshair's values are read on the new scale.
void rangesChanged()
{
    updateLabels();
    if (isTraceDevice(DeviceKind(shared.currentDevice))) refreshReadouts(79);
}
} // namespace

void installProgramHooks()
{
    acquisitionHooks.rangesChanged = rangesChanged;
    inputHooks.printScreen = printScreen;
    inputHooks.leftPress = selectPanelKeyAt;
    modeOptionHooks.titleLine = drawTitleLine;
    modeOptionHooks.pageText = drawPageText;
    modeOptionHooks.transFileLine = drawTransFileLine;
    settingsMenuHooks.switchDevice = switchDevice;
    positionHooks.runMouseArea = runMouseArea;
    transientHooks.dispatchKey = dispatchKey;
    transientHooks.drawFileLine = drawTransFileLine;
}

} // namespace kv
