// The scope commands and channel settings in the running program: keys typed into the headless host reach
// them through the key dispatch, and what they change shows on the screen's text log.
#include <gtest/gtest.h>

#include <string>

#include "support/host/run_program.h"

namespace {

using kvtest::runProgram;

// The text of the log after the first occurrence of marker ("" when the marker is missing).
std::string after(const std::string& log, const std::string& marker)
{
    const size_t at = log.find(marker);
    return at == std::string::npos ? std::string() : log.substr(at + marker.size());
}

TEST(Commands, F3SlowsTheTimeBaseOfLiveAndTheAxisFollows)
{
    auto run = runProgram("wait 2 s\nkey F3\nwait 200 ms\nquit\n", {"--instrument", "none", "--text-log", "$DIR/text.log"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string log = run.file("text.log");
    // LIVE starts at 1 µs per division; one step slower is 2 µs, 20 µs across the screen.
    const std::string start = after(log, "566 291 right-bottom 15 10.00\n");
    ASSERT_FALSE(start.empty()) << log;
    EXPECT_NE(start.find("566 291 right-bottom 15 20.00\n"), std::string::npos) << log;
}

TEST(Commands, Ch1SetOpensTheChannelMenuAndCouplingChangesInIt)
{
    // Key 4 of the advanced panel is CH1 SET; its second item switches the coupling.
    auto run = runProgram("wait 2 s\nkey Right\nkey Right\nkey Right\nkey Enter\nwait 200 ms\nkey Down\nkey Enter\n"
                          "wait 100 ms\nkey Esc\nwait 200 ms\nquit\n",
                          {"--instrument", "none", "--text-log", "$DIR/text.log"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string log = run.file("text.log");
    const std::string menu = after(log, " SETTINGS CH1\n");
    ASSERT_FALSE(menu.empty()) << log;
    const std::string items = after(menu, "COUPLING AC\n");
    EXPECT_NE(items.find("UNITS/OFFSET\n"), std::string::npos) << log;
    EXPECT_EQ(items.find("CH INPUT MODE"), std::string::npos) << "channel 1 has no input mode";
    EXPECT_NE(items.find("COUPLING DC\n"), std::string::npos) << log;
}

TEST(Commands, AClickActsOnThePanelKeyUnderThePointerHoweverLongAfterTheLastOne)
{
    // HOLD (the device menu's second item), ONE SHOT clicked at (50, 305), then after a pause WRITE DISK
    // clicked at (370, 341). The second click must open WRITE DISK's file-name entry, whatever the pause:
    // the pointer moves and presses between the program's position read and its press-count read.
    for (const char* pause : {"1 s", "2 s", "3 s"}) {
        auto run = runProgram(std::string("wait 500 ms\nkey esc\nkey down\nkey enter\nwait 1 s\n"
                                          "mouse click left 50 305\nwait ") +
                                  pause + "\nmouse click left 370 341\nwait 500 ms\nquit\n",
                              {"--text-log", "$DIR/text.log"});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string log = run.file("text.log");
        EXPECT_NE(log.find("Syntax: drive:\\path\\filename (no .ext !)"), std::string::npos)
            << "after a pause of " << pause << " the click on WRITE DISK opened no file-name entry";
    }
}

} // namespace
