// The standard settings files that come with the program, in a fresh start as a new user meets them: the
// list of SELECT SETTINGS offers each under its description, and each, once loaded, shows the instrument
// model's generator (channel 1: a 2 kHz sine of 1 V peak, 50 Hz where a file sets the generator so).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "host/png.h"
#include "support/host/meter_reader.h"
#include "support/host/run_program.h"

namespace {

std::string repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The descriptions in the order the list sorts them.
const std::vector<std::string> kDescriptions = {
    "AUDIO SPECTRUM TO 20 KHZ", "GENERATOR IN HOLD", "GENERATOR IN LIVE",   "GENERATOR IN SPECTRUM",
    "GENERATOR IN TRANS",       "GENERATOR IN VOLT", "MAINS 50 HZ IN LIVE", "SLOW RECORDING IN TRANS",
};

// SETTINGS is the last key of the advanced panel; SELECT SETTINGS the third entry of its menu. The list
// opens on its first entry.
std::string selectStandardSetting(const std::string& description)
{
    const auto at = std::find(kDescriptions.begin(), kDescriptions.end(), description);
    return "wait 300 ms\n" + repeat("key right\n", 17) + "key enter\nwait 50 ms\nkey down\nkey down\nkey enter\nwait 100 ms\n" +
           repeat("key down\n", int(at - kDescriptions.begin())) + "key enter\nwait 300 ms\n";
}

// The trace area of the VGA screen: x = 70 + column, rows 20 (top) to 276 (bottom), 148 the zero line of
// the oscilloscope devices.
constexpr int kLeft = 70, kTop = 20, kBottom = 276, kCentre = 148;

struct Screen {
    pc::Frame frame;
    uint32_t at(int x, int y) const { return frame.pixels[size_t(y * frame.width + x)]; }
    // The colour of the one trace on the screen: the most of what inside the trace area is neither the
    // background (the most of it) nor the graticule (its frame, its dots; its centre lines, in colours
    // of their own, are not counted). The rows of the spectrum's MEASURING box at the bottom are left out.
    uint32_t traceColour() const
    {
        std::map<uint32_t, int> count;
        for (int y = kTop + 1; y < kBottom - 12; ++y)
            for (int x = kLeft + 1; x < kLeft + 500; ++x)
                if (x != kLeft + 250 && y != kCentre) ++count[at(x, y)];
        uint32_t background = 0;
        int most = -1;
        for (const auto& [c, n] : count)
            if (n > most) most = n, background = c;
        const uint32_t graticule[] = {background, at(kLeft, kCentre), at(kLeft + 250, kTop + 3), at(kLeft + 3, kCentre)};
        uint32_t trace = background;
        most = -1;
        for (const auto& [c, n] : count)
            if (std::find(std::begin(graticule), std::end(graticule), c) == std::end(graticule) && n > most) most = n, trace = c;
        return trace;
    }
    // Per column, the mean row of the trace's pixels (-1 where it has none).
    std::vector<double> traceRows() const
    {
        const uint32_t trace = traceColour();
        std::vector<double> rows;
        for (int c = 1; c < 500; ++c) {
            double sum = 0;
            int n = 0;
            for (int y = kTop + 1; y < kBottom; ++y)
                if (at(kLeft + c, y) == trace) sum += y, ++n;
            rows.push_back(n ? sum / n : -1);
        }
        return rows;
    }
};

Screen screenshotOf(const kvtest::ProgramRun& run)
{
    const auto frame = host::readPng(run.dir + "/shot.png");
    EXPECT_TRUE(frame) << run.err;
    return Screen{frame ? *frame : pc::Frame{}};
}

kvtest::ProgramRun loadAndLook(const std::string& description, const std::string& then)
{
    return kvtest::runProgram(selectStandardSetting(description) + then + "screenshot $DIR/shot.png\nquit\n",
                              {"--text-log", "$DIR/text.log"});
}

TEST(StandardSettings, TheListOffersEachUnderItsDescriptionWithItsText)
{
    // The list of a fresh start, taken at the first entry; GENERATOR IN LIVE's text below the list when
    // the cursor stands on it.
    const auto run = kvtest::runProgram("wait 300 ms\n" + repeat("key right\n", 17) + "key enter\nwait 50 ms\nkey down\nkey down\n"
                                        "key enter\nwait 100 ms\nkey down\nkey down\nwait 100 ms\nkey esc\nquit\n",
                                        {"--text-log", "$DIR/text.log"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string log = run.file("text.log");
    ASSERT_NE(log.find("STANDARD SETTINGS"), std::string::npos) << log;
    for (const std::string& d : kDescriptions) EXPECT_NE(log.find(" " + d), std::string::npos) << d;
    EXPECT_NE(log.find("four periods at 0.2 ms/div, 0.5 V/div."), std::string::npos);
    // Each is where the host put it, as the program's SAVE writes a settings file.
    for (const char* name : {"GENLIVE", "GENHOLD", "GENSPEC", "GENVOLT", "GENTRANS", "MAINS50", "AUDIO20K", "SLOWREC"})
        EXPECT_EQ(run.file(std::string("C/KV520/") + name + ".SET").size(), 6000u) << name;
}

TEST(StandardSettings, SaveKeepsAStandardFileAsItCame)
{
    // SAVE (the fourth entry of SETTINGS) under the name of a standard file: asked to overwrite, Y, and
    // the file refuses; it stays as the host put it.
    const auto run = kvtest::runProgram("wait 300 ms\n" + repeat("key right\n", 17) +
                                            "key enter\nwait 50 ms\nkey down\nkey down\nkey down\nkey enter\nwait 100 ms\n"
                                            "type GENLIVE\nkey enter\nwait 100 ms\nkey y\nwait 100 ms\nkey enter\nkey esc\nquit\n",
                                        {"--text-log", "$DIR/text.log"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string log = run.file("text.log");
    EXPECT_NE(log.find("GENLIVE.SET ? (Y/N)"), std::string::npos) << log;
    EXPECT_NE(log.find("This SET file can not be overwrite !"), std::string::npos);
    std::ifstream shipped(std::string(KV_BINARY).substr(0, std::string(KV_BINARY).rfind("/bin/")) + "/share/kv520/GENLIVE.SET",
                          std::ios::binary);
    const std::string original{std::istreambuf_iterator<char>(shipped), {}};
    ASSERT_EQ(original.size(), 6000u);
    EXPECT_EQ(run.file("C/KV520/GENLIVE.SET"), original);
}

TEST(StandardSettings, OscilloscopeSettingsShowPeriodsOfTheGeneratorsSine)
{
    // The sine's periods on the 500 columns and its peak in pixels (1 V on the 2 V range: half of the
    // 128 pixels from the zero line to the top). HOLD measures once Enter runs its first key, ONE SHOT.
    struct Case {
        const char* description;
        std::string then;
        double periods;
    } cases[] = {
        {"GENERATOR IN LIVE", "wait 1 s\n", 4},          // 2 kHz at 0.2 ms/div
        {"MAINS 50 HZ IN LIVE", "wait 1 s\n", 2.5},      // 50 Hz at 5 ms/div
        {"GENERATOR IN HOLD", repeat("key left\n", 17) + "key enter\nwait 2 s\n", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        const auto run = loadAndLook(c.description, c.then);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<double> rows = screenshotOf(run).traceRows();
        // Half periods: the trace passing from well above the zero line to well below it, or back.
        int halves = 0, side = 0;
        double peak = 0;
        for (double row : rows) {
            if (row < 0) continue;
            const double up = kCentre - row;
            peak = std::max(peak, std::abs(up));
            const int now = up > 20 ? 1 : up < -20 ? -1 : 0;
            if (now != 0 && side != 0 && now != side) ++halves;
            if (now != 0) side = now;
        }
        EXPECT_NEAR(halves, 2 * c.periods, 1.0);
        EXPECT_NEAR(peak, 64, 6);
    }
}

TEST(StandardSettings, SpectrumSettingsShowTheLineAt2kHz)
{
    // The top of the spectrum stands in the column of 2 kHz: column k shows k x F / 512 for the range F.
    struct Case {
        const char* description;
        double hzPerColumn;
    } cases[] = {
        {"GENERATOR IN SPECTRUM", 10000.0 / 512},
        {"AUDIO SPECTRUM TO 20 KHZ", 25000.0 / 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        const auto run = loadAndLook(c.description, "wait 4 s\n");
        ASSERT_EQ(run.status, 0) << run.err;
        const Screen screen = screenshotOf(run);
        const uint32_t trace = screen.traceColour();
        int peakColumn = -1, peakRow = kBottom;
        for (int col = 1; col < 500; ++col)
            for (int y = kTop + 1; y < kBottom; ++y)
                if (screen.at(kLeft + col, y) == trace && y < peakRow) peakRow = y, peakColumn = col;
        EXPECT_NEAR(peakColumn * c.hzPerColumn, 2000, 1.5 * c.hzPerColumn) << peakColumn;
        EXPECT_LT(peakRow, kTop + 64) << "the line stands high";
    }
}

TEST(StandardSettings, VoltSettingShowsTheGeneratorsRmsPeakToPeakAndFrequency)
{
    const auto run = loadAndLook("GENERATOR IN VOLT", "wait 8 s\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const Screen screen = screenshotOf(run);
    const kvtest::MeterReader meter{screen.frame};
    EXPECT_NEAR(kvtest::meterNumber(meter.display(1)), 0.707, 0.015) << meter.display(1);
    EXPECT_NEAR(kvtest::meterNumber(meter.display(3)), 2.0, 0.05) << meter.display(3);
    EXPECT_NEAR(kvtest::meterNumber(meter.display(5)), 2000, 10) << meter.display(5);
}

TEST(StandardSettings, RecorderSettingsRecordTheGeneratorsRms)
{
    // The rolling recorder's newest samples: 0.707 V on the 2 V range, 45 pixels above the zero line.
    struct Case {
        const char* description;
        const char* wait;
    } cases[] = {
        {"GENERATOR IN TRANS", "wait 10 s\n"},
        {"SLOW RECORDING IN TRANS", "wait 20 s\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        const auto run = loadAndLook(c.description, c.wait);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<double> rows = screenshotOf(run).traceRows();
        int atRms = 0;
        for (double row : rows)
            if (row >= 0 && std::abs(kCentre - row - 45) <= 3) ++atRms;
        EXPECT_GE(atRms, 5) << "columns at the RMS value";
    }
}

} // namespace
