// A virtual PC whose screen the program has set up: graphics entered by initGraphics, the program's
// display and input state reset, optionally a mouse found by initMouse.
#pragma once
#include <string>
#include <vector>

#include "model/layer_reset.h"
#include "screen/layer_reset.h"
#include "screen/graphics_setup.h"
#include "screen/screen_layout.h"
#include "platform/mouse.h"
#include "support/video_machine.h"
#include "screen/input.h"
#include "screen/mouse_cursor.h"
#include "support/stand_in_calls.h"

namespace kvtest {

inline void resetProgramScreenState()
{
    kv::resetModelLayer();
    kv::resetScreenLayer();
    kvtest::observeStandIns({});
}

// Stands in for the print of the layers above: a print-screen request served by a poll shows as the call
// "printScreen".
inline void printScreenStandIn() { kvtest::standInCalled("printScreen"); }

struct ProgramScreen {
    explicit ProgramScreen(pc::Adapter adapter, int mouseButtons = 0) : pc(adapter)
    {
        resetProgramScreenState();
        kv::initGraphics();
        if (mouseButtons > 0) mouse = &pc::installMouse(pc.machine, mouseButtons);
        kv::initMouse();
        kv::inputHooks.printScreen = printScreenStandIn;
        kvtest::observeStandIns([this](std::string_view name) { calls.emplace_back(name); });
    }
    ~ProgramScreen()
    {
        kvtest::observeStandIns({});
        resetProgramScreenState();
    }
    ProgramScreen(const ProgramScreen&) = delete;
    ProgramScreen& operator=(const ProgramScreen&) = delete;

    // Colour number of a pixel as the adapter shows it (all planes).
    int pixel(int x, int y) { return pc.video().pixel(x, y); }

    VideoMachine pc;
    pc::Mouse* mouse = nullptr;
    std::vector<std::string> calls; // the stand-ins called, in order
};

} // namespace kvtest
