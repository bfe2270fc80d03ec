// The program walked through its five devices with the device menu, as a user would, and left through the
// menu's QUIT.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/host/run_program.h"

namespace {

TEST(DeviceWalk, EveryDeviceShowsItsOwnScreenAndQuitEndsTheProgram)
{
    std::string script = "wait 300 ms\nscreenshot $DIR/d1.png\n";
    for (int d = 2; d <= 5; ++d) {
        // Esc opens the device menu on the device shown; one item down is the next device. The running
        // spectrum analysis takes the first Esc for itself: it stops and freezes the device.
        if (d == 4) script += "key esc\nwait 50 ms\n";
        // The switch may program the generator word by word (SLOW IO): give each device time to start.
        script += "key esc\nwait 50 ms\nkey down\nkey enter\nwait 2 s\n";
        script += "screenshot $DIR/d" + std::to_string(d) + ".png\n";
    }
    // From TRANS one item down is QUIT.
    script += "key esc\nwait 50 ms\nkey down\nkey enter\nwait 200 ms\n";
    script += "screenshot $DIR/after-quit.png\n"; // never reached when QUIT ends the program
    const auto run = kvtest::runProgram(script, {"--instrument", "none"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::set<std::string> screens;
    for (int d = 1; d <= 5; ++d) {
        const std::string png = run.file("d" + std::to_string(d) + ".png");
        EXPECT_EQ(png.substr(0, 4), "\x89PNG") << d;
        screens.insert(png);
    }
    EXPECT_EQ(screens.size(), 5u) << "each device has a screen of its own";
    EXPECT_EQ(run.file("after-quit.png"), "") << "QUIT ended the program";
}

} // namespace
