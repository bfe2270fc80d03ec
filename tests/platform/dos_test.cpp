// DOS services on host directories: names, search, file I/O, error codes, confinement, printers, clock.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "support/unprivileged.h"

namespace {

namespace fs = std::filesystem;

// Writes content straight to the host file in binary mode, outside DOS, so a test can set up
// names, letter cases and files that DOS itself would never create; an existing file is truncated.
void putHost(const fs::path& p, const std::string& content)
{
    std::ofstream f(p, std::ios::binary);
    f << content;
}

// Reads the whole host file through its stream buffer in binary mode, so zero bytes and 1Ah bytes
// come back as stored; tests use it to see what DOS really left on disk.
std::string getHost(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Collects the exact host names of one directory level in a sorted set, so tests can compare
// letter case and spot any entry DOS added or left behind.
std::set<std::string> hostNames(const fs::path& dir)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// Two drives on temporary host directories, with a directory beside them that DOS must never reach.
struct DosTest : ::testing::Test {
    // The fixture's Dos reads time only from this clock, and tests move it only through advanceUs,
    // so every date and time result is repeatable.
    pc::VirtualClock clock;
    // base is the temporary root made per test; c and d back drives C and D, and outside lies next
    // to them with secret.txt, whose content, timestamp and write bit the confinement tests
    // compare afterwards.
    fs::path base, c, d, outside;
    // Kept behind a pointer so TearDown can destroy the Dos before removing the directories under
    // base.
    std::unique_ptr<pc::Dos> dos;

    void SetUp() override
    {
        // mkdtemp replaces the trailing X characters of the buffer in place and creates the
        // directory, which is why a mutable string's data() is passed.
        std::string tmpl = (fs::temp_directory_path() / "dos_test_XXXXXX").string();
        base = ::mkdtemp(tmpl.data());
        c = base / "c";
        d = base / "d";
        outside = base / "outside";
        for (const auto& p : {c, d, outside}) fs::create_directory(p);
        putHost(outside / "secret.txt", "SECRET");
        // Mapping C and D and making C current means every relative name in the tests resolves
        // under c.
        dos = std::make_unique<pc::Dos>(clock);
        dos->mapDrive('C', c);
        dos->mapDrive('D', d);
        dos->setCurrentDrive('C');
    }
    void TearDown() override
    {
        dos.reset();
        fs::remove_all(base);
    }

    // A failed create returns its code at once and writes nothing; otherwise the write's code is
    // returned and close's result is ignored. The count is narrowed to 16 bits, so content must
    // stay under 65536 bytes.
    uint16_t writeFile(std::string_view path, const std::string& content)
    {
        uint16_t h = 0, done = 0;
        if (uint16_t r = dos->create(path, 0, h)) return r;
        uint16_t r = dos->write(h, content.data(), uint16_t(content.size()), done);
        EXPECT_EQ(done, content.size());
        dos->close(h);
        return r;
    }
    // The whole file through DOS, or "<error n>".
    std::string readFile(std::string_view path)
    {
        // One read of at most 4096 bytes is made, so a longer file would come back cut; the buffer
        // is shrunk to the count actually read.
        uint16_t h = 0, done = 0;
        if (uint16_t r = dos->open(path, pc::DosOpenMode::read, h)) return "<error " + std::to_string(r) + ">";
        std::string s(4096, '\0');
        dos->read(h, s.data(), uint16_t(s.size()), done);
        dos->close(h);
        s.resize(done);
        return s;
    }
    // Lists every match through findFirst and findNext in the order DOS returns them; the expected
    // lists in the tests are in ascending byte order, so that is the order the search must give.
    std::vector<std::string> find(std::string_view mask, uint8_t attributes, uint16_t* result = nullptr)
    {
        std::vector<std::string> names;
        pc::DosFindData f;
        uint16_t r = dos->findFirst(mask, attributes, f);
        // Only findFirst's code is reported, which lets a caller tell no match (kDosNoMoreFiles)
        // from a missing or unreadable directory when the list is empty.
        if (result) *result = r;
        while (r == pc::kDosOk) {
            names.push_back(f.name);
            r = dos->findNext(f);
        }
        // A listing must end at kDosNoMoreFiles; another code is accepted only when findFirst
        // itself failed and nothing was collected.
        EXPECT_TRUE(r == pc::kDosNoMoreFiles || names.empty()) << r;
        return names;
    }
};

TEST_F(DosTest, NamesMatchInAnyCaseAndNewNamesAreStoredAsUpperCase83)
{
    putHost(c / "data_1.dat", "lower");
    // Drive-qualified, bare, mixed-case, root-relative and drive-relative spellings all reach the
    // host's lower-case data_1.dat.
    for (const char* name : {"C:\\DATA_1.DAT", "data_1.dat", "Data_1.Dat", "\\DATA_1.DAT", "c:data_1.dat"})
        EXPECT_EQ(readFile(name), "lower") << name;

    // Each file's content is its expected stored name, so reading the host file under that name
    // checks both the 8.3 cut and that it is the file just written: LongFileName.Text keeps 8 and
    // 3 characters as LONGFILE.TEX, and trail. drops its empty extension.
    struct Case { const char* given; const char* stored; } cases[] = {
        {"newfile.txt", "NEWFILE.TXT"},
        {"LongFileName.Text", "LONGFILE.TEX"},
        {"noext", "NOEXT"},
        {"trail.", "TRAIL"},
        {"a_b-c~1.$$$", "A_B-C~1.$$$"},
    };
    for (auto cs : cases) {
        ASSERT_EQ(writeFile(cs.given, cs.stored), pc::kDosOk) << cs.given;
        EXPECT_EQ(getHost(c / cs.stored), cs.stored) << cs.given;
    }
    // DOS cuts the name parts when looking up as well.
    EXPECT_EQ(readFile("LONGFILENAMES.TEXTS"), "LONGFILE.TEX");
    // Writing an existing name in another case rewrites the host's file instead of adding a second one.
    ASSERT_EQ(writeFile("DATA_1.DAT", "upper"), pc::kDosOk);
    // The rewrite lands in the existing lower-case host file; the next check shows no upper-case
    // twin was made.
    EXPECT_EQ(getHost(c / "data_1.dat"), "upper");
    EXPECT_EQ(hostNames(c).count("DATA_1.DAT"), 0u);
}

TEST_F(DosTest, NamesDosRejectsAreNotCreated)
{
    // Compared at the end to prove that no refused name left a file or directory behind.
    auto before = hostNames(c);
    for (const char* name : {"A+B.DAT", "A B.DAT", "X.DAT.DAT", ".DAT", "A*.DAT", "A?B", "A<B", "A|B", "A;B",
                             "A,B", "A=B", "A[1]", "Q\"Q", "BAD\x01", "caf\xe9.dat", "A:B"}) {
        uint16_t h = 0;
        // Refused by create and makeDirectory alike: plus, space, a second dot, an empty base,
        // wildcards, the characters < | ; , = [ ] and quote, a control byte, a non-ASCII byte and
        // a colon after the first character.
        EXPECT_EQ(dos->create(name, 0, h), pc::kDosPathNotFound) << name;
        EXPECT_EQ(dos->makeDirectory(name), pc::kDosPathNotFound) << name;
    }
    EXPECT_EQ(hostNames(c), before);
}

TEST_F(DosTest, HostEntriesWithoutAValid83NameAreInvisible)
{
    putHost(c / "visible.dat", "v");
    putHost(c / "long_name_file.dat", "x");
    putHost(c / "my file.dat", "x");
    putHost(c / "two.dots.dat", "x");
    putHost(c / "extlong.data", "x");
    putHost(c / "con.dat", "x");
    // A link to a visible file is itself hidden: neither listed nor opened, though its target lies
    // inside the drive.
    fs::create_symlink(c / "visible.dat", c / "alias.dat");
    // Even with directories included only VISIBLE.DAT is listed: the long base, the space, the
    // second dot, the four-letter extension, the device name con and the link are all left out.
    EXPECT_EQ(find("*.*", pc::kAttrDirectory), std::vector<std::string>{"VISIBLE.DAT"});
    EXPECT_EQ(readFile("ALIAS.DAT"), "<error 2>");
    // Cut to 8.3 the long names would be LONG_NAM.DAT and EXTLONG.DAT, which do not exist.
    EXPECT_EQ(readFile("LONG_NAME_FILE.DAT"), "<error 2>");
    // EXTLONG.DATA is cut to EXTLONG.DAT on lookup, and no host entry has that name, so the long
    // host name stays out of reach.
    EXPECT_EQ(readFile("EXTLONG.DATA"), "<error 2>");
}

TEST_F(DosTest, FindListsMatchesByMaskWithAttributesSizesAndDotsInSubdirectories)
{
    for (const char* n : {"DATA_1.DAT", "DATA_2.DAT", "DATA_10.DAT", "DATA_.DAT", "NOTES.TXT", "README"})
        putHost(c / n, n);
    // A lower-case host name is listed upper-case as DATA_3.DAT, between DATA_2.DAT and NOTES.TXT.
    putHost(c / "data_3.dat", "lower case host name");
    fs::create_directory(c / "SUB");
    fs::create_directory(c / "SUB" / "DEEP");
    putHost(c / "SUB" / "IN.DAT", "12345");

    // Attributes 0 leave directories out, kAttrDirectory adds SUB, kAttrArchive still lists plain
    // files; "*" matches only the name without an extension, "sub\\*." only names with an empty
    // extension so IN.DAT is dropped, and a volume-label search finds nothing.
    struct Case { const char* mask; uint8_t attributes; std::vector<std::string> names; } cases[] = {
        {"*.*", 0, {"DATA_.DAT", "DATA_1.DAT", "DATA_10.DAT", "DATA_2.DAT", "DATA_3.DAT", "NOTES.TXT", "README"}},
        {"*.*", pc::kAttrDirectory,
         {"DATA_.DAT", "DATA_1.DAT", "DATA_10.DAT", "DATA_2.DAT", "DATA_3.DAT", "NOTES.TXT", "README", "SUB"}},
        {"*.dat", pc::kAttrArchive, {"DATA_.DAT", "DATA_1.DAT", "DATA_10.DAT", "DATA_2.DAT", "DATA_3.DAT"}},
        // A "?" also matches the padding, so DATA_.DAT is found as DOS finds it; DATA_10 has one too many.
        {"DATA_?.DAT", 0, {"DATA_.DAT", "DATA_1.DAT", "DATA_2.DAT", "DATA_3.DAT"}},
        {"*", 0, {"README"}},
        {"N*ES.*", 0, {"NOTES.TXT"}},
        {"C:\\SUB\\*.*", pc::kAttrDirectory, {".", "..", "DEEP", "IN.DAT"}},
        {"SUB\\*.*", 0, {"IN.DAT"}},
        {"sub\\*.", pc::kAttrDirectory, {".", "..", "DEEP"}},
        {"*.*", pc::kAttrVolume, {}},
    };
    for (const auto& cs : cases) EXPECT_EQ(find(cs.mask, cs.attributes), cs.names) << cs.mask;

    uint16_t r = 0;
    // A mask with no match gives an empty list and kDosNoMoreFiles, not a path error.
    EXPECT_TRUE(find("*.XYZ", 0, &r).empty());
    EXPECT_EQ(r, pc::kDosNoMoreFiles);

    // A directory that cannot be read is not an empty one.
    fs::permissions(base, fs::perms::all);
    // Full permissions let LOCKED and its file be created here and the lock be lifted again before
    // TearDown removes the tree.
    fs::permissions(c, fs::perms::all);
    fs::create_directory(c / "LOCKED");
    putHost(c / "LOCKED" / "IN.DAT", "x");
    fs::permissions(c / "LOCKED", fs::perms::none);
    // The search runs inside kvtest::asUnprivileged and its code is carried out as an int, so it
    // is checked only after the permissions are restored below; an assertion failing first would
    // leave a directory TearDown cannot empty.
    const int found = kvtest::asUnprivileged([&] {
        uint16_t code = 0;
        find("LOCKED\\*.*", 0, &code);
        return int(code);
    });
    fs::permissions(c / "LOCKED", fs::perms::owner_all);
    EXPECT_EQ(found, pc::kDosAccessDenied);
    // A missing directory gives kDosPathNotFound, distinct from both the unreadable case and the
    // no-match case.
    find("NOSUCH\\*.*", 0, &r);
    EXPECT_EQ(r, pc::kDosPathNotFound);

    // Taking every write bit away makes the host file read-only, which findFirst must report as
    // kAttrReadOnly.
    fs::permissions(c / "NOTES.TXT", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    pc::DosFindData f;
    ASSERT_EQ(dos->findFirst("SUB\\IN.DAT", 0, f), pc::kDosOk);
    // 5 is the length of "12345"; a writable plain file reports attributes 0, with no archive bit.
    EXPECT_EQ(f.size, 5u);
    EXPECT_EQ(f.attributes, 0);
    ASSERT_EQ(dos->findFirst("NOTES.TXT", 0, f), pc::kDosOk);
    EXPECT_EQ(f.attributes, pc::kAttrReadOnly);
    // Finding a directory by its exact name needs kAttrDirectory and reports that bit alone.
    ASSERT_EQ(dos->findFirst("SUB", pc::kAttrDirectory, f), pc::kDosOk);
    EXPECT_EQ(f.attributes, pc::kAttrDirectory);
}

TEST_F(DosTest, ReadWriteSeekAndTruncateRoundTrip)
{
    uint16_t h = 0, done = 0;
    uint32_t pos = 0, size = 0;
    ASSERT_EQ(dos->create("FILE.BIN", 0, h), pc::kDosOk);
    // Handles below 5 are the standard ones (4 is the printer handle, as a later test shows), so a
    // file handle is at least 5.
    EXPECT_GE(h, 5);
    ASSERT_EQ(dos->write(h, "HELLO WORLD", 11, done), pc::kDosOk);
    EXPECT_EQ(done, 11);

    char buf[32] = {};
    // On "HELLO WORLD" (11 bytes): start+6 gives 6, reading to the end leaves 11, end−5 gives 6
    // again, current−2 gives 4, and reading 3 bytes returns "O W" and leaves 7.
    ASSERT_EQ(dos->seek(h, 6, pc::DosSeekFrom::start, pos), pc::kDosOk);
    EXPECT_EQ(pos, 6u);
    ASSERT_EQ(dos->read(h, buf, sizeof buf, done), pc::kDosOk);
    EXPECT_EQ(std::string(buf, done), "WORLD");
    ASSERT_EQ(dos->seek(h, -5, pc::DosSeekFrom::end, pos), pc::kDosOk);
    EXPECT_EQ(pos, 6u);
    ASSERT_EQ(dos->seek(h, -2, pc::DosSeekFrom::current, pos), pc::kDosOk);
    EXPECT_EQ(pos, 4u);
    ASSERT_EQ(dos->read(h, buf, 3, done), pc::kDosOk);
    EXPECT_EQ(std::string(buf, done), "O W");

    // Before the start: refused, the position stays.
    EXPECT_EQ(dos->seek(h, -100, pc::DosSeekFrom::current, pos), pc::kDosInvalidFunction);
    // A seek by 0 from the current position only reports it, still 7 after the refused seek.
    ASSERT_EQ(dos->seek(h, 0, pc::DosSeekFrom::current, pos), pc::kDosOk);
    EXPECT_EQ(pos, 7u);

    // A write of nothing cuts the file at the position.
    ASSERT_EQ(dos->seek(h, 5, pc::DosSeekFrom::start, pos), pc::kDosOk);
    // A zero-byte write at 5 truncates "HELLO WORLD" to "HELLO" and keeps the position at 5.
    ASSERT_EQ(dos->write(h, "", 0, done), pc::kDosOk);
    ASSERT_EQ(dos->fileSize(h, size), pc::kDosOk);
    EXPECT_EQ(size, 5u);
    ASSERT_EQ(dos->seek(h, 0, pc::DosSeekFrom::current, pos), pc::kDosOk);
    EXPECT_EQ(pos, 5u);
    // A write behind the end fills the gap with zeros.
    ASSERT_EQ(dos->seek(h, 2, pc::DosSeekFrom::end, pos), pc::kDosOk);
    // end+2 is position 7; writing "!" there grows the 5-byte file to 8, with bytes 5 and 6 zero.
    ASSERT_EQ(dos->write(h, "!", 1, done), pc::kDosOk);
    ASSERT_EQ(dos->close(h), pc::kDosOk);
    EXPECT_EQ(getHost(c / "FILE.BIN"), std::string("HELLO\0\0!", 8));

    // Reading at the end gives 0 bytes, no error.
    ASSERT_EQ(dos->open("FILE.BIN", pc::DosOpenMode::read, h), pc::kDosOk);
    ASSERT_EQ(dos->seek(h, 0, pc::DosSeekFrom::end, pos), pc::kDosOk);
    EXPECT_EQ(dos->read(h, buf, 4, done), pc::kDosOk);
    // At the end a read succeeds with a count of 0, so callers must test the count, not the code,
    // for end of file.
    EXPECT_EQ(done, 0);
    dos->close(h);

    // create truncates an existing file.
    ASSERT_EQ(dos->create("file.bin", 0, h), pc::kDosOk);
    // The lower-case spelling finds FILE.BIN and empties it rather than making a second file.
    ASSERT_EQ(dos->fileSize(h, size), pc::kDosOk);
    EXPECT_EQ(size, 0u);
    dos->close(h);
}

TEST_F(DosTest, OpenModesAndReadOnlyFilesAreEnforced)
{
    putHost(c / "A.DAT", "abc");
    uint16_t h = 0, done = 0;
    char buf[4];
    ASSERT_EQ(dos->open("A.DAT", pc::DosOpenMode::read, h), pc::kDosOk);
    EXPECT_EQ(dos->write(h, "x", 1, done), pc::kDosAccessDenied);
    dos->close(h);
    ASSERT_EQ(dos->open("A.DAT", pc::DosOpenMode::write, h), pc::kDosOk);
    // Opening for writing does not truncate: the write-only handle refuses reads, and writing "X"
    // at position 0 turns "abc" into "Xbc".
    EXPECT_EQ(dos->read(h, buf, 1, done), pc::kDosAccessDenied);
    ASSERT_EQ(dos->write(h, "X", 1, done), pc::kDosOk);
    dos->close(h);
    EXPECT_EQ(getHost(c / "A.DAT"), "Xbc");

    ASSERT_EQ(dos->setAttributes("A.DAT", pc::kAttrReadOnly), pc::kDosOk);
    uint8_t attributes = 0;
    ASSERT_EQ(dos->getAttributes("a.dat", attributes), pc::kDosOk);
    EXPECT_EQ(attributes, pc::kAttrReadOnly);
    // With the attribute set every way of changing the file is refused, while its content stays
    // "Xbc" and a read-only open still works.
    EXPECT_EQ(dos->open("A.DAT", pc::DosOpenMode::readWrite, h), pc::kDosAccessDenied);
    EXPECT_EQ(dos->open("A.DAT", pc::DosOpenMode::write, h), pc::kDosAccessDenied);
    EXPECT_EQ(dos->create("A.DAT", 0, h), pc::kDosAccessDenied);
    EXPECT_EQ(dos->erase("A.DAT"), pc::kDosAccessDenied);
    EXPECT_EQ(getHost(c / "A.DAT"), "Xbc");
    ASSERT_EQ(dos->open("A.DAT", pc::DosOpenMode::read, h), pc::kDosOk);
    dos->close(h);

    // Clearing all attributes with 0 makes the file erasable again.
    ASSERT_EQ(dos->setAttributes("A.DAT", 0), pc::kDosOk);
    EXPECT_EQ(dos->erase("A.DAT"), pc::kDosOk);
    EXPECT_FALSE(fs::exists(c / "A.DAT"));

    // create with the read-only attribute: writable through its handle, read-only afterwards.
    ASSERT_EQ(dos->create("RO.DAT", pc::kAttrReadOnly, h), pc::kDosOk);
    // The read-only attribute given to create applies only to later opens; the handle create
    // returned can still write.
    EXPECT_EQ(dos->write(h, "ok", 2, done), pc::kDosOk);
    dos->close(h);
    EXPECT_EQ(dos->open("RO.DAT", pc::DosOpenMode::write, h), pc::kDosAccessDenied);
    // Turning a file into a directory through its attributes is refused.
    EXPECT_EQ(dos->setAttributes("RO.DAT", pc::kAttrDirectory), pc::kDosAccessDenied);
}

TEST_F(DosTest, HandlesStartAtFiveAndTwentyAreTheLimit)
{
    putHost(c / "A.DAT", "a");
    std::vector<uint16_t> handles;
    uint16_t h = 0;
    while (dos->open("A.DAT", pc::DosOpenMode::read, h) == pc::kDosOk) handles.push_back(h);
    // Opening one file over and over takes handles 5 to 19, fifteen in all, after which the table
    // of twenty is full.
    ASSERT_EQ(handles.size(), 15u);
    EXPECT_EQ(handles.front(), 5);
    EXPECT_EQ(handles.back(), 19);
    EXPECT_EQ(dos->open("A.DAT", pc::DosOpenMode::read, h), pc::kDosTooManyOpenFiles);
    // With no handle left, create fails before touching the host, so B.DAT is never made.
    EXPECT_EQ(dos->create("B.DAT", 0, h), pc::kDosTooManyOpenFiles);
    EXPECT_FALSE(fs::exists(c / "B.DAT"));
    // Closing 9 frees its slot, and the next create reuses the lowest free handle, 9.
    ASSERT_EQ(dos->close(9), pc::kDosOk);
    ASSERT_EQ(dos->create("B.DAT", 0, h), pc::kDosOk);
    EXPECT_EQ(h, 9);

    uint16_t done = 0;
    uint32_t value = 0;
    pc::DosFileTime stamp{};
    char buf[1];
    dos->close(9);
    // 9 is closed again, 20 lies just past the table and FFFFh far beyond it; every handle call
    // must refuse all three.
    for (uint16_t bad : {uint16_t(9), uint16_t(20), uint16_t(0xFFFF)}) {
        EXPECT_EQ(dos->read(bad, buf, 1, done), pc::kDosInvalidHandle) << bad;
        EXPECT_EQ(dos->write(bad, buf, 1, done), pc::kDosInvalidHandle) << bad;
        EXPECT_EQ(dos->seek(bad, 0, pc::DosSeekFrom::start, value), pc::kDosInvalidHandle) << bad;
        EXPECT_EQ(dos->fileSize(bad, value), pc::kDosInvalidHandle) << bad;
        EXPECT_EQ(dos->getFileTime(bad, stamp), pc::kDosInvalidHandle) << bad;
        EXPECT_EQ(dos->close(bad), pc::kDosInvalidHandle) << bad;
    }
}

TEST_F(DosTest, MainFailuresGiveDosResultCodes)
{
    fs::create_directory(c / "FULL");
    putHost(c / "FULL" / "X.DAT", "x");
    putHost(c / "A.DAT", "a");
    putHost(c / "B.DAT", "b");
    putHost(d / "E.DAT", "e");
    uint16_t h = 0;
    uint8_t attributes = 0;
    // The calls run in order while the array is built, before any check; each is expected to fail
    // and change nothing, so later cases see the same files. "rename onto existing" names b.dat in
    // lower case, so the clash is found in any case.
    struct Case { const char* what; uint16_t result, expected; } cases[] = {
        {"open missing file", dos->open("NONE.DAT", pc::DosOpenMode::read, h), pc::kDosFileNotFound},
        {"open in missing directory", dos->open("NODIR\\A.DAT", pc::DosOpenMode::read, h), pc::kDosPathNotFound},
        {"open through a file", dos->open("A.DAT\\B.DAT", pc::DosOpenMode::read, h), pc::kDosPathNotFound},
        {"open a directory", dos->open("FULL", pc::DosOpenMode::read, h), pc::kDosAccessDenied},
        {"open on unmapped drive", dos->open("Q:\\A.DAT", pc::DosOpenMode::read, h), pc::kDosPathNotFound},
        {"open empty name", dos->open("", pc::DosOpenMode::read, h), pc::kDosFileNotFound},
        {"create over a directory", dos->create("FULL", 0, h), pc::kDosAccessDenied},
        {"create in missing directory", dos->create("NODIR\\N.DAT", 0, h), pc::kDosPathNotFound},
        {"erase missing", dos->erase("NONE.DAT"), pc::kDosFileNotFound},
        {"erase a directory", dos->erase("FULL"), pc::kDosAccessDenied},
        {"rename missing", dos->rename("NONE.DAT", "N.DAT"), pc::kDosFileNotFound},
        {"rename onto existing", dos->rename("A.DAT", "b.dat"), pc::kDosAccessDenied},
        {"rename across drives", dos->rename("A.DAT", "D:\\N.DAT"), pc::kDosNotSameDevice},
        {"rename into missing directory", dos->rename("A.DAT", "NODIR\\N.DAT"), pc::kDosPathNotFound},
        {"rename to a bad name", dos->rename("A.DAT", "N?.DAT"), pc::kDosPathNotFound},
        {"make existing directory", dos->makeDirectory("full"), pc::kDosAccessDenied},
        {"make directory over a file", dos->makeDirectory("A.DAT"), pc::kDosAccessDenied},
        {"remove non-empty directory", dos->removeDirectory("FULL"), pc::kDosAccessDenied},
        {"remove missing directory", dos->removeDirectory("NODIR"), pc::kDosPathNotFound},
        {"remove the root", dos->removeDirectory("\\"), pc::kDosAccessDenied},
        {"change to missing directory", dos->changeDirectory("NODIR"), pc::kDosPathNotFound},
        {"change to a file", dos->changeDirectory("A.DAT"), pc::kDosPathNotFound},
        {"attributes of missing file", dos->getAttributes("NONE.DAT", attributes), pc::kDosFileNotFound},
        {"select unmapped drive", dos->selectDrive('Q'), pc::kDosInvalidDrive},
    };
    for (const auto& cs : cases) EXPECT_EQ(cs.result, cs.expected) << cs.what;
    // B.DAT survived the rename onto it, A.DAT was neither renamed nor moved, and the failed
    // selectDrive('Q') left C current.
    EXPECT_EQ(getHost(c / "B.DAT"), "b");
    EXPECT_TRUE(fs::exists(c / "A.DAT"));
    EXPECT_EQ(dos->currentDrive(), 'C');
    std::string dir;
    // Drive numbers count from 1 for A (3 is C and 4 is D in other tests), so 17 is Q, which is
    // unmapped.
    EXPECT_EQ(dos->getCurrentDirectory(17, dir), pc::kDosInvalidDrive);
    // bytes starts at 1 so the check can see that a failed freeSpace writes 0.
    uint64_t bytes = 1;
    EXPECT_EQ(dos->freeSpace(17, bytes), pc::kDosInvalidDrive);
    EXPECT_EQ(bytes, 0u);
    // Drive number 0 means the current drive, C here.
    ASSERT_EQ(dos->freeSpace(0, bytes), pc::kDosOk);
    EXPECT_GT(bytes, 0u);
}

TEST_F(DosTest, NoPathLeavesItsDrive)
{
    fs::create_directory(c / "SUB");
    // Each link leads out of the drive: a directory link, a file link, a dangling link whose
    // target does not exist yet, and a link one level down in SUB.
    fs::create_directory_symlink(outside, c / "linkout");
    fs::create_symlink(outside / "secret.txt", c / "linkfile.txt");
    fs::create_symlink(outside / "new.txt", c / "DANGLING.TXT"); // would create outside if followed
    fs::create_symlink(outside / "secret.txt", c / "SUB" / "UP.TXT");
    putHost(c / "KEEP.TXT", "keep");
    // Working from SUB makes each ".." in the cases one level closer to base.
    ASSERT_EQ(dos->changeDirectory("SUB"), pc::kDosOk);
    // Captured so the end of the test can prove nothing outside c was changed, created or removed.
    const auto secretTime = fs::last_write_time(outside / "secret.txt");
    const auto outsideBefore = hostNames(outside);
    const auto baseBefore = hostNames(base);

    // Each escape attempt, and what DOS answers for a path that does not exist: 3 for a directory part,
    // 2 for a last component that must exist.
    struct Case { const char* path; uint16_t open; } cases[] = {
        {"..\\..\\OUTSIDE\\SECRET.TXT", pc::kDosPathNotFound},
        {"..\\..\\..\\etc\\passwd", pc::kDosPathNotFound},
        {"C:\\..\\OUTSIDE\\SECRET.TXT", pc::kDosPathNotFound},
        {"C:/../outside/secret.txt", pc::kDosPathNotFound},
        {"/etc/passwd", pc::kDosPathNotFound},
        {"\\\\host\\share\\x", pc::kDosPathNotFound},
        {"C:\\LINKOUT\\SECRET.TXT", pc::kDosPathNotFound},
        {"C:\\LINKFILE.TXT", pc::kDosFileNotFound},
        {"C:\\DANGLING.TXT", pc::kDosFileNotFound},
        {"UP.TXT", pc::kDosFileNotFound},
        {"...\\OUTSIDE\\SECRET.TXT", pc::kDosPathNotFound},
        {"CON", pc::kDosFileNotFound},
        {"aux", pc::kDosFileNotFound},
        {"NUL.DAT", pc::kDosFileNotFound},
        {"COM1:", pc::kDosFileNotFound},
        {"CON\\X.DAT", pc::kDosPathNotFound},
    };
    // Every path-taking call is tried with each path; only open and getAttributes have a fixed
    // code, the rest just must not succeed.
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.path);
        uint16_t h = 0;
        uint8_t attributes = 0;
        EXPECT_EQ(dos->open(cs.path, pc::DosOpenMode::readWrite, h), cs.open);
        EXPECT_EQ(dos->getAttributes(cs.path, attributes), cs.open);
        EXPECT_NE(dos->erase(cs.path), pc::kDosOk);
        EXPECT_NE(dos->create(cs.path, 0, h), pc::kDosOk);
        EXPECT_NE(dos->setAttributes(cs.path, pc::kAttrReadOnly), pc::kDosOk);
        EXPECT_NE(dos->rename(cs.path, "C:\\STOLEN.TXT"), pc::kDosOk);
        // C:\\SUB\\..\\KEEP.TXT is a valid source inside the drive, so only the escaping
        // destination can make these renames and replaces fail, and KEEP.TXT must stay in place.
        EXPECT_NE(dos->rename("C:\\SUB\\..\\KEEP.TXT", cs.path), pc::kDosOk);
        EXPECT_NE(dos->replace(cs.path, "C:\\STOLEN.TXT"), pc::kDosOk);
        EXPECT_NE(dos->replace("C:\\SUB\\..\\KEEP.TXT", cs.path), pc::kDosOk);
        EXPECT_NE(dos->changeDirectory(cs.path), pc::kDosOk);
        EXPECT_NE(dos->makeDirectory(cs.path), pc::kDosOk);
        EXPECT_NE(dos->removeDirectory(cs.path), pc::kDosOk);
        pc::DosFindData f;
        EXPECT_NE(dos->findFirst(cs.path, pc::kAttrDirectory, f), pc::kDosOk);
        // hostPath may map a path to nothing; when it gives one, lexically_relative must yield a
        // non-empty path not starting with "..", that is, one strictly below c.
        fs::path host = dos->hostPath(cs.path);
        if (!host.empty()) {
            auto rel = host.lexically_relative(c);
            EXPECT_FALSE(rel.empty() || *rel.begin() == "..") << host;
        }
    }
    // The symbolic links are not followed and not listed, and the directory below the root has no way up.
    EXPECT_EQ(find("C:\\*.*", pc::kAttrDirectory), (std::vector<std::string>{"KEEP.TXT", "SUB"}));
    // From SUB only "." and ".." are listed; UP.TXT is hidden like the links in the root.
    EXPECT_EQ(find("*.*", pc::kAttrDirectory), (std::vector<std::string>{".", ".."}));
    std::string dir;
    ASSERT_EQ(dos->getCurrentDirectory(0, dir), pc::kDosOk);
    EXPECT_EQ(dir, "SUB");
    ASSERT_EQ(dos->changeDirectory(".."), pc::kDosOk);
    // ".." from the root is refused, so the drive root tops every relative walk, and the root is
    // reported as "".
    EXPECT_EQ(dos->changeDirectory(".."), pc::kDosPathNotFound);
    ASSERT_EQ(dos->getCurrentDirectory(0, dir), pc::kDosOk);
    EXPECT_EQ(dir, "");

    // Content, modification time and owner write bit of secret.txt are unchanged, so no call
    // wrote, stamped or protected it.
    EXPECT_EQ(getHost(outside / "secret.txt"), "SECRET");
    EXPECT_EQ(fs::last_write_time(outside / "secret.txt"), secretTime);
    EXPECT_EQ((fs::status(outside / "secret.txt").permissions() & fs::perms::owner_write), fs::perms::owner_write);
    EXPECT_EQ(hostNames(outside), outsideBefore);
    EXPECT_EQ(hostNames(base), baseBefore);
    EXPECT_TRUE(fs::is_symlink(c / "linkfile.txt"));
    EXPECT_FALSE(fs::exists(c / "STOLEN.TXT"));
    EXPECT_EQ(getHost(c / "KEEP.TXT"), "keep");
}

TEST_F(DosTest, NewNamesNeverReplaceHostEntriesDosCannotSee)
{
    // TARGET.TXT is a link, invisible to DOS, yet its name is taken on the host; create, rename
    // and makeDirectory must refuse it instead of treating the name as free.
    fs::create_symlink(outside / "secret.txt", c / "TARGET.TXT");
    putHost(c / "SRC.TXT", "src");
    uint16_t h = 0;
    EXPECT_EQ(dos->create("TARGET.TXT", 0, h), pc::kDosAccessDenied);
    EXPECT_EQ(dos->rename("SRC.TXT", "target.txt"), pc::kDosAccessDenied);
    EXPECT_EQ(dos->makeDirectory("TARGET.TXT"), pc::kDosAccessDenied);
    EXPECT_TRUE(fs::is_symlink(c / "TARGET.TXT"));
    EXPECT_EQ(getHost(outside / "secret.txt"), "SECRET");
    EXPECT_EQ(getHost(c / "SRC.TXT"), "src");
}

// A print job is what the program prints through one handle it opened on the printer: its close ends the
// job of that device only; a handle opened for reading, a file and the standard PRN handle end none.
TEST_F(DosTest, ClosingAPrinterHandleEndsOneJob)
{
    // Bytes sent to LPT1 collect in printing until its job-end callback moves them into jobs.
    std::vector<std::string> jobs;
    std::string printing;
    dos->setPrinter("LPT1", [&](const uint8_t* b, size_t n) {
        printing.append(reinterpret_cast<const char*>(b), n);
        // Returning true accepts the bytes; a sink returning false makes the write fail, as the
        // next test shows.
        return true;
    });
    dos->setPrinterJobEnd("LPT1", [&] {
        jobs.push_back(printing);
        printing.clear();
    });
    int lpt2Jobs = 0;
    // LPT2's count must stay 0, since closing LPT1 handles ends only LPT1's job.
    dos->setPrinterJobEnd("LPT2", [&] { ++lpt2Jobs; });
    uint16_t h = 0, done = 0, file = 0;
    ASSERT_EQ(dos->create("PRN", 0, h), pc::kDosOk);
    ASSERT_EQ(dos->create("NOTE.TXT", 0, file), pc::kDosOk);
    dos->write(h, "page", 4, done);
    // Handle 4, the standard printer handle, adds "+" to the job already running, so the first job
    // reads "page+".
    dos->write(4, "+", 1, done);
    dos->write(file, "x", 1, done);
    dos->close(file);
    EXPECT_TRUE(jobs.empty()) << "a file is no print job";
    dos->close(h);
    // A read-mode open and close of LPT1 must end no job.
    ASSERT_EQ(dos->open("LPT1", pc::DosOpenMode::read, h), pc::kDosOk);
    dos->close(h);
    // The trailing colon is accepted, and closing this write handle ends the second job, "copy".
    ASSERT_EQ(dos->open("LPT1:", pc::DosOpenMode::write, h), pc::kDosOk);
    dos->write(h, "copy", 4, done);
    dos->close(h);
    EXPECT_EQ(jobs, (std::vector<std::string>{"page+", "copy"}));
    EXPECT_EQ(lpt2Jobs, 0);
}

TEST_F(DosTest, PrinterDevicesWriteToTheirSinks)
{
    std::string lpt1, lpt2;
    dos->setPrinter("LPT1", [&](const uint8_t* b, size_t n) {
        lpt1.append(reinterpret_cast<const char*>(b), n);
        return true;
    });
    // Registered as lpt2 but reached as LPT2 later, so printer names match in any case; returning
    // false makes each write fail.
    dos->setPrinter("lpt2", [&](const uint8_t* b, size_t n) {
        lpt2.append(reinterpret_cast<const char*>(b), n);
        return false; // out of paper
    });
    fs::create_directory(c / "SUB");
    auto before = hostNames(c);

    // Each spelling reaches LPT1: PRN in any case, a trailing colon, an extension, a subdirectory,
    // a drive and colon; create and open both work, and no host file appears for any of them.
    for (const char* name : {"PRN", "prn", "LPT1", "LPT1:", "lpt1.txt", "SUB\\LPT1", "C:\\SUB\\Prn:"}) {
        uint16_t h = 0, done = 0;
        lpt1.clear();
        ASSERT_EQ(dos->create(name, 0, h), pc::kDosOk) << name;
        EXPECT_EQ(dos->write(h, "ab\r\n", 4, done), pc::kDosOk) << name;
        EXPECT_EQ(done, 4);
        dos->close(h);
        ASSERT_EQ(dos->open(name, pc::DosOpenMode::write, h), pc::kDosOk) << name;
        dos->write(h, "c", 1, done);
        dos->close(h);
        EXPECT_EQ(lpt1, "ab\r\nc") << name;
    }
    EXPECT_EQ(hostNames(c), before);

    // done starts at 7 so the check can see that a failed printer write reports 0 bytes.
    uint16_t h = 0, done = 7;
    ASSERT_EQ(dos->create("LPT2", 0, h), pc::kDosOk);
    EXPECT_EQ(dos->write(h, "x", 1, done), pc::kDosWriteFault);
    EXPECT_EQ(done, 0);
    dos->close(h);
    // LPT3 has no sink, yet it opens; only writing to it fails.
    ASSERT_EQ(dos->open("LPT3", pc::DosOpenMode::write, h), pc::kDosOk);
    EXPECT_EQ(dos->write(h, "x", 1, done), pc::kDosWriteFault);
    dos->close(h);
    // The directory part is checked before the device name, so a device in a missing directory
    // gives kDosPathNotFound.
    EXPECT_EQ(dos->open("NODIR\\LPT1", pc::DosOpenMode::write, h), pc::kDosPathNotFound);
    ASSERT_EQ(dos->open("LPT1", pc::DosOpenMode::read, h), pc::kDosOk);
    lpt1.clear();
    EXPECT_EQ(dos->write(h, "x", 1, done), pc::kDosAccessDenied);
    EXPECT_EQ(lpt1, "");
    dos->close(h);
    EXPECT_EQ(dos->erase("LPT1"), pc::kDosAccessDenied);

    // Cooked output ends at 1Ah; raw mode passes every byte.
    const uint8_t graphics[] = {0x1B, 0x4B, 0x1A, 0x00, 0x1A};
    // Cooked mode, the default, stops at the first 1Ah at index 2, so only two bytes go out and
    // done is 2; after switching to raw all five go through, leaving seven bytes in the sink.
    lpt1.clear();
    ASSERT_EQ(dos->create("LPT1", 0, h), pc::kDosOk);
    uint16_t info = 0;
    ASSERT_EQ(dos->getDeviceInfo(h, info), pc::kDosOk);
    EXPECT_EQ(info & (pc::kDevIsDevice | pc::kDevRaw), pc::kDevIsDevice);
    ASSERT_EQ(dos->write(h, graphics, sizeof graphics, done), pc::kDosOk);
    EXPECT_EQ(done, 2);
    // Raw mode is switched on by writing back the reported flags with kDevRaw added.
    ASSERT_EQ(dos->setDeviceInfo(h, info | pc::kDevRaw), pc::kDosOk);
    ASSERT_EQ(dos->write(h, graphics, sizeof graphics, done), pc::kDosOk);
    EXPECT_EQ(done, sizeof graphics);
    dos->close(h);
    EXPECT_EQ(lpt1, std::string("\x1B\x4B", 2) + std::string(reinterpret_cast<const char*>(graphics), 5));

    // The standard printer handle is PRN.
    lpt1.clear();
    // Handle 4 needs no open: it writes straight to LPT1.
    ASSERT_EQ(dos->write(4, "p", 1, done), pc::kDosOk);
    EXPECT_EQ(lpt1, "p");

    // A file is no device and keeps its bytes whatever they are.
    ASSERT_EQ(dos->create("G.PRN", 0, h), pc::kDosOk);
    // For a file the device bit is clear and the low five bits give the drive, numbered from 0.
    ASSERT_EQ(dos->getDeviceInfo(h, info), pc::kDosOk);
    EXPECT_EQ(info & pc::kDevIsDevice, 0);
    EXPECT_EQ(info & 0x1F, 2); // drive C
    // Raw mode is refused on a file handle, and the file still takes all five bytes, 1Ah included.
    EXPECT_EQ(dos->setDeviceInfo(h, pc::kDevRaw), pc::kDosInvalidFunction);
    ASSERT_EQ(dos->write(h, graphics, sizeof graphics, done), pc::kDosOk);
    EXPECT_EQ(done, sizeof graphics);
    dos->close(h);
    EXPECT_EQ(getHost(c / "G.PRN").size(), sizeof graphics);
}

TEST_F(DosTest, DirectoriesAndDrives)
{
    // A lower-case name is created upper-case on the host.
    ASSERT_EQ(dos->makeDirectory("kv520"), pc::kDosOk);
    EXPECT_TRUE(fs::is_directory(c / "KV520"));
    ASSERT_EQ(dos->makeDirectory("C:\\KV520\\Data"), pc::kDosOk);
    ASSERT_EQ(dos->changeDirectory("c:\\kv520\\data\\"), pc::kDosOk);
    std::string dir;
    ASSERT_EQ(dos->getCurrentDirectory(0, dir), pc::kDosOk);
    // The current directory comes back upper-case, without drive or leading backslash, joined with
    // backslashes.
    EXPECT_EQ(dir, "KV520\\DATA");
    ASSERT_EQ(writeFile("M.DAT", "m"), pc::kDosOk);
    EXPECT_EQ(getHost(c / "KV520" / "DATA" / "M.DAT"), "m");
    // ".." and "." resolve within the path, so ..\\DATA\\.\\M.DAT from KV520\\DATA names the same
    // file.
    EXPECT_EQ(readFile("..\\DATA\\.\\M.DAT"), "m");
    EXPECT_EQ(readFile("\\KV520\\DATA\\M.DAT"), "m");
    EXPECT_EQ(dos->hostPath("M.DAT"), c / "KV520" / "DATA" / "M.DAT");

    // The current directory cannot be removed, whether named by full path or as ".".
    EXPECT_EQ(dos->removeDirectory("C:\\KV520\\DATA"), pc::kDosRemoveCurrentDirectory);
    EXPECT_EQ(dos->removeDirectory("."), pc::kDosRemoveCurrentDirectory);

    // Another drive keeps its own current directory; changing it does not select the drive.
    fs::create_directory(d / "store");
    // The drive prefix sets D's own current directory; the host directory is lower-case store,
    // matched in any case.
    ASSERT_EQ(dos->changeDirectory("D:\\STORE"), pc::kDosOk);
    EXPECT_EQ(dos->currentDrive(), 'C');
    ASSERT_EQ(dos->getCurrentDirectory(4, dir), pc::kDosOk);
    EXPECT_EQ(dir, "STORE");
    // D:E.DAT is relative to D's current directory, so the file lands in the host's store with an
    // upper-case name.
    ASSERT_EQ(writeFile("D:E.DAT", "e"), pc::kDosOk);
    EXPECT_EQ(getHost(d / "store" / "E.DAT"), "e");
    ASSERT_EQ(dos->selectDrive('d'), pc::kDosOk);
    EXPECT_EQ(dos->currentDrive(), 'D');
    EXPECT_EQ(readFile("E.DAT"), "e");
    // Drive number 3 is C, whose current directory is kept while D is selected.
    ASSERT_EQ(dos->getCurrentDirectory(3, dir), pc::kDosOk);
    EXPECT_EQ(dir, "KV520\\DATA");

    // Removing works once the directory is neither current nor full.
    ASSERT_EQ(dos->changeDirectory("C:\\KV520"), pc::kDosOk);
    // DATA is no longer C's current directory but still holds M.DAT, so removal is refused until
    // the file is erased.
    EXPECT_EQ(dos->removeDirectory("C:DATA"), pc::kDosAccessDenied);
    ASSERT_EQ(dos->erase("C:DATA\\M.DAT"), pc::kDosOk);
    ASSERT_EQ(dos->removeDirectory("C:DATA"), pc::kDosOk);
    EXPECT_FALSE(fs::exists(c / "KV520" / "DATA"));

    // A current directory the host took away makes relative paths fail, not escape.
    fs::remove(d / "store" / "E.DAT");
    // Both removals bypass DOS, leaving D's current directory pointing at nothing; the relative
    // read then fails with 3, kDosPathNotFound.
    fs::remove(d / "store");
    EXPECT_EQ(readFile("E.DAT"), "<error 3>");
    EXPECT_EQ(dos->changeDirectory("\\"), pc::kDosOk);
}

TEST_F(DosTest, RenameMovesWithinADrive)
{
    fs::create_directory(c / "A");
    fs::create_directory(c / "B");
    putHost(c / "A" / "x.dat", "x");
    // A rename may move a file between directories of one drive; the new name is stored
    // upper-case.
    ASSERT_EQ(dos->rename("A\\X.DAT", "C:\\B\\Moved.dat"), pc::kDosOk);
    EXPECT_FALSE(fs::exists(c / "A" / "x.dat"));
    EXPECT_EQ(getHost(c / "B" / "MOVED.DAT"), "x");
    // The DOS way of replacing a file: write a temporary one, erase the old, rename.
    putHost(c / "B" / "NEW.TMP", "new");
    // rename never overwrites, so the target has to be erased first.
    EXPECT_EQ(dos->rename("B\\NEW.TMP", "B\\MOVED.DAT"), pc::kDosAccessDenied);
    ASSERT_EQ(dos->erase("B\\MOVED.DAT"), pc::kDosOk);
    ASSERT_EQ(dos->rename("B\\NEW.TMP", "B\\MOVED.DAT"), pc::kDosOk);
    EXPECT_EQ(getHost(c / "B" / "MOVED.DAT"), "new");

    ASSERT_EQ(dos->rename("A", "RENAMED"), pc::kDosOk);
    EXPECT_TRUE(fs::is_directory(c / "RENAMED"));
    // Moving a directory into another one by rename is refused, though renaming it in place
    // worked.
    EXPECT_EQ(dos->rename("RENAMED", "B\\INNER"), pc::kDosAccessDenied);
    ASSERT_EQ(dos->changeDirectory("B"), pc::kDosOk);
    EXPECT_EQ(dos->rename("\\B", "\\C"), pc::kDosAccessDenied); // the current directory
}

TEST_F(DosTest, ReplaceMovesAFileOverAnotherInOneStep)
{
    fs::create_directory(c / "B");
    putHost(c / "B" / "moved.dat", "old");
    putHost(c / "NEW.TMP", "new");
    // replace overwrites an existing target in one call and removes the source.
    ASSERT_EQ(dos->replace("NEW.TMP", "B\\MOVED.DAT"), pc::kDosOk);
    EXPECT_EQ(getHost(c / "B" / "moved.dat"), "new") << "the old host name keeps its letter case";
    EXPECT_EQ(hostNames(c / "B"), std::set<std::string>{"moved.dat"});
    EXPECT_FALSE(fs::exists(c / "NEW.TMP"));
    putHost(c / "NEW.TMP", "first");
    ASSERT_EQ(dos->replace("C:\\NEW.TMP", "c:\\b\\first.dat"), pc::kDosOk) << "a missing target is made";
    EXPECT_EQ(getHost(c / "B" / "FIRST.DAT"), "first");
}

TEST_F(DosTest, CreateUniqueNeverGivesTwoMachinesOnOneDirectoryTheSameFile)
{
    // A second machine on the same directory, as a second program run on the same drive is.
    pc::Dos other(clock);
    // A second Dos on the same host directory and clock: both ask for unique names at the same
    // virtual time, and each must still get one the other has not used.
    other.mapDrive('C', c);
    other.setCurrentDrive('C');
    fs::create_directory(c / "DATA");
    std::set<std::string> made;
    for (int i = 0; i < 4; ++i) {
        for (pc::Dos* d : {dos.get(), &other}) {
            uint16_t handle = 0;
            std::string path;
            ASSERT_EQ(d->createUnique("C:\\DATA\\", 0, handle, path), pc::kDosOk);
            ASSERT_TRUE(path.starts_with("C:\\DATA\\")) << path;
            // substr(8) drops the eight characters of "C:\\DATA\\"; the rest is a full
            // 12-character 8.3 name ending in .$$$.
            const std::string name = path.substr(8);
            EXPECT_EQ(name.size(), 12u) << name;
            EXPECT_TRUE(name.ends_with(".$$$")) << name;
            uint16_t done = 0;
            // Each file gets its own name as content, so a file opened by both machines would show
            // as a mismatch below.
            ASSERT_EQ(d->write(handle, name.data(), uint16_t(name.size()), done), pc::kDosOk);
            ASSERT_EQ(d->close(handle), pc::kDosOk);
            made.insert(name);
        }
    }
    EXPECT_EQ(made.size(), 8u) << "eight files, eight names";
    EXPECT_EQ(hostNames(c / "DATA"), made);
    for (const std::string& name : made) EXPECT_EQ(getHost(c / "DATA" / name), name) << "each file holds what its writer wrote";
    // The current directory, and a directory that is not there.
    uint16_t handle = 0;
    std::string path;
    // An empty directory means the current one, the root of C; the test joins the returned path to
    // c to find the file.
    ASSERT_EQ(dos->createUnique("", 0, handle, path), pc::kDosOk);
    dos->close(handle);
    EXPECT_TRUE(fs::exists(c / path));
    EXPECT_EQ(dos->createUnique("C:\\NODIR\\", 0, handle, path), pc::kDosPathNotFound);
}

TEST_F(DosTest, ReplaceRefusesWhatItMayNotOverwrite)
{
    fs::create_directory(c / "DIR");
    putHost(c / "SRC.TMP", "src");
    putHost(c / "LOCKED.DAT", "locked");
    fs::permissions(c / "LOCKED.DAT", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    fs::create_symlink(outside / "secret.txt", c / "LINK.DAT");
    putHost(d / "E.DAT", "e");
    // Refused targets: a directory, a host file without write bits, a link, device names with or
    // without extension; a space or missing directory gives kDosPathNotFound, another drive
    // kDosNotSameDevice, and missing, directory or device sources fail too.
    struct Case { const char* from; const char* to; uint16_t expected; } cases[] = {
        {"SRC.TMP", "DIR", pc::kDosAccessDenied},
        {"SRC.TMP", "LOCKED.DAT", pc::kDosAccessDenied},
        {"SRC.TMP", "LINK.DAT", pc::kDosAccessDenied},
        {"SRC.TMP", "NUL", pc::kDosAccessDenied},
        {"SRC.TMP", "CON.SET", pc::kDosAccessDenied},
        {"SRC.TMP", "LPT1.SET", pc::kDosAccessDenied},
        {"SRC.TMP", "MY SET.SET", pc::kDosPathNotFound},
        {"SRC.TMP", "NODIR\\X.DAT", pc::kDosPathNotFound},
        {"SRC.TMP", "D:\\E.DAT", pc::kDosNotSameDevice},
        {"NONE.TMP", "X.DAT", pc::kDosFileNotFound},
        {"DIR", "X.DAT", pc::kDosAccessDenied},
        {"PRN", "X.DAT", pc::kDosAccessDenied},
    };
    for (const Case& cs : cases) EXPECT_EQ(dos->replace(cs.from, cs.to), cs.expected) << cs.from << " -> " << cs.to;
    EXPECT_EQ(getHost(c / "SRC.TMP"), "src");
    EXPECT_EQ(getHost(c / "LOCKED.DAT"), "locked");
    EXPECT_TRUE(fs::is_directory(c / "DIR"));
    EXPECT_TRUE(fs::is_symlink(c / "LINK.DAT"));
    EXPECT_EQ(getHost(outside / "secret.txt"), "SECRET");
    EXPECT_EQ(getHost(d / "E.DAT"), "e");
    EXPECT_FALSE(fs::exists(c / "X.DAT"));
}

TEST(DosNames, DeviceNamesAndNamesDosCanStore)
{
    // Device names are recognised in any case, with colon or extension, and never count as valid
    // file names; LONGNAME1.DATA is valid since it is cut to 8.3, while a space, second dot, empty
    // base, wildcard or empty string is not.
    struct Case { const char* name; bool device, valid; } cases[] = {
        {"KV520.SET", false, true}, {"nul", true, false}, {"CON.SET", true, false}, {"lpt1:", true, false},
        {"CLOCK$", true, false},    {"MY SET", false, false}, {"A.B.C", false, false}, {".SET", false, false},
        {"*.SET", false, false},    {"", false, false},       {"LONGNAME1.DATA", false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pc::isDeviceName(c.name), c.device) << c.name;
        EXPECT_EQ(pc::isValidName(c.name), c.valid) << c.name;
    }
}

TEST_F(DosTest, ClosedFilesCarryTheDosClockOrTheStampSetForThem)
{
    // The file closes at 09:00:03; the time field holds seconds divided by two, rounded down, so
    // 1, read back as 09:00:02.
    clock.advanceUs(3'000'000);
    ASSERT_EQ(writeFile("NOW.DAT", "n"), pc::kDosOk);
    pc::DosFindData f;
    ASSERT_EQ(dos->findFirst("NOW.DAT", 0, f), pc::kDosOk);
    // 2026-01-05 09:00:02 (DOS keeps seconds in steps of two).
    EXPECT_EQ(f.stamp.date, (2026 - 1980) << 9 | 1 << 5 | 5);
    EXPECT_EQ(f.stamp.time, 9 << 11 | 0 << 5 | 1);

    // The first member is the time, 13:45:20 with seconds stored as 10, and the second the date,
    // 1999-12-31.
    const pc::DosFileTime set{uint16_t(13 << 11 | 45 << 5 | 10), uint16_t((1999 - 1980) << 9 | 12 << 5 | 31)};
    uint16_t h = 0, done = 0;
    ASSERT_EQ(dos->open("NOW.DAT", pc::DosOpenMode::readWrite, h), pc::kDosOk);
    // Writing before setFileTime checks that the stamp set through the handle survives the close
    // instead of being replaced by the clock.
    ASSERT_EQ(dos->write(h, "m", 1, done), pc::kDosOk);
    ASSERT_EQ(dos->setFileTime(h, set), pc::kDosOk);
    pc::DosFileTime got{};
    ASSERT_EQ(dos->getFileTime(h, got), pc::kDosOk);
    EXPECT_EQ(got.date, set.date);
    EXPECT_EQ(got.time, set.time);
    dos->close(h);
    ASSERT_EQ(dos->findFirst("NOW.DAT", 0, f), pc::kDosOk);
    EXPECT_EQ(f.stamp.date, set.date);
    EXPECT_EQ(f.stamp.time, set.time);

    // Reading leaves the stamp alone.
    clock.advanceUs(60'000'000);
    EXPECT_EQ(readFile("NOW.DAT"), "m");
    ASSERT_EQ(dos->findFirst("NOW.DAT", 0, f), pc::kDosOk);
    EXPECT_EQ(f.stamp.time, set.time);
}

TEST_F(DosTest, ClockStartsAtTheEpochAndAdvancesInTicks)
{
    // At virtual time 0 the default epoch gives Monday 2026-01-05, 09:00:00.00.
    pc::DosDate date = dos->getDate();
    EXPECT_EQ(date.year, 2026);
    EXPECT_EQ(date.month, 1);
    EXPECT_EQ(date.day, 5);
    EXPECT_EQ(date.dayOfWeek, 1); // Monday
    pc::DosTime t = dos->getTime();
    EXPECT_EQ(t.hour, 9);
    EXPECT_EQ(t.minute, 0);
    EXPECT_EQ(t.second, 0);
    EXPECT_EQ(t.hundredths, 0);

    // Within one tick nothing changes; each tick adds 5 or 6 hundredths.
    clock.advanceUs(54'000);
    EXPECT_EQ(dos->getTime().hundredths, 0);
    int previous = 0;
    // A tick of 54 945 µs is 5.4945 hundredths, shown as 5 or 6 by rounding; forty ticks come to
    // about 2.2 s, so seconds×100+hundredths never wraps past the minute.
    for (int tick = 1; tick <= 40; ++tick) {
        clock.advanceUs(54'945);
        pc::DosTime now = dos->getTime();
        int total = now.second * 100 + now.hundredths;
        EXPECT_TRUE(total - previous == 5 || total - previous == 6) << tick << ": " << total;
        EXPECT_LT(now.hundredths, 100);
        previous = total;
    }

    dos->setEpoch(0);
    date = dos->getDate();
    EXPECT_EQ(date.year, 1970);
    EXPECT_EQ(date.dayOfWeek, 4); // Thursday
}

TEST_F(DosTest, SetDateAndTimeMoveOnlyTheDosClock)
{
    // 2024 and 2000 are leap years, 2023 is not; only 1980 to 2099 is accepted, so 2100 and 1979
    // fail even with valid days; month and day must fit the calendar.
    struct Case { pc::DosDate date; uint16_t expected; } cases[] = {
        {{2024, 2, 29, 0}, pc::kDosOk},
        {{2000, 2, 29, 0}, pc::kDosOk},
        {{2023, 2, 29, 0}, pc::kDosInvalidFunction},
        {{2100, 2, 28, 0}, pc::kDosInvalidFunction},
        {{1979, 12, 31, 0}, pc::kDosInvalidFunction},
        {{2024, 2, 30, 0}, pc::kDosInvalidFunction},
        {{2024, 4, 31, 0}, pc::kDosInvalidFunction},
        {{2024, 13, 1, 0}, pc::kDosInvalidFunction},
        {{2024, 0, 1, 0}, pc::kDosInvalidFunction},
        {{2024, 1, 0, 0}, pc::kDosInvalidFunction},
        {{2099, 12, 31, 0}, pc::kDosOk},
    };
    for (const auto& cs : cases) {
        // Each case starts from 2026-01-05, so a refused date shows as that date unchanged.
        ASSERT_EQ(dos->setDate({2026, 1, 5, 0}), pc::kDosOk);
        EXPECT_EQ(dos->setDate(cs.date), cs.expected) << cs.date.year << "-" << int(cs.date.month) << "-"
                                                      << int(cs.date.day);
        pc::DosDate now = dos->getDate();
        if (cs.expected == pc::kDosOk) {
            EXPECT_EQ(now.year, cs.date.year);
            EXPECT_EQ(now.month, cs.date.month);
            EXPECT_EQ(now.day, cs.date.day);
        } else {
            EXPECT_EQ(now.year, 2026);
            EXPECT_EQ(now.day, 5);
        }
    }

    // 2024-02-29 was a Thursday, and setting the date leaves the time of day at 9 o'clock.
    ASSERT_EQ(dos->setDate({2024, 2, 29, 0}), pc::kDosOk);
    EXPECT_EQ(dos->getDate().dayOfWeek, 4); // a Thursday
    EXPECT_EQ(dos->getTime().hour, 9);      // the time of day stays
    // From 23:59:59.50, one second carries past the leap day's midnight to Friday 2024-03-01,
    // 00:00.
    ASSERT_EQ(dos->setTime({23, 59, 59, 50}), pc::kDosOk);
    pc::DosTime t = dos->getTime();
    EXPECT_EQ(t.second, 59);
    EXPECT_EQ(t.hundredths, 50);
    clock.advanceUs(1'000'000);
    pc::DosDate date = dos->getDate();
    EXPECT_EQ(date.month, 3);
    EXPECT_EQ(date.day, 1);
    EXPECT_EQ(date.dayOfWeek, 5);
    EXPECT_EQ(dos->getTime().hour, 0);

    // Each field one past its range is refused, and the date stays March 1.
    for (pc::DosTime bad : {pc::DosTime{24, 0, 0, 0}, pc::DosTime{0, 60, 0, 0}, pc::DosTime{0, 0, 60, 0},
                            pc::DosTime{0, 0, 0, 100}})
        EXPECT_EQ(dos->setTime(bad), pc::kDosInvalidFunction);
    EXPECT_EQ(dos->getDate().day, 1);

    // Setting the clock to what it shows gives an offset of zero (to the second).
    pc::Dos fresh(clock);
    // fresh shares the clock but keeps its own offset; setting the time it shows gives offset 0
    // once hundredths are dropped, and the minute is 0 here, so adding one stays in range and
    // gives 60.
    clock.advanceUs(10'000'000);
    pc::DosTime before = fresh.getTime();
    ASSERT_EQ(fresh.setTime({before.hour, before.minute, before.second, before.hundredths}), pc::kDosOk);
    EXPECT_EQ(fresh.clockOffsetSeconds(), 0);
    ASSERT_EQ(fresh.setTime({before.hour, uint8_t(before.minute + 1), before.second, before.hundredths}), pc::kDosOk);
    EXPECT_EQ(fresh.clockOffsetSeconds(), 60);
}

// A window host maps its virtual clock onto the wall clock anew now and then and moves the epoch each time:
// the DOS clock then reads the new local time plus whatever offset the program set, to within a tick.
TEST(DosEpoch, AMovedEpochKeepsTheProgramsOwnOffset)
{
    pc::VirtualClock clock;
    pc::Dos dos(clock);
    clock.advanceUs(3'000'000);
    // At 09:00:03 setting 10:00:00 leaves an offset of 3597 s, which must survive the epoch move.
    ASSERT_EQ(dos.setTime({10, 0, 0, 0}), pc::kDosOk);
    const int64_t offset = dos.clockOffsetSeconds();

    clock.advanceUs(7'123'456);
    constexpr int64_t kNoon = ((20'605LL * 24 + 12) * 3600) * 1'000'000; // 2026-06-01 12:00:00 local
    // The epoch is chosen so the current virtual time maps to local noon plus 250 ms: epoch =
    // target − nowUs.
    dos.setEpochUs(kNoon + 250'000 - int64_t(clock.nowUs()));
    EXPECT_EQ(dos.clockOffsetSeconds(), offset);
    const pc::DosDate date = dos.getDate();
    EXPECT_EQ(date.year, 2026);
    EXPECT_EQ(date.month, 6);
    EXPECT_EQ(date.day, 1);
    // With an offset of 3597 s the expected time is 12:59:57.25.
    const int64_t expectedUs = (12LL * 3600 + offset) * 1'000'000 + 250'000;
    const pc::DosTime t = dos.getTime();
    const int64_t shownUs = ((t.hour * 60LL + t.minute) * 60 + t.second) * 1'000'000 + t.hundredths * 10'000;
    // The shown time may lag by up to one tick of about 55 ms plus a truncated hundredth, but
    // never run ahead.
    EXPECT_LE(shownUs, expectedUs);
    EXPECT_GT(shownUs, expectedUs - 60'000); // one tick and a hundredth

    // The whole seconds agree with the host's time of day in either resolution.
    const int64_t before = pc::Dos::hostLocalTime();
    // Two second-resolution readings bracket the microsecond one, so its whole seconds must fall
    // between them.
    const int64_t us = pc::Dos::hostLocalTimeUs();
    const int64_t after = pc::Dos::hostLocalTime();
    EXPECT_GE(us / 1'000'000, before);
    EXPECT_LE(us / 1'000'000, after);
}

TEST(DosCommandLine, ParametersAfterTheProgramPath)
{
    pc::VirtualClock clock;
    pc::Dos dos(clock);
    dos.setCommandLine("C:\\KV520\\KV520.EXE", {"volt", "hold", "START"});
    EXPECT_EQ(dos.paramCount(), 3);
    // Index 0 gives the program path, 1 to 3 the parameters as given, and any index outside that
    // range an empty string.
    struct Case { int index; const char* text; } cases[] = {
        {0, "C:\\KV520\\KV520.EXE"}, {1, "volt"}, {3, "START"}, {4, ""}, {-1, ""}};
    for (auto cs : cases) EXPECT_EQ(dos.paramStr(cs.index), cs.text) << cs.index;
}

TEST(DosOnTheMachine, TheProgramReachesTheInstalledDos)
{
    pc::VirtualClock clock;
    pc::Machine m(clock);
    m.dos = std::make_shared<pc::Dos>(clock);
    // The installation is reset with nullptr before m goes out of scope at the end of the test.
    pc::install(&m);
    EXPECT_EQ(&pc::dos(), m.dos.get());
    pc::install(nullptr);
}

} // namespace

// The injected faults a test of a failing disk relies on: the chosen call fails with its code and
// changes nothing, the calls are listed in order, a full disk stops writes short, a read-only directory
// refuses every change in it.
pc::DosFaults failing(pc::DosCall call, int nth)
{
    // Builds a fault set that fails one call of the given kind; nth counts from 0, so write with 1
    // fails the second write.
    pc::DosFaults f;
    f.failing = true;
    f.call = call;
    f.nth = nth;
    return f;
}

TEST_F(DosTest, InjectedFaultsFailTheChosenCallAndChangeNothing)
{
    using pc::DosCall;
    putHost(c / "OLD.DAT", "old");
    putHost(c / "GONE.DAT", "gone");
    // One run of every counted call: create, two writes, close, rename, replace, erase.
    auto steps = [this] {
        // Runs create, two writes, close, rename, replace and erase, returning the name of the
        // first step that fails, or "all".
        uint16_t h = 0, done = 0;
        if (dos->create("NEW.DAT", 0, h) != pc::kDosOk) return std::string("create");
        // The comma expression closes the handle before "" is appended, so a failed write leaves
        // no handle open and the next case can get handle 5 again.
        if (dos->write(h, "ab", 2, done) != pc::kDosOk) return std::string("write") + (dos->close(h), "");
        if (dos->write(h, "cd", 2, done) != pc::kDosOk) return std::string("write 2") + (dos->close(h), "");
        if (dos->close(h) != pc::kDosOk) return std::string("close");
        if (dos->rename("NEW.DAT", "MID.DAT") != pc::kDosOk) return std::string("rename");
        if (dos->replace("MID.DAT", "OLD.DAT") != pc::kDosOk) return std::string("replace");
        if (dos->erase("GONE.DAT") != pc::kDosOk) return std::string("erase");
        return std::string("all");
    };
    // PLAIN.DAT is written before setFaults, and none of its calls appear in fileCalls.
    ASSERT_EQ(writeFile("PLAIN.DAT", "plain"), pc::kDosOk);
    EXPECT_TRUE(dos->fileCalls().empty()) << "a machine without faults counts nothing, however long it runs";
    // An empty fault set fails nothing but starts the call list, which then records the clean run.
    dos->setFaults({});
    ASSERT_EQ(steps(), "all");
    // replace is recorded as a rename, so the seven steps list two renames.
    const std::vector<DosCall> clean = {DosCall::create, DosCall::write, DosCall::write, DosCall::close,
                                        DosCall::rename, DosCall::rename, DosCall::erase};
    EXPECT_EQ(dos->fileCalls(), clean);
    // NEW.DAT became MID.DAT and then replaced OLD.DAT, which now holds "abcd".
    EXPECT_EQ(getHost(c / "OLD.DAT"), "abcd");

    struct Case {
        DosCall call;
        int nth;
        std::string stopsAt;
        std::set<std::string> files; // on the drive afterwards
        std::string old;             // OLD.DAT afterwards
        // For example a failed first write counts create, the write and the close in steps: 3.
        size_t calls;                // counted, the failed one and a close after a failed write included
    } cases[] = {
        {DosCall::create, 0, "create", {"OLD.DAT", "GONE.DAT"}, "old", 1},
        {DosCall::write, 0, "write", {"OLD.DAT", "GONE.DAT", "NEW.DAT"}, "old", 3},
        {DosCall::write, 1, "write 2", {"OLD.DAT", "GONE.DAT", "NEW.DAT"}, "old", 4},
        {DosCall::close, 0, "close", {"OLD.DAT", "GONE.DAT", "NEW.DAT"}, "old", 4},
        {DosCall::rename, 0, "rename", {"OLD.DAT", "GONE.DAT", "NEW.DAT"}, "old", 5},
        {DosCall::rename, 1, "replace", {"OLD.DAT", "GONE.DAT", "MID.DAT"}, "old", 6},
        {DosCall::erase, 0, "erase", {"OLD.DAT", "GONE.DAT"}, "abcd", 7},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.stopsAt);
        // Every file, PLAIN.DAT included, is removed, so each case starts with only OLD.DAT and
        // GONE.DAT.
        for (const auto& e : fs::directory_iterator(c)) fs::remove(e.path());
        putHost(c / "OLD.DAT", "old");
        putHost(c / "GONE.DAT", "gone");
        // New faults restart the call list, so each case counts from its own create.
        dos->setFaults(failing(k.call, k.nth));
        EXPECT_EQ(steps(), k.stopsAt);
        EXPECT_EQ(hostNames(c), k.files);
        EXPECT_EQ(getHost(c / "OLD.DAT"), k.old);
        EXPECT_EQ(dos->fileCalls().size(), k.calls) << "the calls up to the failed one are listed";
        uint16_t h = 0;
        EXPECT_EQ(dos->open("OLD.DAT", pc::DosOpenMode::read, h), pc::kDosOk) << "a failed close gives its handle back";
        EXPECT_EQ(h, 5);
        dos->close(h);
    }
    // The result codes as the program sees them.
    uint16_t h = 0, done = 0;
    dos->setFaults(failing(DosCall::create, 0));
    // An injected failure reads as kDosAccessDenied for create, erase and rename, and as
    // kDosWriteFault for write and close.
    EXPECT_EQ(dos->create("X.DAT", 0, h), pc::kDosAccessDenied);
    dos->setFaults(failing(DosCall::write, 0));
    ASSERT_EQ(dos->create("X.DAT", 0, h), pc::kDosOk);
    EXPECT_EQ(dos->write(h, "x", 1, done), pc::kDosWriteFault);
    EXPECT_EQ(done, 0);
    dos->setFaults(failing(DosCall::close, 0));
    // Even a failed close releases the handle, so closing it again gives kDosInvalidHandle.
    EXPECT_EQ(dos->close(h), pc::kDosWriteFault);
    EXPECT_EQ(dos->close(h), pc::kDosInvalidHandle);
    dos->setFaults(failing(DosCall::erase, 0));
    EXPECT_EQ(dos->erase("X.DAT"), pc::kDosAccessDenied);
    dos->setFaults(failing(DosCall::rename, 0));
    EXPECT_EQ(dos->rename("X.DAT", "Y.DAT"), pc::kDosAccessDenied);
}

TEST_F(DosTest, InjectedFullDiskStopsWritesShortAndReadOnlyDirectoryRefusesChanges)
{
    pc::DosFaults full;
    // freeBytes caps what the drive reports free and how much writes may grow files.
    full.freeBytes = 5;
    dos->setFaults(full);
    uint64_t free = 0;
    ASSERT_EQ(dos->freeSpace(3, free), pc::kDosOk);
    EXPECT_EQ(free, 5u);
    uint16_t h = 0, done = 0;
    ASSERT_EQ(dos->create("FULL.DAT", 0, h), pc::kDosOk);
    EXPECT_EQ(dos->write(h, "abc", 3, done), pc::kDosOk);
    EXPECT_EQ(done, 3);
    // After 3 bytes only 5−3 = 2 fit, so "defg" writes "de" with kDosOk and a count of 2.
    EXPECT_EQ(dos->write(h, "defg", 4, done), pc::kDosOk);
    EXPECT_EQ(done, 2) << "a full disk takes what fits and says so by the count";
    uint32_t at = 0;
    ASSERT_EQ(dos->seek(h, 0, pc::DosSeekFrom::start, at), pc::kDosOk);
    // Overwriting from 0 needs no new space, so all five bytes are taken; the file stays 5 bytes
    // and no space is left.
    EXPECT_EQ(dos->write(h, "ABCDE", 5, done), pc::kDosOk);
    EXPECT_EQ(done, 5) << "overwriting takes no new space";
    dos->close(h);
    EXPECT_EQ(getHost(c / "FULL.DAT"), "ABCDE");
    ASSERT_EQ(dos->freeSpace(3, free), pc::kDosOk);
    EXPECT_EQ(free, 0u);

    fs::create_directory(c / "RO");
    putHost(c / "RO" / "KEEP.DAT", "keep");
    putHost(c / "OUT.DAT", "out");
    pc::DosFaults readOnly;
    // readOnlyDirectory names a DOS path; inside it creating, truncating, read-write opening,
    // erasing, moving files in or out, replacing and making subdirectories are all refused.
    readOnly.readOnlyDirectory = "C:\\RO";
    dos->setFaults(readOnly);
    EXPECT_EQ(dos->create("RO\\NEW.DAT", 0, h), pc::kDosAccessDenied);
    EXPECT_EQ(dos->create("RO\\KEEP.DAT", 0, h), pc::kDosAccessDenied);
    EXPECT_EQ(dos->open("RO\\KEEP.DAT", pc::DosOpenMode::readWrite, h), pc::kDosAccessDenied);
    EXPECT_EQ(dos->erase("RO\\KEEP.DAT"), pc::kDosAccessDenied);
    EXPECT_EQ(dos->rename("RO\\KEEP.DAT", "MOVED.DAT"), pc::kDosAccessDenied);
    EXPECT_EQ(dos->rename("OUT.DAT", "RO\\OUT.DAT"), pc::kDosAccessDenied);
    EXPECT_EQ(dos->replace("OUT.DAT", "RO\\KEEP.DAT"), pc::kDosAccessDenied);
    EXPECT_EQ(dos->makeDirectory("RO\\SUB"), pc::kDosAccessDenied);
    EXPECT_EQ(hostNames(c / "RO"), std::set<std::string>{"KEEP.DAT"});
    EXPECT_EQ(getHost(c / "RO" / "KEEP.DAT"), "keep");
    EXPECT_EQ(readFile("RO\\KEEP.DAT"), "keep") << "reading stays possible";
    EXPECT_EQ(writeFile("ELSE.DAT", "else"), pc::kDosOk) << "other directories are not touched";
}
