// The settings menu in the running program: the generator dialog's settings read back by the voltmeter from
// the instrument model's output, colours and port speed that change what the screen and the port show and
// come back in the next run through KV520.DEF, and the key layout of the current device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "host/png.h"
#include "support/host/meter_reader.h"
#include "support/host/run_program.h"

namespace {

using kvtest::MeterReader;
using kvtest::meterNumber;
using kvtest::repeat;
using kvtest::runProgram;

std::vector<std::string> defLines(const std::string& text)
{
    std::vector<std::string> out;
    size_t at = 0;
    for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) out.push_back(text.substr(at, end - at));
    return out;
}

// Opens SETTINGS from the advanced panel wherever the selection is: the bottom row, then the right end.
const std::string kOpenSettings = "key down\nkey down\n" + repeat("key right\n", 6) + "key enter\nwait 50 ms\n";

TEST(SettingsMenu, GeneratorDialogSetsWhatTheVoltmeterMeasures)
{
    // VOLT with six displays: 1 TRUE RMS, 3 DUTY CYCLE, 5 FREQUENCY of channel 1, which sees the generator.
    const std::string volt =
        "wait 300 ms\nkey esc\nwait 50 ms\nkey down\nkey down\nkey down\nkey enter\nwait 500 ms\n"
        "key right\nkey right\nkey enter\nkey enter\nkey end\nkey enter\n"
        "key down\nkey down\nkey down\nkey enter\nkey enter\n" + repeat("key down\n", 9) + "key enter\nkey esc\n"
        "key down\nkey down\nkey enter\nkey enter\n" + repeat("key down\n", 8) + "key enter\nkey esc\nkey esc\n";
    // GENERATOR is the second entry; the dialog opens on the entry chosen last.
    const std::string script = volt + kOpenSettings +
        "key down\nkey enter\n"
        "key enter\ntype 1000\nkey enter\n"                      // Frequentie 1000
        "key down\nkey enter\ntype 1\nkey enter\n"               // Signal soort 1, square
        "key down\nkey down\nkey enter\ntype 2\nkey enter\n"     // Amplitude 2 V
        "key esc\nkey esc\nwait 8 s\nscreenshot $DIR/square.png\n"
        "key enter\nwait 50 ms\nkey enter\n"
        "key up\nkey enter\ntype 20\nkey enter\n"                // Symetrie 20
        "key esc\nkey esc\nwait 8 s\nscreenshot $DIR/square20.png\n"
        "key enter\nwait 50 ms\nkey enter\n"
        "key up\nkey enter\ntype 2\nkey enter\n"                 // sine
        "key esc\nkey esc\nwait 8 s\nscreenshot $DIR/sine20.png\n"
        "key enter\nwait 50 ms\nkey enter\n"
        "key down\nkey enter\ntype 50\nkey enter\n"              // Symetrie 50
        "key esc\nkey esc\nwait 8 s\nscreenshot $DIR/sine.png\n"
        "key enter\nwait 50 ms\nkey enter\nkey up\nkey enter\ntype 3\nkey enter\n" // triangle
        "key esc\nkey esc\nwait 8 s\nscreenshot $DIR/triangle.png\n"
        "key enter\nwait 50 ms\nkey enter\nkey enter\ntype 4\nkey enter\n" // noise
        "key esc\nkey esc\nwait 8 s\nscreenshot $DIR/noise.png\n"
        "key enter\nwait 50 ms\nkey enter\nkey enter\ntype 6\nkey enter\n" // zero wave
        "key esc\nkey esc\nwait 8 s\nscreenshot $DIR/zero.png\n"
        "quit\n";
    const auto run = runProgram(script, {"--text-log", "$DIR/text.log"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.file("text.log").find(" SETTINGS CH1"), std::string::npos);
    const auto read = [&](const char* shot, int display) {
        const auto frame = host::readPng(run.dir + "/" + shot + ".png");
        EXPECT_TRUE(frame.has_value()) << shot;
        return frame ? MeterReader{*frame}.display(display) : std::string();
    };
    // A square of 2 V peak is 2 V RMS; its duty cycle follows the symmetry; 1 kHz is the synthesiser's
    // step just below it (998.4 Hz).
    EXPECT_NEAR(meterNumber(read("square", 1)), 2.0, 0.03) << read("square", 1);
    EXPECT_NEAR(meterNumber(read("square", 3)), 50, 1.0) << read("square", 3);
    EXPECT_NEAR(meterNumber(read("square", 5)), 1000, 3.0) << read("square", 5);
    EXPECT_NEAR(meterNumber(read("square20", 3)), 20, 1.0) << read("square20", 3);
    EXPECT_NEAR(meterNumber(read("square20", 5)), 1000, 3.0) << read("square20", 5);
    // A new waveform is loaded symmetric while the dialog is open, but leaving the settings menu applies the
    // device's whole generator record again, stored symmetry 20 % included: a sine whose positive half
    // lasts 20 % of the period. AC-coupled, its mean 2 x 2 / pi x (0.2 - 0.8) V is gone from the RMS.
    const double skewedMean = 2 * 2.0 / M_PI * (0.2 - 0.8);
    EXPECT_NEAR(meterNumber(read("sine20", 1)), std::sqrt(2.0 - skewedMean * skewedMean), 0.02) << read("sine20", 1);
    // A sine of 2 V peak and symmetry 50 %: 2 / sqrt 2 RMS.
    EXPECT_NEAR(meterNumber(read("sine", 1)), 2.0 / std::sqrt(2.0), 0.02) << read("sine", 1);
    EXPECT_NEAR(meterNumber(read("sine", 3)), 50, 1.0) << read("sine", 3);
    // A triangle, and noise spread evenly over the same span: 2 / sqrt 3 RMS.
    EXPECT_NEAR(meterNumber(read("triangle", 1)), 2.0 / std::sqrt(3.0), 0.02) << read("triangle", 1);
    // The meter sees part of the noise's 1024 random points in each measurement, so its RMS scatters more.
    EXPECT_NEAR(meterNumber(read("noise", 1)), 2.0 / std::sqrt(3.0), 0.1) << read("noise", 1);
    // The zero wave stands still on the zero line.
    EXPECT_NEAR(meterNumber(read("zero", 1)), 0.0, 0.01) << read("zero", 1);
}

// The share of the link's writes to the instrument's control port (37Ah, the strobes) that repeat the write
// before them: every strobe is made ten times in a row with SLOW IO, once with FAST IO.
double repeatedShare(const std::string& trace, const std::string& from, const std::string& to)
{
    const size_t a = trace.find("# " + from), b = trace.find("# " + to);
    if (a == std::string::npos || b == std::string::npos || b < a) return -1;
    std::istringstream lines(trace.substr(a, b - a));
    std::string line, previous;
    int writes = 0, repeats = 0;
    while (std::getline(lines, line)) {
        const size_t at = line.find(' ');
        if (at == std::string::npos || line.compare(at + 1, 8, "out 37A ") != 0) continue;
        const std::string access = line.substr(at + 1);
        ++writes;
        if (access == previous) ++repeats;
        previous = access;
    }
    return writes > 100 ? double(repeats) / writes : -1;
}

TEST(SettingsMenu, ColoursAndPortSpeedChangeAtOnceAndComeBackInTheNextRun)
{
    // LIVE measures meanwhile. SET COLOURS, BACKGROUND from LIGHT GREEN one down to LIGHT CYAN; then FAST IO
    // (entry 15, one up from SET COLOURS); SET DATA FILE TYPE ASCII.
    const std::string script = "wait 1 s\nscreenshot $DIR/before.png\nmark slow\nwait 300 ms\nmark menu\n" + kOpenSettings +
                               repeat("key down\n", 15) + "key enter\nkey enter\nkey down\nkey enter\nkey esc\n"
                               "key up\nkey enter\nscreenshot $DIR/menu.png\n"
                               + repeat("key up\n", 9) + "key enter\nkey down\nkey enter\nkey esc\n"
                               "wait 100 ms\nmark fast\nwait 300 ms\nmark end\nscreenshot $DIR/after.png\nquit\n";
    const auto first = runProgram(script, {"--trace-ports", "$DIR/ports.txt", "--text-log", "$DIR/text.log"});
    ASSERT_EQ(first.status, 0) << first.err;
    const auto before = host::readPng(first.dir + "/before.png");
    const auto after = host::readPng(first.dir + "/after.png");
    ASSERT_TRUE(before && after);
    // A pixel of the graticule's background, away from traces and lines.
    const auto background = [](const pc::Frame& f) { return f.pixels[size_t(40 * f.width + 100)]; };
    EXPECT_NE(background(*before), background(*after)) << "the background took the new colour";
    EXPECT_NE(first.file("text.log").find("FAST IO"), std::string::npos);

    const std::string trace = first.file("ports.txt");
    EXPECT_GT(repeatedShare(trace, "slow", "menu"), 0.85) << "SLOW IO makes every access ten times";
    const double fast = repeatedShare(trace, "fast", "end");
    EXPECT_GE(fast, 0.0);
    EXPECT_LT(fast, 0.5) << "FAST IO makes it once";

    const std::vector<std::string> def = defLines(first.file("C/KV520/KV520.DEF"));
    ASSERT_EQ(def.size(), 115u);
    EXPECT_EQ(def[12], "2") << "data file type ASCII";
    EXPECT_EQ(def[15], "11") << "BACKGROUND colour LIGHT CYAN";
    EXPECT_EQ(def[25], "0") << "FAST IO";

    // The next run on the same drive starts with them.
    const auto second = runProgram("wait 1 s\nscreenshot $DIR/start.png\nmark start\nwait 300 ms\nmark end\nquit\n",
                                   {"--trace-ports", "$DIR/ports.txt", "--drive", "C=" + first.dir + "/C"});
    ASSERT_EQ(second.status, 0) << second.err;
    const auto start = host::readPng(second.dir + "/start.png");
    ASSERT_TRUE(start);
    EXPECT_EQ(background(*start), background(*after));
    const double next = repeatedShare(second.file("ports.txt"), "start", "end");
    EXPECT_GE(next, 0.0);
    EXPECT_LT(next, 0.5);
}

TEST(SettingsMenu, SimpleMenuOfTheCurrentDeviceAndBackToTheAdvancedOne)
{
    // LIVE to the simple layout through SETTINGS; MISCELLANEOUS (simple key 8, selected now) and its
    // ADVANCED MENU back; then the device menu to HOLD, which kept the advanced layout.
    const std::string script = "wait 1 s\n" + kOpenSettings + "key enter\nwait 200 ms\nmark simple\nscreenshot $DIR/simple.png\n"
                               "key enter\nkey enter\nwait 200 ms\nmark advanced\n"
                               "key esc\nwait 50 ms\nkey down\nkey enter\nwait 500 ms\nmark hold\nquit\n";
    const auto run = runProgram(script, {"--instrument", "none", "--text-log", "$DIR/text.log"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string log = run.file("text.log");
    const size_t simple = log.find("MISCELLANEOUS");
    ASSERT_NE(simple, std::string::npos) << log;
    const size_t back = log.find("SETTINGS  ", simple);
    ASSERT_NE(back, std::string::npos) << "the advanced panel again";
    EXPECT_LT(log.find("PRINT MEASUREMENT"), back) << "the simple panel's keys";
    EXPECT_NE(log.find("HOLD", back), std::string::npos);
    EXPECT_EQ(log.find("MISCELLANEOUS", back), std::string::npos) << "HOLD kept the advanced panel";
}

} // namespace
