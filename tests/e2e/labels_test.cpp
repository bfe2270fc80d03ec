// The LIVE screen of a started program carries the values along both axes, and they follow the range.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "support/host/run_program.h"

namespace {

using kvtest::runProgram;

TEST(Program, DefaultLiveScreenShowsItsVerticalAndHorizontalLabels)
{
    auto run = runProgram("wait 2 s\nquit\n", {"--instrument", "none", "--text-log", "$DIR/text.log"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string log = run.file("text.log");
    // Channel 1 at its default range: 20 V a division around 0, AC coupled, the unit V.
    for (const char* text : {" 80.0", " 0.00", "-80.0", " V    ", "~", "0.00(\xC2\xB5sec)", "5.00", "10.00"})
        EXPECT_NE(log.find(text), std::string::npos) << text;
}

// Automatic ranging takes channel 1 from its default 20 V a division down to the range a 0.3 V sine fits;
// the labels beside the graticule follow each step, so the last ones drawn name that range.
TEST(Program, LiveLabelsFollowTheAutomaticRange)
{
    auto run = runProgram("wait 3 s\nquit\n", {"--ch1", "sine:200000:0.3", "--text-log", "$DIR/text.log"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::istringstream log(run.file("text.log"));
    const std::regex topLabel(R"(^1 20 left-centre 15 +(-?[0-9.]+)$)");
    const std::regex unitHeading(R"(^2 32 left-centre 15 ([ m])V +$)");
    std::string line, top, prefix;
    int topLabels = 0;
    for (std::smatch m; std::getline(log, line);) {
        if (std::regex_match(line, m, topLabel)) top = m[1], ++topLabels;
        if (std::regex_match(line, m, unitHeading)) prefix = m[1];
    }
    ASSERT_FALSE(top.empty());
    EXPECT_GT(topLabels, 1) << "labels redrawn as the range moved";
    const double fullScale = std::stod(top) * (prefix == "m" ? 1e-3 : 1.0);
    EXPECT_GE(fullScale, 0.3) << top << " " << prefix << "V";
    EXPECT_LE(fullScale, 0.8) << top << " " << prefix << "V";
}

} // namespace
