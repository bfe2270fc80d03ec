// RESTORE of the settings menu: a settings file read into the working copies after a question.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "files/files_fixture.h"
#include "files/settings_files.h"
#include "model/preferences.h"
#include "model/record_access.h"
#include "model/shared_state.h"
#include "prefs/settings_menu.h"

namespace {

using namespace kvtest;

constexpr uint8_t kF7 = 0x41; // the mask entry of the file list

TEST(SettingsFile, RestoreAsksThenFillsTheWorkingCopiesAndFollowsTheDirectory)
{
    FilesScreen s;
    std::array<kv::DeviceRecord, 5> r;
    // Seeds 20 to 24 differ from the 1 to 5 given to the records below, so the file's records and
    // those in memory are built from different patterns.
    for (size_t i = 0; i < 5; ++i) r[i] = keptPatterned(kKinds[i], int(i) + 20);
    const auto image = kv::settingsFileImage({&r[0], &r[1], &r[2], &r[3], &r[4]}, 5);
    s.writeHostFile("DATA/S1.SET", std::string(image.begin(), image.end()));
    for (int d = 1; d <= 5; ++d) kv::recordOf(kv::DeviceKind(d)) = patterned(d);
    kv::copyRecordsToWorkingCopies();
    // Snapshot of the Live record before any restore, to show that reading the file leaves the
    // records themselves alone.
    const std::vector<uint8_t> live = imageOf(kv::recordOf(kv::DeviceKind::Live));
    bool read = true;
    // The list of C:\ holds the directory DATA only: Enter goes into it, Enter takes S1.SET.
    s.drive({enter, enter, esc}, [&] { read = kv::restoreSettings(); });
    EXPECT_FALSE(read) << "no to the question";
    EXPECT_TRUE(s.drew(" Reading data from file: C:\\DATA\\S1.SET ? (Y/N)"));
    // Same walk as above, but the third Enter answers yes to the question.
    s.drive({enter, enter, enter}, [&] { read = kv::restoreSettings(); });
    EXPECT_TRUE(read);
    EXPECT_EQ(kv::preferences.settingsDirectory, "C:\\DATA\\");
    EXPECT_EQ(kv::shared.currentDevice, 5);
    // The image holds one 1200-byte record after another: working copy 3 is bytes 3 × 1200 = 3600
    // up to 4800.
    EXPECT_EQ(imageOf(kv::settingsFiles.workingCopies[3]), std::vector<uint8_t>(image.begin() + 3600, image.begin() + 4800));
    EXPECT_EQ(imageOf(kv::recordOf(kv::DeviceKind::Live)), live) << "the records wait for the commit";
    kv::commitWorkingCopies();
    // Only the commit moves the copies into the records; Live is the image's first record, bytes 0
    // to 1200.
    EXPECT_EQ(imageOf(kv::recordOf(kv::DeviceKind::Live)), std::vector<uint8_t>(image.begin(), image.begin() + 1200));
}

TEST(SettingsFile, RestoreIsAReadAndCreatesNoDirectory)
{
    FilesScreen s;
    kv::preferences.settingsDirectory = "C:\\";
    bool read = true;
    // kF7 sent as an extended key opens the mask entry; the typed mask points into a directory
    // that does not exist.
    s.drive(ext(kF7) + entry("C:\\NEW\\SUB\\*.SET") + esc + esc, [&] { read = kv::restoreSettings(); });
    EXPECT_FALSE(read);
    EXPECT_FALSE(s.drew("Create directory (C:\\NEW) ? (Y/N)"));
    EXPECT_TRUE(s.drew("There is no directory C:\\NEW"));
    EXPECT_FALSE(s.hostExists("NEW"));
    // A refused mask leaves the stored settings directory as it was.
    EXPECT_EQ(kv::preferences.settingsDirectory, "C:\\");
}

} // namespace
