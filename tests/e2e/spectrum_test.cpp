// The SPECTRUM device of the running program against the instrument model and its default generator
// (channel 1: a 2000 Hz sine of 1 V peak), reached and driven with the keys as a user would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/png.h"
#include "support/golden.h"
#include "support/host/run_program.h"

namespace {

// Screen geometry of the trace area on the VGA screen: column c of 0 … 500 is x = 70 + c; rows 20 (top)
// to 276 (bottom, the spectrum's zero).
constexpr int kLeft = 70, kTop = 20, kBottom = 276;

TEST(SpectrumProgram, TheGeneratorsSineShowsAsOneLineAt2000HzOfAboutOneVolt)
{
    // Esc opens the device menu; SPECTRUM is two items below LIVE. The analysis starts at once; Esc stops
    // it, F4 steps the frequency range from 50 MHz down to 5 kHz, Enter on the first panel key (LIVE)
    // lets it run again while the automatic range settles, and Esc freezes the last spectrum.
    std::string script = "wait 1 s\nkey esc\nwait 50 ms\nkey down\nkey down\nkey enter\nwait 1 s\nkey esc\nwait 50 ms\n";
    for (int i = 0; i < 12; ++i) script += "key f4\n";
    script += "key enter\nwait 3 s\nkey esc\nwait 100 ms\nscreenshot $DIR/spectrum.png\nquit\n";
    const auto run = kvtest::runProgram(script, {"--text-log", "$DIR/text.log"});
    ASSERT_EQ(run.status, 0) << run.err;

    // The axes: 0 … 4882.81 Hz across the 500 columns, 0 … 2 V from the bottom to the top (the 2 V range,
    // where a 1 V sine fits).
    const std::string log = run.file("text.log");
    EXPECT_NE(log.find("566 291 right-bottom 15 4882.81\n"), std::string::npos);
    const size_t top = log.rfind("\n1 20 left-centre 15 ");
    ASSERT_NE(top, std::string::npos);
    EXPECT_EQ(log.substr(top + 1, log.find('\n', top + 1) - top - 1), "1 20 left-centre 15   2.00");
    EXPECT_NE(log.find("1 148 left-centre 15   1.00\n", top - 200), std::string::npos);

    const auto frame = host::readPng(run.dir + "/spectrum.png");
    ASSERT_TRUE(frame);
    const auto pixel = [&](int x, int y) { return frame->pixels[size_t(y * frame->width + x)]; };
    // The trace's colour is what an empty bin shows: one row above the bottom line.
    const uint32_t trace = pixel(kLeft + 5, kBottom - 1);
    // Column c draws from bin c's value towards bin c + 1's, so the rise to a line reaches its top in the column
    // before it: the line's own column is the last one that reaches the top.
    int peakColumn = -1, peakRow = kBottom;
    for (int c = 1; c < 500; ++c)
        for (int y = kTop + 1; y < kBottom; ++y)
            if (pixel(kLeft + c, y) == trace && y <= peakRow) {
                peakRow = y;
                peakColumn = c;
            }
    const double hzPerColumn = 4882.8125 / 500;
    const double volts = 2.0 * (kBottom - peakRow) / (kBottom - kTop);
    // Each column is one bin: the line stands at its frequency, within half a bin.
    EXPECT_NEAR(peakColumn * hzPerColumn, 2000, 0.5 * hzPerColumn) << peakColumn;
    // 2000 Hz lies a fifth of a bin off the nearest bin: the rectangle window shows 0.935 of the amplitude.
    EXPECT_NEAR(volts, 0.935, 0.03) << peakRow;
    // Nothing else stands out: every other column stays within a tenth of the line.
    for (int c = 1; c < 500; ++c) {
        if (std::abs(c - peakColumn) <= 2) continue;
        for (int y = kTop + 1; y < kBottom - 26; ++y) ASSERT_NE(pixel(kLeft + c, y), trace) << c << " " << y;
    }
    EXPECT_TRUE(kvtest::matchesGolden(*frame, "e2e/golden/spectrum-2000hz.png"));
}

} // namespace
