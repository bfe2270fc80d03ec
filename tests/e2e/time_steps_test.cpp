// The model's time charged in steps, seen as a user sees it: every device measuring with the model shows the
// same screens, draws the same texts, writes the same files and has made the same number of port accesses
// by the same virtual times, whether a slow cable's repeated accesses and the polls of a running acquisition
// are charged in steps or every access is simulated alone (--every-access).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/host/run_program.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string repeat(const std::string& line, int times)
{
    std::string s;
    for (int i = 0; i < times; ++i) s += line;
    return s;
}

// A data home whose definition file turns SLOW IO off (line 26), as the settings menu would.
std::string fastIoHome()
{
    char tmpl[] = "/tmp/kv520-steps-XXXXXX";
    const std::string home = mkdtemp(tmpl);
    kvtest::runProgram("quit\n", {"--drive", "C=" + home + "/C"});
    std::istringstream def(readFile(home + "/C/KV520/KV520.DEF"));
    std::string text;
    int n = 0;
    for (std::string l; std::getline(def, l);) text += ++n == 26 ? std::string("0\r\n") : l + "\n";
    std::ofstream(home + "/C/KV520/KV520.DEF", std::ios::binary) << text;
    return home;
}

struct Observed {
    std::map<std::string, std::string> files; // screenshots, the text log and every file on drive C:
    std::vector<std::string> resources;       // virtual second and port accesses at each resources step
    uint64_t steppedAccesses = 0;             // of the last resources step
};

Observed observe(const std::string& script, std::vector<std::string> args, bool fastIo, bool everyAccess)
{
    const std::string home = fastIo ? fastIoHome() : "";
    if (fastIo) args.insert(args.begin(), {"--drive", "C=" + home + "/C"});
    args.insert(args.begin(), {"--text-log", "$DIR/text.log"});
    if (everyAccess) args.insert(args.begin(), "--every-access");
    const auto run = kvtest::runProgram(script, args);
    EXPECT_EQ(run.status, 0) << run.err;
    Observed o;
    for (const auto& entry : fs::recursive_directory_iterator(run.dir)) {
        const std::string name = fs::relative(entry.path(), run.dir).string();
        if (entry.is_regular_file() && (name.ends_with(".png") || name == "text.log" || name.starts_with("C/")))
            o.files[name] = readFile(entry.path());
    }
    if (fastIo)
        for (const auto& entry : fs::recursive_directory_iterator(home))
            if (entry.is_regular_file()) o.files[fs::relative(entry.path(), home).string()] = readFile(entry.path());
    // "kv520: at S s: resident memory M kB, open files F, port accesses N, of them S in steps"
    std::istringstream err(run.err);
    for (std::string line; std::getline(err, line);) {
        if (!line.starts_with("kv520: at ")) continue;
        const size_t memory = line.find(": resident"), accesses = line.find("port accesses "), stepped = line.find(", of them ");
        EXPECT_TRUE(memory != std::string::npos && accesses != std::string::npos && stepped != std::string::npos) << line;
        if (stepped == std::string::npos) continue;
        o.resources.push_back(line.substr(0, memory) + " " + line.substr(accesses, stepped - accesses));
        o.steppedAccesses = std::stoull(line.substr(stepped + 10));
    }
    if (fastIo) fs::remove_all(home);
    return o;
}

struct MeasuringRun {
    const char* what;
    std::string script;
    std::vector<std::string> args;
    bool fastIo = false;
};

TEST(TimeSteps, EveryDeviceMeasuresAlikeWithTheModelsTimeChargedInStepsOrAccessByAccess)
{
    const std::string twice = "resources\nscreenshot $DIR/a.png\nwait 700 ms\nresources\nscreenshot $DIR/b.png\nquit\n";
    const std::vector<MeasuringRun> runs = {
        {"LIVE at its start-up settings", "wait 500 ms\n" + twice, {"--", "LIVE"}},
        {"LIVE at its start-up settings with FAST IO", "wait 500 ms\n" + twice, {"--", "LIVE"}, true},
        {"LIVE, a DC level that never crosses the trigger level: the trigger times out",
         repeat("key f6\n", 6) + "key d\nwait 1 s\n" + twice, {"--ch1", "dc:0.3", "--", "LIVE"}},
        {"HOLD, one shot of a 1 kHz sine at 50 us/div, a 250 Hz sine on channel 2",
         repeat("key f3\n", 6) + repeat("key f6\n", 3) + "wait 100 ms\nkey enter\nwait 1 s\n" + twice,
         {"--ch1", "sine:1000:3", "--ch2", "sine:250:1", "--", "HOLD"}},
        {"SPECTRUM of the generator, the frequency range stepped down", "wait 1 s\nkey f4\nwait 1 s\n" + twice,
         {"--", "SPECTRUM"}},
        {"VOLT, the generator's readings", "wait 3 s\n" + twice, {"--", "VOLT"}},
        {"TRANS, a 2 Hz sine recorded to disk", "wait 300 ms\nkey enter\nwait 200 ms\ntype C:\\REC\nkey enter\nwait 2 s\n" + twice,
         {"--ch1", "sine:2:1", "--", "TRANS"}},
        {"TRANS, the same with FAST IO",
         "wait 300 ms\nkey enter\nwait 200 ms\ntype C:\\REC\nkey enter\nwait 2 s\n" + twice, {"--ch1", "sine:2:1", "--", "TRANS"},
         true},
    };
    for (const MeasuringRun& r : runs) {
        const Observed stepped = observe(r.script, r.args, r.fastIo, false);
        const Observed alone = observe(r.script, r.args, r.fastIo, true);
        EXPECT_EQ(stepped.resources, alone.resources) << r.what;
        ASSERT_EQ(stepped.resources.size(), 2u) << r.what;
        EXPECT_GT(stepped.steppedAccesses, 0u) << r.what << ": some time was charged in steps";
        EXPECT_EQ(alone.steppedAccesses, 0u) << r.what;
        ASSERT_EQ(stepped.files.size(), alone.files.size()) << r.what;
        for (const auto& [name, bytes] : alone.files) {
            const auto it = stepped.files.find(name);
            ASSERT_NE(it, stepped.files.end()) << r.what << ": " << name;
            EXPECT_TRUE(it->second == bytes) << r.what << ": " << name << " differs";
        }
        EXPECT_TRUE(stepped.files.count("a.png") && stepped.files.count("b.png") && stepped.files.count("text.log")) << r.what;
    }
}

} // namespace
