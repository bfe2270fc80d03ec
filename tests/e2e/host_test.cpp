// The program started as a user starts it: scripts, options, and every way out running the exit procedure.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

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

TEST(Program, KeysPressedWhileAPopupIsDraggedAreReadAfterTheDrag)
{
    // On HOLD, a click on TIME/DIV opens its popup; while the middle button drags it the program reads
    // only the buttons. Esc and Enter wait in the type-ahead buffer: Esc closes the popup once the button
    // is let go, and Enter on the TIME/DIV key opens it again.
    auto run = runProgram("wait 1 s\nmouse move 60 322\nwait 300 ms\nmouse click left\nwait 300 ms\n"
                          "mouse move 60 100\nwait 100 ms\nmouse down middle\nkey esc\nkey enter\nmouse up middle\n"
                          "wait 300 ms\nquit\n",
                          {"--text-log", "$DIR/text.log", "--", "HOLD"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string log = run.file("text.log");
    int titles = 0;
    for (size_t at = 0; (at = log.find(" centre-centre 0 TIME/DIV\n", at)) != std::string::npos; ++at) ++titles;
    EXPECT_EQ(titles, 2) << log;
}

TEST(Program, AScriptThatCannotGoOnEndsAtItsLineWithAnError)
{
    // Sixteen keys while the popup is dragged: the fifteen-key type-ahead buffer cannot take the last.
    std::string script = "wait 1 s\nmouse move 60 322\nwait 300 ms\nmouse click left\nwait 300 ms\nmouse down middle\n";
    for (int i = 0; i < 16; ++i) script += "key 6\n";
    auto run = runProgram(script + "mouse up middle\nquit\n", {"--", "HOLD"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("line 22: the program is not reading keys"), std::string::npos) << run.err;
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
    // Each kind of failure has its own exit status: 2 the script or an option (a file or directory of the
    // wrong kind among them: a named pipe nobody writes is refused, not waited on), 4 the instrument's
    // port, 5 a file or directory the host cannot make.
    char tmpl[] = "/tmp/kv520-fifo-XXXXXX";
    const std::string fifoDir = mkdtemp(tmpl), fifo = fifoDir + "/input.wav";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string script;
        std::vector<std::string> args;
        std::string message;
        int status;
    } cases[] = {
        {"key a\nkey nosuch\n", {}, "line 2: unknown key 'nosuch'", 2},
        {"wait 5\n", {}, "line 1: wait takes N ms or N s", 2},
        {"key ctrl+f\nkey alt+x\nkey shift+a\nkey alt+f13\n", {}, "line 4: unknown key 'alt+f13'", 2},
        {"quit\n", {"--adapter", "svga"}, "unknown adapter 'svga'", 2},
        {"quit\n", {"--ch2", "sine:-5:1"}, "--ch2: ", 2},
        {"quit\n", {"--instrument", "ppdev:/nonexistent/parport9"}, "cannot open /nonexistent/parport9", 4},
        {"quit\n", {"--text-log", "$DIR/no/such/dir/text.log"}, "cannot write text log", 5},
        {"quit\n", {"--text-log", "$DIR"}, "--text-log " , 2},
        {"quit\n", {"--trace-ports", "$DIR"}, "is a directory, not a file", 2},
        {"quit\n", {"--script", "$DIR"}, "is a directory, not a file", 2},
        {"quit\n", {"--drive", "D=$DIR/script.txt"}, "--drive D=", 2},
        {"quit\n", {"--ch1", "wav:$DIR"}, "is a directory", 2},
        {"quit\n", {"--ch2", "wav:" + fifo + ":0.5"}, "is not a regular file", 2},
    };
    for (const Case& c : cases) {
        auto run = runProgram(c.script, c.args);
        EXPECT_EQ(run.status, c.status) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    std::filesystem::remove_all(fifoDir);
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

// The files a run writes carry the host's date and time; --fixed-date, which the other tests use, gives
// them the fixed date of the virtual clock instead (KV520.DEF is written at the end of every run).
TEST(Program, FilesCarryTheHostsDateUnlessTheRunAsksForTheFixedOne)
{
    char tmpl[] = "/tmp/kv520-date-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    std::ofstream(dir + "/script.txt") << "wait 100 ms\nquit\n";
    for (const bool fixed : {false, true}) {
        SCOPED_TRACE(fixed ? "--fixed-date" : "the host's date");
        const std::string home = dir + (fixed ? "/fixed" : "/host");
        const std::time_t before = std::time(nullptr);
        const std::string command = "KV520_HOME=" + home + " " KV_BINARY " --headless --script " + dir + "/script.txt" +
                                    (fixed ? " --fixed-date" : "") + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        struct stat st {};
        ASSERT_EQ(stat((home + "/C/KV520/KV520.DEF").c_str(), &st), 0);
        if (fixed) {
            std::tm stamp{};
            localtime_r(&st.st_mtime, &stamp);
            EXPECT_EQ(stamp.tm_year + 1900, 2026);
            EXPECT_EQ(stamp.tm_mon + 1, 1);
            EXPECT_EQ(stamp.tm_mday, 5);
            EXPECT_EQ(stamp.tm_hour, 9);
        } else {
            // DOS stamps to two seconds; the run takes well under a minute.
            EXPECT_GE(st.st_mtime, before - 2);
            EXPECT_LE(st.st_mtime, std::time(nullptr) + 60);
        }
    }
    std::filesystem::remove_all(dir);
}

} // namespace
