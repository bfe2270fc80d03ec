// SELECT SETTINGS: the settings file taken from the list replaces the records; QUIT.SET ends the program.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/select_settings.h"
#include "files/files_fixture.h"
#include "files/settings_files.h"
#include "model/record_access.h"

namespace {

using namespace kvtest;

// Every device record gets its own pattern, and the image is saved with device 2 as current under
// the name QUIT.SET. Enter picks it from the list. The name alone ends the program: run reports
// false and the screen records an end with code 1.
TEST(SettingsFile, SelectSettingsLoadsTheTypedFileAndQuitSetEndsTheProgram)
{
    FilesScreen s;
    for (int d = 1; d <= 5; ++d) kv::recordOf(kv::DeviceKind(d)) = patterned(d);
    std::array<const kv::DeviceRecord*, 5> r{};
    for (size_t i = 0; i < 5; ++i) r[i] = &kv::recordOf(kKinds[i]);
    const auto image = kv::settingsFileImage(r, 2);
    s.writeHostFile("QUIT.SET", std::string(image.begin(), image.end()));
    s.play({enter});
    EXPECT_FALSE(s.run([] { kv::selectSettings(); }));
    EXPECT_EQ(s.ended, 1) << "QUIT.SET ends the program with exit code 1";
}

// After the extended key 41h, the mask C:\NEW\*.SET is typed, followed by two Esc. Selecting only
// reads, so a missing directory draws its message and no create prompt, and no directory is made
// on the host.
TEST(SettingsFile, SelectSettingsIsAReadAndCreatesNoDirectory)
{
    FilesScreen s;
    bool selected = true;
    s.drive(ext(0x41) + entry("C:\\NEW\\*.SET") + esc + esc, [&] { selected = kv::selectSettings(); }); // F7: the mask
    EXPECT_FALSE(selected);
    EXPECT_FALSE(s.drew("Create directory (C:\\NEW) ? (Y/N)"));
    EXPECT_TRUE(s.drew("There is no directory C:\\NEW"));
    EXPECT_FALSE(s.hostExists("NEW"));
}

} // namespace
