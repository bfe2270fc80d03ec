// The picture printer of the png: sink: Epson bit images and PCL raster rows land on the sheet where a
// printer would put them (150 dots per inch), a form feed or the PCL eject starts the next sheet.
#include <gtest/gtest.h>

#include <string>

#include "host/printer_page.h"

namespace {

void feed(host::PrinterPaper& paper, const std::string& bytes)
{
    paper.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// A literal with its zero bytes.
template <size_t N>
std::string bytes(const char (&literal)[N])
{
    return std::string(literal, N - 1);
}

TEST(PrinterPaper, EpsonColumnsAre120DotsPerInchAndPinsAre72)
{
    host::PrinterPaper paper;
    // Line spacing 24/216 inch; a band of 3 columns: the first pin only, the last pin only, none; CR LF;
    // then one column with every pin.
    feed(paper, bytes("\x1b" "3\x18" "\x1b" "L\x03\x00\x80\x01\x00\r\n" "\x1b" "L\x01\x00\xff"));
    const host::PaperPage& p = paper.current();
    ASSERT_EQ(p.width, 1275);
    ASSERT_EQ(p.height, 1650) << "11 inches until a page length is set";
    EXPECT_TRUE(p.ink(0, 0)) << "pin 1 of column 0";
    EXPECT_FALSE(p.ink(0, 3));
    // Pin 8 lies 7/72 inch down: row 14 at 150 dots per inch; column 1 starts 1/120 inch across.
    EXPECT_TRUE(p.ink(1, 14));
    EXPECT_FALSE(p.ink(1, 0));
    EXPECT_FALSE(p.ink(3, 14)) << "column 2 is empty";
    // The second band starts 24/216 inch lower: row 16 ... 32.
    EXPECT_TRUE(p.ink(0, 17));
    EXPECT_TRUE(p.ink(0, 31));
    EXPECT_FALSE(p.ink(0, 34));
    EXPECT_TRUE(paper.finished().empty());
    feed(paper, "\f");
    EXPECT_EQ(paper.finished().size(), 1u) << "the form feed ejects the sheet";
}

TEST(PrinterPaper, PclRasterRowsStartAtTheCursorAndTheEjectEndsTheSheet)
{
    host::PrinterPaper paper;
    // Cursor to 300, 600 (in 1/300 inch), 150 dpi raster from the cursor, two rows of one byte.
    feed(paper, "\x1b*p300x600Y\x1b*t150R\x1b*r1A\x1b*b1W\x81\x1b*b1W\x01\x1b*rB");
    const host::PaperPage& p = paper.current();
    EXPECT_TRUE(p.ink(150, 300));
    EXPECT_TRUE(p.ink(157, 300));
    EXPECT_FALSE(p.ink(151, 300));
    EXPECT_FALSE(p.ink(150, 301));
    EXPECT_TRUE(p.ink(157, 301));
    feed(paper, "\x1b&l0H");
    ASSERT_EQ(paper.finished().size(), 1u);
    EXPECT_TRUE(paper.finished()[0].ink(157, 301));
    EXPECT_FALSE(paper.current().inked) << "a fresh sheet";
}

TEST(PrinterPaper, TextGoesIntoTenPerInchCells)
{
    host::PrinterPaper paper;
    feed(paper, "|\r\n |");
    const host::PaperPage& p = paper.current();
    int firstCell = 0, secondLineSecondCell = 0;
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 15; ++x) firstCell += p.ink(x, y);
    for (int y = 25; y < 50; ++y)
        for (int x = 15; x < 30; ++x) secondLineSecondCell += p.ink(x, y);
    EXPECT_GT(firstCell, 0);
    EXPECT_GT(secondLineSecondCell, 0) << "CR LF goes 1/6 inch down to the left margin; the blank takes a cell";
}

} // namespace
