// The settings menu DEFAULT SETTINGS driven from the SETTINGS key: key layout, RESTORE with GENERATOR,
// texts, data file type, directories, toggles and colours, and the screen built again when it closes.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/dispatch_fixture.h"
#include "files/settings_files.h"
#include "instrument/link.h"
#include "model/preferences.h"
#include "screen/graphics_setup.h"

namespace {

// These are the scan codes of the cursor keys, queued with character 0 as extended keys.
// kSettingsKey is the key number pressed to open the settings menu from the advanced panel.
constexpr uint8_t kDown = 0x50, kUp = 0x48;
constexpr int kSettingsKey = 18;

// The helpers only append keystrokes, as a character and a scan code, to the fixture's queue. The
// menu reads them in the order they were queued once openSettings presses Enter on SETTINGS.
struct SettingsMenuTest : kvtest::DispatchFixture {
    // Enter and Esc carry both their character and their scan code (1Ch and 01h).
    void enter() { thenType(13, 0x1C); }
    void esc() { thenType(27, 0x01); }
    void downs(int n)
    {
        for (int i = 0; i < n; ++i) thenType(0, kDown);
    }
    void ups(int n)
    {
        for (int i = 0; i < n; ++i) thenType(0, kUp);
    }
    // Text is queued as plain characters with scan code 0, one key each; for example, "C:\S1"
    // queues five keys.
    void type(std::string_view text)
    {
        for (char c : text) thenType(uint8_t(c), 0);
    }
    // SETTINGS with the keys queued so far; every key must have been used.
    void openSettings()
    {
        pressEnterOn(kSettingsKey);
        // A leftover key means the menu closed before a step the test meant to reach. The count is
        // reported, and the queue is cleared so it cannot feed the next opening.
        EXPECT_TRUE(following.empty()) << following.size() << " keys left over";
        following.clear();
    }
};

// Opened on device 3 with the first entry chosen: only record 3 changes to layout 1, the others
// stay at 2, and device 3's screen is built again.
TEST_F(SettingsMenuTest, SimpleMenuSwitchesOnlyTheCurrentDeviceAndTheMiscellaneousMenuSwitchesBack)
{
    show(3);
    enter(); // entry 1, "SIMPLE MENU"
    openSettings();
    EXPECT_TRUE(drew("DEFAULT SETTINGS"));
    EXPECT_TRUE(drew("SIMPLE MENU"));
    EXPECT_EQ(record(3).menuLayout, 1);
    for (int16_t d : {1, 2, 4, 5}) EXPECT_EQ(record(d).menuLayout, 2) << "device " << d << " keeps its layout";
    EXPECT_EQ(kv::shared.previousDevice, 3) << "the screen of SPECTRUM was built again";
    EXPECT_TRUE(drewContaining("MISCELLANEOUS")) << "the simple panel is drawn";
    // MISCELLANEOUS (simple key 8), ADVANCED MENU: the advanced panel with SETTINGS again.
    enter();
    // On the simple panel, key 8 is MISCELLANEOUS, and the Enter queued before it picks its
    // ADVANCED MENU entry.
    pressEnterOn(8);
    EXPECT_EQ(record(3).menuLayout, 2);
    EXPECT_TRUE(drew("SETTINGS  "));
}

// DATE FORMAT and the IO speed entry are toggles whose text is redrawn after each Enter. COLOUR
// DISPLAY is listed while colour is available. Once it is not, the second opening shows the list
// ending at the speed entry.
TEST_F(SettingsMenuTest, EntriesFollowTheAdapterAndTheTogglesRewriteTheirText)
{
    show(1);
    kv::preferences.dateFormat = 1;
    kv::instrumentLink.slowIo = true;
    // Thirteen lines down from the first entry is DATE FORMAT, and the line below it is the IO
    // speed toggle.
    downs(13);
    enter(); // DATE FORMAT
    downs(1);
    enter(); // SLOW IO
    esc();
    openSettings();
    EXPECT_TRUE(drew("DATE FORMAT MM-DD-YY"));
    EXPECT_TRUE(drew("DATE FORMAT DD-MM-YY")) << "rewritten after the toggle";
    EXPECT_TRUE(drew("FAST IO"));
    EXPECT_TRUE(drew("COLOUR DISPLAY         "));
    EXPECT_EQ(kv::preferences.dateFormat, 0);
    EXPECT_FALSE(kv::instrumentLink.slowIo);

    // Without colours on the screen the menu ends with the speed entry.
    kv::graphicsState.colourAvailable = false;
    kv::graphicsState.colourDisplay = false;
    // A lone Esc closes the menu at once, so this opening only draws the entries.
    esc();
    openSettings();
    EXPECT_TRUE(drew("FAST IO"));
    EXPECT_FALSE(drew("SET COLOURS"));
    EXPECT_FALSE(drewContaining("DISPLAY  "));
}

// Every record in the file carries layout 1, a comment and 1234 Hz. After RESTORE, the device in
// force keeps the layout it had at opening while the others take the file's. A GENERATOR edit made
// afterwards lands in the restored record.
TEST_F(SettingsMenuTest, RestoreKeepsTheKeyLayoutInForceAndGeneratorEditsTheRestoredRecords)
{
    show(1);
    std::array<kv::DeviceRecord, 5> inFile;
    for (int16_t d = 1; d <= 5; ++d) {
        inFile[size_t(d - 1)] = record(d);
        inFile[size_t(d - 1)].menuLayout = 1;
        inFile[size_t(d - 1)].settingsComment.assign("FROM FILE");
        inFile[size_t(d - 1)].generatorFrequency = 1234.0;
    }
    // The image is saved with device 1 current and written as S1.SET on drive C. The name is typed
    // without its extension, and the confirmation prompt shows .SET added.
    const auto image = kv::settingsFileImage({&inFile[0], &inFile[1], &inFile[2], &inFile[3], &inFile[4]}, 1);
    std::ofstream(pc.driveC / "S1.SET", std::ios::binary).write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    downs(4);
    enter(); // RESTORE
    type("C:\\S1");
    enter();
    enter(); // YES
    // Three lines up from RESTORE is GENERATOR, because the menu stays on the line it last used.
    ups(3);
    enter(); // GENERATOR
    enter(); // Frequentie
    type("777");
    enter();
    esc(); // the generator dialog
    esc(); // the settings menu
    openSettings();
    EXPECT_TRUE(drew(" Reading data from file: C:\\S1.SET ? (Y/N)"));
    EXPECT_EQ(record(1).settingsComment.text(), "FROM FILE") << "the restored records are in force";
    EXPECT_EQ(record(1).menuLayout, 2) << "the layout in force at opening stays";
    EXPECT_EQ(record(2).menuLayout, 1) << "the other devices take the file's";
    EXPECT_DOUBLE_EQ(double(record(1).generatorFrequency), 777.0) << "the generator change is not lost";
    EXPECT_DOUBLE_EQ(double(record(2).generatorFrequency), 1234.0);
}

// Unlike RESTORE, SELECT SETTINGS also takes the device saved as current in the file. Here device
// 2's screen is built, so its HOLD panel is drawn.
TEST_F(SettingsMenuTest, SelectSettingsReplacesTheRecordsAndClosesTheMenuOnTheSavedDevice)
{
    show(1);
    std::array<kv::DeviceRecord, 5> inFile;
    for (int16_t d = 1; d <= 5; ++d) {
        inFile[size_t(d - 1)] = record(d);
        inFile[size_t(d - 1)].settingsComment.assign("SELECTED");
    }
    const auto image = kv::settingsFileImage({&inFile[0], &inFile[1], &inFile[2], &inFile[3], &inFile[4]}, 2);
    std::ofstream(pc.driveC / "S2.SET", std::ios::binary).write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    downs(2);
    enter(); // SELECT SETTINGS
    type("C:\\S2");
    enter();
    openSettings();
    for (int16_t d = 1; d <= 5; ++d) EXPECT_EQ(record(d).settingsComment.text(), "SELECTED") << "device " << d;
    EXPECT_EQ(kv::shared.currentDevice, 2) << "the device saved as current";
    EXPECT_EQ(kv::shared.previousDevice, 2) << "its screen was built";
    EXPECT_TRUE(drewContaining("HOLD"));
}

// Choosing the data file type while TRANS is shown sets the general format to the highlighted
// value, 2, and leaves TRANS's own format at 2.
TEST_F(SettingsMenuTest, CommentAndTextGoIntoEveryRecordAndTransChoosesBothDataFileTypes)
{
    show(5);
    kv::preferences.transDataFormat = 2;
    kv::preferences.dataFileFormat = 1;
    downs(5);
    enter(); // SET DATA FILE TYPE, starting on TRANS's own ASCII
    enter();
    downs(6);
    // The comment typed here is copied into all five records, not only the shown device's.
    enter(); // COMMENT FOR SETTINGS
    type("MY SETUP");
    enter();
    downs(1);
    enter(); // TEXT FOR SETTINGS, left with Esc at once
    esc();
    esc();
    // Each record's third text line is filled to 60 characters before the menu opens. Leaving TEXT
    // FOR SETTINGS with Esc must not store the shortened copy the entry shows.
    const std::string fullLine(60, 'T');
    for (int16_t d = 1; d <= 5; ++d) record(d).settingsText[2].assign(fullLine);
    openSettings();
    EXPECT_TRUE(drew("SET DATAFILE TYPE"));
    EXPECT_EQ(kv::preferences.dataFileFormat, 2);
    EXPECT_EQ(kv::preferences.transDataFormat, 2);
    EXPECT_TRUE(drew("Comment line display by select settings"));
    for (int16_t d = 1; d <= 5; ++d) {
        EXPECT_EQ(record(d).settingsComment.text(), "MY SETUP") << "device " << d;
        EXPECT_EQ(record(d).settingsText[2].text(), fullLine) << "device " << d << ": the line the entry shows cut is kept whole";
    }
}

// Esc on a directory entry keeps the old path, while an accepted typed directory is stored with a
// trailing backslash. SET USER TEXT changes only the line that was edited.
TEST_F(SettingsMenuTest, DirectoryEntryKeepsTheOldOneOnEscAndUserTextsKeepWhatTheEntryCannotShow)
{
    show(1);
    // The directory is created on the host so that the typed C:\DATA names an existing directory.
    std::filesystem::create_directories(pc.driveC / "DATA");
    kv::preferences.defaultDirectories[1] = "C:\\PRINT\\";
    // The first user text is longer than the entry shows, so leaving it untouched must keep all 70
    // characters.
    const std::string longText(70, 'L');
    kv::preferences.userTexts = {longText, "SECOND", ""};
    downs(6);
    enter(); // DEFAULT DIRECTORY
    downs(1);
    enter(); // Print files
    esc();
    downs(1);
    enter(); // Data files: LIVE, HOLD
    type("C:\\DATA");
    enter();
    esc(); // the directory menu
    downs(4);
    enter(); // SET USER TEXT
    // The cursor moves one line down to the second user text, and "AB" is typed there. The checks
    // only require AB to appear in that line and the line to differ from SECOND.
    thenType(0, kDown);
    type("AB");
    esc();
    esc();
    openSettings();
    EXPECT_TRUE(drew("DEFAULT DIRECTORY"));
    EXPECT_EQ(kv::preferences.defaultDirectories[1], "C:\\PRINT\\") << "Esc keeps the directory";
    EXPECT_EQ(kv::preferences.defaultDirectories[2], "C:\\DATA\\");
    EXPECT_TRUE(drew("User's text placed on the left corner of the print out"));
    EXPECT_EQ(kv::preferences.userTexts[0], longText) << "a line left alone keeps its 70 characters";
    EXPECT_NE(kv::preferences.userTexts[1], "SECOND");
    EXPECT_NE(kv::preferences.userTexts[1].find("AB"), std::string::npos) << kv::preferences.userTexts[1];
}

// A foreground equal to the background colour is refused, while another channel's change updates
// both the table and its palette register. COLOUR DISPLAY takes effect only when the menu closes.
TEST_F(SettingsMenuTest, ColoursRefuseForegroundOnBackgroundAndColourDisplayChangesWhenTheMenuCloses)
{
    show(1);
    // applyPalette sets up the starting table: background colour 10 and foreground colour 0.
    kv::applyPalette();
    const kv::ColourTable start = kv::graphicsState.colourTable;
    ASSERT_EQ(start[0].colour, 10);
    ASSERT_EQ(start[1].colour, 0);
    downs(15);
    enter(); // SET COLOURS
    downs(1);
    enter(); // FOREGROUND, from BLACK down to LIGHT GREEN, the background's colour
    // Ten lines down from BLACK is colour 10, the background's, so this Enter is refused.
    downs(10);
    enter();
    downs(1);
    enter(); // CHANNEL 1, from BLUE to GREEN
    downs(1);
    enter();
    esc();
    esc();
    openSettings();
    EXPECT_TRUE(drew("SELECT COLOUR"));
    const kv::ColourTable& t = kv::graphicsState.colourTable;
    EXPECT_EQ(t[1].colour, 0) << "FOREGROUND keeps its colour";
    EXPECT_EQ(pc.machine.video->paletteEntry(15), 0) << "and its palette register";
    EXPECT_EQ(t[2].colour, 2);
    // Channel 1's register holds its colour plus 16, the same colour-plus-offset sum checked
    // against the black-and-white table below.
    EXPECT_EQ(pc.machine.video->paletteEntry(1), 2 + 16);

    // COLOUR DISPLAY twice: nothing changes; once: black and white when the menu has closed.
    const kv::ColourTable chosen = t;
    // One line down from SET COLOURS is COLOUR DISPLAY, and two Enters toggle it there and back
    // before Esc, leaving the chosen colours untouched.
    downs(1);
    enter();
    enter();
    esc();
    openSettings();
    EXPECT_TRUE(drew("BLACK AND WHITE DISPLAY"));
    EXPECT_TRUE(kv::graphicsState.colourDisplay);
    EXPECT_TRUE(kv::graphicsState.colourTable == chosen);
    // A single Enter toggles COLOUR DISPLAY once. When the menu closes, the black-and-white table
    // and its palette registers replace the chosen colours.
    enter();
    esc();
    openSettings();
    EXPECT_FALSE(kv::graphicsState.colourDisplay);
    EXPECT_TRUE(kv::graphicsState.colourTable == kv::blackAndWhiteTable());
    EXPECT_EQ(pc.machine.video->paletteEntry(1), kv::blackAndWhiteTable()[2].colour + kv::blackAndWhiteTable()[2].paletteOffset);
}

} // namespace
