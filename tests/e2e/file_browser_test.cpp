// The settings list of SELECT SETTINGS in the running program: settings files under their descriptions,
// file information, a measurement pair copied, renamed and deleted on the disk, a file loaded, and
// QUIT.SET ending the program.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/settings_files.h"
#include "host/png.h"
#include "model/record_defaults.h"
#include "support/golden.h"
#include "support/host/run_program.h"

namespace {

using kvtest::runProgram;

std::string readFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::filesystem::path& p, const std::string& bytes)
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// A settings file of the five default records in the simple layout with a description; LIVE stopped
// when frozen.
std::string settingsFile(const std::string& description, const std::string& text, bool frozen)
{
    std::array<kv::DeviceRecord, 5> r;
    for (int d = 1; d <= 5; ++d) {
        kv::DeviceRecord& x = r[size_t(d - 1)];
        kv::applyDeviceDefaults(kv::DeviceKind(d), x, 128, "C:\\KV520\\");
        x.menuLayout = 1;
        x.settingsComment.assign(description);
        x.settingsText[1].assign(text);
        x.commentLines[1].assign("bench notes of " + description);
    }
    r[0].frozen = frozen ? 1 : 0;
    const auto image = kv::settingsFileImage({&r[0], &r[1], &r[2], &r[3], &r[4]}, 1);
    return std::string(image.begin(), image.end());
}

struct Home {
    Home()
    {
        char tmpl[] = "/tmp/kv_e2e_browse_XXXXXX";
        dir = mkdtemp(tmpl);
        kv520 = std::filesystem::path(dir) / "C" / "KV520";
        writeFile(kv520 / "SIMPLE.SET", settingsFile("SIMPLE LAYOUT", "", false));
        writeFile(kv520 / "AUDIO.SET", settingsFile("AUDIO BENCH", "1 kHz into the amplifier", true));
        writeFile(kv520 / "QUIT.SET", settingsFile("QUIT", "", false));
        kv::DeviceRecord companion;
        companion.storedKind = 2;
        companion.commentLines[1].assign("mains hum");
        const kv::RecordImage image = kv::writeRecordImage(companion);
        writeFile(kv520 / "DATA" / "M1.DAT", "HOLD record bytes");
        std::string notes;
        for (int i = 1; i <= 50; ++i) notes += "bench note " + std::to_string(i) + "\tmains\r\n";
        writeFile(kv520 / "DATA" / "NOTES.TXT", notes);
        writeFile(kv520 / "DATA" / "M1.GEG", std::string(image.begin(), image.end()));
    }
    ~Home() { std::filesystem::remove_all(dir); }
    std::vector<std::string> args() const
    {
        return {"--instrument", "none", "--text-log", "$DIR/text.log", "--drive", "C=" + dir + "/C", "--", "SIMPLE.SET"};
    }
    std::string dir;
    std::filesystem::path kv520;
};

TEST(FileBrowserRun, SettingsListManagesAMeasurementPairAndLoadsTheFileTaken)
{
    Home home;
    const std::string original = readFile(home.kv520 / "DATA" / "M1.GEG");
    // Esc of the simple layout opens the list; F2 shows AUDIO.SET's information. F7 lists the data
    // directory's .DAT files: F6 copies M1 to M2, F5 renames M2 to M3, F4 deletes M1 (yes). F7 back to
    // the settings files, and Enter on AUDIO BENCH, the first, loads it.
    const std::string script =
        "wait 1 s\nkey esc\nwait 100 ms\nscreenshot $DIR/list.png\n"
        "key f2\nwait 100 ms\nkey enter\n"
        "key f7\ntype C:\\KV520\\DATA\\*.DAT\nkey enter\nwait 100 ms\n"
        "key f6\ntype M2.DAT\nkey enter\nwait 100 ms\n"
        "key down\nkey f5\ntype M3.DAT\nkey enter\nwait 100 ms\n"
        "key home\nkey f4\nwait 100 ms\nscreenshot $DIR/delete.png\nkey enter\nwait 100 ms\nscreenshot $DIR/pair.png\n"
        "key f7\ntype C:\\KV520\\*.SET\nkey enter\nwait 100 ms\nkey enter\nwait 500 ms\nquit\n";
    auto run = runProgram(script, home.args());
    ASSERT_EQ(run.status, 0) << run.err;

    // On the disk: M1 gone with its record, M3 a copy of both files, M2 renamed away.
    const std::filesystem::path data = home.kv520 / "DATA";
    EXPECT_FALSE(std::filesystem::exists(data / "M1.DAT"));
    EXPECT_FALSE(std::filesystem::exists(data / "M1.GEG")) << "the record went with its data file";
    EXPECT_FALSE(std::filesystem::exists(data / "M2.DAT"));
    EXPECT_FALSE(std::filesystem::exists(data / "M2.GEG")) << "the record was renamed with its data file";
    EXPECT_EQ(readFile(data / "M3.DAT"), "HOLD record bytes");
    EXPECT_EQ(readFile(data / "M3.GEG"), original);

    // On the screen: the descriptions in order, the information, the questions and the list after them.
    const std::string log = run.file("text.log");
    const size_t audio = log.find("AUDIO BENCH"), quit = log.find("QUIT   "), simple = log.find("SIMPLE LAYOUT  ");
    ASSERT_NE(audio, std::string::npos) << log;
    EXPECT_LT(audio, quit);
    EXPECT_LT(quit, simple);
    EXPECT_NE(log.find("1 kHz into the amplifier"), std::string::npos) << "the description of the file under the cursor";
    EXPECT_NE(log.find("C:\\KV520\\AUDIO.SET\n"), std::string::npos);
    EXPECT_NE(log.find("Device: LIVE; Size:6000; Date:"), std::string::npos) << log;
    EXPECT_NE(log.find("bench notes of AUDIO BENCH"), std::string::npos);
    EXPECT_NE(log.find("Copy to: drive:\\path\\filename.ext."), std::string::npos);
    EXPECT_NE(log.find("Rename file to:  drive:\\path\\filename.ext."), std::string::npos);
    EXPECT_NE(log.find("Delete C:\\KV520\\DATA\\M1.DAT ? (Y/N) "), std::string::npos);
    // The file taken stops LIVE, as AUDIO.SET says.
    const size_t loaded = log.rfind("Description of this measurement setting");
    EXPECT_NE(log.find("START MEASUREMENT\n", loaded), std::string::npos) << log.substr(loaded);
    // The information window shows the host file's date and time, so it is checked by its texts above.
    for (const char* shot : {"list", "delete", "pair"}) {
        const auto frame = host::readPng(run.dir + "/" + shot + ".png");
        ASSERT_TRUE(frame) << shot;
        EXPECT_TRUE(kvtest::matchesGolden(*frame, std::string("e2e/golden/browser-") + shot + ".png"));
    }
}

TEST(FileBrowserRun, TakingQuitSetEndsTheProgramWithCodeOneButLeavingTheListDoesNot)
{
    Home home;
    // F1 shows the help of the lists; F3 on a text file shows it a page at a time; Q jumps to QUIT, Esc
    // leaves the list and the program runs on.
    auto stay = runProgram("wait 1 s\nkey esc\nkey f1\nwait 100 ms\nscreenshot $DIR/help.png\nkey esc\n"
                           "key f7\ntype C:\\KV520\\DATA\\*.TXT\nkey enter\nkey f3\nwait 100 ms\nscreenshot $DIR/text.png\n"
                           "key pgdn\nwait 100 ms\nkey enter\nkey f7\ntype C:\\KV520\\*.SET\nkey enter\n"
                           "key q\nkey esc\nwait 200 ms\nquit\n",
                           home.args());
    EXPECT_EQ(stay.status, 0) << stay.err;
    const std::string log = stay.file("text.log");
    EXPECT_NE(log.find("FILE LISTS\n"), std::string::npos);
    EXPECT_NE(log.find("F2: File-info  PgDn: Next page  Home: First page  Enter: Exit"), std::string::npos);
    EXPECT_NE(log.find("bench note 1    mains\n"), std::string::npos) << "the tab reaches column 16: " << log;
    EXPECT_NE(log.find("bench note 50   mains\n"), std::string::npos) << "PgDn shows the last lines";
    // Enter on it ends the program through its exit procedure, which writes KV520.DEF.
    std::filesystem::remove(home.kv520 / "KV520.DEF");
    auto quit = runProgram("wait 1 s\nkey esc\nkey q\nkey enter\nwait 1 s\nkey esc\nwait 1 s\n", home.args());
    EXPECT_EQ(quit.status, 1) << quit.err;
    EXPECT_TRUE(std::filesystem::exists(home.kv520 / "KV520.DEF"));
}

} // namespace
