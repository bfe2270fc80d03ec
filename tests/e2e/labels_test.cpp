// The default LIVE screen of a started program carries the values along both axes.
#include <gtest/gtest.h>

#include "support/run_program.h"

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

} // namespace
