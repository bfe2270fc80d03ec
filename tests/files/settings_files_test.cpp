// Settings files and device settings files: byte-for-byte saving and restoring, the overwrite guard, the
// refused files, the acceptance of a device settings file by each device, and the program directory.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "model/record_access.h"
#include "model/shared_state.h"
#include "files_fixture.h"
#include "model/preferences.h"
#include "support/test_pc.h"

namespace {

using namespace kvtest;

// The file holds the five records back to back, 1200 bytes each, so 5 × 1200 = 6000 bytes. Record
// i starts at byte i × 1200; the fourth record, for example, starts at 3600.
TEST(SettingsFile, SavesAndRestoresAllFiveRecordsByteForByte)
{
    FilesScreen s;
    // Each record gets its own pattern, so a record that lands in the wrong slot shows up in the
    // comparison.
    for (int d = 1; d <= 5; ++d) kv::recordOf(kv::DeviceKind(d)) = keptPatterned(kv::DeviceKind(d), d);
    kv::shared.currentDevice = 3;
    // The name is passed in and comes back out. saveSettings replaces it with the name the user
    // typed, which becomes the suggestion next time.
    std::string name = kv::lastSettingsName();
    EXPECT_EQ(name, "KV520") << "the first suggestion";
    // The user types C:\S1 without an extension, and the file appears on the host as S1.SET, so
    // the save adds the .SET extension.
    s.drive(entry("C:\\S1"), [&] { kv::saveSettings(name); });
    EXPECT_EQ(name, "C:\\S1") << "the next suggestion is the name used";
    const std::vector<uint8_t> file = s.hostFile("S1.SET");
    ASSERT_EQ(file.size(), 6000u);
    std::vector<std::vector<uint8_t>> saved;
    for (size_t i = 0; i < 5; ++i) {
        kv::DeviceRecord& r = kv::recordOf(kKinds[i]);
        EXPECT_EQ(r.savedCurrentDevice, 3);
        // The expected image is built from the live record after the save has stamped the current
        // device into it. Setting storedKind to i + 1 makes it match the copy in the file, which
        // carries its own device kind.
        r.storedKind = int16_t(i + 1);
        saved.push_back(imageOf(r));
        EXPECT_TRUE(std::equal(saved[i].begin(), saved[i].end(), file.begin() + std::ptrdiff_t(i * 1200))) << i;
    }

    // Different patterns and a different current device make sure the restore has to rewrite every
    // byte and the current device.
    for (int d = 1; d <= 5; ++d) kv::recordOf(kv::DeviceKind(d)) = patterned(d + 10);
    kv::shared.currentDevice = 1;
    bool restored = false;
    // No keys are given: a correct file is restored without any question or message.
    s.drive({}, [&] { restored = kv::restoreSettingsFile("C:\\S1.SET"); });
    EXPECT_TRUE(restored);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(imageOf(kv::recordOf(kKinds[i])), saved[i]) << i;
    EXPECT_EQ(kv::shared.currentDevice, 3) << "the device saved as current is current again";
}

TEST(SettingsFile, AFileOfAnyOtherLengthIsRefusedAndChangesNothing)
{
    // The sizes are one byte short, one byte long and empty. Each one differs from 6000, so the
    // check is on the exact length and not on a minimum.
    for (size_t size : {size_t(5999), size_t(6001), size_t(0)}) {
        SCOPED_TRACE(size);
        FilesScreen s;
        s.writeHostFile("BAD.SET", std::string(size, ' '));
        for (int d = 1; d <= 5; ++d) kv::recordOf(kv::DeviceKind(d)) = patterned(d);
        const std::vector<uint8_t> live = imageOf(kv::recordOf(kv::DeviceKind::Live));
        kv::shared.currentDevice = 2;
        bool restored = true;
        // The single enter dismisses the refusal message.
        s.drive({enter}, [&] { restored = kv::restoreSettingsFile("BAD.SET"); });
        EXPECT_FALSE(restored);
        EXPECT_TRUE(s.drew(" SETTINGS NOT RESTORED, SELECTED FILE NOT CORRECT "));
        // The live record is still the one set just above, so a refused file is never partly read.
        EXPECT_EQ(imageOf(kv::recordOf(kv::DeviceKind::Live)), live);
        EXPECT_EQ(kv::shared.currentDevice, 2);
    }
    FilesScreen s;
    bool restored = true;
    // A file that does not exist is refused in the same way, and enter again dismisses the
    // message.
    s.drive({enter}, [&] { restored = kv::restoreSettingsFile("NONE.SET"); });
    EXPECT_FALSE(restored) << "a missing file";
}

TEST(SettingsFile, ASavedCurrentDeviceOutsideOneToFiveLeavesTheCurrentDevice)
{
    FilesScreen s;
    std::array<kv::DeviceRecord, 5> r;
    for (size_t i = 0; i < 5; ++i) r[i] = patterned(int(i));
    // The five records are passed in order with 9 as the saved current device. Loading the file is
    // still accepted; only the current device is left as it was.
    const auto image = kv::settingsFileImage({&r[0], &r[1], &r[2], &r[3], &r[4]}, 9);
    s.writeHostFile("ODD.SET", std::string(image.begin(), image.end()));
    kv::shared.currentDevice = 4;
    EXPECT_TRUE(kv::loadSettingsFile("ODD.SET"));
    EXPECT_EQ(kv::shared.currentDevice, 4);
}

// The byte at offset 31 of the existing file decides what happens. With a blank the user is asked,
// and enter means yes. With P the file is refused after the question, and a second enter dismisses
// the message.
TEST(SettingsFile, OverwritingAsksAndRespectsTheGuard)
{
    struct Case {
        const char* what;
        char guard;           // offset 31 of the existing file
        std::vector<Key> keys; // after the name
        bool overwritten;
        const char* message;
    } cases[] = {
        {"our own file, yes", ' ', {enter}, true, nullptr},
        {"our own file, no", ' ', {esc}, false, nullptr},
        {"a protected file", 'P', {enter, enter}, false, "This SET file can not be overwrite !"},
    };
    // A name that fills nearly all of the entry: the file is 54 characters long with its extension, and
    // the question must look for that file, not for the first 50 characters of it.
    struct Place {
        const char* host;  // the existing file on drive C:
        const char* typed; // the name entered
    } places[] = {
        {"DATA/OLD.SET", "C:\\DATA\\OLD"},
        {"KV520/SETTINGS/PROJECTS/CUSTOMER/2024/MEASURE1.SET", "C:\\KV520\\SETTINGS\\PROJECTS\\CUSTOMER\\2024\\MEASURE1"},
    };
    // Every case runs against both a short name and a long name, so six runs in all.
    for (const Place& p : places)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(p.typed) + ": " + c.what);
            FilesScreen s;
            // The existing file is 6000 bytes, the length of a real settings file. It is filled
            // with 'o' so that any rewrite changes its text.
            std::string old(6000, 'o');
            old[31] = c.guard;
            s.writeHostFile(p.host, old);
            std::string name = "KV520";
            // The long name is 49 characters. Its question is 16 + 49 + 4 characters up to ".SET",
            // plus a space, which makes exactly 70. The check therefore still covers the whole
            // name with its extension and drops only "? (Y/N)".
            s.drive(entry(p.typed) + c.keys, [&] { kv::saveSettings(name); });
            // A question longer than a box holds loses its end.
            EXPECT_TRUE(s.drew((" Overwrite file " + std::string(p.typed) + ".SET ? (Y/N)").substr(0, 70)));
            // The file's text differs from the old text only when the save actually replaced it.
            EXPECT_EQ(s.hostText(p.host) != old, c.overwritten);
            if (c.message) {
                EXPECT_TRUE(s.drew(c.message));
            }
        }
}

// Each obstacle sits where the save must write. The save has to refuse, give its reason, and leave
// every file and link as it was.
TEST(SettingsFile, AFileThatCannotBeReplacedKeepsItsContentsAndTheMessageSaysWhy)
{
    struct Case {
        const char* what;
        const char* typed;
        // LOCKED.SET is an existing 6000-byte file whose offset 31 is blank, so the overwrite
        // question from the previous test comes first. Its extra enter answers that question; the
        // final enter added below dismisses the message.
        std::vector<Key> keys; // after the name, up to the message
        const char* reason;
    } cases[] = {
        {"a device", "C:\\DATA\\NUL", {}, "NUL is a device, not a file"},
        {"the console", "C:\\DATA\\con", {}, "CON is a device, not a file"},
        {"a printer", "C:\\DATA\\LPT1", {}, "LPT1 is a device, not a file"},
        {"a blank in the name", "C:\\DATA\\MY SET", {}, "\"MY SET.SET\" is not a valid DOS file name"},
        {"a directory in the way", "C:\\DATA\\DIR", {}, "DIR.SET is a directory"},
        {"a read-only file", "C:\\DATA\\LOCKED", {enter}, "LOCKED.SET is read-only"},
        {"a link", "C:\\DATA\\LINK", {}, "LINK.SET is a link or a special file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FilesScreen s;
        s.makeDirectory("DATA/DIR.SET");
        s.writeHostFile("DATA/LOCKED.SET", std::string(6000, ' '));
        // Removing the owner's write permission makes the host file read-only.
        std::filesystem::permissions(s.driveC / "DATA/LOCKED.SET", std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
        s.writeHostFile("ELSEWHERE.SET", "mine");
        // LINK.SET points at a file outside DATA. The last check shows that the target's text is
        // untouched.
        std::filesystem::create_symlink(s.driveC / "ELSEWHERE.SET", s.driveC / "DATA/LINK.SET");
        std::string name = "KV520";
        s.drive(entry(c.typed) + c.keys + enter, [&] { kv::saveSettings(name); });
        EXPECT_TRUE(s.drew(" SETTINGS NOT SAVED, THE FILE CAN NOT BE WRITTEN "));
        EXPECT_TRUE(s.drew(c.reason));
        // lastIoResult stays at a failing DOS result after the refusal.
        EXPECT_NE(kv::settingsFiles.lastIoResult, pc::kDosOk);
        // A save that fails must not leave its scratch file behind in the target directory.
        EXPECT_EQ(kvtest::scratchFilesIn(s.driveC / "DATA"), std::vector<std::string>{}) << "the scratch file is gone";
        EXPECT_EQ(s.hostText("DATA/LOCKED.SET"), std::string(6000, ' '));
        EXPECT_TRUE(std::filesystem::is_directory(s.driveC / "DATA/DIR.SET"));
        EXPECT_TRUE(std::filesystem::is_symlink(s.driveC / "DATA/LINK.SET"));
        EXPECT_EQ(s.hostText("ELSEWHERE.SET"), "mine") << "a link is not written through";
    }
}

TEST(SettingsFile, EscOrAnEmptyNameSavesNothing)
{
    // Two ways of giving up: Esc after typing, or typing one character, deleting it with key 8 and
    // pressing enter on the empty entry.
    for (const std::vector<Key>& keys : {chars("X") + esc, chars("x") + Key{8} + enter}) {
        FilesScreen s;
        std::string name = "KV520";
        s.drive(keys, [&] { kv::saveSettings(name); });
        EXPECT_EQ(name, "KV520");
        // Drive C stays empty: nothing is written, not even a scratch file.
        EXPECT_TRUE(std::filesystem::is_empty(s.driveC));
    }
}

// One row per pair of current device and the device kind stored in the file's record, with the
// outcome the reader should give.
struct Acceptance {
    int16_t current;
    int16_t fileKind;
    bool accepted;
};

TEST(DeviceSettingsFile, EachDeviceAcceptsItsKindsOfRecord)
{
    // Current device, kind of the file's record, accepted.
    std::vector<Acceptance> cases;
    // Rows are indexed by current device minus one and columns by file kind minus one. With
    // current 3 and a file of kind 3, for example, the entry is table[2][2], which is true.
    const bool table[5][5] = {
        {true, true, false, false, true},   // LIVE: 1, 2, 5
        {true, true, false, false, true},   // HOLD: 1, 2, 5
        {false, false, true, false, false}, // SPECTRUM: 3
        {false, false, false, false, false}, // VOLT: none
        {true, true, false, false, true},   // TRANS: 1, 2, 5
    };
    for (int16_t cur = 1; cur <= 5; ++cur)
        for (int16_t k = 1; k <= 5; ++k) cases.push_back({cur, k, table[cur - 1][k - 1]});
    for (const Acceptance& c : cases) {
        SCOPED_TRACE("current " + std::to_string(c.current) + " file " + std::to_string(c.fileKind));
        FilesScreen s;
        // The file's record is a copy of that kind's own record, stamped with its kind and written
        // as the 1200-byte M.GEG.
        kv::DeviceRecord f = kv::recordOf(kv::DeviceKind(c.fileKind));
        f.storedKind = c.fileKind;
        s.writeHostFile("M.GEG", std::string(reinterpret_cast<const char*>(kv::writeRecordImage(f).data()), 1200));
        kv::shared.currentDevice = c.current;
        // Taken before the read, so a refused file can be shown to leave the current record
        // byte-for-byte unchanged.
        const std::vector<uint8_t> before = imageOf(kv::currentRecord());
        // The name is given without an extension, and the reader finds M.GEG.
        const kv::DeviceSettingsRead read = kv::readDeviceSettings("C:\\M");
        EXPECT_TRUE(read.opened);
        EXPECT_EQ(read.accepted, c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(imageOf(kv::currentRecord()), before) << "a refused file changes nothing";
        } else {
            // An accepted record carries the current device's kind, not the file's. Current 5
            // reading a file of kind 1 ends with kind 5.
            EXPECT_EQ(kv::currentRecord().storedKind, c.current);
            EXPECT_EQ(kv::currentRecord().dataFileName.text(), "C:\\M");
        }
    }
}

TEST(DeviceSettingsFile, WrittenAndReadBackWithTheDeviceSteps)
{
    FilesScreen s;
    kv::shared.currentDevice = 2;
    kv::DeviceRecord& hold = kv::currentRecord();
    hold.channelMode = 6; // X-Y PLOT
    // These values are set so the read-back can show what is converted. The last range and time
    // base become the live ones, and auto range is cleared.
    hold.autoRange[1] = 1;
    hold.lastRange[1] = 7;
    hold.lastRange[2] = 9;
    hold.lastTimeBase = 12;
    hold.menuLayout = 2;
    // The data file format is saved into the record and restored into the preferences when the
    // file is read.
    kv::preferences.dataFileFormat = 2;
    bool written = false;
    // The DIR.X directory does not exist yet, and writing does not create it.
    s.drive({}, [&] { written = kv::writeDeviceSettings("C:\\DIR.X\\RUN"); });
    EXPECT_FALSE(written) << "the directory does not exist";
    s.makeDirectory("DIR.X");
    s.drive({}, [&] { written = kv::writeDeviceSettings("C:\\DIR.X\\RUN"); });
    ASSERT_TRUE(written);
    const std::vector<uint8_t> file = s.hostFile("DIR.X/RUN.GEG");
    ASSERT_EQ(file.size(), 1200u);
    kv::DeviceRecord expected = hold;
    expected.storedKind = 2;
    EXPECT_EQ(file, imageOf(expected)) << "the record as it is, with its kind and the data file type";
    EXPECT_EQ(hold.savedDataFormat, 2);

    // The preferences and the layout are changed before reading. This shows that the read puts the
    // format back to 2 but leaves the layout alone.
    kv::preferences.dataFileFormat = 1;
    hold.menuLayout = 1;
    const kv::DeviceSettingsRead read = kv::readDeviceSettings("C:\\DIR.X\\RUN");
    EXPECT_TRUE(read.accepted);
    EXPECT_EQ(hold.channelMode, 3) << "X-Y PLOT becomes CHOP";
    EXPECT_EQ(hold.autoRange[1], 0);
    EXPECT_EQ(hold.range[1], 7);
    EXPECT_EQ(hold.range[2], 9);
    EXPECT_EQ(hold.timeBase, 12);
    // A HOLD record read back has a record length of 7500. TRANS below doubles this to 15000.
    EXPECT_EQ(hold.recordLength, 7500);
    EXPECT_EQ(hold.menuLayout, 1) << "the device keeps its layout";
    EXPECT_EQ(hold.dataFileName.text(), "C:\\DIR.X\\RUN") << "a dot in a directory stays";
    EXPECT_EQ(kv::preferences.dataFileFormat, 2);

    // TRANS takes only the date, time and twice the record length of a HOLD record.
    kv::shared.currentDevice = 5;
    kv::DeviceRecord& trans = kv::currentRecord();
    trans.recordLength = 100;
    // The sample time expected afterwards equals this interval, which is the TRANS record's own
    // and not one taken from the file.
    trans.sampleInterval = 0.25;
    // The mode is kept so the read can be shown not to copy the rest of the HOLD record.
    const int16_t transMode = trans.channelMode;
    EXPECT_TRUE(kv::readDeviceSettings("C:\\DIR.X\\RUN").accepted);
    EXPECT_EQ(trans.recordLength, 15000);
    EXPECT_EQ(trans.channelMode, transMode) << "no record copy";
    EXPECT_DOUBLE_EQ(trans.sampleTime, 0.25);

    // A file that cannot be opened, an empty file, a cut record.
    EXPECT_FALSE(kv::readDeviceSettings("C:\\NONE").opened);
    s.writeHostFile("EMPTY.GEG", "");
    kv::shared.currentDevice = 1;
    // An empty file still opens, but it is refused.
    const kv::DeviceSettingsRead empty = kv::readDeviceSettings("C:\\EMPTY");
    EXPECT_TRUE(empty.opened);
    EXPECT_FALSE(empty.accepted) << "the built-in record holds no device kind";
    // 600 bytes is half a record. The reader refuses it and leaves the live record untouched.
    s.writeHostFile("CUT.GEG", std::string(600, '\x01'));
    const std::vector<uint8_t> live = imageOf(kv::currentRecord());
    EXPECT_FALSE(kv::readDeviceSettings("C:\\CUT").accepted);
    EXPECT_EQ(imageOf(kv::currentRecord()), live);
}

TEST(ProgramDirectory, StoredInKv520ExeAndKeptWhenTheFileIsMissing)
{
    FilesScreen s;
    s.makeDirectory("KV520");
    // The program file is written from programFileImage, which carries the marker. A file without
    // the marker is refused at the end of the test.
    s.writeHostFile("NEW/KV520.EXE", kv::programFileImage());
    // OLD.EXE is a second name for the same host file. It keeps the old bytes only if the program
    // file is replaced as a whole rather than patched in place.
    std::filesystem::create_hard_link(s.driveC / "NEW/KV520.EXE", s.driveC / "OLD.EXE");
    kv::preferences.programDirectory = "C:\\KV520\\";
    // No KV520.EXE in the directory entered: the old directory stays.
    s.drive(entry("C:\\KV520") + enter, [] { kv::setProgramDirectory(); });
    EXPECT_TRUE(s.drew("KV520.EXE is not in directory C:\\KV520\\"));
    EXPECT_EQ(kv::preferences.programDirectory, "C:\\KV520\\");

    // Reads the file's DOS date and time through the machine's DOS services and packs them with
    // the date in the high 16 bits. A date of 0x1234 and a time of 0x5678, for example, give
    // 0x12345678.
    const auto stampOf = [&s] {
        uint16_t handle = 0;
        pc::DosFileTime stamp{};
        EXPECT_EQ(s.machine.dos->open("C:\\NEW\\KV520.EXE", pc::DosOpenMode::read, handle), pc::kDosOk);
        s.machine.dos->getFileTime(handle, stamp);
        s.machine.dos->close(handle);
        return uint32_t(stamp.date) << 16 | stamp.time;
    };
    const uint32_t stampBefore = stampOf();
    // Moving the clock on means that any rewrite stamping the current time would change the stamp
    // compared below.
    s.clock.advanceUs(30ull * 3600 * 1000000); // a day later
    // No enter follows the name: a successful change shows nothing that needs dismissing.
    s.drive(entry("C:\\NEW"), [] { kv::setProgramDirectory(); });
    // The directory is stored with a trailing backslash added.
    EXPECT_EQ(kv::preferences.programDirectory, "C:\\NEW\\");
    std::string directory;
    // The directory is read back from the program file itself, not from the preferences.
    EXPECT_TRUE(kv::readProgramDirectory("C:\\NEW\\KV520.EXE", directory));
    EXPECT_EQ(directory, "C:\\NEW\\");
    EXPECT_EQ(s.hostFile("NEW/KV520.EXE").size(), kv::programFileImage().size());
    EXPECT_EQ(stampOf(), stampBefore) << "the file keeps its date";

    EXPECT_EQ(kvtest::scratchFilesIn(s.driveC / "NEW"), std::vector<std::string>{});

    const std::string image = kv::programFileImage();
    EXPECT_EQ(s.hostText("OLD.EXE"), image) << "replaced whole rather than patched: another name for the old file keeps the old bytes";

    // A file that cannot be written says why and keeps the old directory.
    s.writeHostFile("RO/KV520.EXE", image);
    // Read-only on the host, so replacing the file must fail. It keeps its bytes and leaves no
    // scratch file behind.
    std::filesystem::permissions(s.driveC / "RO/KV520.EXE", std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    s.drive(entry("C:\\RO") + enter, [] { kv::setProgramDirectory(); });
    EXPECT_TRUE(s.drew("KV520.EXE can not be written"));
    EXPECT_TRUE(s.drew("KV520.EXE is read-only"));
    EXPECT_EQ(kv::preferences.programDirectory, "C:\\NEW\\");
    EXPECT_EQ(s.hostText("RO/KV520.EXE"), image);
    EXPECT_EQ(kvtest::scratchFilesIn(s.driveC / "RO"), std::vector<std::string>{});

    // The program's file must be there already: no directory is made for it.
    s.drive(entry("C:\\NOPE\\") + esc, [] { kv::setProgramDirectory(); });
    // The user typed a trailing backslash, but the message names the directory without it. Esc
    // dismisses the message.
    EXPECT_TRUE(s.drew("There is no directory C:\\NOPE"));
    EXPECT_FALSE(s.hostExists("NOPE"));
    EXPECT_EQ(kv::preferences.programDirectory, "C:\\NEW\\");

    // A file without the marker is not written.
    s.writeHostFile("BARE/KV520.EXE", std::string(2000, 'x'));
    s.drive(entry("C:\\BARE") + enter, [] { kv::setProgramDirectory(); });
    EXPECT_EQ(s.hostText("BARE/KV520.EXE"), std::string(2000, 'x'));
    EXPECT_EQ(kv::preferences.programDirectory, "C:\\NEW\\");
    EXPECT_FALSE(kv::readProgramDirectory("C:\\BARE\\KV520.EXE", directory));
}

} // namespace
