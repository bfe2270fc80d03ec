// A virtual PC with one display adapter, installed for the service calls, for tests of the screen.
#pragma once
#include "platform/clock.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/video.h"

namespace kvtest {

struct VideoMachine {
    explicit VideoMachine(pc::Adapter adapter)
    {
        pc::installVideo(machine, adapter);
        pc::install(&machine);
    }
    ~VideoMachine() { pc::install(nullptr); }
    // Enters graphics with detection and then the given mode of the adapter.
    void graphics(int mode)
    {
        int driver = pc::detectDriver, detected = 0;
        pc::initGraph(driver, detected, "");
        pc::setGraphMode(mode);
    }
    pc::Video& video() { return *machine.video; }
    pc::Frame frame()
    {
        pc::Frame f;
        video().present(f);
        return f;
    }

    pc::VirtualClock clock;
    pc::Machine machine{clock};
};

} // namespace kvtest
