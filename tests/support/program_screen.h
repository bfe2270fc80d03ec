// A virtual PC whose screen the program has set up: graphics entered by initGraphics, the program's
// display and input state reset, optionally a mouse found by initMouse.
#pragma once
#include <string>
#include <vector>

#include "core/pending.h"
#include "core/shared_state.h"
#include "display/graphics_setup.h"
#include "display/screen_layout.h"
#include "platform/mouse.h"
#include "support/video_machine.h"
#include "ui/input.h"
#include "ui/mouse_cursor.h"

namespace kvtest {

inline void resetProgramScreenState()
{
    kv::graphicsState = kv::GraphicsState{};
    kv::screenLayout = kv::ScreenLayout{};
    kv::inputState = kv::InputState{};
    kv::mouseState = kv::MouseState{};
    kv::shared = kv::SharedState{};
    kv::pending.onCall = {};
}

struct ProgramScreen {
    explicit ProgramScreen(pc::Adapter adapter, int mouseButtons = 0) : pc(adapter)
    {
        resetProgramScreenState();
        kv::initGraphics();
        if (mouseButtons > 0) mouse = &pc::installMouse(pc.machine, mouseButtons);
        kv::initMouse();
        kv::pending.onCall = [this](std::string_view name) { calls.emplace_back(name); };
    }
    ~ProgramScreen()
    {
        kv::pending.onCall = {};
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
