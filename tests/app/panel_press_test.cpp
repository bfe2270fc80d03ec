// A left press in the main loop's poll reaches the key panel through the hook the program installs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/device_defaults.h"
#include "model/program_memory.h"
#include "platform/graph.h"
#include "platform/mouse.h"
#include "screen/graphics_setup.h"
#include "screen/input.h"
#include "screen/mouse_cursor.h"
#include "support/app/program_machine.h"
#include "ui/key_panel.h"

namespace {

// Each click presses and releases a button on the installed two-button mouse and then runs one
// poll, so every check reads the key that this single poll left in inputState.
TEST(Mouse, ALeftPressAsksTheKeyPanelWhenADeviceIsCurrent)
{
    kvtest::ProgramMachine machine;
    kv::initGraphics();
    pc::Mouse& mouse = pc::installMouse(machine.machine, 2);
    kv::initMouse();
    auto click = [&](int button) {
        mouse.press(button);
        mouse.release(button);
        kv::pollInput();
    };

    click(pc::leftButton);
    // A left press already yields Enter before program memory is allocated, when there are no
    // device records to consult.
    EXPECT_EQ(kv::inputState.key, kv::kKeyEnter) << "with no device records yet";

    ASSERT_TRUE(kv::allocateProgramMemory());
    kv::loadDefaults();
    click(pc::leftButton);
    EXPECT_EQ(kv::inputState.key, kv::kKeyEnter);
    EXPECT_TRUE(kv::inputState.fromMouse);
    // With the pointer still at its start, the panel keeps item 1 both selected and marked.
    EXPECT_EQ(kv::keyPanel.selectedItem, 1) << "a press above the panel selects nothing";
    EXPECT_EQ(kv::keyPanel.markedItem, 1);

    mouse.moveTo(150, pc::getMaxY() - 30); // the second key of the middle row
    click(pc::leftButton);
    EXPECT_EQ(kv::inputState.key, kv::kKeyEnter) << "a key of the panel is run with Enter";
    EXPECT_EQ(kv::keyPanel.selectedItem, 8);
    EXPECT_EQ(kv::keyPanel.markedItem, 8) << "and carries the highlight";
    // A right click yields Esc.
    click(pc::rightButton);
    EXPECT_EQ(kv::inputState.key, kv::kKeyEsc);
}

} // namespace

namespace {

} // namespace
