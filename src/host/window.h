// The SDL2 window host: the program runs on its own thread; this thread shows its screen, feeds it
// keys and mouse, and plays the speaker.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/options.h"
#include "platform/machine.h"

namespace host {

struct WindowConfig {
    int scale = 0;              // 0 = fit the desktop
    bool fullscreen = false;
    WindowRenderer renderer = WindowRenderer::Software;
    std::string screenshotDir = ".";
    std::function<void()> swapCable; // Ctrl+Shift+P: the one-port PC's cable to the other device
    std::function<void()> onPump;    // called on the program's thread at every input service
};

// Opens the window and runs program() on a second thread until it ends. Returns false with a message
// when no window can be opened (no display); the program is not started then. When the program leaves a
// request to end (the window closed, a signal) waiting beyond the grace time, the window is closed,
// restore runs and the process ends (endUnhonoured).
bool runWindow(pc::Machine& machine, const WindowConfig& config, const std::function<void()>& program,
               const std::function<void()>& restore, std::string& error);

} // namespace host
