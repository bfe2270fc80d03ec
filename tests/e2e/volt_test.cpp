// The voltmeter as a user meets it: VOLT chosen in the device menu, six displays set up through the
// DISPLAYS menu, and the readings of the instrument model's default generator read off the screen.
#include <gtest/gtest.h>

#include <string>

#include "host/png.h"
#include "support/host/meter_reader.h"
#include "support/host/run_program.h"

namespace {

using kvtest::MeterReader;
using kvtest::meterNumber;

TEST(Voltmeter, ShowsRmsPeakToPeakAndFrequencyOfTheGenerator)
{
    const std::string script =
        "wait 300 ms\n"
        // Esc opens the device menu on LIVE; VOLT is three items down.
        "key esc\nwait 50 ms\nkey down\nkey down\nkey down\nkey enter\nwait 500 ms\n"
        // DISPLAYS (two keys right of MEASURE): six displays, display 3 PEAK-PEAK, display 5 FREQUENCY.
        "key right\nkey right\nkey enter\n"
        "key enter\nkey end\nkey enter\n"
        "key down\nkey down\nkey down\nkey enter\nkey enter\nkey down\nkey enter\nkey esc\n"
        "key down\nkey down\nkey enter\nkey enter\n"
        "key down\nkey down\nkey down\nkey down\nkey down\nkey down\nkey down\nkey down\nkey enter\nkey esc\n"
        "key esc\n"
        "wait 8 s\n"
        "screenshot $DIR/six.png\n"
        "quit\n";
    const auto run = kvtest::runProgram(script, {"--text-log", "$DIR/text.log"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string log = run.file("text.log");
    EXPECT_NE(log.find("Digital multimeter"), std::string::npos);
    for (const char* heading : {"PEAK-PEAK", "FREQUENCY", " 2.0  V~"})
        EXPECT_NE(log.find(heading), std::string::npos) << heading;

    const auto frame = host::readPng(run.dir + "/six.png");
    ASSERT_TRUE(frame.has_value());
    const MeterReader meter{*frame};
    const std::string rms = meter.display(1), peakToPeak = meter.display(3), frequency = meter.display(5);
    EXPECT_NEAR(meterNumber(rms), 0.707, 0.015) << rms;
    EXPECT_NEAR(meterNumber(peakToPeak), 2.0, 0.05) << peakToPeak;
    EXPECT_NEAR(meterNumber(frequency), 2000, 10) << frequency;
    EXPECT_EQ(rms.size(), 6u) << rms << ": four decimals in the 2 V range";
    EXPECT_NEAR(meterNumber(meter.display(2)), 0, 0.001) << "channel 2 sees 0 V";
}

} // namespace
