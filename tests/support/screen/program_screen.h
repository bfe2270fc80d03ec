// A virtual PC whose screen the program has set up: graphics entered by initGraphics, the program's
// display and input state reset, optionally a mouse found by initMouse.
#pragma once
#include <string>
#include <vector>

#include "model/layer_reset.h"
#include "model/not_built.h"
#include "screen/layer_reset.h"
#include "screen/graphics_setup.h"
#include "screen/screen_layout.h"
#include "platform/mouse.h"
#include "support/video_machine.h"
#include "screen/input.h"
#include "screen/mouse_cursor.h"
#include "support/model/not_built_log.h"

namespace kvtest {

inline void resetProgramScreenState()
{
    kv::resetModelLayer();
    kv::resetScreenLayer();
    kvtest::observeNotBuilt({});
}

// Stands in for the print of the layers above: a print-screen request served by a poll shows as the call
// "printScreen" among the entry points not built.
inline void printScreenStandIn() { kv::reportNotBuilt("printScreen"); }

struct ProgramScreen {
    explicit ProgramScreen(pc::Adapter adapter, int mouseButtons = 0) : pc(adapter)
    {
        resetProgramScreenState();
        kv::initGraphics();
        if (mouseButtons > 0) mouse = &pc::installMouse(pc.machine, mouseButtons);
        kv::initMouse();
        kv::inputHooks.printScreen = printScreenStandIn;
        kvtest::observeNotBuilt([this](std::string_view name) { calls.emplace_back(name); });
    }
    ~ProgramScreen()
    {
        kvtest::observeNotBuilt({});
        resetProgramScreenState();
    }
    ProgramScreen(const ProgramScreen&) = delete;
    ProgramScreen& operator=(const ProgramScreen&) = delete;

    // Colour number of a pixel as the adapter shows it (all planes).
    int pixel(int x, int y) { return pc.video().pixel(x, y); }

    VideoMachine pc;
    pc::Mouse* mouse = nullptr;
    std::vector<std::string> calls; // entry points of parts not built yet, in the order called
};

} // namespace kvtest
