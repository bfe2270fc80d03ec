// The crosshair on a running LIVE screen: the digit keys move it and the readouts follow, absolute first,
// then relative to a reference set with ".".
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/host/run_program.h"

namespace {

// The texts written at a readout place, in order ("x y" of the text log).
std::vector<std::string> writtenAt(const std::string& log, const std::string& place)
{
    std::istringstream in(log);
    std::vector<std::string> out;
    const std::regex line("^" + place + R"( left-bottom (\d+) (.*)$)");
    std::smatch m;
    for (std::string l; std::getline(in, l);)
        if (std::regex_match(l, m, line)) out.push_back(m[1].str() + "|" + m[2].str());
    return out;
}

TEST(CrosshairProgram, DigitKeysMoveTheCrosshairAndTheReadoutsFollow)
{
    // The model's generator on channel 1; the automatic range settles on the 200 mV range (50 mV a
    // division) and the screen spans 10 µs. The crosshair starts at column 250 on the centre line, the
    // reference at column 0 on the centre line.
    const std::string script = "wait 3 s\n"
                               "key 6\n" // 50 columns right: 300 of 500 columns, 6 µs
                               "key 8\n" // a quarter of the half height up: one division, 50 mV
                               "key .\n" // the reference at the crosshair: everything reads 0
                               "key 6\nkey 6\n" // 100 columns further: 2 µs later
                               "key 2\n"        // back down one division: -50 mV
                               "screenshot $DIR/crosshair.png\nquit\n";
    const auto run = kvtest::runProgram(script, {"--text-log", "$DIR/text.log"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string log = run.file("text.log");
    const std::string micro = "\xC2\xB5";
    // Readouts are inverted (drawn in the background colour 0); the channel 2 place is blank in CH 1.
    const std::vector<std::string> time = writtenAt(log, "568 291");
    const std::vector<std::string> channel1 = writtenAt(log, "320 18");
    ASSERT_GE(time.size(), 4u);
    ASSERT_GE(channel1.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(time.end() - 4, time.end()),
              (std::vector<std::string>{"0| 6.000" + micro + "s", "0| 0.000 s", "0| 1.000" + micro + "s",
                                        "0| 2.000" + micro + "s"}));
    EXPECT_EQ(std::vector<std::string>(channel1.end() - 3, channel1.end()),
              (std::vector<std::string>{"0| 50.00m", "0| 0.000 ", "0|-50.00m"}));
    EXPECT_EQ(log.find("1 20 left-centre 15   200.", log.rfind("1 20 left-centre 15 ")),
              log.rfind("1 20 left-centre 15 "))
        << "the readouts are read against the 200 mV range";
    const std::vector<std::string> channel2 = writtenAt(log, "400 18");
    ASSERT_FALSE(channel2.empty());
    EXPECT_EQ(channel2.back(), "15|         ");
}

} // namespace
