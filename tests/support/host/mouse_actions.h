// Headless actions that move the machine's mouse and press or release its middle button, whichever
// button the script names.
#pragma once
#include "host/headless.h"
#include "platform/machine.h"
#include "platform/mouse.h"

namespace kvtest {

inline host::HeadlessActions middleButtonMouseActions(pc::Machine& m)
{
    host::HeadlessActions actions;
    actions.mouseMove = [&m](int x, int y) { m.mouse->moveTo(x, y); };
    actions.mouseButton = [&m](host::MouseButton, bool down) {
        if (down) m.mouse->press(pc::middleButton);
        else m.mouse->release(pc::middleButton);
    };
    return actions;
}

} // namespace kvtest
