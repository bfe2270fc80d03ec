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

// Without an instrument every measurement ends without data; each device says why where its traces (VOLT:
// its meter) are, in the words of the start-up screen, and not only there. With the instrument model the
// words never appear.
TEST(DeviceWalk, WithoutAnInstrumentEveryDeviceSaysSoOnItsScreen)
{
    std::string script = "wait 300 ms\n";
    for (int d = 2; d <= 5; ++d) {
        if (d == 4) script += "key esc\nwait 50 ms\n";
        script += "key esc\nwait 50 ms\nkey down\nkey enter\nwait 2 s\n";
    }
    script += "quit\n";
    const auto none = kvtest::runProgram(script, {"--instrument", "none", "--text-log", "$DIR/text.log"});
    ASSERT_EQ(none.status, 0) << none.err;
    const std::string log = none.file("text.log");
    // The start-up screen's line, then one on each device's screen: across the trace area near its top (x
    // 320, y 32), below the meter's panel in VOLT.
    const char* titles[] = {"OSCILLOSCOPE LIVE", "OSCILLOSCOPE HOLD", "SPECTRUM ANALYZER", "Digital multimeter", "TRANSIENT RECORDER"};
    size_t at = log.find(" KV520 not found \n");
    ASSERT_NE(at, std::string::npos) << "the start-up screen";
    for (const char* title : titles) {
        SCOPED_TRACE(title);
        at = log.find(title, at);
        ASSERT_NE(at, std::string::npos);
        const size_t notice = log.find(" KV520 not found \n", at);
        ASSERT_NE(notice, std::string::npos);
        const size_t lineStart = log.rfind('\n', notice) + 1;
        const std::string line = log.substr(lineStart, notice - lineStart);
        if (std::string(title) == "Digital multimeter") EXPECT_EQ(line.rfind("320 ", 0), 0u) << line;
        else EXPECT_EQ(line.rfind("320 32 centre-top ", 0), 0u) << line;
        at = notice;
    }

    const auto model = kvtest::runProgram(script, {"--text-log", "$DIR/text.log"});
    ASSERT_EQ(model.status, 0) << model.err;
    EXPECT_EQ(model.file("text.log").find("not found"), std::string::npos);
}

} // namespace
