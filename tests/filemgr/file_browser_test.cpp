// The file browsers driven by keys: the listings and their limits, the cursor, directory and mask changes,
// and delete, rename and copy of a data file together with its device settings file.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "filemgr/directory_listing.h"
#include "filemgr/file_browser.h"
#include "filemgr/file_operations.h"
#include "files/files_fixture.h"
#include "files/settings_files.h"
#include "model/preferences.h"
#include "support/golden.h"
#include "support/unprivileged.h"

namespace {

using namespace kvtest;

constexpr uint8_t kF2 = 0x3C, kF3 = 0x3D, kF4 = 0x3E, kF5 = 0x3F, kF6 = 0x40, kF7 = 0x41;

// A settings file image whose first record carries the comment, text lines and current device given.
std::string settingsImage(const std::string& comment, const std::string& text1 = "", int16_t current = 2)
{
    std::array<kv::DeviceRecord, 5> r;
    for (size_t i = 0; i < 5; ++i) {
        r[i].settingsComment.assign(comment);
        r[i].settingsText[1].assign(text1);
        r[i].commentLines[1].assign("first comment of " + comment);
    }
    const auto image = kv::settingsFileImage({&r[0], &r[1], &r[2], &r[3], &r[4]}, current);
    return std::string(image.begin(), image.end());
}

std::string companionImage(int16_t kind, const std::string& comment)
{
    kv::DeviceRecord r;
    r.storedKind = kind;
    r.commentLines[1].assign(comment);
    const kv::RecordImage image = kv::writeRecordImage(r);
    return std::string(image.begin(), image.end());
}

std::vector<std::string> names(const kv::DirectoryListing& l) { return kv::entryNames(l); }

struct Browsing : FilesScreen {
    kv::FileChoice choice;
    bool drewContaining(std::string_view part) const
    {
        for (const std::string& t : texts)
            if (t.find(part) != std::string::npos) return true;
        return false;
    }
    // The file browser over C:\DATA\*.DAT with the keys given.
    void files(const std::vector<Key>& keys, std::string_view mask = "C:\\DATA\\*.DAT", bool maskFirst = false)
    {
        drive(keys, [&] { choice = kv::fileBrowser(mask, maskFirst); });
    }
    // A measurement pair X.DAT and X.GEG in C:\DATA.
    void pair(const std::string& name, const std::string& data = "data", int16_t kind = 2)
    {
        writeHostFile("DATA/" + name + ".DAT", data);
        writeHostFile("DATA/" + name + ".GEG", companionImage(kind, "comment of " + name));
    }
};

TEST(FileListing, FilesInNameOrderThenDirectoriesWithTheParentLast)
{
    Browsing s;
    for (const char* f : {"DATA/ZED.DAT", "DATA/ALPHA.DAT", "DATA/MID.DAT", "DATA/OTHER.TXT"}) s.writeHostFile(f, "x");
    for (const char* d : {"DATA/YSUB", "DATA/BSUB"}) s.makeDirectory(d);
    kv::DirectoryListing l;
    kv::setListingPlace(l, "C:\\DATA\\", "*.dat");
    kv::buildFileListing(l);
    EXPECT_EQ(names(l), (std::vector<std::string>{"ALPHA.DAT", "MID.DAT", "ZED.DAT", "BSUB", "YSUB", ".."}));
    EXPECT_EQ(l.directory, "C:\\DATA\\");
    EXPECT_EQ(kv::currentDirectory(), "C:\\") << "the listing leaves the current directory alone";

    // An empty root: nothing but its directories, and the cursor stays on 1.
    kv::setListingPlace(l, "C:\\", "*.DAT");
    kv::buildFileListing(l);
    EXPECT_EQ(names(l), (std::vector<std::string>{"DATA"}));
    EXPECT_FALSE(kv::moveCursor(l, 5, 24, 4));
    EXPECT_EQ(l.cursor, 1);
}

TEST(FileListing, MoreFilesThanTheListingHoldsLeaveNoRoomForDirectories)
{
    Browsing s;
    for (int i = 0; i < 230; ++i) s.writeHostFile("DATA/F" + std::to_string(1000 + i) + ".DAT", "x");
    s.makeDirectory("DATA/SUB");
    kv::DirectoryListing l;
    kv::setListingPlace(l, "C:\\DATA", "*.DAT");
    kv::buildFileListing(l);
    ASSERT_EQ(l.entries.size(), 200u);
    EXPECT_EQ(l.entries.front().name, "F1000.DAT");
    EXPECT_EQ(l.entries.back().name, "F1199.DAT") << "the first 200 found, and no directory";
    // Paging: the cursor past the page moves the page by whole rows of four.
    EXPECT_TRUE(kv::moveCursor(l, 25, 24, 4));
    EXPECT_EQ(l.firstShown, 5);
    EXPECT_TRUE(kv::moveCursor(l, 1000, 24, 4));
    EXPECT_EQ(l.cursor, 200);
    EXPECT_EQ(l.firstShown, 177);
    EXPECT_FALSE(kv::moveCursor(l, 199, 24, 4)) << "on the page: only the bar moves";
}

TEST(FileListing, SettingsFilesAreOrderedByTheirDescription)
{
    Browsing s;
    s.writeHostFile("SET/A.SET", settingsImage("ZEBRA SETUP"));
    s.writeHostFile("SET/B.SET", settingsImage("AUDIO TEST"));
    s.writeHostFile("SET/C.SET", std::string(1200, 'x')); // not five records
    s.writeHostFile("SET/D.SET", settingsImage("MAINS"));
    kv::DirectoryListing l;
    kv::setListingPlace(l, "C:\\SET", "*.SET");
    kv::buildSettingsListing(l);
    EXPECT_EQ(names(l), (std::vector<std::string>{"C.SET", "B.SET", "D.SET", "A.SET"}));
    EXPECT_EQ(l.descriptions, (std::vector<std::string>{"", "AUDIO TEST", "MAINS", "ZEBRA SETUP"}));
}

TEST(FileBrowser, KeysMoveTheCursorEnterAcceptsOrEntersAndEscCancels)
{
    Browsing s;
    for (const char* f : {"DATA/A1.DAT", "DATA/B1.DAT", "DATA/B2.DAT", "DATA/C1.DAT", "DATA/D1.DAT", "DATA/SUB/INNER.DAT"})
        s.writeHostFile(f, "x");
    // A1 B1 B2 C1 D1 SUB ..: Right twice and Left once stand on B1.
    s.files({ext(kRight), ext(kRight), ext(kLeft), enter});
    EXPECT_FALSE(s.choice.cancelled);
    EXPECT_EQ(s.choice.path, "C:\\DATA\\B1.DAT");
    EXPECT_TRUE(s.drew("C:\\DATA\\*.DAT"));
    EXPECT_TRUE(s.drew("SUB\\")) << "a directory is shown with its backslash";
    // A letter jumps to the next name that begins with it, round the end of the listing.
    s.files(chars("bbb") + enter);
    EXPECT_EQ(s.choice.path, "C:\\DATA\\B1.DAT") << "B1, B2, then round to B1";
    // Enter on SUB goes into it (the last entry, ".." after it); there INNER.DAT is the first.
    s.files({ext(kEnd), ext(kLeft), enter, enter});
    EXPECT_EQ(s.choice.path, "C:\\DATA\\SUB\\INNER.DAT");
    s.files({ext(kDown), esc});
    EXPECT_TRUE(s.choice.cancelled);
    EXPECT_EQ(kv::currentDirectory(), "C:\\");
}

TEST(FileBrowser, WhatTheBrowserCannotDoItSays)
{
    // A listing cut at its 200 entries: said once, when the directory is listed.
    {
        Browsing s;
        for (int i = 0; i < 230; ++i) s.writeHostFile("DATA/F" + std::to_string(1000 + i) + ".DAT", "x");
        s.files({enter, esc});
        EXPECT_TRUE(s.drew("This directory holds more entries than a listing."));
        EXPECT_TRUE(s.drew("Only the first 200 are listed."));
        EXPECT_TRUE(s.choice.cancelled);
    }
    // A subdirectory whose full path would pass 50 characters is listed, and Enter on it says why it
    // stays where it is. The listing's directory is 40 characters; EEEEEEEE.XYZ would make it 53.
    {
        Browsing s;
        const std::string deep = "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD";
        s.makeDirectory(deep + "/EEEEEEEE.XYZ");
        s.files({enter, enter, esc}, "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\*.DAT");
        EXPECT_TRUE(s.drew("EEEEEEEE.XYZ\\"));
        EXPECT_TRUE(s.drew("Change directory is not possible."));
        EXPECT_TRUE(s.drew("Its full path would be longer than 50 characters."));
        EXPECT_TRUE(s.choice.cancelled);
    }
    // F3 on a file that cannot be read (it went after the listing was made) opens no empty window.
    {
        Browsing s;
        s.pair("GONE");
        s.play({});
        s.then([&] {
            std::filesystem::remove(s.driveC / "DATA" / "GONE.DAT");
            s.extended(kF3);
        });
        s.play({enter, esc});
        EXPECT_TRUE(s.run([&] { s.choice = kv::fileBrowser("C:\\DATA\\*.DAT", false); }));
        EXPECT_TRUE(s.drew("View is not possible."));
        EXPECT_TRUE(s.drew("GONE.DAT can not be read."));
    }
    // A directory that cannot be read is said to be so, not shown as an empty one.
    {
        Browsing s;
        namespace fs = std::filesystem;
        s.writeHostFile("DATA/LOCKED/IN.DAT", "x");
        for (const fs::path& p : {s.driveC.parent_path(), s.driveC, s.driveC / "DATA"}) fs::permissions(p, fs::perms::all);
        fs::permissions(s.driveC / "DATA" / "LOCKED", fs::perms::none);
        const int said = kvtest::asUnprivileged([&] {
            s.files({esc}, "C:\\DATA\\LOCKED\\*.DAT");
            return (s.drew("This directory can not be read.") ? 1 : 0) + (s.drew("Listing is not possible.") ? 2 : 0);
        });
        fs::permissions(s.driveC / "DATA" / "LOCKED", fs::perms::owner_all);
        EXPECT_EQ(said, 3) << "1: the reason, 2: what is not possible";
    }
}

TEST(FileBrowser, TheGridShowsFilesThenDirectoriesWithTheCursorOnTheThird)
{
    Browsing s;
    for (int i = 1; i <= 9; ++i) s.writeHostFile("DATA/RUN" + std::to_string(i) + ".DAT", "x");
    s.makeDirectory("DATA/OLD");
    s.makeDirectory("DATA/2026");
    pc::Frame shot;
    int mickeysOpen = 0;
    s.play({ext(kRight), ext(kRight)});
    s.then([&] {
        shot = s.frame();
        mickeysOpen = s.machine.mouse->mickeyRatioX();
        s.key(27);
    });
    EXPECT_TRUE(s.run([&] { kv::fileBrowser("C:\\DATA\\*.DAT", false); }));
    EXPECT_TRUE(kvtest::matchesGolden(shot, "filemgr/golden/file-grid.png"));
    EXPECT_EQ(mickeysOpen, 64) << "the mouse moves the cursor slowly while the list is open";
    EXPECT_EQ(s.machine.mouse->mickeyRatioX(), 8);
}

TEST(FileBrowser, TheMaskEntryChangesDirectoryAndPattern)
{
    Browsing s;
    s.writeHostFile("DATA/A.DAT", "x");
    s.writeHostFile("OTHER/NOTE.TXT", "x");
    s.writeHostFile("OTHER/B.DAT", "x");
    // F7: C:\OTHER\*.TXT lists NOTE.TXT only.
    s.files(ext(kF7) + entry("C:\\OTHER\\*.TXT") + enter);
    EXPECT_EQ(s.choice.path, "C:\\OTHER\\NOTE.TXT");
    EXPECT_TRUE(s.drew("MASK Syntax:  drive:\\path\\filename.ext  (* and ?)"));
    // Opened in the mask entry: a directory alone keeps the pattern.
    s.files(entry("C:\\OTHER\\") + enter, "C:\\DATA\\*.DAT", true);
    EXPECT_EQ(s.choice.path, "C:\\OTHER\\B.DAT");
    // A directory that does not exist is refused by the entry; Esc there keeps everything.
    s.files(ext(kF7) + entry("C:\\NONE\\*.DAT") + esc + enter);
    EXPECT_EQ(s.choice.path, "C:\\DATA\\A.DAT");
    EXPECT_FALSE(s.hostExists("NONE"));
    // Another drive: listed from its root, and the current drive is C: again afterwards.
    const std::filesystem::path d = s.driveC.parent_path() / (s.driveC.filename().string() + "_D");
    std::filesystem::create_directories(d / "SUB");
    std::ofstream(d / "SUB" / "ON_D.DAT") << "x";
    s.machine.dos->mapDrive('D', d);
    s.files(ext(kF7) + entry("D:\\*.DAT") + enter + enter);
    EXPECT_EQ(s.choice.path, "D:\\SUB\\ON_D.DAT") << "D:\\ holds only SUB, which Enter goes into";
    EXPECT_EQ(kv::currentDirectory(), "C:\\");
    std::filesystem::remove_all(d);
}

TEST(FileBrowser, DeletingADataFileTakesItsSettingsRecordAlongButNotTheOtherWayRound)
{
    Browsing s;
    s.pair("M1");
    s.pair("M2");
    // F4 on M1.DAT, yes: both files of the pair go.
    s.files(ext(kF4) + enter + esc);
    EXPECT_TRUE(s.drew("Delete C:\\DATA\\M1.DAT ? (Y/N) "));
    EXPECT_FALSE(s.hostExists("DATA/M1.DAT"));
    EXPECT_FALSE(s.hostExists("DATA/M1.GEG"));
    // Answered no: nothing goes.
    s.files(ext(kF4) + esc + esc);
    EXPECT_TRUE(s.hostExists("DATA/M2.DAT"));
    // A read-only data file stays, and so does its record.
    ASSERT_EQ(pc::dos().setAttributes("C:\\DATA\\M2.DAT", pc::kAttrReadOnly), pc::kDosOk);
    s.files(ext(kF4) + enter + enter + esc);
    EXPECT_TRUE(s.drew("Delete is not possible."));
    EXPECT_TRUE(s.hostExists("DATA/M2.DAT"));
    EXPECT_TRUE(s.hostExists("DATA/M2.GEG")) << "the record is erased only after its data file";
    // Deleting the record alone leaves the data file.
    ASSERT_EQ(pc::dos().setAttributes("C:\\DATA\\M2.DAT", 0), pc::kDosOk);
    s.files(ext(kF4) + enter + esc, "C:\\DATA\\*.GEG");
    EXPECT_FALSE(s.hostExists("DATA/M2.GEG"));
    EXPECT_TRUE(s.hostExists("DATA/M2.DAT"));
    // A directory: the parent is refused silently, an empty one goes, a full one stays with a message.
    s.makeDirectory("DATA/EMPTY");
    s.writeHostFile("DATA/FULL/X.TXT", "x");
    s.files(ext(kEnd) + ext(kF4) + esc, "C:\\DATA\\*.DAT");
    EXPECT_FALSE(s.drewContaining("Directory .."));
    // M2.DAT, EMPTY, FULL, ..: after EMPTY has gone the cursor stands on FULL.
    s.files({ext(kRight), ext(kF4), enter, ext(kF4), enter, enter, esc});
    EXPECT_TRUE(s.drew("Directory EMPTY delete ? (Y/N)"));
    EXPECT_FALSE(s.hostExists("DATA/EMPTY"));
    EXPECT_TRUE(s.drew("Delete directory is not possible."));
    EXPECT_TRUE(s.hostExists("DATA/FULL/X.TXT"));
}

TEST(FileBrowser, RenamingADataFileMovesThePairOrNothing)
{
    Browsing s;
    s.pair("OLD", "old data");
    s.files(ext(kF5) + entry("NEW.DAT") + esc);
    EXPECT_TRUE(s.drew("Rename file to:  drive:\\path\\filename.ext."));
    EXPECT_EQ(s.hostText("DATA/NEW.DAT"), "old data");
    EXPECT_TRUE(s.hostExists("DATA/NEW.GEG"));
    EXPECT_FALSE(s.hostExists("DATA/OLD.DAT"));
    EXPECT_FALSE(s.hostExists("DATA/OLD.GEG"));
    // A record of the target's name already there: refused before anything moves.
    s.writeHostFile("DATA/TAKEN.GEG", "someone else's");
    s.files(ext(kF5) + entry("TAKEN.DAT") + enter + esc);
    EXPECT_TRUE(s.drew("Rename is not possible."));
    EXPECT_TRUE(s.hostExists("DATA/NEW.DAT"));
    EXPECT_TRUE(s.hostExists("DATA/NEW.GEG"));
    EXPECT_FALSE(s.hostExists("DATA/TAKEN.DAT"));
    EXPECT_EQ(s.hostText("DATA/TAKEN.GEG"), "someone else's");
    // The record cannot follow (a directory NEXT.GEG is in its way): the data file goes back.
    s.makeDirectory("DATA/NEXT.GEG");
    s.files(ext(kF5) + entry("NEXT.DAT") + enter + esc);
    EXPECT_TRUE(s.hostExists("DATA/NEW.DAT"));
    EXPECT_TRUE(s.hostExists("DATA/NEW.GEG"));
    EXPECT_FALSE(s.hostExists("DATA/NEXT.DAT"));
    // Into another directory, named relative to the listing's.
    s.makeDirectory("ARCHIVE");
    s.files(ext(kF5) + entry("..\\ARCHIVE\\KEPT.DAT") + esc);
    EXPECT_TRUE(s.hostExists("ARCHIVE/KEPT.DAT"));
    EXPECT_TRUE(s.hostExists("ARCHIVE/KEPT.GEG"));
}

TEST(FileBrowser, CopyingADataFileCopiesThePairAndRefusesWhatWouldLoseData)
{
    Browsing s;
    s.pair("SRC", "measured");
    s.files(ext(kF6) + entry("DUP.DAT") + esc);
    EXPECT_TRUE(s.drew("Copy to: drive:\\path\\filename.ext."));
    EXPECT_EQ(s.hostText("DATA/DUP.DAT"), "measured");
    EXPECT_EQ(s.hostFile("DATA/DUP.GEG"), s.hostFile("DATA/SRC.GEG"));
    // Onto itself, by a path that only resolves to it.
    s.files(ext(kRight) + ext(kF6) + entry("..\\DATA\\src.dat") + enter + esc);
    EXPECT_TRUE(s.drew("A file cannot be copied onto itself."));
    EXPECT_EQ(s.hostText("DATA/SRC.DAT"), "measured");
    // Over an existing file: asked first; no leaves it.
    s.writeHostFile("DATA/DUP.DAT", "keep me");
    s.files(ext(kRight) + ext(kF6) + entry("DUP.DAT") + esc + esc);
    EXPECT_TRUE(s.drew(" Overwrite file C:\\DATA\\DUP.DAT ? (Y/N)"));
    EXPECT_EQ(s.hostText("DATA/DUP.DAT"), "keep me");
    // The record's copy cannot be written (a directory of its name): the data copy is deleted again.
    s.makeDirectory("DATA/BAD.GEG");
    s.files(ext(kRight) + ext(kF6) + entry("BAD.DAT") + enter + esc);
    EXPECT_TRUE(s.drew("Copy is not possible."));
    EXPECT_TRUE(s.drewContaining("the copy BAD.DAT was deleted."));
    EXPECT_FALSE(s.hostExists("DATA/BAD.DAT"));
}

TEST(FileBrowser, InformationNamesTheDeviceOnlyForTheFiveDevices)
{
    Browsing s;
    s.pair("H", "x", 2);
    s.pair("Q", "x", 9);
    s.writeHostFile("DATA/NOREC.DAT", "x");
    kv::DirectoryListing l;
    kv::setListingPlace(l, "C:\\DATA", "*.DAT");
    kv::buildFileListing(l);
    ASSERT_EQ(names(l), (std::vector<std::string>{"H.DAT", "NOREC.DAT", "Q.DAT", ".."}));
    const kv::FileInformation h = kv::fileInformation(l, 1, kv::RecordSource::companion);
    EXPECT_TRUE(h.deviceLine.starts_with("Device: HOLD; Size:1; Date:")) << h.deviceLine;
    EXPECT_EQ(h.comments[0], "comment of H");
    EXPECT_TRUE(kv::fileInformation(l, 2, kv::RecordSource::companion).deviceLine.starts_with("Size:1; "));
    EXPECT_TRUE(kv::fileInformation(l, 3, kv::RecordSource::companion).deviceLine.starts_with("Size:1; ")) << "kind 9";
    // The date's order follows the preference, every part of two digits.
    l.entries[0].stamp = {uint16_t(9 << 11 | 5 << 5 | 4), uint16_t(46 << 9 | 3 << 5 | 7)};
    kv::preferences.dateFormat = 0;
    EXPECT_TRUE(kv::fileInformation(l, 1, kv::RecordSource::companion).deviceLine.ends_with("Date:07-03-26; Time:9:05:08"));
    kv::preferences.dateFormat = 1;
    EXPECT_TRUE(kv::fileInformation(l, 1, kv::RecordSource::companion).deviceLine.ends_with("Date:03-07-26; Time:9:05:08"));
    // F2 in the browser shows it in a window; F3 shows the file as text, page by page.
    s.files({ext(kF2), enter, esc});
    EXPECT_TRUE(s.drew("------- FILE COMMENT TEXT -------"));
    EXPECT_TRUE(s.drew("comment of H"));
    std::string text;
    for (int i = 1; i <= 60; ++i) text += "line " + std::to_string(i) + "\r\n";
    s.writeHostFile("DATA/LOG.TXT", text);
    s.files({ext(kF3), ext(kPgDn), enter, esc}, "C:\\DATA\\*.TXT");
    EXPECT_TRUE(s.drew("F2: File-info  PgDn: Next page  Home: First page  Enter: Exit"));
    EXPECT_TRUE(s.drew("line 1"));
    EXPECT_TRUE(s.drew("line 60")) << "the second page";
}

TEST(SettingsBrowser, ListsByDescriptionShowsTheTextAndQuitSetEndsTheProgram)
{
    Browsing s;
    s.writeHostFile("SET/A.SET", settingsImage("MAINS", "for the mains tests"));
    s.writeHostFile("SET/QUIT.SET", settingsImage("QUIT THE PROGRAM"));
    s.writeHostFile("SET/Z.SET", settingsImage("AUDIO"));
    kv::FileChoice c;
    // Typing "MA" finds MAINS; Enter accepts it.
    s.drive(chars("ma") + enter, [&] { c = kv::settingsBrowser("C:\\SET", "*.set", false); });
    EXPECT_EQ(c.path, "C:\\SET\\A.SET");
    EXPECT_TRUE(s.drew("STANDARD SETTINGS"));
    EXPECT_TRUE(s.drew("USE: \x18 \x19 Enter: Accept"));
    EXPECT_TRUE(s.drew("for the mains tests")) << "the description window of the selected file";
    // Esc on QUIT.SET cancels; Enter on it ends the program with exit code 1.
    s.drive({ext(kEnd), esc}, [&] { c = kv::settingsBrowser("C:\\SET", "*.set", false); });
    EXPECT_TRUE(c.cancelled);
    s.play({ext(kEnd), enter});
    EXPECT_FALSE(s.run([&] { kv::settingsBrowser("C:\\SET\\", "*.SET", false); }));
    EXPECT_EQ(s.ended, 1);
    EXPECT_EQ(kv::currentDirectory(), "C:\\");
}

} // namespace
