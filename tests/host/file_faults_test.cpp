// Every way the program writes to disk, driven by keys as a user would, with each step of it failing in
// turn: whatever fails, each file is either as it was before or as a run without the fault leaves it (a
// recording streamed to disk may stop after its last whole record), nothing else is left on the drive,
// and the user is told.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/startup.h"
#include "files/settings_files.h"
#include "host/headless.h"
#include "host/script.h"
#include "model/device_record.h"
#include "model/record_defaults.h"
#include "platform/dos.h"
#include "platform/video.h"
#include "sim/kv520.h"
#include "support/app/program_machine.h"

namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>; // path under drive C: → contents

void put(const fs::path& p, const std::string& bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

Files filesUnder(const fs::path& root)
{
    Files files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        files[fs::relative(e.path(), root).string()] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    return files;
}

// One way of writing: the keys up to the write, "mark faults" where the faults start.
struct WritePath {
    const char* name;
    std::vector<std::string> parameters;          // the program's command line
    bool instrument = false;                      // the instrument model on the port
    std::string script;                           // headless script; ends with quit
    std::function<void(const fs::path& driveC)> previous = {}; // the files there before
    const char* directory = "C:\\KV520";          // where it writes, for the read-only case
    std::set<std::string> streamed = {};          // files written as measured: a prefix of the clean run's may stay
    int dataFileType = 1;                         // 1 BYTE, 2 ASCII
    std::string target = "KV520/KV520.DEF";       // a file the clean run changes
};

struct Run {
    Files before, after;                 // at the mark and at the end
    std::vector<pc::DosCall> calls;      // counted from the mark
    std::set<std::string> shown;         // texts drawn after the mark and lines of the text screen
    std::string hostError;
    int exitCode = -1;
};

// The definition file a first start leaves, so that every path starts from an installed program.
const std::string& installedDefinition();

// The definition file with the data file type on its 13th line.
std::string withDataFileType(std::string text, int type)
{
    size_t at = 0;
    for (int line = 0; line < 12; ++line) at = text.find("\r\n", at) + 2;
    return text.replace(at, text.find("\r\n", at) - at, std::to_string(type));
}

Run runPath(const WritePath& path, const pc::DosFaults& faults, bool withDefinition = true)
{
    Run run;
    const std::string definition = withDefinition ? installedDefinition() : std::string();
    kvtest::ProgramMachine pc;
    put(pc.driveC / "KV520" / "KV520.EXE", kv::programFileImage());
    fs::copy_file(fs::path(KV_BUILT_ASSETS) / "KV520.FNT", pc.driveC / "KV520" / "KV520.FNT"); // the print font
    if (withDefinition) put(pc.driveC / "KV520" / "KV520.DEF", withDataFileType(definition, path.dataFileType));
    if (path.previous) path.previous(pc.driveC);
    pc.dos().changeDirectory("C:\\KV520");
    pc.commandLine(path.parameters);
    // The PC's other two printer ports, as the host gives it: the instrument then has its port to itself.
    pc.machine.addParallelPort(0x3BC);
    pc.machine.addParallelPort(0x278);
    std::optional<sim::Kv520> instrument;
    if (path.instrument) {
        instrument.emplace(pc.clock);
        pc.machine.parallelPort(0x378)->plug(&*instrument);
    }
    host::Script script = host::parseScript(path.script);
    EXPECT_EQ(script.error, "") << path.name;
    bool marked = false;
    host::HeadlessActions actions;
    actions.mark = [&](const std::string&) {
        run.before = filesUnder(pc.driveC);
        pc.dos().setFaults(faults);
        marked = true;
    };
    pc.machine.video->textObserver = [&](int, int, int, int, int, std::string_view text) {
        if (marked) run.shown.insert(std::string(text));
    };
    host::HeadlessHost headless(pc.machine, std::move(script), std::move(actions));
    pc.machine.host = &headless;
    try {
        kv::programEntry();
    } catch (const pc::ProgramEnded& end) {
        run.exitCode = end.exitCode;
    }
    pc.machine.host = &pc.host;
    run.hostError = headless.error();
    for (const std::string& line : pc.machine.text.lines()) run.shown.insert(line);
    run.calls = pc.dos().fileCalls();
    pc.dos().setFaults({});
    run.after = filesUnder(pc.driveC);
    return run;
}

const std::string& installedDefinition()
{
    static const std::string bytes = [] {
        WritePath first{"first start", {}, false, "wait 100 ms\nquit\n", {}};
        return runPath(first, {}, false).after["KV520/KV520.DEF"];
    }();
    return bytes;
}

std::string repeat(const std::string& line, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) s += line;
    return s;
}
// Enter on panel key k of the advanced layout, the selection standing on key 1.
std::string panelKey(int k) { return repeat("key right\n", k - 1) + "key enter\nwait 100 ms\n"; }

std::string joined(const std::set<std::string>& texts)
{
    std::string all;
    for (const std::string& t : texts) all += "[" + t + "] ";
    return all;
}

const char* callName(pc::DosCall call)
{
    switch (call) {
    case pc::DosCall::create: return "create";
    case pc::DosCall::write: return "write";
    case pc::DosCall::close: return "close";
    case pc::DosCall::rename: return "rename";
    case pc::DosCall::erase: return "erase";
    }
    return "?";
}

// A recording cut short ends with its last whole record: a line of text, or a BYTE data file's 4 bytes
// with a companion record that counts them.
bool whole(const std::string& name, const std::string& bytes)
{
    if (name.ends_with(".LOG")) return bytes.empty() || bytes.ends_with("\r\n");
    return bytes.size() % 4 == 0;
}

// The companion of a data file the faulty run changed names as many samples as the file holds.
void checkPair(const Run& faulty, const std::string& data)
{
    const std::string companion = data.substr(0, data.size() - 3) + "GEG";
    const auto d = faulty.after.find(data);
    if (d == faulty.after.end() || (faulty.before.count(data) && faulty.before.at(data) == d->second)) return;
    const auto c = faulty.after.find(companion);
    ASSERT_NE(c, faulty.after.end()) << data << " has no companion";
    ASSERT_EQ(c->second.size(), size_t(kv::kRecordSize)) << companion;
    kv::RecordImage image;
    std::copy(c->second.begin(), c->second.end(), image.begin());
    EXPECT_EQ(size_t(kv::readRecordImage(image).recordLength) * 4, d->second.size()) << companion << " counts the samples of " << data;
}

// What a faulty run must show against the clean run of the same path.
void checkAgainstClean(const WritePath& path, const Run& clean, const Run& faulty, bool failedClose = false)
{
    EXPECT_EQ(faulty.hostError, "");
    EXPECT_EQ(faulty.exitCode, 0);
    // A recording cut short comes with a companion of its own, which checkPair checks.
    std::set<std::string> cutCompanions;
    for (const std::string& name : path.streamed) {
        const auto now = faulty.after.find(name);
        const auto clean_ = clean.after.find(name);
        if (name.ends_with(".DAT") && now != faulty.after.end() && clean_ != clean.after.end() && now->second != clean_->second)
            cutCompanions.insert(name.substr(0, name.size() - 3) + "GEG");
    }
    std::set<std::string> names;
    for (const auto& [name, bytes] : faulty.after) names.insert(name);
    for (const auto& [name, bytes] : faulty.before) names.insert(name);
    for (const std::string& name : names) {
        const auto now = faulty.after.find(name);
        const auto was = faulty.before.find(name);
        const auto clean_ = clean.after.find(name);
        const bool asBefore = (now == faulty.after.end()) == (was == faulty.before.end()) &&
                              (now == faulty.after.end() || now->second == was->second);
        const bool asClean = (now == faulty.after.end()) == (clean_ == clean.after.end()) &&
                             (now == faulty.after.end() || now->second == clean_->second);
        const bool cutShort = path.streamed.count(name) && now != faulty.after.end() && clean_ != clean.after.end() &&
                              clean_->second.starts_with(now->second) && whole(name, now->second);
        EXPECT_TRUE(asBefore || asClean || cutShort || cutCompanions.count(name))
            << name << (now == faulty.after.end() ? " is missing" : was == faulty.before.end() && clean_ == clean.after.end()
                                                                        ? " was left behind"
                                                                        : " holds neither the old nor the new bytes");
    }
    for (const std::string& name : path.streamed)
        if (name.ends_with(".DAT")) checkPair(faulty, name);
    // A fault that changed nothing of the outcome (a full disk for a rename) needs no message; a failed
    // close does, since what the file holds is not known to have reached the disk.
    if (faulty.after == clean.after && !failedClose) return;
    std::vector<std::string> told;
    std::set_difference(faulty.shown.begin(), faulty.shown.end(), clean.shown.begin(), clean.shown.end(), std::back_inserter(told));
    EXPECT_FALSE(told.empty()) << "the user saw no message of what was not written";
}

void walk(const WritePath& path, int& injected)
{
    SCOPED_TRACE(path.name);
    const int before = injected;
    const Run clean = runPath(path, {});
    ASSERT_EQ(clean.hostError, "");
    ASSERT_EQ(clean.exitCode, 0);
    ASSERT_FALSE(clean.calls.empty()) << "the path writes";
    const auto state = [&path](const Files& files) {
        const auto f = files.find(path.target);
        return f == files.end() ? std::optional<std::string>() : f->second;
    };
    ASSERT_NE(state(clean.after), state(clean.before)) << "the clean run changes " << path.target << "; it showed: " << joined(clean.shown);
    size_t written = 0;
    for (const auto& [name, bytes] : clean.after)
        if (!clean.before.count(name) || clean.before.at(name) != bytes) written += bytes.size();

    std::vector<int> ofKind(5, 0);
    const auto writeAt = [&clean](size_t k) { return k < clean.calls.size() && clean.calls[k] == pc::DosCall::write; };
    for (size_t k = 0; k < clean.calls.size(); ++k) {
        const pc::DosCall call = clean.calls[k];
        // Of a run of writes into one file, the first, the second and the last stand for the others.
        if (k >= 2 && writeAt(k) && writeAt(k - 1) && writeAt(k - 2) && writeAt(k + 1)) {
            ++ofKind[size_t(call)];
            continue;
        }
        pc::DosFaults faults;
        faults.failing = true;
        faults.call = call;
        faults.nth = ofKind[size_t(call)]++;
        SCOPED_TRACE("step " + std::to_string(k) + ": " + callName(call) + " " + std::to_string(faults.nth));
        checkAgainstClean(path, clean, runPath(path, faults), call == pc::DosCall::close);
        ++injected;
    }
    for (uint64_t free : {uint64_t(0), uint64_t(written / 2)}) {
        SCOPED_TRACE("a full disk with " + std::to_string(free) + " bytes free");
        pc::DosFaults faults;
        faults.freeBytes = free;
        checkAgainstClean(path, clean, runPath(path, faults));
        ++injected;
    }
    {
        SCOPED_TRACE(std::string("read-only ") + path.directory);
        pc::DosFaults faults;
        faults.readOnlyDirectory = path.directory;
        checkAgainstClean(path, clean, runPath(path, faults));
        ++injected;
    }
    std::printf("%s: %zu calls, %d faults\n", path.name, clean.calls.size(), injected - before);
}

// A settings file of the five default records in the simple layout, so that Esc opens the settings list.
std::string simpleSettings()
{
    std::array<kv::DeviceRecord, 5> r;
    for (int d = 1; d <= 5; ++d) {
        kv::applyDeviceDefaults(kv::DeviceKind(d), r[size_t(d - 1)], 128, "C:\\KV520\\");
        r[size_t(d - 1)].menuLayout = 1;
    }
    const auto image = kv::settingsFileImage({&r[0], &r[1], &r[2], &r[3], &r[4]}, 1);
    return std::string(image.begin(), image.end());
}

// A measurement pair in C:\KV520\DATA: the data file and its device settings record.
void dataPair(const fs::path& c, const std::string& name)
{
    kv::DeviceRecord companion;
    companion.storedKind = 2;
    companion.commentLines[1].assign("bench notes of " + name);
    const kv::RecordImage image = kv::writeRecordImage(companion);
    put(c / "KV520" / "DATA" / (name + ".DAT"), "HOLD record bytes of " + name);
    put(c / "KV520" / "DATA" / (name + ".GEG"), std::string(image.begin(), image.end()));
}

// The settings list of the simple layout on the data directory's .DAT files, then what follows.
std::string inDataList(const std::string& then)
{
    return "wait 1 s\nkey esc\nwait 100 ms\nkey f7\ntype C:\\KV520\\DATA\\*.DAT\nkey enter\nwait 100 ms\nmark faults\n" + then +
           "key esc\nwait 200 ms\nquit\n";
}

std::vector<WritePath> writePaths()
{
    const auto browserFiles = [](const fs::path& c) {
        put(c / "KV520" / "SIMPLE.SET", simpleSettings());
        dataPair(c, "M1");
        dataPair(c, "M2");
    };
    std::vector<WritePath> paths = {
        // LIVE's TIME/DIV popup moved: the place goes into the definition file at the end.
        {"definition file", {}, false,
         "wait 1 s\n" + repeat("key right\n", 6) + "key enter\nwait 100 ms\nkey +\nkey +\nkey 6\nkey 6\nkey 2\nkey enter\n"
         "wait 100 ms\nmark faults\nquit\n"},
        // SAVE of the settings menu (key 18) under a name that is taken; YES to overwrite.
        {"settings file", {}, false,
         "wait 1 s\n" + panelKey(18) + "key down\nkey down\nkey down\nkey enter\nwait 100 ms\ntype MYSET\nmark faults\n"
         "key enter\nwait 100 ms\nkey enter\nwait 100 ms\nkey esc\nwait 100 ms\nkey esc\nwait 100 ms\nquit\n",
         [](const fs::path& c) { put(c / "KV520" / "MYSET.SET", std::string(6000, ' ')); }},
        // HOLD takes a record (key 1) and WRITE DISK (key 16) writes it over an older pair.
        {"data file pair", {"HOLD"}, true,
         "wait 1 s\n" + panelKey(1) + "wait 1 s\n" + panelKey(16) + "type MEAS\nmark faults\nkey enter\nwait 100 ms\nkey enter\n"
         "wait 200 ms\nkey esc\nwait 100 ms\nquit\n",
         [](const fs::path& c) {
             put(c / "KV520" / "MEAS.DAT", "older data");
             put(c / "KV520" / "MEAS.GEG", std::string(1200, 'g'));
         }},
        {"data file pair, ASCII", {"HOLD"}, true,
         "wait 1 s\n" + panelKey(1) + "wait 1 s\n" + panelKey(16) + "type MEAS\nmark faults\nkey enter\nwait 100 ms\nkey enter\n"
         "wait 200 ms\nkey esc\nwait 100 ms\nquit\n",
         [](const fs::path& c) {
             put(c / "KV520" / "MEAS.DAT", "older data");
             put(c / "KV520" / "MEAS.GEG", std::string(1200, 'g'));
         },
         "C:\\KV520", {}, 2},
        // HOLD's automatic disk writing (key 2, then key 1 and the base name) over an older first pair.
        {"automatic disk writing", {"HOLD"}, true,
         "wait 500 ms\n" + panelKey(2) + "key left\n" + panelKey(1) + "type AUTO\nmark faults\nkey enter\nwait 100 ms\nkey enter\nwait 200 ms\nkey esc\n"
         "wait 200 ms\nkey esc\nwait 100 ms\nquit\n",
         [](const fs::path& c) {
             put(c / "KV520" / "AUTO0.DAT", "older data");
             put(c / "KV520" / "AUTO0.GEG", std::string(1200, 'g'));
         }},
        // TRANS: SAMPLETIME 0.1 s (key 7), SAMPLES 5 (key 9), MEASURE (key 1) to a file that is there.
        {"disk recording", {"TRANS"}, true,
         "wait 300 ms\nkey down\nkey enter\ntype 0.1\nkey enter\nkey right\nkey right\nkey enter\ntype 5\nkey enter\n"
         "key up\nkey left\nkey left\nkey enter\nwait 200 ms\ntype C:\\KV520\\SINE\nmark faults\nkey enter\nwait 100 ms\n"
         "key enter\nwait 2 s\nkey esc\nwait 100 ms\nkey esc\nwait 100 ms\nquit\n",
         [](const fs::path& c) {
             put(c / "KV520" / "SINE.DAT", "older data");
             put(c / "KV520" / "SINE.GEG", std::string(1200, 'g'));
         },
         "C:\\KV520", {"KV520/SINE.DAT"}},
        // VOLT: TIME 1 s (key 14), ACQUIRE TO (key 13) DISK into a log that is there, for three readings.
        {"voltmeter log", {"VOLT"}, true,
         "wait 1 s\n" + panelKey(14) + "type 1\nkey enter\nwait 100 ms\nkey left\nkey enter\nkey enter\n"
         "type C:\\KV520\\VOLT.LOG\nmark faults\nkey enter\nwait 100 ms\nkey enter\nwait 3500 ms\nkey esc\nwait 200 ms\n"
         "key esc\nwait 100 ms\nquit\n",
         [](const fs::path& c) { put(c / "KV520" / "VOLT.LOG", "older log\r\n"); }, "C:\\KV520", {"KV520/VOLT.LOG"}},
        // PRINT (key 13) to DISK over an older print file.
        {"print file", {}, false,
         "wait 1 s\n" + panelKey(13) + "key enter\nwait 100 ms\ntype C:\\KV520\\PAGE\nmark faults\nkey enter\nwait 100 ms\n"
         "key enter\nwait 2 s\nkey esc\nwait 100 ms\nquit\n",
         [](const fs::path& c) { put(c / "KV520" / "PAGE.PRN", "older page"); }},
        // WRITE DISK into a directory that is not there yet: YES to create it, then the pair goes in.
        {"new directory", {"HOLD"}, true,
         "wait 1 s\n" + panelKey(1) + "wait 1 s\n" + panelKey(16) + "type C:\\KV520\\NEW\\MEAS\nmark faults\nkey enter\n"
         "wait 100 ms\nkey enter\nwait 200 ms\nkey esc\nwait 100 ms\nquit\n"},
        // SAVE MEASUREMENT (key 5) of the simple layout's LIVE over an older pair.
        {"simple layout save", {"SIMPLE.SET"}, true,
         "wait 1 s\n" + repeat("key down\n", 4) + "key enter\nwait 100 ms\ntype C:\\KV520\\LIVE1\nmark faults\nkey enter\n"
         "wait 100 ms\nkey enter\nwait 200 ms\nkey esc\nwait 100 ms\nquit\n",
         [](const fs::path& c) {
             put(c / "KV520" / "SIMPLE.SET", simpleSettings());
             put(c / "KV520" / "LIVE1.DAT", "older data");
             put(c / "KV520" / "LIVE1.GEG", std::string(1200, 'g'));
         }},
        // DEFAULT DIRECTORY of the settings menu, KV520 EXE file: the directory goes into the program file.
        {"program file", {}, false,
         "wait 1 s\n" + panelKey(18) + repeat("key down\n", 6) + "key enter\nwait 100 ms\nkey enter\nwait 100 ms\nmark faults\n"
         "key enter\nwait 100 ms\nkey esc\nwait 100 ms\nkey esc\nwait 100 ms\nkey esc\nwait 100 ms\nquit\n"},
        // COMMENT (key 14) of a measurement just written (WRITE DISK, key 16): its record is rewritten with the comment.
        {"comment", {"HOLD"}, true,
         "wait 1 s\n" + panelKey(1) + "wait 1 s\n" + panelKey(16) + "type MEAS\nkey enter\nwait 200 ms\n"
         "key left\nkey left\nkey enter\nwait 100 ms\ntype hum\nmark faults\nkey esc\nwait 100 ms\nkey esc\n"
         "wait 100 ms\nquit\n"},
        // The browser's copy of M1 onto M2, a pair that is there already.
        {"browser copy", {"SIMPLE.SET"}, false, inDataList("key f6\ntype M2.DAT\nkey enter\nwait 100 ms\nkey enter\nwait 100 ms\n"),
         browserFiles, "C:\\KV520\\DATA"},
        // The browser's rename of M1 to M3, with its record.
        {"browser rename", {"SIMPLE.SET"}, false, inDataList("key f5\ntype M3.DAT\nkey enter\nwait 100 ms\n"), browserFiles,
         "C:\\KV520\\DATA"},
        // The browser's delete of M1, with its record.
        {"browser delete", {"SIMPLE.SET"}, false, inDataList("key f4\nwait 100 ms\nkey enter\nwait 100 ms\n"), browserFiles,
         "C:\\KV520\\DATA"},
    };
    const std::map<std::string, std::string> targets = {
        {"definition file", "KV520.DEF"}, {"settings file", "MYSET.SET"},     {"data file pair", "MEAS.DAT"},
        {"data file pair, ASCII", "MEAS.DAT"}, {"automatic disk writing", "AUTO0.DAT"}, {"disk recording", "SINE.DAT"},
        {"voltmeter log", "VOLT.LOG"},     {"print file", "PAGE.PRN"},        {"program file", "KV520.EXE"},
        {"comment", "MEAS.GEG"},           {"browser copy", "DATA/M2.DAT"},   {"browser rename", "DATA/M3.DAT"},
        {"browser delete", "DATA/M1.DAT"}, {"new directory", "NEW/MEAS.DAT"}, {"simple layout save", "LIVE1.DAT"},
    };
    for (WritePath& p : paths) p.target = "KV520/" + targets.at(p.name);
    return paths;
}

// One test per path, so that they run side by side.
struct FileFaults : ::testing::TestWithParam<std::string> {};

TEST_P(FileFaults, EveryStepThatFailsKeepsTheOldFileLeavesNothingAndTells)
{
    int injected = 0;
    for (const WritePath& path : writePaths())
        if (path.name == GetParam()) walk(path, injected);
    EXPECT_GT(injected, 0) << "the path is in the table";
}

INSTANTIATE_TEST_SUITE_P(WritePaths, FileFaults,
                         ::testing::Values("definition file", "settings file", "data file pair", "data file pair, ASCII",
                                           "automatic disk writing", "disk recording", "voltmeter log", "print file",
                                           "program file", "comment", "browser copy", "browser rename", "browser delete",
                                           "new directory", "simple layout save"),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                             std::string name;
                             for (char c : param.param)
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name;
                         });

} // namespace
