// Prints as PDF in the running program: the measurement page and the screen copy of each device come out
// as one document per print on the paper asked for, and what poppler draws of them is what the printer
// stream says, dot for dot; without a --printer the prints go to PDF files in the data home.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/host/pdf_pages.h"
#include "support/host/run_program.h"

namespace {

namespace fs = std::filesystem;
using kvtest::repeat;
using kvtest::runProgram;

// PRINT is panel key 13 (two rows down from key 1); its popup "PRINT TO" opens on DISK, Down is PRINTER.
const std::string kPrintPage = "key down\nkey down\nkey enter\nwait 100 ms\nkey down\nkey enter\nwait 4 s\n";
// The print-screen key asks " PRINT SCREEN ? (Y/N)" with YES first.
const std::string kCopyScreen = "key printscreen\nwait 100 ms\nkey enter\nwait 3 s\n";

struct DeviceStart {
    const char* device;
    std::string script; // from the start to a measurement on the screen, the selection on panel key 1
};

const DeviceStart kDevices[] = {
    {"LIVE", "wait 3 s\n"},
    {"HOLD", "wait 1 s\nkey enter\nwait 1 s\n"},
    // The generator's 2000 Hz in the 5 kHz range, the analysis stopped.
    {"SPECTRUM", "wait 1 s\nkey esc\nwait 50 ms\nkey down\nkey down\nkey enter\nwait 1 s\nkey esc\nwait 50 ms\n" +
                     repeat("key f4\n", 12) + "key enter\nwait 3 s\nkey esc\nwait 100 ms\n"},
    {"TRANS", "wait 1 s\n"},
    {"VOLT", "wait 2 s\n"},
};

std::string fileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The same run twice: once printing the raw stream to a file, once to PDF documents on paper; the one
// document is checked against the stream.
void expectPdfMatchesStream(const std::string& script, const std::vector<std::string>& args, const std::string& paper, bool page)
{
    std::vector<std::string> raw = {"--printer", "LPT1=file:$DIR/job.prn"};
    raw.insert(raw.end(), args.begin(), args.end());
    const auto streamRun = runProgram(script + "quit\n", raw);
    ASSERT_EQ(streamRun.status, 0) << streamRun.err;
    const std::vector<kvtest::PrintedDot> dots = kvtest::decodePrintJob(streamRun.file("job.prn"));
    ASSERT_GT(dots.size(), 1000u) << "the printer got an image";

    std::vector<std::string> pdfArgs = {"--printer", "LPT1=pdf:$DIR/prints", "--paper", paper};
    pdfArgs.insert(pdfArgs.end(), args.begin(), args.end());
    const auto pdfRun = runProgram(script + "quit\n", pdfArgs);
    ASSERT_EQ(pdfRun.status, 0) << pdfRun.err;
    const std::string pdf = pdfRun.dir + "/prints/print-001.pdf";
    EXPECT_FALSE(fs::exists(pdfRun.dir + "/prints/print-002.pdf")) << "one print, one document";
    const auto info = kvtest::pdfInfo(pdf);
    ASSERT_TRUE(info) << "no document " << pdf;
    ASSERT_EQ(info->pages, 1);
    const bool a4 = paper == "a4";
    const std::string upright = a4 ? "595.276 x 841.89 pts (A4)" : "612 x 792 pts (letter)";
    const std::string turned = a4 ? "841.89 x 595.276 pts (A4)" : "792 x 612 pts (letter)";
    EXPECT_EQ(info->pageSizes.at(0), page ? turned : upright) << "the page lies across, the screen copy upright";

    // Epson dots are 1/120 by 1/72 inch, HP dots 1/150: at 360 or 450 dots an inch each is whole pixels.
    const bool hp = streamRun.file("job.prn").find("\x1B*t150R") != std::string::npos;
    const int dpi = hp ? 450 : 360;
    const auto picture = kvtest::renderPdfPage(pdf, 1, dpi);
    ASSERT_TRUE(picture);
    const auto compared = kvtest::compareDots(*picture, dots, (a4 ? 210 / 25.4 : 8.5), page, dpi);
    EXPECT_EQ(compared.missing, 0) << "dots of the stream not on the page";
    EXPECT_EQ(compared.extra, 0) << "ink where the stream has no dot";
    fs::remove_all(streamRun.dir);
    fs::remove_all(pdfRun.dir);
}

TEST(PdfPrints, EachDevicesPageAndScreenCopyAreTheStreamsDotsOnThePaperAsked)
{
    int n = 0;
    for (const DeviceStart& d : kDevices) {
        const std::string paper = n++ % 2 ? "letter" : "a4";
        if (std::string(d.device) != "VOLT") { // the voltmeter prints logs, not pages
            SCOPED_TRACE(std::string(d.device) + " page on " + paper);
            expectPdfMatchesStream(d.script + kPrintPage, {"--", d.device}, paper, true);
        }
        SCOPED_TRACE(std::string(d.device) + " screen copy");
        expectPdfMatchesStream(d.script + kCopyScreen, {"--", d.device}, paper == "a4" ? "letter" : "a4", false);
    }
}

TEST(PdfPrints, TheLaserPrintersPageToo)
{
    // KV520.DEF of a first run with printer type 2 (HP laser) on its line 8.
    const auto first = runProgram("quit\n");
    ASSERT_EQ(first.status, 0) << first.err;
    const fs::path def = fs::path(first.dir) / "C" / "KV520" / "KV520.DEF";
    std::string text = fileText(def);
    size_t at = 0;
    for (int line = 1; line < 8; ++line) at = text.find("\r\n", at) + 2;
    text.replace(at, text.find("\r\n", at) - at, "2");
    std::ofstream(def, std::ios::binary) << text;
    const std::vector<std::string> args = {"--drive", "C=" + first.dir + "/C", "--", "LIVE"};
    {
        SCOPED_TRACE("HP page");
        expectPdfMatchesStream(kDevices[0].script + kPrintPage, args, "letter", true);
    }
    {
        SCOPED_TRACE("HP screen copy");
        expectPdfMatchesStream(kDevices[0].script + kCopyScreen, args, "a4", false);
    }
    fs::remove_all(first.dir);
}

TEST(PdfPrints, WithoutAPrinterOptionPrintsArePdfFilesInTheDataHomeAndTheProgramSaysSoOnce)
{
    // Two prints in one run: a page and a screen copy, two documents, one notice.
    const auto run = runProgram(kDevices[0].script + kPrintPage + kCopyScreen + "quit\n", {"--", "LIVE"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string prints = run.dir + "/prints";
    const auto page = kvtest::pdfInfo(prints + "/print-001.pdf"), copy = kvtest::pdfInfo(prints + "/print-002.pdf");
    ASSERT_TRUE(page && copy) << run.err;
    EXPECT_EQ(page->pages, 1);
    EXPECT_EQ(copy->pages, 1);
    EXPECT_FALSE(fs::exists(prints + "/print-003.pdf"));
    EXPECT_FALSE(fs::exists(run.dir + "/lpt1.prn"));
    const std::string notice = "prints go to PDF files in " + prints;
    const size_t first = run.err.find(notice);
    EXPECT_NE(first, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(notice, first + 1), std::string::npos) << "said once";
    fs::remove_all(run.dir);
}

TEST(PdfPrints, AVoltLogIsOneDocumentHoweverLongItRuns)
{
    // ACQUIRE TO (panel key 13) on PRINTER, its second item: five seconds of readings, Esc ends the log;
    // then a screen copy, the next job.
    const auto run = runProgram("wait 2 s\nkey down\nkey down\nkey enter\nwait 100 ms\nkey down\nkey enter\nwait 5 s\nkey esc\n"
                                "wait 500 ms\nkey up\nkey up\n" + kCopyScreen + "quit\n",
                                {"--printer", "LPT1=pdf:$DIR/prints", "--paper", "a4", "--ch1", "sine:500:1", "--", "VOLT"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto log = kvtest::pdfInfo(run.dir + "/prints/print-001.pdf"), copy = kvtest::pdfInfo(run.dir + "/prints/print-002.pdf");
    ASSERT_TRUE(log && copy);
    EXPECT_EQ(log->pages, 1);
    EXPECT_EQ(log->pageSizes.at(0), "595.276 x 841.89 pts (A4)") << "a log reads down the sheet";
    EXPECT_EQ(copy->pages, 1);
    EXPECT_FALSE(fs::exists(run.dir + "/prints/print-003.pdf"));
    // The log's lines: a header and a reading a second, each a band of the sheet with ink.
    const auto picture = kvtest::renderPdfPage(run.dir + "/prints/print-001.pdf", 1, 72);
    ASSERT_TRUE(picture);
    int lines = 0;
    bool inLine = false;
    for (int y = 0; y < picture->height; ++y) {
        bool ink = false;
        for (int x = 0; x < picture->width && !ink; ++x) ink = picture->ink(x, y);
        lines += ink && !inLine;
        inLine = ink;
    }
    EXPECT_GE(lines, 11 + 3) << "the header's eleven lines and readings of three seconds";
    fs::remove_all(run.dir);
}

} // namespace
