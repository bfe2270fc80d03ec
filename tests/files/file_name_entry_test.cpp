// The file-name entry and its path checks, driven through the keyboard as a user types.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "files_fixture.h"
#include "screen/input.h"

namespace {

using namespace kvtest;

// True when any text the screen drew starts with "Create directory". rfind with position 0 can
// only match at the start, so it tests for a prefix. The refusal "Create directory is not
// possible." also matches, so a false result means neither the question nor that refusal was
// drawn.
bool askedToCreate(const FilesScreen& s)
{
    return std::any_of(s.texts.begin(), s.texts.end(), [](const std::string& t) { return t.rfind("Create directory", 0) == 0; });
}

// Each case runs checkFileName for a write with the case's mode. It expects the path rewritten in
// place to its full form, whether or not it is accepted. The cases show these behaviours: mode 2
// refuses "TEST.DAT" but mode 0 takes it. Mode 5 adds the trailing backslash to an existing
// directory and refuses the missing C:\DATA\X. Only mode 4 allows wildcards. An over-long part is
// cut, so "ABCDEFGHIJKL.ABCD" becomes "ABCDEFGH.ABC". In a wildcard part the text after * goes, so
// "AB*CD.D*T" becomes "AB*.D*".
TEST(CheckFileName, AcceptsWhatTheModeAsksForAndGivesTheFullPath)
{
    struct Case {
        const char* path;
        int mode;
        bool ok;
        const char* full; // the path afterwards
    } cases[] = {
        {"C:\\DATA\\TEST.DAT", 2, false, "C:\\DATA\\TEST.DAT"},
        {"C:\\DATA\\TEST", 2, true, "C:\\DATA\\TEST"},
        {"C:\\DATA\\TEST", 0, true, "C:\\DATA\\TEST"},
        {"C:\\DATA\\TEST.DAT", 0, true, "C:\\DATA\\TEST.DAT"},
        {"data\\sub\\x", 2, true, "C:\\DATA\\SUB\\x"},
        {"C:\\DATA", 5, true, "C:\\DATA\\"},
        {"C:\\DATA\\", 5, true, "C:\\DATA\\"},
        {"\\", 5, true, "C:\\"},
        {"C:\\DATA\\X", 5, false, "C:\\DATA\\X"},
        {"C:\\DATA\\ABCDEFGHIJKL.ABCD", 0, true, "C:\\DATA\\ABCDEFGH.ABC"},
        {"C:\\DATA\\ABCDEFGHIJKL", 2, true, "C:\\DATA\\ABCDEFGH"},
        {"C:\\DATA\\A.B.C", 0, true, "C:\\DATA\\A.B.C"}, // the base runs up to the last dot
        {"*.DAT", 4, true, "C:\\*.DAT"},
        {"*.DAT", 0, false, "C:\\*.DAT"},
        {"AB*CD.D*T", 4, true, "C:\\AB*.D*"},
        {"DATA\\?.SET", 4, true, "C:\\DATA\\?.SET"},
        {"C:\\DATA", 4, true, "C:\\DATA\\"},
    };
    // One screen serves every case. DATA\SUB exists under drive C, so the relative "data\sub\x"
    // finds existing directories: they come back upper-cased while the file name "x" keeps its
    // case.
    FilesScreen s;
    s.makeDirectory("DATA/SUB");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string path = c.path;
        bool ok = false;
        // No keys are queued, so every case must finish without asking a question.
        s.drive({}, [&] { ok = kv::checkFileName(path, c.mode, kv::NameUse::write).accepted; });
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(path, c.full);
        // checkFileName may walk directories while resolving, but it must leave the current
        // directory where it found it.
        EXPECT_EQ(kv::currentDirectory(), "C:\\") << "the current directory is the one before";
    }
}

// The two cases differ only in the answer: Enter accepts the creation question and Esc declines
// it.
TEST(CheckFileName, AsksBeforeCreatingEachMissingDirectory)
{
    struct Case {
        const char* what;
        std::vector<Key> keys;
        bool ok;
        bool created;
    } cases[] = {
        {"yes", {enter}, true, true},
        {"no", {esc}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FilesScreen s;
        s.makeDirectory("DATA");
        // DATA exists but NEW does not, so NEW is the one directory that has to be created.
        std::string path = "C:\\DATA\\NEW\\TEST";
        bool ok = false;
        s.drive(c.keys, [&] { ok = kv::checkFileName(path, 2, kv::NameUse::write).accepted; });
        EXPECT_TRUE(s.drew("Create directory (C:\\DATA\\NEW) ? (Y/N)"));
        EXPECT_EQ(ok, c.ok);
        // A directory made at either place counts, so the "no" case proves that nothing was made
        // anywhere.
        EXPECT_EQ(s.hostExists("NEW") || s.hostExists("DATA/NEW"), c.created);
        if (c.ok) {
            // The path was already full, so acceptance leaves it as typed.
            EXPECT_EQ(path, "C:\\DATA\\NEW\\TEST");
        }
        EXPECT_EQ(kv::currentDirectory(), "C:\\");
    }
}

TEST(CheckFileName, ADriveThatDoesNotExistEndsInARefusedCreation)
{
    FilesScreen s;
    std::string path = "Q:\\X";
    bool ok = true;
    s.drive({enter, enter}, [&] { ok = kv::checkFileName(path, 2, kv::NameUse::write).accepted; });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(s.drew("Create directory (C:\\Q:) ? (Y/N)"));
    EXPECT_TRUE(s.drew("Create directory is not possible."));
    EXPECT_EQ(kv::currentDirectory(), "C:\\");
}

// The refusal text is the same for a read as for a write, and no question is drawn in either case.
TEST(CheckFileName, AboveTheRootIsRefusedWithoutAQuestion)
{
    // From C:\DATA, the first ".." is C:\, the second would lie above it: nothing to create, for a write
    // as for a read.
    for (const kv::NameUse use : {kv::NameUse::write, kv::NameUse::read}) {
        FilesScreen s;
        s.makeDirectory("DATA");
        std::string path = "..\\..\\X";
        kv::NameCheck check;
        s.drive({}, [&] {
            kv::changeToDirectory("C:\\DATA");
            check = kv::checkFileName(path, kv::kNameWithoutExtension, use);
        });
        EXPECT_FALSE(check.accepted);
        EXPECT_EQ(check.refusal, "There is no directory above C:\\");
        EXPECT_FALSE(askedToCreate(s)) << "no question";
    }
}

// For a read, a missing directory or drive is refused with a reason instead of a question. The
// reason names the first missing level: NEW\SUB\TEST reports C:\NEW, not C:\NEW\SUB. An accepted
// path leaves the refusal empty.
TEST(CheckFileName, AReadNeverCreatesDirectories)
{
    struct Case {
        const char* path;
        bool ok;
        const char* refusal;
    } cases[] = {
        {"C:\\DATA\\TEST", true, ""},
        {"data\\test", true, ""},
        {"C:\\DATA\\NEW\\TEST", false, "There is no directory C:\\DATA\\NEW"},
        {"NEW\\SUB\\TEST", false, "There is no directory C:\\NEW"},
        {"Q:\\X", false, "There is no drive Q:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FilesScreen s;
        s.makeDirectory("DATA");
        std::string path = c.path;
        kv::NameCheck check;
        s.drive({}, [&] { check = kv::checkFileName(path, kv::kNameWithoutExtension, kv::NameUse::read); });
        EXPECT_EQ(check.accepted, c.ok);
        EXPECT_EQ(check.refusal, c.refusal);
        EXPECT_FALSE(askedToCreate(s)) << "no question";
        // Neither the missing directories nor the drive's name appear on the host.
        EXPECT_FALSE(s.hostExists("DATA/NEW") || s.hostExists("NEW") || s.hostExists("Q:"));
    }
}

// The text is refused once and kept, and the correction keys edit it before the final Enter. For
// example, "C:\DATA\TEST.DAT", then End and four backspaces, removes ".DAT" and leaves
// "C:\DATA\TEST". "." and "C:" both resolve to the directory C:\, so End and "\X" turns them into
// C:\X.
TEST(EnterFileName, ARefusedTextStaysForCorrectingWithTheReasonAboveIt)
{
    // End is sent as an extended key, and code 8 is backspace.
    const Key end = ext(kv::kKeyEnd), backspace{8};
    struct Case {
        const char* what;
        const char* typed;
        std::vector<Key> correction; // keys that finish the kept text
        const char* reason;
        const char* result;
    } cases[] = {
        {"an extension where none is allowed", "C:\\DATA\\TEST.DAT", {end, backspace, backspace, backspace, backspace},
         "A name without extension, please: the program adds it", "C:\\DATA\\TEST"},
        {"a wildcard", "C:\\DATA\\T*", {end, backspace}, "* and ? stand for many files: name one file", "C:\\DATA\\T"},
        {"a dot", ".", end + chars("\\X"), "C:\\ is a directory: a file name is missing", "C:\\X"},
        {"a backslash", "\\", end + chars("X"), "C:\\ is a directory: a file name is missing", "C:\\X"},
        {"a drive", "C:", end + chars("X"), "C:\\ is a directory: a file name is missing", "C:\\X"},
        {"a directory", "c:\\data", end + chars("\\X"), "C:\\DATA\\ is a directory: a file name is missing", "C:\\DATA\\X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FilesScreen s;
        s.makeDirectory("DATA");
        kv::FileNameEntry e;
        s.drive(entry(c.typed) + c.correction + enter,
                [&] { e = kv::enterFileName("KV520", kv::kNameWithoutExtension, kv::kSyntaxNoExtension, kv::NameUse::write); });
        EXPECT_TRUE(s.drew(c.reason));
        EXPECT_EQ(e.path, c.result) << "the name typed, corrected; not the preset";
        EXPECT_FALSE(e.cancelled);
    }
}

// deep is 45 characters, so a name adds one backslash plus its own length. "ABCD" gives 45+1+4=50,
// which is accepted. "ABCDE" gives 51. "MEASURE12" is first cut to "MEASURE1", giving 45+1+8=54.
// "NEWDIR\AB" gives 45+1+6+1+2=55. A refused path is offered again rather than shortened.
TEST(EnterFileName, AFullPathLongerThanFiftyIsOfferedAgainRatherThanCut)
{
    // 45 characters: a name of four characters fills the entry's 50 exactly.
    const std::string deep = "C:\\LEVEL001\\LEVEL002\\LEVEL003\\LEVEL004\\LEVEL5";
    ASSERT_EQ(deep.size(), 45u);
    struct Case {
        const char* what;
        const char* typed;
        kv::FileNameEntry result;
        const char* reason; // nullptr: accepted at once
    } cases[] = {
        {"exactly fifty", "ABCD", {deep + "\\ABCD", false}, nullptr},
        {"one more", "ABCDE", {"KV520", true}, "The full path would be 51 characters long, 50 at most"},
        {"the name cut to eight first", "MEASURE12", {"KV520", true}, "The full path would be 54 characters long, 50 at most"},
        {"new directories would make it too long", "NEWDIR\\AB", {"KV520", true},
         "The full path would be 55 characters long, 50 at most"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FilesScreen s;
        s.makeDirectory("LEVEL001/LEVEL002/LEVEL003/LEVEL004/LEVEL5");
        ASSERT_TRUE(kv::changeToDirectory(deep));
        kv::FileNameEntry e;
        // The Esc is queued only for refused cases, to leave the entry that is offered again. The
        // result is then the preset, marked cancelled.
        s.drive(entry(c.typed) + (c.reason ? std::vector<Key>{esc} : std::vector<Key>{}),
                [&] { e = kv::enterFileName("KV520", kv::kNameWithoutExtension, kv::kSyntaxNoExtension, kv::NameUse::write); });
        EXPECT_EQ(e.path, c.result.path);
        EXPECT_EQ(e.cancelled, c.result.cancelled);
        if (c.reason) {
            EXPECT_TRUE(s.drew(c.reason));
        }
        EXPECT_FALSE(askedToCreate(s)) << "nothing is created for a path that is refused";
        EXPECT_FALSE(s.hostExists("LEVEL001/LEVEL002/LEVEL003/LEVEL004/LEVEL5/NEWDIR"));
        // Even the NEWDIR case leaves the deep directory current, and nothing is created.
        EXPECT_EQ(kv::currentDirectory(), deep);
    }
}

// The preset has leading blanks, and Esc returns it without them as "KV520". Emptying the text
// with backspace and pressing Enter ends the entry with an empty path, and that does not count as
// cancelled.
TEST(EnterFileName, OffersTheEntryAgainUntilItFitsTheMode)
{
    struct Case {
        const char* what;
        std::vector<Key> keys;
        kv::FileNameEntry result;
    } cases[] = {
        {"an extension is refused, the name then accepted", entry("C:\\DATA\\TEST.DAT") + entry("C:\\DATA\\TEST"),
         {"C:\\DATA\\TEST", false}},
        {"a relative name gets its full path, leading blanks go", entry("  data\\x"), {"C:\\DATA\\x", false}},
        {"Esc gives the preset back", chars("OTHER") + esc, {"KV520", true}},
        {"an empty text ends the entry", chars("x") + Key{8} + enter, {"", false}},
        {"a directory is no name", entry("C:\\DATA") + esc, {"KV520", true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FilesScreen s;
        s.makeDirectory("DATA");
        kv::FileNameEntry e;
        s.drive(c.keys, [&] { e = kv::enterFileName("  KV520", kv::kNameWithoutExtension, kv::kSyntaxNoExtension, kv::NameUse::write); });
        EXPECT_EQ(e.path, c.result.path);
        EXPECT_EQ(e.cancelled, c.result.cancelled);
        EXPECT_TRUE(s.drew("Syntax: drive:\\path\\filename (no .ext !)"));
        EXPECT_TRUE(s.drew("F1: Help  Enter: Accept  Esc: Exit"));
        EXPECT_EQ(kv::currentDirectory(), "C:\\");
        // The keyboard queue ends empty, so each case used exactly its own keys and none were left
        // over for the next entry.
        EXPECT_EQ(s.machine.keyboard.pending(), 0u);
    }
}

// The test snapshots a busy screen's planes and types into the window. It then compares a pixel
// inside the window's frame with one far outside: row 25, column 25 against row 340, column 630.
// After Esc (27), every plane must match the snapshot again.
TEST(EnterFileName, TheWindowLooksAsItShould)
{
    FilesScreen s;
    s.paintBusyScreen();
    const std::vector<uint8_t> before = s.planes();
    s.then([&s] { s.type("C:\\DATA\\MEASURE1"); });
    s.then([&s] {
        const pc::Frame f = s.frame();
        // The entry's window at (20, 20): its frame is drawn, the screen outside it is untouched.
        EXPECT_NE(f.pixels[size_t(25 * f.width + 25)], f.pixels[size_t(340 * f.width + 630)]);
    });
    s.thenKey(27);
    // Esc cancels the entry, so its result is not needed. run must succeed for the scripted steps
    // to have happened.
    EXPECT_TRUE(s.run([] { kv::enterFileName("KV520", kv::kNameWithoutExtension, kv::kSyntaxNoExtension, kv::NameUse::write); }));
    EXPECT_EQ(s.planes(), before) << "the screen under the window comes back";
}

// The preset is "C:\OLD\". A typed directory comes back upper-cased and ends in exactly one
// backslash, whether or not the user typed one. Esc gives the preset marked cancelled. Unlike
// enterFileName, an emptied text gives the preset back, not marked cancelled, instead of an empty
// result.
TEST(EnterDirectory, GivesTheDirectoryWithItsBackslashOrTheCurrentOne)
{
    struct Case {
        std::vector<Key> keys;
        std::string result;
        bool cancelled;
    } cases[] = {
        {entry("C:\\DATA"), "C:\\DATA\\", false},
        {entry("c:\\data\\"), "C:\\DATA\\", false},
        {chars("C:\\X") + esc, "C:\\OLD\\", true},
        {chars("x") + Key{8} + enter, "C:\\OLD\\", false},
    };
    for (const Case& c : cases) {
        FilesScreen s;
        s.makeDirectory("DATA");
        bool cancelled = false;
        std::string result;
        s.drive(c.keys, [&] { result = kv::enterDirectory("C:\\OLD\\", cancelled, kv::NameUse::write); });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(cancelled, c.cancelled);
        EXPECT_TRUE(s.drew("PATH Syntax:  drive:\\path"));
    }
}

// fileExists resolves relative, lower-case names and is false for directories, printer names and
// the empty string. A whole path of 54 characters is still found, even though the entry allows
// only 50. addBackslash of "" gives "\". checkDiskSpace uses the current drive when none is named.
// For a missing drive it shows the message and returns false, and the queued Enter is for that
// message.
TEST(FileHelpers, FileExistsBackslashAndDiskSpace)
{
    FilesScreen s;
    s.writeHostFile("DATA/A.DAT", "x");
    EXPECT_TRUE(kv::fileExists("C:\\DATA\\A.DAT"));
    EXPECT_TRUE(kv::fileExists("data\\a.dat"));
    EXPECT_FALSE(kv::fileExists("C:\\DATA\\B.DAT"));
    EXPECT_FALSE(kv::fileExists(""));
    EXPECT_FALSE(kv::fileExists("C:\\DATA")) << "a directory is no file";
    EXPECT_FALSE(kv::fileExists("C:\\DATA\\LPT1.SET")) << "nor a printer";
    EXPECT_FALSE(kv::fileExists("PRN"));
    s.writeHostFile("KV520/SETTINGS/PROJECTS/CUSTOMER/2024/MEASURE1.SET", "x");
    EXPECT_TRUE(kv::fileExists("C:\\KV520\\SETTINGS\\PROJECTS\\CUSTOMER\\2024\\MEASURE1.SET")) << "the whole path, 54 characters";
    EXPECT_EQ(kv::addBackslash("C:\\DATA"), "C:\\DATA\\");
    EXPECT_EQ(kv::addBackslash("C:\\DATA\\"), "C:\\DATA\\");
    EXPECT_EQ(kv::addBackslash(""), "\\");
    bool room = false;
    s.drive({}, [&] { room = kv::checkDiskSpace("C:\\X.SET", 6000); });
    EXPECT_TRUE(room);
    s.drive({}, [&] { room = kv::checkDiskSpace("X.SET", 1023); });
    EXPECT_TRUE(room) << "no drive named: the current one";
    s.drive({enter}, [&] { room = kv::checkDiskSpace("q:\\X.SET", 10); });
    EXPECT_FALSE(room) << "a drive that does not exist has no room";
    EXPECT_TRUE(s.drew(" NOT ENOUGH DISK SPACE "));
}

} // namespace
