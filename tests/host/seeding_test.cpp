// The program directory seeded at start on real files in a scratch directory: links out of the drive and
// special files under the seeded names are left alone and nothing outside the drive changes; a user's own
// or edited file survives a restart while a stale copy of the host's own is brought up to date; files
// are replaced whole through scratch files of their own; a second run on one drive finds the lock held.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "host/safe_file.h"
#include "host/seeding.h"
#include "support/host/run_program.h"

namespace {

namespace fs = std::filesystem;

std::string fileText(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(const fs::path& p, const std::string& bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// Every entry below root with what it is: a file's contents, a link's target, "<dir>", "<fifo>".
std::map<std::string, std::string> tree(const fs::path& root)
{
    std::map<std::string, std::string> t;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path p = it->path();
        const std::string name = fs::relative(p, root).string();
        const auto status = fs::symlink_status(p);
        if (fs::is_symlink(status)) t[name] = "-> " + fs::read_symlink(p).string();
        else if (fs::is_directory(status)) t[name] = "<dir>";
        else if (fs::is_fifo(status)) t[name] = "<fifo>";
        else t[name] = fileText(p);
    }
    return t;
}

// A scratch directory: the assets, the drive C: and, beside the drive, what a link may point at.
struct Scratch {
    Scratch()
    {
        char tmpl[] = "/tmp/kv520-seed-XXXXXX";
        root = mkdtemp(tmpl);
        assets = root / "assets";
        drive = root / "C";
        outside = root / "outside";
        for (const char* name : host::kSeededFiles) put(assets / name, std::string("shipped ") + name);
        fs::create_directories(drive);
        put(outside / "victim", "the user's own file\n");
        put(outside / "dir" / "KV520.FNT", "a font of the user's\n");
    }
    ~Scratch() { fs::remove_all(root); }
    std::string seed()
    {
        std::ostringstream err;
        host::seedProgramDirectory(drive, assets, "C:\\KV520\\", err);
        return err.str();
    }
    fs::path root, assets, drive, outside;
};

TEST(Seeding, NothingOutsideTheDriveChangesWhateverLinkOrSpecialFileStandsInTheProgramDirectory)
{
    struct Case {
        const char* what;
        std::function<void(Scratch&)> arrange;
        const char* refused; // the name the line on standard error names
    } cases[] = {
        {"a seeded name linked to a file outside",
         [](Scratch& s) { fs::create_directories(s.drive / "KV520"), fs::create_symlink(s.outside / "victim", s.drive / "KV520/KV520.DOC"); },
         "KV520.DOC"},
        {"a dangling KV520.EXE link",
         [](Scratch& s) { fs::create_directories(s.drive / "KV520"), fs::create_symlink(s.outside / "new.exe", s.drive / "KV520/KV520.EXE"); },
         "KV520.EXE"},
        {"the program directory linked to a directory outside",
         [](Scratch& s) { fs::create_directory_symlink(s.outside / "dir", s.drive / "KV520"); }, "KV520 is a symbolic link"},
        {"a link to /dev/zero", [](Scratch& s) { fs::create_directories(s.drive / "KV520"), fs::create_symlink("/dev/zero", s.drive / "KV520/KV520ENG.HLP"); },
         "KV520ENG.HLP"},
        {"a FIFO", [](Scratch& s) { fs::create_directories(s.drive / "KV520"), ::mkfifo((s.drive / "KV520/KV520ENG.INF").c_str(), 0600); },
         "KV520ENG.INF"},
        {"the record of seeded files linked outside",
         [](Scratch& s) { fs::create_directories(s.drive / "KV520"), fs::create_symlink(s.outside / "victim", s.drive / "KV520" / host::kSeedRecordName); },
         host::kSeedRecordName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch s;
        c.arrange(s);
        const auto before = tree(s.outside);
        const std::string err = s.seed();
        // And once more, as a second start does.
        const std::string again = s.seed();
        EXPECT_EQ(tree(s.outside), before) << "nothing outside the drive is written, made or removed";
        EXPECT_FALSE(fs::exists(s.outside / "new.exe"));
        EXPECT_NE(err.find(c.refused), std::string::npos) << err;
        EXPECT_NE(err.find("left alone"), std::string::npos) << err;
        EXPECT_EQ(again, err) << "the same refusal at every start";
    }
    // The other names are seeded beside a refused one.
    Scratch s;
    fs::create_directories(s.drive / "KV520");
    ::mkfifo((s.drive / "KV520/KV520ENG.INF").c_str(), 0600);
    s.seed();
    EXPECT_EQ(fileText(s.drive / "KV520/KV520.FNT"), "shipped KV520.FNT");
    EXPECT_EQ(fileText(s.drive / "KV520/KV520.EXE"), "C:\\KV520\\");
}

TEST(Seeding, AUsersOwnOrEditedFileSurvivesARestartAndAStaleCopyOfTheHostsIsRefreshed)
{
    Scratch s;
    s.seed();
    const fs::path dir = s.drive / "KV520";
    for (const char* name : host::kSeededFiles) EXPECT_EQ(fileText(dir / name), std::string("shipped ") + name);
    // The user puts a document of their own and edits the help text; the program rewrites KV520.EXE.
    put(dir / "KV520.DOC", "the user's own drawing");
    put(dir / "KV520ENG.HLP", "shipped KV520ENG.HLP, edited");
    put(dir / "KV520.EXE", "C:\\ELSEWHERE\\");
    // A new version of the program ships other files.
    for (const char* name : host::kSeededFiles) put(s.assets / name, std::string("version 2 of ") + name);
    EXPECT_EQ(s.seed(), "");
    EXPECT_EQ(fileText(dir / "KV520.DOC"), "the user's own drawing");
    EXPECT_EQ(fileText(dir / "KV520ENG.HLP"), "shipped KV520ENG.HLP, edited");
    EXPECT_EQ(fileText(dir / "KV520.EXE"), "C:\\ELSEWHERE\\");
    EXPECT_EQ(fileText(dir / "KV520ENG.INF"), "version 2 of KV520ENG.INF") << "the host's unchanged copy follows the new one";
    EXPECT_EQ(fileText(dir / "KV520.FNT"), "version 2 of KV520.FNT");
    // Removing one's own file brings the shipped one back.
    fs::remove(dir / "KV520.DOC");
    s.seed();
    EXPECT_EQ(fileText(dir / "KV520.DOC"), "version 2 of KV520.DOC");
    // A file put there before the host kept its record, identical to the shipped one, is taken for its own.
    fs::remove(dir / host::kSeedRecordName);
    s.seed();
    put(s.assets / "KV520.FNT", "version 3 of KV520.FNT");
    s.seed();
    EXPECT_EQ(fileText(dir / "KV520.FNT"), "version 3 of KV520.FNT");
    // Nothing but the seeded files, KV520.EXE and the record: no scratch file is left.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    std::set<std::string> expected = {".kv520-seeded", "KV520.EXE"};
    expected.insert(std::begin(host::kSeededFiles), std::end(host::kSeededFiles));
    EXPECT_EQ(names, expected);
}

TEST(SafeFile, AReplacementIsWholeAndNeverGoesThroughALinkOrIntoASpecialFile)
{
    Scratch s;
    const fs::path dir = s.drive;
    std::string why;
    ASSERT_TRUE(host::replaceFileDurably(dir / "A.SET", "first", why)) << why;
    ASSERT_TRUE(host::replaceFileDurably(dir / "A.SET", "second", why)) << why;
    EXPECT_EQ(fileText(dir / "A.SET"), "second");
    fs::create_symlink(s.outside / "victim", dir / "L.SET");
    fs::create_directory(dir / "D.SET");
    ::mkfifo((dir / "F.SET").c_str(), 0600);
    for (const char* name : {"L.SET", "D.SET", "F.SET"}) {
        EXPECT_FALSE(host::replaceFileDurably(dir / name, "x", why)) << name;
        EXPECT_NE(why.find("left as it is"), std::string::npos) << why;
    }
    EXPECT_EQ(fileText(s.outside / "victim"), "the user's own file\n");
    EXPECT_TRUE(fs::is_symlink(dir / "L.SET"));
    // Reads refuse the same, and a file over the limit.
    std::string bytes;
    EXPECT_FALSE(host::readRegularFile(dir / "L.SET", 100, bytes, why));
    EXPECT_FALSE(host::readRegularFile(dir / "F.SET", 100, bytes, why)) << "a FIFO is not waited on";
    EXPECT_FALSE(host::readRegularFile(dir / "D.SET", 100, bytes, why));
    EXPECT_FALSE(host::readRegularFile(dir / "A.SET", 5, bytes, why));
    EXPECT_TRUE(host::readRegularFile(dir / "A.SET", 6, bytes, why));
    EXPECT_EQ(bytes, "second");
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"A.SET", "D.SET", "F.SET", "L.SET"})) << "no scratch file is left";
}

TEST(SafeFile, ASecondRunOnTheSameDriveFindsItLocked)
{
    Scratch s;
    {
        host::DirectoryLock first(s.drive);
        EXPECT_TRUE(first.held());
        host::DirectoryLock second(s.drive);
        EXPECT_FALSE(second.held());
    }
    host::DirectoryLock afterwards(s.drive);
    EXPECT_TRUE(afterwards.held()) << "the lock goes with the run that held it";
}

// Two runs on one drive: the second is told at start, both run to their ends through the exit procedure.
TEST(SafeFile, ASecondProgramOnTheSameDriveIsToldAndBothEndNormally)
{
    char tmpl[] = "/tmp/kv520-seed-XXXXXX";
    const fs::path root = mkdtemp(tmpl);
    const std::string drive = "C=" + (root / "C").string();
    kvtest::ProgramRun first;
    std::thread running([&first, &drive] { first = kvtest::runProgram("wait 999999999 s\n", {"--drive", drive}, 1500); });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto second = kvtest::runProgram("quit\n", {"--drive", drive});
    running.join();
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.err.find("another kv520 is running on drive C:"), std::string::npos) << second.err;
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err.find("another kv520"), std::string::npos) << "the first was alone when it started";
    const auto third = kvtest::runProgram("quit\n", {"--drive", drive});
    EXPECT_EQ(third.err.find("another kv520"), std::string::npos) << "the lock went with the runs";
    for (const fs::path& p : {root, fs::path(first.dir), fs::path(second.dir), fs::path(third.dir)}) fs::remove_all(p);
}

// The reproducer as a user meets it: a guide linked to a file of theirs outside the drive.
TEST(Seeding, TheProgramLeavesAFileLinkedFromItsDirectoryAsItWas)
{
    char tmpl[] = "/tmp/kv520-seed-XXXXXX";
    const fs::path root = mkdtemp(tmpl);
    put(root / "victim", "x\n");
    fs::create_directories(root / "H/C/KV520");
    fs::create_symlink(root / "victim", root / "H/C/KV520/KV520.DOC");
    const auto run = kvtest::runProgram("quit\n", {"--drive", "C=" + (root / "H/C").string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(fileText(root / "victim"), "x\n");
    EXPECT_TRUE(fs::is_symlink(root / "H/C/KV520/KV520.DOC"));
    EXPECT_NE(run.err.find("KV520.DOC is a symbolic link; left alone"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::exists(root / "H/C/KV520/KV520.DEF")) << "the program ran and ended normally";
    fs::remove_all(root);
    fs::remove_all(run.dir);
}

} // namespace
