// The definition file and settings files in the running program: what a run changes comes back in the
// next run started on the same drive, and a settings file saved from the simple layout loads again.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/settings_files.h"
#include "host/png.h"
#include "model/record_defaults.h"
#include "support/golden.h"
#include "support/host/run_program.h"

namespace {

using kvtest::runProgram;

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t at = 0;
    for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) out.push_back(text.substr(at, end - at));
    return out;
}

// The x of the first text of the log that reads text, or -1.
int xOf(const std::string& log, const std::string& text)
{
    size_t from = 0;
    for (size_t end; (end = log.find('\n', from)) != std::string::npos; from = end + 1) {
        const std::string line = log.substr(from, end - from);
        if (line.size() > text.size() && line.ends_with(" " + text)) return std::atoi(line.c_str());
    }
    return -1;
}

std::string after(const std::string& log, const std::string& marker)
{
    const size_t at = log.find(marker);
    return at == std::string::npos ? std::string() : log.substr(at + marker.size());
}

TEST(SettingsFiles, APopupMovedInOneRunOpensThereInTheNext)
{
    // Key 7 of LIVE's advanced panel opens TIME/DIV; '+' twice makes the step 10 pixels, '6' and '2' move
    // the popup right and down, Enter keeps the time base and the place.
    const std::string open = "wait 1 s\nkey Right\nkey Right\nkey Right\nkey Right\nkey Right\nkey Right\nkey Enter\nwait 100 ms\n";
    auto first = runProgram(open + "key +\nkey +\nkey 6\nkey 6\nkey 6\nkey 6\nkey 2\nkey Enter\nwait 100 ms\nquit\n",
                            {"--instrument", "none", "--text-log", "$DIR/text.log"});
    ASSERT_EQ(first.status, 0) << first.err;
    const std::vector<std::string> def = lines(first.file("C/KV520/KV520.DEF"));
    ASSERT_EQ(def.size(), 115u) << first.file("C/KV520/KV520.DEF");
    EXPECT_EQ(def[28], "60") << "slot 1 (TIME/DIV) x";
    EXPECT_EQ(def[29], "30") << "slot 1 (TIME/DIV) y";
    EXPECT_EQ(def[0], "C:\\KV520\\") << "the default directories of a first run";
    const int firstX = xOf(first.file("text.log"), "TIME/DIV");
    ASSERT_GT(firstX, 0);

    auto second = runProgram(open + "key Esc\nwait 100 ms\nquit\n",
                             {"--instrument", "none", "--text-log", "$DIR/text.log", "--drive", "C=" + first.dir + "/C"});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(xOf(second.file("text.log"), "TIME/DIV"), firstX + 40) << second.file("text.log");
    EXPECT_EQ(lines(first.file("C/KV520/KV520.DEF"))[28], "60") << "written again with the same place";
}

TEST(SettingsFiles, SavedFromTheSimpleLayoutAndLoadedBack)
{
    // A settings file with all five devices in the simple layout, given on the command line.
    char tmpl[] = "/tmp/kv_e2e_set_XXXXXX";
    const std::string home = mkdtemp(tmpl);
    std::filesystem::create_directories(home + "/C/KV520");
    std::array<kv::DeviceRecord, 5> records;
    for (int d = 1; d <= 5; ++d) {
        kv::applyDeviceDefaults(kv::DeviceKind(d), records[size_t(d - 1)], 128, "C:\\KV520\\");
        records[size_t(d - 1)].menuLayout = 1;
    }
    const auto image = kv::settingsFileImage({&records[0], &records[1], &records[2], &records[3], &records[4]}, 1);
    std::ofstream(home + "/C/KV520/SIMPLE.SET", std::ios::binary).write(reinterpret_cast<const char*>(image.data()), long(image.size()));

    // Key 2 stops LIVE (its label asks to start again); key 8 opens MISCELLANEOUS, whose second item saves
    // the settings under the name typed. Key 2 starts LIVE again, and Esc (SELECT SETTINGS) opens the list
    // of settings files, where MYSET comes first (neither file has a description); Enter loads it, which
    // stops LIVE once more.
    const std::string script =
        "wait 1 s\nkey Right\nkey Enter\nwait 200 ms\n"
        "key Right\nkey Right\nkey Right\nkey Right\nkey Right\nkey Right\nkey Enter\nwait 100 ms\n"
        "key Down\nkey Enter\nwait 100 ms\ntype MYSET\nscreenshot $DIR/entry.png\nkey Enter\nwait 100 ms\nkey Esc\n"
        "wait 200 ms\nkey Left\nkey Left\nkey Left\nkey Left\nkey Left\nkey Left\nkey Enter\nwait 200 ms\n"
        "key Esc\nwait 100 ms\nscreenshot $DIR/select.png\nkey Enter\nwait 500 ms\nscreenshot $DIR/loaded.png\nquit\n";
    auto run = runProgram(script, {"--instrument", "none", "--text-log", "$DIR/text.log", "--drive", "C=" + home + "/C", "--",
                                   "SIMPLE.SET"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::ifstream saved(home + "/C/KV520/MYSET.SET", std::ios::binary | std::ios::ate);
    ASSERT_TRUE(saved.good()) << "MYSET.SET was written";
    EXPECT_EQ(long(saved.tellg()), 6000);
    const std::string log = run.file("text.log");
    EXPECT_NE(log.find("Syntax: drive:\\path\\filename (no .ext !)"), std::string::npos) << log;
    const std::string restarted = after(after(log, "MISCELLANEOUS"), "STOP MEASUREMENT \n");
    ASSERT_FALSE(restarted.empty()) << "key 2 started LIVE again: " << log;
    EXPECT_NE(restarted.find("START MEASUREMENT\n"), std::string::npos) << "the loaded file stopped it again: " << log;
    EXPECT_EQ(restarted.find("SETTINGS NOT RESTORED"), std::string::npos);
    // The name typed in the entry of MISCELLANEOUS' save, the list of SELECT SETTINGS with MYSET.SET
    // marked, and LIVE stopped by the file loaded, with START MEASUREMENT marked on the panel.
    for (const char* shot : {"entry", "select", "loaded"}) {
        const auto frame = host::readPng(run.dir + "/" + shot + ".png");
        ASSERT_TRUE(frame) << shot;
        EXPECT_TRUE(kvtest::matchesGolden(*frame, std::string("e2e/golden/settings-") + shot + ".png"));
    }

    // Started with the saved file, the next run shows LIVE stopped at once.
    auto next = runProgram("wait 1 s\nquit\n", {"--instrument", "none", "--text-log", "$DIR/text.log", "--drive",
                                                 "C=" + home + "/C", "--", "MYSET.SET"});
    ASSERT_EQ(next.status, 0) << next.err;
    const std::string nextLog = next.file("text.log");
    EXPECT_NE(nextLog.find("START MEASUREMENT\n"), std::string::npos) << nextLog;
    EXPECT_EQ(nextLog.find("STOP MEASUREMENT"), std::string::npos) << nextLog;
    std::filesystem::remove_all(home);
}

TEST(SettingsFiles, ASampleTimeOfYearsIsHeldAtTheLongestAndTheCrosshairReadsOut)
{
    // A settings file whose TRANS record asks for, and was recorded with, 1e13 s between samples, and a
    // view far past its end.
    char tmpl[] = "/tmp/kv_e2e_set_XXXXXX";
    const std::string home = mkdtemp(tmpl);
    std::filesystem::create_directories(home + "/C/KV520");
    std::array<kv::DeviceRecord, 5> records;
    for (int d = 1; d <= 5; ++d) kv::applyDeviceDefaults(kv::DeviceKind(d), records[size_t(d - 1)], 128, "C:\\KV520\\");
    kv::DeviceRecord& trans = records[4];
    trans.sampleTime = trans.sampleInterval = 1e13;
    trans.viewPosition = 2'000'000'000;
    trans.measuredDate[1] = 2024, trans.measuredDate[2] = 2, trans.measuredDate[3] = 28;
    trans.frozen = 1; // stopped: the record on screen is the one read
    const auto image = kv::settingsFileImage({&records[0], &records[1], &records[2], &records[3], &records[4]}, 5);
    std::ofstream(home + "/C/KV520/T.SET", std::ios::binary).write(reinterpret_cast<const char*>(image.data()), long(image.size()));

    // The view is held at the last page of 30000 samples, whose crosshair stands at sample 30000; keypad 6
    // moves it 50 columns right, 30050 x 300 s after the start.
    auto run = runProgram("wait 1 s\nkey 6\nwait 200 ms\nquit\n",
                          {"--instrument", "none", "--text-log", "$DIR/text.log", "--drive", "C=" + home + "/C", "--",
                           "T.SET", "TRANS"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string log = run.file("text.log");
    EXPECT_NE(log.find(" 300.00/"), std::string::npos) << "the sample time label: " << log;
    EXPECT_NE(log.find("no. 30050"), std::string::npos) << log;
    EXPECT_NE(log.find(" 6-11-2024   8:10: 0: 0"), std::string::npos) << "104 days and 8 h 10 min later: " << log;
    std::filesystem::remove_all(home);
}

} // namespace
