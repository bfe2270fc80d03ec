// Measurement data files in the running program against the instrument model: a measurement written with
// WRITE DISK comes back with READ DISK in a fresh start and the screen shows it as before; the option
// popups change what the next acquisition measures; HOLD's automatic disk writing numbers its files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/png.h"
#include "support/host/meter_reader.h"
#include "support/host/run_program.h"

namespace {

using kvtest::repeat;
using kvtest::runProgram;

// The graticule of the VGA screen: x = 70 … 570, y = 20 … 276.
constexpr int kLeft = 70, kRight = 570, kTop = 20, kBottom = 276;

// Enter on panel key k of the advanced layout, the selection standing on key 1.
std::string panelKey(int k) { return repeat("key right\n", k - 1) + "key enter\nwait 100 ms\n"; }
std::string back(int k) { return repeat("key left\n", k - 1); }

std::vector<uint8_t> bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Pixels of the graticule area that differ between two screenshots. The two rows above the bottom line are
// left out: there a spectrum's values under one pixel are joined to the line differently depending on the
// trace drawn before.
int differingPixels(const std::string& a, const std::string& b)
{
    const auto fa = host::readPng(a), fb = host::readPng(b);
    if (!fa || !fb) return -1;
    int n = 0;
    for (int y = kTop; y <= kBottom - 2; ++y)
        for (int x = kLeft; x <= kRight; ++x)
            n += fa->pixels[size_t(y * fa->width + x)] != fb->pixels[size_t(y * fb->width + x)];
    return n;
}

// A home with KV520.DEF asking for the data file type (1 BYTE, 2 ASCII); its 13th line holds it.
std::string homeWithType(int type)
{
    auto first = runProgram("wait 100 ms\nquit\n", {"--instrument", "none"});
    EXPECT_EQ(first.status, 0) << first.err;
    const std::string def = first.dir + "/C/KV520/KV520.DEF";
    std::string text = first.file("C/KV520/KV520.DEF");
    size_t at = 0;
    for (int line = 0; line < 12; ++line) at = text.find("\r\n", at) + 2;
    text.replace(at, text.find("\r\n", at) - at, std::to_string(type));
    std::ofstream(def, std::ios::binary) << text;
    return first.dir;
}

TEST(DataFilesProgram, EachDeviceShowsTheMeasurementReadBackInAFreshStartInBothTypes)
{
    struct Case {
        const char* device;
        std::string measure; // from the start up to a measurement frozen on the screen
        std::string fresh;   // a fresh start up to the READ DISK key
    } cases[] = {
        // LIVE: panel key 1 freezes the running display; HOLD: key 1 takes one record; SPECTRUM: Esc stops
        // the running analysis.
        {"LIVE", "wait 1 s\n" + panelKey(1), "wait 1 s\n"},
        {"HOLD", "wait 1 s\n" + panelKey(1) + "wait 1 s\n", "wait 1 s\n"},
        // F4 steps the frequency range down to 5 kHz, where the generator's 2000 Hz stands mid-screen.
        {"SPECTRUM", "wait 1 s\nkey esc\nwait 100 ms\n" + repeat("key f4\n", 12) + "key enter\nwait 3 s\nkey esc\nwait 100 ms\n",
         "wait 1 s\nkey esc\nwait 100 ms\n"},
    };
    for (int type : {1, 2})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.device) + (type == 1 ? " BYTE" : " ASCII"));
            const std::string home = homeWithType(type);
            const std::vector<std::string> drive = {"--drive", "C=" + home + "/C"};
            std::vector<std::string> args = drive;
            args.insert(args.end(), {"--", c.device});
            // The measurement, then WRITE DISK (key 16) under the name MEAS.
            const std::string write = c.measure + "screenshot " + home + "/before.png\n" + panelKey(16) +
                                      "type MEAS\nkey enter\nwait 200 ms\nquit\n";
            auto written = runProgram(write, args);
            ASSERT_EQ(written.status, 0) << written.err;
            ASSERT_TRUE(std::filesystem::exists(home + "/C/KV520/MEAS.DAT"));
            ASSERT_TRUE(std::filesystem::exists(home + "/C/KV520/MEAS.GEG"));
            const std::vector<uint8_t> data = bytesOf(home + "/C/KV520/MEAS.DAT");
            if (type == 1) {
                EXPECT_EQ(data.size() % 4, 0u);
            } else {
                const std::string text(data.begin(), data.end());
                const std::string line = text.substr(0, text.find("\r\n"));
                EXPECT_EQ(std::count(line.begin(), line.end(), ','), 3) << "a text of four fields a line: " << line;
            }

            // A fresh start with nothing on channel 1: READ DISK (key 15), Enter on MEAS.DAT, the one data
            // file the browser lists in the program directory, and YES.
            std::vector<std::string> freshArgs = {"--ch1", "dc:0"};
            freshArgs.insert(freshArgs.end(), args.begin(), args.end());
            auto read = runProgram(c.fresh + "screenshot " + home + "/fresh.png\n" + panelKey(15) + "key enter\nwait 100 ms\nkey enter\nwait 300 ms\n"
                                   "screenshot " + home + "/after.png\nquit\n",
                                   freshArgs);
            ASSERT_EQ(read.status, 0) << read.err;
            EXPECT_GT(differingPixels(home + "/before.png", home + "/fresh.png"), 100) << "the fresh start shows another trace";
            EXPECT_EQ(differingPixels(home + "/before.png", home + "/after.png"), 0) << "the traces are those written";
            std::filesystem::remove_all(home);
        }
}

// The counts of a BYTE data file: channel 1 and 2 of each record.
struct Counts {
    std::vector<int> channel1, channel2;
};
Counts countsOf(const std::vector<uint8_t>& b)
{
    Counts c;
    for (size_t i = 0; i + 4 <= b.size(); i += 4) {
        c.channel1.push_back(int16_t(b[i] | b[i + 1] << 8));
        c.channel2.push_back(int16_t(b[i + 2] | b[i + 3] << 8));
    }
    return c;
}

TEST(DataFilesProgram, TheChannelModePopupSwitchesTheNextAcquisitionToChannel2)
{
    // Channel 1 sees nothing, channel 2 a sine of 1 V at 1 kHz. MODE (key 3), Down to CH 2; then
    // TIME/DIV is left as it is, LIVE measures, key 1 freezes it and WRITE DISK keeps the record.
    const std::string script = "wait 500 ms\n" + panelKey(3) + "key down\nkey enter\nwait 1 s\n" + back(3) + panelKey(1) +
                               back(1) + panelKey(16) + "type CH2\nkey enter\nwait 200 ms\nquit\n";
    auto run = runProgram(script, {"--ch1", "dc:0", "--ch2", "sine:1000:1", "--", "LIVE"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Counts c = countsOf(bytesOf(run.dir + "/C/KV520/CH2.DAT"));
    ASSERT_EQ(c.channel1.size(), 1001u);
    int low2 = 4095, high2 = 0, low1 = 4095, high1 = 0;
    for (size_t i = 0; i < c.channel1.size(); ++i) {
        low2 = std::min(low2, c.channel2[i]), high2 = std::max(high2, c.channel2[i]);
        low1 = std::min(low1, c.channel1[i]), high1 = std::max(high1, c.channel1[i]);
    }
    EXPECT_GT(high2 - low2, 200) << "channel 2's sine is in the record";
    EXPECT_LE(high1 - low1, 32) << "channel 1 is not what is shown";
}

TEST(DataFilesProgram, ALowerFrequencyRangeMovesTheLineToTheMatchingBin)
{
    // The model's generator (2000 Hz on channel 1). FREQUENCY (key 7) opens on range 18 (50 MHz); Up to range
    // 6 (5 kHz) or 7 (10 kHz); key 1 runs the analysis again, Esc stops it, WRITE DISK keeps the spectrum.
    struct Case {
        int ups;
        double binWidth; // hertz
    } cases[] = {{12, 5000.0 / 512}, {11, 10000.0 / 512}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ups);
        const std::string script = "wait 1 s\nkey esc\nwait 100 ms\n" + panelKey(7) + repeat("key up\n", c.ups) +
                                   "key enter\nwait 100 ms\n" + back(7) + "key enter\nwait 3 s\nkey esc\nwait 100 ms\n" +
                                   panelKey(16) + "type LINES\nkey enter\nwait 200 ms\nquit\n";
        auto run = runProgram(script, {"--", "SPECTRUM"});
        ASSERT_EQ(run.status, 0) << run.err;
        const Counts s = countsOf(bytesOf(run.dir + "/C/KV520/LINES.DAT"));
        ASSERT_EQ(s.channel1.size(), 501u);
        size_t peak = 1;
        for (size_t k = 1; k < s.channel1.size(); ++k)
            if (s.channel1[k] > s.channel1[peak]) peak = k;
        EXPECT_NEAR(peak * c.binWidth, 2000, 0.5 * c.binWidth) << "bin " << peak;
    }
}

TEST(DataFilesProgram, TheCentreFrequencyOfTheVoltmeterSetsTheSpanItMeasuresOver)
{
    // A 10 Hz sine of 1 V on channel 1. VOLT with six displays (as the voltmeter test sets them up); its
    // record spans 24 periods of the CENTER FREQ.: at the start 500 Hz, 48 ms, half a period of the
    // signal; CENTER FREQ. (key 7) Up three times to 10 Hz makes it 2.4 s, whole periods, and the TRUE RMS
    // of display 1 reads the sine's 1 / sqrt(2) as the AC coupling (a 3 Hz high-pass) lets it through:
    // 0.707 x 10 / sqrt(10^2 + 3^2) = 0.677 V.
    const std::string six = "key right\nkey right\nkey enter\nkey enter\nkey end\nkey enter\n"
                            "key down\nkey down\nkey down\nkey enter\nkey enter\nkey down\nkey enter\nkey esc\n"
                            "key down\nkey down\nkey enter\nkey enter\n" +
                            repeat("key down\n", 8) + "key enter\nkey esc\nkey esc\n";
    const std::string script = "wait 300 ms\n" + six + "wait 3 s\nscreenshot $DIR/short.png\n" + repeat("key right\n", 4) +
                               "key enter\nwait 100 ms\nkey up\nkey up\nkey up\nkey enter\nwait 12 s\n"
                               "screenshot $DIR/centred.png\nquit\n";
    auto run = runProgram(script, {"--ch1", "sine:10:1", "--", "VOLT"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto shortSpan = host::readPng(run.dir + "/short.png"), centred = host::readPng(run.dir + "/centred.png");
    ASSERT_TRUE(shortSpan && centred);
    const double expected = (1 / std::sqrt(2.0)) * 10 / std::hypot(10.0, 3.0);
    const double before = kvtest::meterNumber(kvtest::MeterReader{*shortSpan}.display(1));
    const double after = kvtest::meterNumber(kvtest::MeterReader{*centred}.display(1));
    EXPECT_NEAR(after, expected, 0.015);
    EXPECT_GT(std::abs(before - expected), 0.05) << "half a period is not the signal's RMS: " << before;
}

TEST(DataFilesProgram, AutomaticDiskWritingLeavesNumberedPairs)
{
    // HOLD: AUTO DISK (key 2), then ONE SHOT (key 1) asks for the base name; Esc ends the writing.
    const std::string script = "wait 500 ms\n" + panelKey(2) + back(2) + panelKey(1) + "type AUTO\nkey enter\nwait 2 s\n"
                               "key esc\nwait 200 ms\nquit\n";
    auto run = runProgram(script, {"--", "HOLD"});
    ASSERT_EQ(run.status, 0) << run.err;
    int n = 0;
    while (std::filesystem::exists(run.dir + "/C/KV520/AUTO" + std::to_string(n) + ".DAT")) {
        const std::string base = run.dir + "/C/KV520/AUTO" + std::to_string(n);
        EXPECT_EQ(std::filesystem::file_size(base + ".DAT"), 60004u) << n;
        EXPECT_EQ(std::filesystem::file_size(base + ".GEG"), 1200u) << n;
        ++n;
    }
    EXPECT_GE(n, 2) << "several records, numbered from 0";
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(run.dir + "/C/KV520"))
        files += e.path().filename().string().starts_with("AUTO");
    EXPECT_EQ(files, size_t(2 * n)) << "no file outside the numbered pairs";
}

TEST(DataFilesProgram, YAndNAnswerTheOverwriteQuestion)
{
    // HOLD takes a record (key 1) and WRITE DISK (key 16) names MEAS, which holds a file of the user's. The
    // letter answers the question at once: Y replaces the file, N keeps it and the program takes the next
    // command (a WRITE DISK under another name).
    struct Case {
        const char* answer;
        bool replaced;
    } cases[] = {{"Y", true}, {"y", true}, {"N", false}, {"n", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        auto first = runProgram("wait 100 ms\nquit\n", {"--instrument", "none"});
        ASSERT_EQ(first.status, 0) << first.err;
        const std::string dir = first.dir + "/C/KV520/";
        const std::string mine = "the user's own file";
        std::ofstream(dir + "MEAS.DAT", std::ios::binary) << mine;
        const std::string script = "wait 500 ms\n" + panelKey(1) + "wait 1 s\n" + panelKey(16) + "type MEAS\nkey enter\nwait 200 ms\n"
                                   "type " + c.answer + "\nwait 200 ms\n" + back(16) + panelKey(16) + "type OTHER\nkey enter\nwait 200 ms\nquit\n";
        auto run = runProgram(script, {"--drive", "C=" + first.dir + "/C", "--", "HOLD"});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<uint8_t> data = bytesOf(dir + "MEAS.DAT");
        if (c.replaced) {
            EXPECT_EQ(data.size(), 60004u) << "the record replaced the file";
        } else {
            EXPECT_EQ(std::string(data.begin(), data.end()), mine) << "the file is kept";
        }
        EXPECT_TRUE(std::filesystem::exists(dir + "OTHER.DAT")) << "the question closed and the next command ran";
        std::filesystem::remove_all(first.dir);
    }
}

TEST(DataFilesProgram, AutomaticDiskWritingAsksBeforeItReplacesAFileOfItsSeries)
{
    // AUTO3.DAT is the user's; the run would write AUTO0 … AUTO998. The question comes once, before the
    // first record: N keeps every file and writes none, Y lets the run write the series over it.
    for (const char* answer : {"n", "y"}) {
        SCOPED_TRACE(answer);
        auto first = runProgram("wait 100 ms\nquit\n", {"--instrument", "none"});
        ASSERT_EQ(first.status, 0) << first.err;
        const std::string dir = first.dir + "/C/KV520/";
        const std::string mine = "the user's own file";
        std::ofstream(dir + "AUTO3.DAT", std::ios::binary) << mine;
        const std::string script = "wait 500 ms\n" + panelKey(2) + back(2) + panelKey(1) + "type AUTO\nkey enter\nwait 200 ms\n" +
                                   "type " + answer + "\nwait 6 s\nkey esc\nwait 200 ms\nquit\n";
        auto run = runProgram(script, {"--drive", "C=" + first.dir + "/C", "--text-log", "$DIR/text.log", "--", "HOLD"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.file("text.log").find(" Overwrite file C:\\KV520\\AUTO3.DAT ? (Y/N)"), std::string::npos)
            << "the question names the file of the series that is there";
        const std::vector<uint8_t> data = bytesOf(dir + "AUTO3.DAT");
        if (std::string(answer) == "n") {
            EXPECT_EQ(std::string(data.begin(), data.end()), mine) << "the user's file is kept";
            EXPECT_FALSE(std::filesystem::exists(dir + "AUTO0.DAT")) << "no record was written";
        } else {
            EXPECT_EQ(data.size(), 60004u) << "the run wrote its fourth record over the file";
        }
        std::filesystem::remove_all(first.dir);
    }
}

} // namespace
