// The printer's far end in the running program: a spooler command that fails or stops reading, spool
// jobs that end when nothing more comes, a printer busy for a moment in mid-page, and the printer on
// another port reached through its LPT device.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "print/hard_copy.h"
#include "support/host/run_program.h"

namespace {

namespace fs = std::filesystem;
using kvtest::runProgram;

// LIVE runs once the start-up is over; Down twice moves the panel's selection to PRINT, Enter opens
// "PRINT TO" on DISK, Down and Enter choose PRINTER (an Epson page, the start-up's printer type).
const std::string kStartLive = "wait 3 s\n";
const std::string kPrintToPrinter = "key down\nkey down\nkey enter\nwait 100 ms\nkey down\nkey enter\n";
// What the printer receives for one page: the empty line that opens the channel, then the page.
const size_t kPrintedBytes = 2 + kv::pageBytes(1);

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
    return n;
}

TEST(PrinterSinks, ACommandThatFailsOrStopsReadingGivesThePrintErrorAndTheProgramEndsNormally)
{
    for (const std::string command : {"false", "exit 1", "head -c 1 >/dev/null"}) {
        SCOPED_TRACE(command);
        const auto run = runProgram(kStartLive + kPrintToPrinter + "wait 3 s\nkey enter\nwait 1 s\nquit\n",
                                    {"--printer", "LPT1=command:" + command, "--text-log", "$DIR/text.log"});
        EXPECT_EQ(run.status, 0) << "not ended by a signal: " << run.err;
        EXPECT_NE(run.file("text.log").find("PRINT ERROR, SELECT CORRECT PRINTER PORT WITH SETTINGS "), std::string::npos);
        EXPECT_TRUE(fs::exists(run.dir + "/C/KV520/KV520.DEF")) << "the exit procedure ran";
        EXPECT_NE(run.err.find("print command '" + command + "'"), std::string::npos) << run.err;
    }
}

TEST(PrinterSinks, TwoPrintsAMinuteApartAreTwoSpoolJobsEachEndedWhenNothingMoreCame)
{
    const auto run = runProgram(kStartLive + kPrintToPrinter + "wait 4 s\nwait 60 s\n" + kPrintToPrinter + "wait 4 s\nwait 10 s\n" +
                                    "screenshot $DIR/before-quit.png\nquit\n",
                                {"--printer", "LPT1=command:echo run >>$DIR/runs; cat >>$DIR/paper; echo end >>$DIR/runs"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.file("runs"), "run\nend\nrun\nend\n") << "the first job ended before the second began";
    EXPECT_EQ(run.file("paper").size(), 2 * kPrintedBytes);
    EXPECT_EQ(count(run.file("paper"), "\r\f\x1b" "2"), 2u) << "two whole pages";
}

TEST(PrinterSinks, APrinterBusyForAMomentInMidPageGetsTheWholePage)
{
    // The print channel opens (CR LF) about 900 ms after the choice, and the page's bands follow within a
    // few milliseconds of machine time: a busy of 50 ms from 900 ms finds the page's start, from 901 ms
    // its middle (without the wait the page stopped after 46109 bytes), from 902 ms its end.
    for (int atMs : {900, 901, 902}) {
        SCOPED_TRACE(atMs);
        const auto run = runProgram(kStartLive + kPrintToPrinter + "wait " + std::to_string(atMs) +
                                        " ms\nprinter busy for 50 ms\nwait 4 s\nquit\n",
                                    {"--printer", "LPT1=file:$DIR/paper", "--text-log", "$DIR/text.log"});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string paper = run.file("paper");
        EXPECT_EQ(paper.size(), kPrintedBytes);
        EXPECT_TRUE(paper.ends_with("\r\f\x1b" "2")) << "the page ends with its form feed";
        EXPECT_EQ(run.file("text.log").find("PRINT ERROR"), std::string::npos);
    }
}

// A drive C: whose KV520.DEF sends prints to the DOS device of the settings menu's printer port (its line
// 6: 1 PRN, 2 LPT1, 3 LPT2, 4 LPT3).
std::string driveWithPrinterPort(int port)
{
    const auto first = runProgram("quit\n");
    const fs::path def = fs::path(first.dir) / "C" / "KV520" / "KV520.DEF";
    std::ifstream in(def, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    size_t at = 0;
    for (int line = 1; line < 6; ++line) at = text.find("\r\n", at) + 2;
    text.replace(at, text.find("\r\n", at) - at, std::to_string(port));
    std::ofstream(def, std::ios::binary | std::ios::trunc) << text;
    return (fs::path(first.dir) / "C").string();
}

TEST(PrinterSinks, ThePrinterOnAnotherPortIsReachedThroughItsLptDevice)
{
    // 378h is LPT2 and 278h LPT3 (3BCh and 378h come before them); with no sink given, the printer's
    // device prints PDF documents into the data home like LPT1.
    struct Case {
        std::vector<std::string> args;
        int port;
        std::string paper;
    } cases[] = {
        {{"--printer-at", "278"}, 4, "prints/print-001.pdf"},
        {{"--printer-at", "278", "--printer", "LPT3=file:$DIR/lpt3"}, 4, "lpt3"},
        {{"--instrument", "sim@278", "--printer-at", "378", "--printer", "LPT2=file:$DIR/lpt2"}, 3, "lpt2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paper);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--drive", "C=" + driveWithPrinterPort(c.port), "--text-log", "$DIR/text.log"});
        const auto run = runProgram(kStartLive + kPrintToPrinter + "wait 3 s\nkey a\nwait 1 s\nquit\n", args);
        ASSERT_EQ(run.status, 0) << run.err;
        if (c.paper.ends_with(".pdf")) EXPECT_EQ(run.file(c.paper).rfind("%PDF-", 0), 0u) << "one PDF document";
        else EXPECT_EQ(run.file(c.paper).size(), kPrintedBytes);
        EXPECT_EQ(run.file("text.log").find("OFF-LINE"), std::string::npos) << "the printer is on line";
    }
}

} // namespace
