// Printing in the running program, as a user does it: PRINT and the print-screen key to a printer whose
// pages come back as pictures (the png: sink), to a .PRN file, and to a printer that is off line, busy or
// out of paper, that fails, or that shares the instrument's only port.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/png.h"
#include "print/hard_copy.h"
#include "support/golden.h"
#include "support/host/run_program.h"

namespace {

namespace fs = std::filesystem;
using kvtest::runProgram;

// The device runs once the start-up is over; Down twice moves the panel's selection from the first key to
// PRINT (the first key of the last row), Enter opens "PRINT TO" on DISK, Down and Enter choose PRINTER.
const std::string kStartLive = "wait 3 s\n";
const std::string kPrintToPrinter = "key down\nkey down\nkey enter\nwait 100 ms\nkey down\nkey enter\n";
// SPECTRUM of the generator's 2000 Hz sine: the device menu (Esc), two down, a second of analysis, Esc;
// F4 steps the frequency range down to 5 kHz, Enter runs the analysis again and Esc freezes it.
const std::string kSpectrum = "wait 1 s\nkey esc\nwait 50 ms\nkey down\nkey down\nkey enter\nwait 1 s\nkey esc\nwait 50 ms\n" + [] {
    std::string keys;
    for (int i = 0; i < 12; ++i) keys += "key f4\n";
    return keys;
}() + "key enter\nwait 3 s\nkey esc\nwait 100 ms\n";

std::string fileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Ink at a pixel of a printed page.
bool ink(const pc::Frame& page, int x, int y) { return page.pixels[size_t(y * page.width + x)] == pc::packRgba(0, 0, 0); }

// The columns of the page layout on the paper (150 dots per inch): Epson columns are 1/120 inch from the
// left edge; HP raster columns are 1/150 inch from the cursor at 125/300 inch.
int paperX(int printerType, int column) { return printerType == 1 ? column * 150 / 120 : 62 + column; }

// A drive whose KV520.DEF holds text on line lineNumber: the definition file of a first run, changed.
std::string driveWithDefinitionLine(int lineNumber, const std::string& text)
{
    const auto first = runProgram("quit\n");
    const fs::path c = fs::path(first.dir) / "C";
    std::string def = fileText(c / "KV520" / "KV520.DEF");
    size_t at = 0;
    for (int line = 1; line < lineNumber; ++line) at = def.find("\r\n", at) + 2;
    def.replace(at, def.find("\r\n", at) - at, text);
    std::ofstream(c / "KV520" / "KV520.DEF", std::ios::binary) << def;
    return c.string();
}

// A run whose KV520.DEF says printerType (line 8).
std::string driveWithPrinterType(int printerType) { return driveWithDefinitionLine(8, std::to_string(printerType)); }

TEST(PrintProgram, LiveAndSpectrumPagesLieWhereTheLayoutPutsThem)
{
    for (int type : {1, 2}) {
        for (const std::string device : {"live", "spectrum"}) {
            const std::string drive = driveWithPrinterType(type);
            const std::string script = (device == "live" ? kStartLive : kSpectrum) + kPrintToPrinter + "wait 4 s\nquit\n";
            const auto run = runProgram(script, {"--drive", "C=" + drive, "--printer", "LPT1=png:$DIR/paper"});
            ASSERT_EQ(run.status, 0) << run.err;
            const auto page = host::readPng(run.dir + "/paper/page-001.png");
            ASSERT_TRUE(page) << device << " type " << type << " printed no page";
            EXPECT_FALSE(fs::exists(run.dir + "/paper/page-002.png")) << "one page";
            // The frame's long edges (columns 0 and W) and the graticule's edges (columns 207 and 207 + H)
            // run down the paper through the middle of the graticule.
            const int W = type == 1 ? 915 : 1032, H = type == 1 ? 576 : 704;
            const int y = page->height / 3;
            for (int column : {0, 207, 207 + H, W}) EXPECT_TRUE(ink(*page, paperX(type, column), y)) << column;
            EXPECT_FALSE(ink(*page, paperX(type, W) + 4, y)) << "nothing beyond the frame";
            const std::string golden = "e2e/golden/print-" + device + (type == 1 ? "-epson" : "-hp") + ".png";
            EXPECT_TRUE(kvtest::matchesGolden(*page, golden));
        }
    }
}

TEST(PrintProgram, APrintFileHoldsThePageAndEscLeavesNoFile)
{
    // DISK with the file-name entry: the typed name replaces the preset. The second time PRINT is still
    // the selected key.
    const std::string toDisk = "key enter\nwait 100 ms\nkey enter\nwait 100 ms\n";
    const auto run = runProgram(kStartLive + "key down\nkey down\n" + toDisk + "type C:\\PAGE1\nkey enter\nwait 2 s\n" + toDisk +
                                    "type C:\\PAGE2\nkey enter\nkey esc\nwait 1 s\nkey enter\nwait 200 ms\nquit\n",
                                {"--text-log", "$DIR/text.log"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string page = fileText(fs::path(run.dir) / "C" / "PAGE1.PRN");
    EXPECT_EQ(page.size(), kv::pageBytes(1));
    EXPECT_EQ(page.substr(0, 4), std::string("\x1b" "C\0\x0c", 4));
    EXPECT_FALSE(fs::exists(fs::path(run.dir) / "C" / "PAGE2.PRN")) << "Esc during the page deletes the file";
    EXPECT_NE(run.file("text.log").find("PRINT STOPPED, C:\\PAGE2.PRN DELETED"), std::string::npos);
}

// The trace area of two screenshots a moment apart differs: the instrument measures (channel 1 sees noise).
bool measuring(const std::string& dir, const std::string& a, const std::string& b)
{
    const auto first = host::readPng(dir + "/" + a), second = host::readPng(dir + "/" + b);
    if (!first || !second) return false;
    for (int y = 21; y < 276; ++y)
        for (int x = 71; x < 570; ++x)
            if (first->pixels[size_t(y * first->width + x)] != second->pixels[size_t(y * second->width + x)]) return true;
    return false;
}
const std::string kMeasuresAgain = "wait 500 ms\nscreenshot $DIR/a.png\nwait 500 ms\nscreenshot $DIR/b.png\nquit\n";

TEST(PrintProgram, APrinterOffLineOrOutOfPaperWaitsForTheUserAndTheInstrumentMeasuresAfterwards)
{
    // Off line until the user presses its key: the window waits, then the page is printed.
    {
        const auto run = runProgram(kStartLive + kPrintToPrinter + "wait 3 s\nprinter ready\nwait 3 s\n" + kMeasuresAgain,
                                    {"--printer-state", "offline", "--printer", "LPT1=png:$DIR/paper", "--text-log",
                                     "$DIR/text.log", "--ch1", "noise:1"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.file("text.log").find(" PRINTER MAY BE OFF-LINE, PLEASE CHECK (A=Abort I=Ignore)"), std::string::npos);
        EXPECT_TRUE(fs::exists(run.dir + "/paper/page-001.png"));
        EXPECT_TRUE(measuring(run.dir, "a.png", "b.png"));
    }
    // Out of paper, and the user gives up: nothing is printed.
    {
        const auto run = runProgram(kStartLive + kPrintToPrinter + "wait 2 s\nkey a\nwait 1 s\n" + kMeasuresAgain,
                                    {"--printer-state", "paperout", "--printer", "LPT1=png:$DIR/paper", "--text-log",
                                     "$DIR/text.log", "--ch1", "noise:1"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.file("text.log").find(" PRINTER MAY BE OFF-LINE"), std::string::npos);
        EXPECT_FALSE(fs::exists(run.dir + "/paper"));
        EXPECT_TRUE(measuring(run.dir, "a.png", "b.png"));
    }
}

TEST(PrintProgram, ASinkThatCannotBeWrittenGivesThePrintError)
{
    const auto run = runProgram(kStartLive + kPrintToPrinter + "wait 3 s\nkey enter\nwait 1 s\nquit\n",
                                {"--printer", "LPT1=file:$DIR/missing/dir/out.prn", "--text-log", "$DIR/text.log"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.file("text.log").find("PRINT ERROR, SELECT CORRECT PRINTER PORT WITH SETTINGS "), std::string::npos);
}

TEST(PrintProgram, OnePortSharedByInstrumentAndPrinterThroughTheCableSwap)
{
    const auto run = runProgram(kStartLive + kPrintToPrinter + "wait 200 ms\ncable printer\nkey enter\nwait 4 s\n" +
                                    "cable instrument\nkey enter\nwait 1 s\n" + kMeasuresAgain,
                                {"--printer-at", "shared", "--printer", "LPT1=png:$DIR/paper", "--text-log", "$DIR/text.log",
                                 "--ch1", "noise:1"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string log = run.file("text.log");
    const size_t swap = log.find("Disconnect the Korvane scope and connect the printer");
    const size_t back = log.find("Disconnect the printer and connect the Korvane scope");
    ASSERT_NE(swap, std::string::npos);
    ASSERT_NE(back, std::string::npos);
    EXPECT_LT(swap, back);
    EXPECT_TRUE(fs::exists(run.dir + "/paper/page-001.png"));
    EXPECT_TRUE(measuring(run.dir, "a.png", "b.png"));
}

TEST(PrintProgram, ThePrintScreenKeyPrintsTheScreen)
{
    const auto run = runProgram(kStartLive + "key printscreen\nwait 100 ms\nkey enter\nwait 3 s\nquit\n",
                                {"--printer", "LPT1=png:$DIR/paper"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto page = host::readPng(run.dir + "/paper/page-001.png");
    ASSERT_TRUE(page);
    // The screen's graticule frame (x = 70 ... 570 on the screen, 120 dots per inch) is on the paper.
    int inked = 0;
    for (int y = 0; y < page->height; ++y) inked += ink(*page, 70 * 150 / 120, y);
    EXPECT_GT(inked, 200) << "the graticule's left edge runs down the hard copy";
}

TEST(PrintProgram, ThePrintScreenKeysDoNothingWhileAPagePrints)
{
    // PrtSc or Alt+P, and Enter (YES were the question there), while a page goes to the printer or to a
    // print file: the page comes out whole and alone, and no question is asked.
    const std::string toDisk = "key down\nkey down\nkey enter\nwait 100 ms\nkey enter\nwait 100 ms\ntype C:\\PAGE\nkey enter\n";
    for (const char* key : {"printscreen", "alt+p"}) {
        for (const bool printer : {true, false}) {
            SCOPED_TRACE(std::string(key) + (printer ? " to the printer" : " to a print file"));
            const auto run = runProgram(kStartLive + (printer ? kPrintToPrinter : toDisk) + "key " + key +
                                            "\nwait 100 ms\nkey enter\nwait 6 s\nquit\n",
                                        {"--printer", "LPT1=file:$DIR/lpt1.prn", "--text-log", "$DIR/text.log"});
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.file("text.log").find("PRINT SCREEN ? (Y/N)"), std::string::npos) << "no question during the print";
            // The printer device's channel opens with a line end.
            const std::string page = printer ? run.file("lpt1.prn") : run.file("C/PAGE.PRN");
            const std::string start = std::string(printer ? "\r\n" : "") + std::string("\x1b" "C\0\x0c", 4);
            EXPECT_EQ(page.size(), kv::pageBytes(1) + (printer ? 2 : 0)) << "one page, nothing else";
            EXPECT_EQ(page.substr(0, start.size()), start);
            if (!printer) {
                EXPECT_EQ(run.file("lpt1.prn"), "") << "no screen copy on the printer";
            }
        }
    }
}

TEST(PrintProgram, ThePrintScreenKeyDoesNothingWhileAVoltLogPrints)
{
    // VOLT (the device menu's fourth item), ACQUIRE TO (first key of the third row) PRINTER; PrtSc and
    // Enter while readings go to the printer, Esc ends the log. The printer gets text lines only: no
    // screen copy's bit image in the middle of them, and no question was asked.
    const std::string script = "wait 300 ms\nkey esc\nwait 50 ms\nkey down\nkey down\nkey down\nkey enter\nwait 1 s\n"
                               "key down\nkey down\nkey enter\nwait 100 ms\nkey down\nkey enter\nwait 3 s\n"
                               "key printscreen\nwait 100 ms\nkey enter\nwait 3 s\nkey esc\nwait 200 ms\nquit\n";
    const auto run = runProgram(script, {"--printer", "LPT1=file:$DIR/lpt1.prn", "--text-log", "$DIR/text.log"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.file("text.log").find("ACQUIREMENTS TO PRINTER (Esc=Exit)"), std::string::npos);
    EXPECT_EQ(run.file("text.log").find("PRINT SCREEN ? (Y/N)"), std::string::npos) << "no question during the log";
    const std::string printed = run.file("lpt1.prn");
    EXPECT_NE(printed.find("DATE     TIME"), std::string::npos) << "the log's heading was printed";
    EXPECT_EQ(printed.find("\x1b" "L"), std::string::npos) << "no screen copy in the log";
}

// The ink of a page inside the graticule, away from its texts: from 3/10 to 6/10 of the paper down the
// page (the graticule spans bands 9 ... 69 of the 78), across its columns 210 ... 780 (Epson columns lie
// 150/120 paper dots apart).
std::vector<bool> graticuleInk(const pc::Frame& page)
{
    std::vector<bool> inked;
    for (int y = 3 * page.height / 10; y < 6 * page.height / 10; ++y)
        for (int x = paperX(1, 210); x <= paperX(1, 780); ++x) inked.push_back(ink(page, x, y));
    return inked;
}

TEST(PrintProgram, AnAddPagePrintsTheSumTheScreenShows)
{
    // Channel 1 at 0 V, channel 2 at 20 V, both DC coupled (d, Shift+D); MODE (key 3) chooses CH 1, CH 2
    // or ADD (the first, second or fourth item of the popup's CH 1, CH 2, CHOP, ADD). The screen's ADD
    // trace is channel 1 plus channel 2: where CH 2 draws channel 2, not where CH 1 draws channel 1.
    const auto pageOf = [](int down) {
        std::string keys = "key d\nkey shift+d\nkey right\nkey right\nkey enter\nwait 100 ms\n";
        for (int i = 1; i < down; ++i) keys += "key down\n";
        keys += "key enter\nwait 1 s\nkey left\nkey left\n";
        const auto run = runProgram(kStartLive + keys + kPrintToPrinter + "wait 4 s\nquit\n",
                                    {"--ch1", "dc:0", "--ch2", "dc:20", "--printer", "LPT1=png:$DIR/paper"});
        EXPECT_EQ(run.status, 0) << run.err;
        const auto page = host::readPng(run.dir + "/paper/page-001.png");
        EXPECT_TRUE(page) << "no page";
        return page ? graticuleInk(*page) : std::vector<bool>();
    };
    const std::vector<bool> ch1 = pageOf(1), ch2 = pageOf(2), sum = pageOf(4);
    ASSERT_FALSE(sum.empty());
    EXPECT_NE(ch1, ch2) << "the two channels' traces lie apart";
    EXPECT_EQ(sum, ch2) << "0 V + 20 V lies on channel 2's trace";
}

TEST(PrintProgram, AUserTextEndsBeforeTheDateBox)
{
    // User text 1 (line 9 of KV520.DEF) of the 70 characters the settings allow: the characters past its
    // field (58, up to the date box's upper edge) are not printed over the box and "Date : ".
    const std::string text(70, 'W');
    const auto pageWith = [](const std::string& userText) {
        const auto run = runProgram(kStartLive + kPrintToPrinter + "wait 4 s\nquit\n",
                                    {"--drive", "C=" + driveWithDefinitionLine(9, userText), "--ch1", "dc:0",
                                     "--printer", "LPT1=png:$DIR/paper"});
        EXPECT_EQ(run.status, 0) << run.err;
        return host::readPng(run.dir + "/paper/page-001.png");
    };
    const auto whole = pageWith(text), field = pageWith(text.substr(0, 58)), none = pageWith("");
    ASSERT_TRUE(whole && field && none);
    EXPECT_NE(field->pixels, none->pixels) << "the text is printed";
    EXPECT_EQ(whole->pixels, field->pixels) << "nothing of it past its field";
}

} // namespace
