// The document viewer in the running program: the guide the build drew is installed in the program
// directory and kept up to date (a document of the user's own stays), and F9 of the simple layout shows
// it, zooms, turns to its pages and gives the measuring screen back.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "files/settings_files.h"
#include "host/png.h"
#include "host/seeding.h"
#include "model/record_defaults.h"
#include "support/golden.h"
#include "support/host/run_program.h"

namespace {

using kvtest::runProgram;

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string builtGuide() { return fileText(std::string(KV_BUILT_ASSETS) + "/KV520.DOC"); }

TEST(Document, TheGuideIsInstalledInTheProgramDirectoryAndKeptUpToDate)
{
    const std::string guide = builtGuide();
    ASSERT_GT(guide.size(), 10000u) << "the build drew the guide";
    EXPECT_TRUE(guide.starts_with("IN;IP0,0,8534,6386;SC0,10000,0,10000;SP1;PA;\r\n"));
    auto run = runProgram("quit\n", {"--instrument", "none"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.file("C/KV520/KV520.DOC"), guide);

    // A copy the host put there for an older version, which nobody changed since, follows the new guide.
    const std::string older = "PA;PU0,0;PD10,10;";
    std::ofstream(run.dir + "/C/KV520/KV520.DOC", std::ios::binary | std::ios::trunc) << older;
    std::string record = fileText(run.dir + "/C/KV520/" + host::kSeedRecordName);
    const size_t line = record.find("KV520.DOC ");
    ASSERT_NE(line, std::string::npos) << record;
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(host::seedDigest(older)));
    record.replace(line + 10, 16, digest);
    std::ofstream(run.dir + "/C/KV520/" + host::kSeedRecordName, std::ios::binary | std::ios::trunc) << record;
    auto again = runProgram("quit\n", {"--instrument", "none", "--drive", "C=" + run.dir + "/C"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(fileText(run.dir + "/C/KV520/KV520.DOC"), guide);
    // A document of the user's own stays.
    std::ofstream(run.dir + "/C/KV520/KV520.DOC", std::ios::binary | std::ios::trunc) << older;
    auto third = runProgram("quit\n", {"--instrument", "none", "--drive", "C=" + run.dir + "/C"});
    ASSERT_EQ(third.status, 0) << third.err;
    EXPECT_EQ(fileText(run.dir + "/C/KV520/KV520.DOC"), older);
}

TEST(Document, F9InTheSimpleLayoutShowsTheGuideZoomsTurnsPagesAndGivesTheScreenBack)
{
    // The simple layout in every device, from a settings file given on the command line.
    char tmpl[] = "/tmp/kv_e2e_doc_XXXXXX";
    const std::string home = mkdtemp(tmpl);
    std::filesystem::create_directories(home + "/C/KV520");
    std::array<kv::DeviceRecord, 5> records;
    for (int d = 1; d <= 5; ++d) {
        kv::applyDeviceDefaults(kv::DeviceKind(d), records[size_t(d - 1)], 128, "C:\\KV520\\");
        records[size_t(d - 1)].menuLayout = 1;
    }
    const auto image = kv::settingsFileImage({&records[0], &records[1], &records[2], &records[3], &records[4]}, 2);
    std::ofstream(home + "/C/KV520/SIMPLE.SET", std::ios::binary).write(reinterpret_cast<const char*>(image.data()), long(image.size()));

    const std::string script = "wait 1 s\nscreenshot $DIR/before.png\nkey f9\nwait 100 ms\nscreenshot $DIR/page1.png\n"
                               "key f2\nscreenshot $DIR/zoom2.png\nkey f10\nkey f8\nscreenshot $DIR/page4.png\n"
                               "key esc\nwait 100 ms\nscreenshot $DIR/after.png\nquit\n";
    auto run = runProgram(script, {"--instrument", "none", "--text-log", "$DIR/text.log", "--drive", "C=" + home + "/C",
                                   "--", "SIMPLE.SET"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.file("text.log").find(" Use: cursor key's, F2=zoom +, F3=zoom -, F10=zoom all\n"), std::string::npos);
    // The guide's first page in the program's colours, legible at "zoom all".
    const auto page1 = host::readPng(run.dir + "/page1.png");
    ASSERT_TRUE(page1);
    EXPECT_TRUE(kvtest::matchesGolden(*page1, "e2e/golden/document-page1.png"));
    EXPECT_NE(run.file("zoom2.png"), run.file("page1.png")) << "F2 magnified the drawing";
    EXPECT_NE(run.file("page4.png"), run.file("page1.png")) << "F8 turned to page 4";
    EXPECT_NE(run.file("page1.png"), run.file("before.png"));
    EXPECT_EQ(run.file("after.png"), run.file("before.png")) << "Esc gave the measuring screen back";
    std::filesystem::remove_all(home);
}

} // namespace
