// The program started as a user starts it: scripts, options, and every way out running the exit procedure.
#include <gtest/gtest.h>

#include "support/host/run_program.h"

namespace {

using kvtest::runProgram;

bool endsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(Program, QuitEndsThroughTheExitProcedure)
{
    auto run = runProgram("wait 500 ms\nscreenshot $DIR/shot.png\nquit\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.file("shot.png").substr(0, 4), "\x89PNG");
}

TEST(Program, ModifierAndLetterKeysReachTheProgram)
{
    auto run = runProgram("wait 500 ms\nkey ctrl+f\nkey alt+x\nkey shift+a\nkey shift+f\nkey alt+f\nquit\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
}

TEST(Program, ClosingFromOutsideStillRunsTheExitProcedure)
{
    // A script that would run for decades of virtual time; SIGTERM ends it early.
    auto run = runProgram("wait 999999999 s\n", {"--trace-ports", "$DIR/trace.txt"}, 300);
    EXPECT_EQ(run.status, 0) << run.err;
    // The last thing the exit procedure does is leave the instrument's port lines idle.
    std::string trace = run.file("trace.txt");
    ASSERT_FALSE(trace.empty());
    EXPECT_TRUE(endsWith(trace, "out 37A 0D\n")) << trace.substr(trace.size() > 200 ? trace.size() - 200 : 0);
    size_t lastLine = trace.rfind('\n', trace.size() - 2) + 1;
    EXPECT_LT(std::stoull(trace.substr(lastLine)), 999999999ull * 1000000) << "ended by the signal, not the script";
}

TEST(Program, BadScriptsAndOptionsStopBeforeTheRunWithAClearMessage)
{
    struct Case {
        std::string script;
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {"key a\nkey nosuch\n", {}, "line 2: unknown key 'nosuch'"},
        {"wait 5\n", {}, "line 1: wait takes N ms or N s"},
        {"key ctrl+f\nkey alt+x\nkey shift+a\nkey alt+f13\n", {}, "line 4: unknown key 'alt+f13'"},
        {"quit\n", {"--adapter", "svga"}, "unknown adapter 'svga'"},
        {"quit\n", {"--instrument", "ppdev:/nonexistent/parport9"}, "cannot open /nonexistent/parport9"},
        {"quit\n", {"--ch2", "sine:-5:1"}, "--ch2: "},
    };
    for (const Case& c : cases) {
        auto run = runProgram(c.script, c.args);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

} // namespace

namespace {

TEST(Program, StartupScreenReportsTheInstrumentOrItsAbsence)
{
    struct Case {
        std::vector<std::string> args;
        std::string message;
        std::string serial;
    } cases[] = {
        {{}, "319 110 centre-top 15  KV520 found on address $378\n", " Serial Number: 12345\n"},
        {{"--instrument", "sim@278"}, " KV520 found on address $278\n", " Serial Number: 12345\n"},
        {{"--instrument", "none"}, "319 110 centre-top 15  KV520 not found \n", " Serial Number: -1\n"},
        {{"--sim-memory", "nopresence"}, " KV520 not found \n", " Serial Number: -1\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--text-log", "$DIR/text.log"});
        auto run = runProgram("wait 1 s\nquit\n", args);
        EXPECT_EQ(run.status, 0) << run.err;
        std::string log = run.file("text.log");
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        EXPECT_NE(log.find(c.serial), std::string::npos) << log;
        EXPECT_NE(log.find(" Software version 1.0\n"), std::string::npos) << log;
    }
}

} // namespace
