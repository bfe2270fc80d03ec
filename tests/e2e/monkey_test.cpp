// The monkey on the real program: random input in several configurations ends normally, a seed gives the
// same run again, and a script can ask the process what it holds.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/host/run_program.h"

namespace {

// "kv520: monkey SEED:EVENTS: N events, virtual time T ms, all sent|the program ended, exit code C"
struct Summary {
    // Stays false when the error output holds no summary line for the seed and event count, or
    // holds one with a non-zero exit code.
    bool found = false;
    long events = 0;
    long virtualMs = 0;
    bool allSent = false;
};

Summary summaryOf(const std::string& err, const std::string& seedAndEvents)
{
    // The seed and count go into the pattern as they are; digits and the colon match only
    // themselves. For "kv520: monkey 1:400: 400 events, virtual time 5230 ms, all sent, exit code
    // 0" the groups give 400, 5230 and true.
    const std::regex line("kv520: monkey " + seedAndEvents + ": ([0-9]+) events, virtual time ([0-9]+) ms, (all sent|the program ended), exit code 0");
    std::smatch m;
    Summary s;
    if (!std::regex_search(err, m, line)) return s;
    s.found = true;
    s.events = std::stol(m[1]);
    s.virtualMs = std::stol(m[2]);
    s.allSent = m[3] == "all sent";
    return s;
}

TEST(Monkey, RandomInputInEveryKindOfSetUpEndsNormally)
{
    struct Case {
        const char* seed;
        std::vector<std::string> args;
        // Set for the runs given --monkey-layout simple, whose log is checked for that layout's
        // MISCELLANEOUS key.
        bool simple;
    } cases[] = {
        {"1", {"--", "LIVE"}, false},
        {"2", {"--monkey-layout", "simple", "--", "VOLT"}, true},
        {"3", {"--instrument", "none", "--adapter", "hercules", "--", "HOLD"}, false},
        {"4", {"--sim-memory", "corrupt", "--adapter", "cga", "--monkey-layout", "simple", "--", "TRANS"}, true},
        {"5", {"--adapter", "egamono", "--", "SPECTRUM", "SPECTRUM", "START"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        // Seed, then the number of events to send; 400 for every case.
        const std::string seedAndEvents = std::string(c.seed) + ":400";
        std::vector<std::string> args = {"--monkey", seedAndEvents, "--text-log", "$DIR/text.log"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto run = kvtest::runHeadless(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const Summary s = summaryOf(run.err, seedAndEvents);
        ASSERT_TRUE(s.found) << run.err;
        // All sent means all 400 went in; if the program ended first, fewer did.
        EXPECT_TRUE(s.allSent ? s.events == 400 : s.events < 400) << run.err;
        EXPECT_GT(s.virtualMs, 0);
        if (c.simple) {
            // The simple layout's panel has MISCELLANEOUS; the advanced one has no such key.
            EXPECT_NE(run.file("text.log").find("MISCELLANEOUS"), std::string::npos);
        }
    }
}

TEST(Monkey, TheSameSeedRunsTheSameWay)
{
    const std::vector<std::string> args = {"--monkey", "9:300", "--text-log", "$DIR/text.log", "--", "SPECTRUM"};
    // Two separate processes with the same seed 9 and 300 events; they must agree on events sent,
    // virtual time and every line of the text log.
    const auto first = kvtest::runHeadless(args), second = kvtest::runHeadless(args);
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(second.status, 0) << second.err;
    const Summary a = summaryOf(first.err, "9:300"), b = summaryOf(second.err, "9:300");
    ASSERT_TRUE(a.found && b.found) << first.err << second.err;
    EXPECT_EQ(a.events, b.events);
    EXPECT_EQ(a.virtualMs, b.virtualMs);
    const std::string log = first.file("text.log");
    // A floor on the log's size keeps the equality below from passing on two logs that are both
    // empty.
    EXPECT_GT(log.size(), 1000u);
    EXPECT_TRUE(log == second.file("text.log")) << "every text drawn, in the same order at the same place";
}

TEST(Monkey, AResourcesLineGivesTheProcessMemoryFilesAndPortAccesses)
{
    const auto run = kvtest::runProgram("wait 1 s\nresources\nwait 10 s\nresources\nquit\n", {"--instrument", "sim", "--", "LIVE"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Each resources line reports the virtual second, resident kilobytes, open files and the count
    // of port accesses so far; the count in steps is not checked.
    const std::regex line("kv520: at ([0-9]+) s: resident memory ([0-9]+) kB, open files ([0-9]+), port accesses ([0-9]+), of them [0-9]+ in steps\n");
    std::vector<long> seconds, kilobytes, files;
    std::vector<long long> accesses;
    for (auto it = std::sregex_iterator(run.err.begin(), run.err.end(), line); it != std::sregex_iterator(); ++it) {
        seconds.push_back(std::stol((*it)[1]));
        kilobytes.push_back(std::stol((*it)[2]));
        files.push_back(std::stol((*it)[3]));
        accesses.push_back(std::stoll((*it)[4]));
    }
    ASSERT_EQ(seconds.size(), 2u) << run.err;
    EXPECT_GE(seconds[0], 1);
    // Seconds are virtual, so the ten-second wait between the two lines shows as exactly 10
    // however long the host took.
    EXPECT_EQ(seconds[1] - seconds[0], 10) << "virtual time: the ten-second wait";
    EXPECT_GT(kilobytes[0], 1000) << "a process of some megabytes";
    EXPECT_GE(files[0], 3) << "at least standard input, output and error";
    EXPECT_EQ(files[1], files[0]) << "a measuring program opens nothing";
    // LIVE measures all the time, and every access takes a microsecond of the ten seconds.
    EXPECT_GT(accesses[1] - accesses[0], 1'000'000) << "LIVE keeps the instrument busy";
    // Ten seconds are 10,000,000 microseconds, the most accesses that fit at one a microsecond.
    EXPECT_LE(accesses[1] - accesses[0], 10'000'000) << "no more than one access a microsecond";
}

} // namespace
