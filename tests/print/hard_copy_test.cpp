// The print-screen hard copy: the stream read back by a decoder of the printers' own commands gives the
// screen's pixels (every pixel that is not the background) exactly, for the Epson bit images and the HP
// raster rows.
#include <gtest/gtest.h>

#include <vector>

#include "platform/graph.h"
#include "print/hard_copy.h"
#include "print_fixture.h"
#include "screen/graphics_setup.h"
#include "screen/input.h"

namespace {

using kvtest::enter;

// Something on every band of the screen, in several colours; one column whose first band holds the
// pattern 1Ah (pixels 3, 4 and 6 of the band at x = 5) and one row whose first byte does (x = 3, 4, 6 of
// row 10).
void drawScene()
{
    pc::setColor(15);
    pc::line(0, 0, pc::getMaxX(), pc::getMaxY());
    pc::rectangle(20, 30, 300, 200);
    pc::outTextXY(120, 60, "HARD COPY 1995");
    pc::setColor(2);
    pc::bar(400, 100, 450, 180);
    for (int k : {3, 4, 6}) {
        pc::putPixel(5, k, 9);
        pc::putPixel(k, 10, 9);
    }
    pc::putPixel(pc::getMaxX(), 295, 4);
}

// The screen as the user sees it before the print: ink wherever a pixel is not the background.
std::vector<std::vector<bool>> inkOfScreen(pc::Video& video)
{
    std::vector<std::vector<bool>> ink(size_t(pc::getMaxY() + 1), std::vector<bool>(size_t(pc::getMaxX() + 1)));
    for (int y = 0; y <= pc::getMaxY(); ++y)
        for (int x = 0; x <= pc::getMaxX(); ++x) ink[size_t(y)][size_t(x)] = video.pixel(x, y) != kv::graphicsState.backgroundIndex;
    return ink;
}

TEST(HardCopy, EpsonBitImagesGiveBackTheScreenWith1AhSentAs0Ah)
{
    kvtest::PrintScreenFixture f;
    f.device(1);
    kv::preferences.userTexts = {"FIRST", "", "THIRD"};
    drawScene();
    // The print's own message window is not part of the copy.
    const std::vector<std::vector<bool>> screen = inkOfScreen(*f.machine.video);
    f.drive({enter}, kv::printScreen);

    const kvtest::EpsonStream e = kvtest::readEpson(f.printed);
    // Page length 11 inches, line spacing 24/216 inch, 37 bands of 640 columns (graticule bottom 276), and
    // the line spacing back to 1/6 inch.
    ASSERT_EQ(e.images.size(), 37u);
    EXPECT_EQ(e.commands.front(), std::string("\x1b" "C\0\x0b", 4));
    EXPECT_EQ(e.commands[1], "\x1b" "3\x18");
    EXPECT_EQ(e.commands[2], "\x1b" "L\x80\x02");
    EXPECT_EQ(e.commands.back(), "\x1b" "2");
    // The channel's empty line, the user texts, CR LF after each band, CR, the three (empty) comment lines.
    std::string bandEnds;
    for (int i = 0; i < 37; ++i) bandEnds += "\r\n";
    EXPECT_EQ(e.text, "\r\nFIRST\r\n\r\nTHIRD\r\n" + bandEnds + "\r\r\n\r\n\r\n");
    int differences = 0;
    for (size_t b = 0; b < e.images.size(); ++b) {
        ASSERT_EQ(e.images[b].size(), 640u);
        for (int x = 0; x < 640; ++x) {
            const uint8_t column = uint8_t(e.images[b][size_t(x)]);
            uint8_t expected = 0;
            for (int k = 0; k < 8; ++k)
                if (screen[8 * b + size_t(k)][size_t(x)]) expected |= uint8_t(0x80 >> k);
            if (b == 0 && x == 5) {
                EXPECT_EQ(expected, 0x1A);
                EXPECT_EQ(column, 0x0A) << "1Ah would end a DOS device's output";
            } else if (column != expected && ++differences < 5) {
                ADD_FAILURE() << "band " << b + 1 << " column " << x << ": " << int(column) << " for " << int(expected);
            }
        }
    }
    EXPECT_EQ(differences, 0);
    EXPECT_TRUE(kv::printScreenState.enabled);
}

// The rows of an HP hard copy between its borders, as pixels.
struct HpCopy {
    std::vector<std::string> rows; // the 80 pixel bytes of each row inside the borders
    bool bordersRight = true;
};
HpCopy hpRows(const kvtest::PclStream& p)
{
    HpCopy c;
    const std::string full(82, '\xff'), empty = '\xc0' + std::string(80, '\0') + '\x03';
    if (p.rows.size() < 14) return {{}, false};
    for (size_t i = 0; i < p.rows.size(); ++i) {
        const std::string& r = p.rows[i];
        const bool top = i < 4, bottom = i + 10 >= p.rows.size();
        if (r.size() != 82) c.bordersRight = false;
        else if (top) c.bordersRight = c.bordersRight && r == (i < 2 ? full : empty);
        else if (bottom) c.bordersRight = c.bordersRight && r == (i + 2 >= p.rows.size() ? full : empty);
        else {
            c.bordersRight = c.bordersRight && r.front() == '\xc0' && r.back() == '\x03';
            c.rows.push_back(r.substr(1, 80));
        }
    }
    return c;
}

TEST(HardCopy, HpRasterRowsGiveBackTheScreenAndASmallScreenTwice)
{
    struct Case {
        pc::Adapter adapter;
        int printerType;  // DESKJET prints as HP
        int repeats;      // each screen row is printed this often
    } cases[] = {{pc::Adapter::vga, 2, 1}, {pc::Adapter::cga, 3, 2}};
    for (const Case& c : cases) {
        kvtest::PrintScreenFixture f;
        pc::installVideo(f.machine, c.adapter);
        pc::install(&f.machine);
        ASSERT_TRUE(kv::initGraphics());
        f.device(1);
        kv::preferences.printerType = int16_t(c.printerType);
        drawScene();
        const std::vector<std::vector<bool>> screen = inkOfScreen(*f.machine.video);
        f.drive({enter}, kv::printScreen);
        const kvtest::PclStream p = kvtest::readPcl(f.printed);
        EXPECT_EQ(p.commands, (std::vector<std::string>{"\x1b*t150R", "\x1b*r1A", "\x1b*rB", "\x1b&l0H"}));
        const HpCopy copy = hpRows(p);
        EXPECT_TRUE(copy.bordersRight);
        const size_t rows = size_t(kv::screenLayout.bottom + 7 + 8 + 1);
        ASSERT_EQ(copy.rows.size(), rows * size_t(c.repeats));
        int differences = 0;
        for (size_t y = 0; y < rows; ++y)
            for (int x = 0; x < 640; ++x) {
                const bool ink = (uint8_t(copy.rows[y * size_t(c.repeats)][size_t(x / 8)]) & (0x80 >> (x % 8))) != 0;
                const bool expected = screen[y][size_t(x)];
                // The one 1Ah byte of the scene's rows goes as 0Ah: pixel 3 of row 10 is not printed.
                const bool patched = y == 10 && x == 3;
                if (ink != (expected && !patched) && ++differences < 5)
                    ADD_FAILURE() << "row " << y << " x " << x << " adapter " << int(c.adapter);
                if (c.repeats == 2) {
                    EXPECT_EQ(copy.rows[2 * y], copy.rows[2 * y + 1]);
                }
            }
        EXPECT_EQ(differences, 0);
    }
}

TEST(HardCopy, NoOnTheQuestionPrintsNothingAndARequestDuringThePrintIsDropped)
{
    kvtest::PrintScreenFixture f;
    f.device(1);
    f.drive({kvtest::esc}, kv::printScreen);
    EXPECT_TRUE(f.printed.empty());
    EXPECT_TRUE(kv::printScreenState.enabled);

    bool filedDuringPrint = true;
    f.onPrint = [&](std::string_view) {
        kv::printScreenHandler();
        filedDuringPrint = kv::printScreenState.requested;
    };
    f.drive({enter}, kv::printScreen);
    EXPECT_FALSE(f.printed.empty());
    EXPECT_FALSE(filedDuringPrint);
}

} // namespace
