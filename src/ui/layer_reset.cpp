// The reset of this layer's records.
#include "ui/layer_reset.h"

#include "ui/key_panel.h"
#include "ui/popup.h"
#include "ui/window.h"

namespace kv {

void resetUiLayer()
{
    keyPanel = KeyPanelState{};
    popups = PopupState{};
    windowState = WindowState{};
}

} // namespace kv
