// The "pdf:" printer: what an Epson or HP stream prints comes out as one PDF per job whose pages, drawn by
// pdftoppm, show the printer's dots where the stream put them, on the paper asked for, the measurement
// page turned to be read across.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/pdf_sink.h"
#include "support/host/pdf_pages.h"

namespace {

namespace fs = std::filesystem;

// Dots of a bit image, column by column and row by row, as a test lays them out.
struct DotGrid {
    int columns = 0, rows = 0;
    std::vector<bool> dots;
    bool at(int c, int r) const { return c >= 0 && r >= 0 && c < columns && r < rows && dots[size_t(r * columns + c)]; }
};

// A pattern with long runs, lone dots and empty stretches, the same every time.
DotGrid patternGrid(int columns, int rows)
{
    DotGrid g{columns, rows, std::vector<bool>(size_t(columns * rows))};
    uint32_t state = 12345;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            state = state * 1103515245u + 12345u;
            const bool run = (c / 17 + r / 5) % 3 == 0;
            g.dots[size_t(r * columns + c)] = run || (state >> 16) % 7 == 0;
        }
    return g;
}

// The Epson streams of the program: a measurement page (12-inch form) or a screen copy (11-inch form), the
// image in bands of 8 rows at 1/72 inch, 120 columns an inch, bands 24/216 inch apart.
std::string epsonJob(const DotGrid& g, bool page)
{
    std::string s = "\r\n\x1B" "C";
    s += '\0';
    s += char(page ? 12 : 11);
    s += "\x1B" "3\x18";
    for (int band = 0; band * 8 < g.rows; ++band) {
        s += "\x1B" "L";
        s += char(g.columns & 0xFF);
        s += char(g.columns >> 8);
        for (int c = 0; c < g.columns; ++c) {
            uint8_t column = 0;
            for (int k = 0; k < 8; ++k)
                if (g.at(c, band * 8 + k)) column |= uint8_t(0x80 >> k);
            s += char(column);
        }
        s += "\r\n";
    }
    return s + "\r\f\x1B" "2";
}

// The HP streams: the measurement page places the cursor at (125, 350)/300 inch first; a screen copy starts
// where the head is. Raster rows of 150 dots an inch.
std::string hpJob(const DotGrid& g, bool page)
{
    std::string s = page ? "\x1B*p125x350Y" : "";
    s += "\x1B*t150R\x1B*r1A";
    const int bytes = (g.columns + 7) / 8;
    for (int r = 0; r < g.rows; ++r) {
        s += "\x1B*b" + std::to_string(bytes) + "W";
        for (int j = 0; j < bytes; ++j) {
            uint8_t b = 0;
            for (int k = 0; k < 8; ++k)
                if (g.at(j * 8 + k, r)) b |= uint8_t(0x80 >> k);
            s += char(b);
        }
    }
    return s + "\x1B*rB\x1B&l0H";
}

std::string scratch()
{
    char tmpl[] = "/tmp/kv520-pdf-XXXXXX";
    return mkdtemp(tmpl);
}

std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

struct Case {
    const char* name;
    bool epson;
    bool page; // the measurement page (landscape) or a screen copy
    host::Paper paper;
};

TEST(PdfPrinter, DotsOfEachPrinterComeOutWhereTheStreamPutThemOnThePaperAsked)
{
    const Case cases[] = {
        {"Epson page on A4", true, true, host::Paper::a4},
        {"Epson screen copy on Letter", true, false, host::Paper::letter},
        {"HP page on Letter", false, true, host::Paper::letter},
        {"HP screen copy on A4", false, false, host::Paper::a4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const DotGrid grid = patternGrid(k.epson ? 300 : 260, 48);
        const std::string dir = scratch();
        {
            host::PdfPrinter printer(dir, k.paper);
            const auto job = bytesOf(k.epson ? epsonJob(grid, k.page) : hpJob(grid, k.page));
            ASSERT_TRUE(printer.write(job.data(), job.size()));
            ASSERT_TRUE(printer.endJob());
        }
        const std::string pdf = dir + "/print-001.pdf";
        const auto info = kvtest::pdfInfo(pdf);
        ASSERT_TRUE(info) << "pdfinfo cannot read " << pdf;
        ASSERT_EQ(info->pages, 1);
        const std::string upright = k.paper == host::Paper::a4 ? "595.276 x 841.89 pts (A4)" : "612 x 792 pts (letter)";
        const std::string turned = k.paper == host::Paper::a4 ? "841.89 x 595.276 pts (A4)" : "792 x 612 pts (letter)";
        EXPECT_EQ(info->pageSizes.at(0), k.page ? turned : upright);

        // Drawn at a resolution on which every dot is a whole number of pixels: the pixel at each dot's
        // centre is black, and no ink lies away from the dots.
        const int dpi = k.epson ? 360 : 450;
        const auto picture = kvtest::renderPdfPage(pdf, 1, dpi);
        ASSERT_TRUE(picture);
        double paperWidth = 0, paperHeight = 0;
        host::paperSizePoints(k.paper, paperWidth, paperHeight);
        const double dotWidth = k.epson ? 1.0 / 120 : 1.0 / 150, dotHeight = k.epson ? 1.0 / 72 : 1.0 / 150;
        const double left = !k.epson && k.page ? 125.0 / 300 : 0, top = !k.epson && k.page ? 350.0 / 300 : 0;
        std::vector<kvtest::PrintedDot> dots;
        for (int r = 0; r < grid.rows; ++r)
            for (int c = 0; c < grid.columns; ++c)
                if (grid.at(c, r)) dots.push_back({left + c * dotWidth, top + r * dotHeight, dotWidth, dotHeight});
        const auto compared = kvtest::compareDots(*picture, dots, paperWidth / 72, k.page, dpi);
        EXPECT_EQ(compared.missing, 0);
        EXPECT_EQ(compared.extra, 0);
        EXPECT_GT(compared.dots, grid.columns * grid.rows / 4);
        fs::remove_all(dir);
    }
}

// Each job its own document under the next free number, one page per sheet; a job that put no ink on the
// paper makes none, and the job under way at the sink's end is written then.
TEST(PdfPrinter, EachJobIsOneDocumentUnderTheNextFreeNumber)
{
    const std::string dir = scratch();
    fs::create_directories(dir);
    { std::ofstream(dir + "/print-001.pdf") << "kept"; }
    const auto one = bytesOf(epsonJob(patternGrid(100, 16), false));
    const auto two = bytesOf(epsonJob(patternGrid(100, 16), true) + epsonJob(patternGrid(50, 8), false));
    const auto blank = bytesOf("\r\n\r\n");
    {
        host::PdfPrinter printer(dir, host::Paper::a4);
        printer.write(one.data(), one.size());
        printer.endJob();
        printer.write(blank.data(), blank.size());
        printer.endJob();
        printer.endJob();
        printer.write(two.data(), two.size());
    }
    std::ifstream kept(dir + "/print-001.pdf");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
    const auto first = kvtest::pdfInfo(dir + "/print-002.pdf");
    const auto second = kvtest::pdfInfo(dir + "/print-003.pdf");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->pages, 1);
    EXPECT_EQ(first->title, "print-002");
    EXPECT_EQ(second->pages, 2) << "two sheets, the second after the form feed";
    EXPECT_EQ(second->pageSizes, (std::vector<std::string>{"841.89 x 595.276 pts (A4)", "595.276 x 841.89 pts (A4)"}));
    EXPECT_FALSE(fs::exists(dir + "/print-004.pdf"));
    size_t files = 0;
    for ([[maybe_unused]] auto& entry : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 3u) << "no scratch file left";
    fs::remove_all(dir);
}

// The paper of a system: libpaper's order, PAPERSIZE before the file PAPERCONF names.
TEST(PdfPrinter, SystemPaperFollowsPapersizeThenItsFile)
{
    const std::string dir = scratch();
    std::ofstream(dir + "/papersize") << "# the paper\n  letter\n";
    struct Setting {
        const char* papersize;
        const char* file;
        host::Paper expected;
    };
    for (const Setting& s : {Setting{"A4", "", host::Paper::a4}, Setting{"letter", "", host::Paper::letter},
                             Setting{"", "/papersize", host::Paper::letter}, Setting{"a4", "/papersize", host::Paper::a4},
                             Setting{"legal", "", host::Paper::a4}}) {
        if (*s.papersize) setenv("PAPERSIZE", s.papersize, 1);
        else unsetenv("PAPERSIZE");
        if (*s.file) setenv("PAPERCONF", (dir + s.file).c_str(), 1);
        else unsetenv("PAPERCONF");
        EXPECT_EQ(host::systemPaper(), s.expected) << s.papersize << " " << s.file;
    }
    unsetenv("PAPERSIZE");
    unsetenv("PAPERCONF");
    fs::remove_all(dir);
}

} // namespace
