// Labels, inverted areas, XOR bars and the planes as layers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/graphics_setup.h"
#include "screen/video_draw.h"
#include "platform/graph.h"
#include "support/screen/program_screen.h"

namespace {

using kvtest::ProgramScreen;
using pc::Adapter;

// Row-major, index = y × (getMaxX() + 1) + x, so the tests recover x and y from an index.
std::vector<int> allPixels(ProgramScreen& s)
{
    std::vector<int> p;
    for (int y = 0; y <= pc::getMaxY(); ++y)
        for (int x = 0; x <= pc::getMaxX(); ++x) p.push_back(s.pixel(x, y));
    return p;
}

// A screen full of detail: every label box edge falls among set and clear pixels.
void fillWithPattern(int colour)
{
    // 7x mod 5 steps by 2, so any 5 neighbouring x hit every residue and exactly 2 of them are
    // set. No run of 8 pixels is all set or all clear.
    for (int y = 0; y <= pc::getMaxY(); ++y)
        for (int x = 0; x <= pc::getMaxX(); ++x)
            if ((x * 7 + y * 3) % 5 < 2) pc::putPixel(x, y, colour);
}

struct LabelCase {
    int horizontal, vertical, x, y;
    const char* text;
    // Example "X" at (0, 0) top-left: 8 × 8 from 0…7. "AB" bottom-justified at y 50 owns rows
    // 42…49, one above y.
    int left, top, right, bottom; // the box the label owns
};

const LabelCase kLabels[] = {
    {pc::leftText, pc::bottomText, 101, 50, "AB", 101, 42, 116, 49},
    {pc::centreText, 1, 203, 100, "W-3", 191, 96, 215, 103},
    {pc::rightText, pc::topText, 300, 150, "Hz", 282, 150, 299, 157},
    {pc::leftText, pc::topText, 0, 0, "X", 0, 0, 7, 7},
};

TEST(WriteLabel, ClearsOrInvertsExactlyItsBox)
{
    for (Adapter adapter : {Adapter::vga, Adapter::cga, Adapter::hercules, Adapter::ega64}) {
        for (const LabelCase& c : kLabels) {
            for (bool inverted : {false, true}) {
                SCOPED_TRACE(std::string(c.text) + (inverted ? " inverted" : " normal") + " adapter " +
                             std::to_string(int(adapter)));
                // The text's own pixels, drawn by the library alone.
                std::vector<int> glyphs;
                {
                    // A separate screen where the library alone draws the text, giving the glyph
                    // mask that writeLabel's result is checked against.
                    ProgramScreen reference(adapter);
                    pc::setTextJustify(c.horizontal, c.vertical);
                    pc::outTextXY(c.x, c.y, c.text);
                    glyphs = allPixels(reference);
                }
                ProgramScreen screen(adapter);
                const int fg = kv::graphicsState.foregroundIndex;
                fillWithPattern(fg);
                const std::vector<int> before = allPixels(screen);
                // The current colour decides the mode: the background index asks for inverted
                // text. 1 % (fg + 1) is 1 whenever fg is 1 or more.
                pc::setColor(inverted ? kv::graphicsState.backgroundIndex : 1 % (fg + 1));
                const int colourBefore = pc::getColor();
                kv::writeLabel(c.horizontal, c.vertical, c.x, c.y, c.text);
                // writeLabel must restore the drawing colour and leave the horizontal
                // justification at leftText.
                EXPECT_EQ(pc::getColor(), colourBefore);
                EXPECT_EQ(pc::getTextSettings().horizontal, pc::leftText);
                const std::vector<int> after = allPixels(screen);
                const int width = pc::getMaxX() + 1;
                for (size_t i = 0; i < after.size(); ++i) {
                    const int x = int(i) % width, y = int(i) / width;
                    const bool inBox = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
                    int expected = before[i];
                    // Inside the box the pattern is gone: normal gives fg on glyph pixels and 0
                    // elsewhere, inverted the reverse. Outside, the pattern is untouched.
                    if (inBox) expected = (glyphs[i] != 0) != inverted ? fg : 0;
                    ASSERT_EQ(after[i], expected) << x << "," << y;
                }
            }
        }
    }
}

// Shows the cursor at (x, y) as the main loop's poll would after the mouse moved there.
void showCursorAt(ProgramScreen& screen, int x, int y)
{
    screen.mouse->moveTo(x, y);
    kv::pollInput();
    // Asserts, so a case never runs with the cursor off or drawn elsewhere.
    ASSERT_TRUE(kv::mouseCursorOnScreen());
    ASSERT_EQ(kv::mouseState.drawn.x, x);
    ASSERT_EQ(kv::mouseState.drawn.y, y);
}

TEST(WriteLabel, TakesTheCursorOffOnlyNearItsBox)
{
    // The cursor is drawn at (200, 100): the square around it is x 197 … 212, y 97 … 112. A label that
    // takes the cursor off puts it back where the mouse is now, which is elsewhere.
    struct Case {
        const char* what;
        int left, top; // of a one-character label, box 8 × 8
        bool near;
    };
    const Case cases[] = {
        {"right of the square", 213, 100, false},
        {"just inside on the right", 212, 100, true},
        {"left of the square", 190, 100, false},
        {"just inside on the left", 191, 100, true},
        {"below", 200, 113, false},
        {"just inside below", 200, 112, true},
        {"above", 200, 90, false},
        {"just inside above", 200, 91, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramScreen screen(Adapter::vga, 2);
        showCursorAt(screen, 200, 100);
        // Moves only the recorded position. A label that takes the cursor off and puts it back
        // redraws at x 400, one that does not leaves it at 200.
        kv::mouseState.current.x = 400;
        kv::mouseState.current.y = 50;
        kv::writeLabel(pc::leftText, pc::topText, c.left, c.top, "M");
        EXPECT_EQ(kv::mouseState.drawn.x, c.near ? 400 : 200);
        // The cursor is on screen after every case.
        EXPECT_TRUE(kv::mouseCursorOnScreen());
    }
}

TEST(WriteLabel, UnderTheCursorTheLabelSurvivesTheCursorsRemoval)
{
    std::vector<int> plain;
    {
        ProgramScreen screen(Adapter::vga, 2);
        // The label alone on a screen that never showed a cursor, as the reference.
        kv::writeLabel(pc::leftText, pc::topText, 196, 96, "LABEL");
        plain = allPixels(screen);
    }
    ProgramScreen screen(Adapter::vga, 2);
    showCursorAt(screen, 200, 100);
    pc::setColor(3);
    kv::writeLabel(pc::leftText, pc::topText, 196, 96, "LABEL");
    EXPECT_EQ(pc::getColor(), 3);
    // The label went under the cursor and the cursor was drawn back over it.
    EXPECT_NE(allPixels(screen), plain) << "the cursor is back on top of the label";
    // Removing the cursor restores its saved background. The match shows that background now holds
    // the new label.
    kv::trackMouseCursor(false);
    EXPECT_EQ(allPixels(screen), plain) << "what lay under the cursor is the new label";
}

TEST(Planes, EachLayerKeepsItsPixelsWhenAnotherIsErased)
{
    ProgramScreen screen(Adapter::vga);
    ASSERT_TRUE(kv::graphicsState.colourDisplay);
    kv::writeLabel(pc::leftText, pc::topText, 104, 40, "TEXT"); // all planes: 15 where the text is
    // Channel 1 is plane bit 1. invertArea takes corners in any order, so (110, 100)–(90, 30) is x
    // 90…110, y 30…100.
    kv::selectChannel1Plane();
    kv::invertArea(110, 100, 90, 30); // corners in any order
    kv::selectAllPlanes();
    kv::selectChannel2Plane();
    kv::invertArea(100, 45, 130, 120);
    kv::selectAllPlanes();
    // invertCursorArea toggles only bit 8: (85, 60) goes 0 → 8, and inside channel 2's area the
    // value is 2 | 8.
    kv::invertCursorArea(80, 60, 140, 60);
    const std::vector<int> withChannel1 = allPixels(screen);

    kv::selectChannel1Plane();
    kv::invertArea(90, 30, 110, 100); // erases channel 1 again
    kv::selectAllPlanes();
    const int width = pc::getMaxX() + 1;
    const std::vector<int> after = allPixels(screen);
    for (size_t i = 0; i < after.size(); ++i) {
        const int x = int(i) % width, y = int(i) / width;
        const bool ch1 = x >= 90 && x <= 110 && y >= 30 && y <= 100;
        // Erasing channel 1 flips bit 1 only inside its rectangle and leaves the text, channel 2
        // and cursor bits alone.
        ASSERT_EQ(after[i], ch1 ? withChannel1[i] ^ 1 : withChannel1[i]) << x << "," << y;
    }
    EXPECT_EQ(screen.pixel(120, 60), 2 | 8) << "channel 2 under the crosshair";
    EXPECT_EQ(screen.pixel(100, 60), 2 | 8);
    EXPECT_EQ(screen.pixel(85, 60), 8);
}

TEST(Planes, AllPlaneDrawingKeepsTheLayersOfItsNeighbours)
{
    ProgramScreen screen(Adapter::vga);
    kv::selectChannel1Plane();
    // Columns 97…99 and 108…109 share bytes with the label box's edges. Drawing in all planes must
    // keep their single-plane bits.
    kv::invertArea(97, 48, 99, 60); // channel 1 pixels in the same bytes as the label's box edge
    kv::selectAllPlanes();
    kv::selectChannel2Plane();
    kv::invertArea(108, 48, 109, 60);
    kv::selectAllPlanes();
    kv::writeLabel(pc::leftText, pc::bottomText, 100, 58, "A");
    for (int y = 48; y <= 60; ++y) {
        EXPECT_EQ(screen.pixel(99, y), 1) << y;
        EXPECT_EQ(screen.pixel(108, y), 2) << y;
    }
    // Inverting over mixed layers toggles every plane: value v becomes 15 − v.
    kv::invertArea(96, 61, 110, 62);
    kv::invertArea(96, 40, 110, 60);
    for (int y = 48; y <= 60; ++y) {
        // 15 − 1 = 14 and 15 − 2 = 13. Column 96 was 0 and becomes 15.
        EXPECT_EQ(screen.pixel(99, y), 14) << y;
        EXPECT_EQ(screen.pixel(108, y), 13) << y;
        EXPECT_EQ(screen.pixel(96, y), 15) << y;
    }
    EXPECT_EQ(screen.pixel(96, 61), 15);
}

TEST(InvertArea, ClipsToTheScreenAndTwiceRestores)
{
    for (Adapter adapter : {Adapter::vga, Adapter::cga, Adapter::hercules}) {
        SCOPED_TRACE(int(adapter));
        ProgramScreen screen(adapter);
        const int maxX = pc::getMaxX(), maxY = pc::getMaxY(), fg = kv::graphicsState.foregroundIndex;
        fillWithPattern(fg);
        const std::vector<int> before = allPixels(screen);
        // Corners are clipped to the screen: (−5, 3)–(4, −7) becomes x 0…4, y 0…3.
        kv::invertArea(-5, 3, 4, -7);
        kv::invertArea(maxX + 9, maxY - 1, maxX - 2, maxY + 4);
        const std::vector<int> after = allPixels(screen);
        const int width = maxX + 1;
        for (size_t i = 0; i < after.size(); ++i) {
            const int x = int(i) % width, y = int(i) / width;
            const bool inside = (x <= 4 && y <= 3) || (x >= maxX - 2 && y >= maxY - 1);
            // Each pixel is 0 or fg, so inverting gives fg − before: 0 ↔ fg.
            ASSERT_EQ(after[i], inside ? fg - before[i] : before[i]) << x << "," << y;
        }
        // The same areas with in-screen corners in another order restore every pixel.
        kv::invertArea(4, 0, 0, 3);
        kv::invertArea(maxX - 2, maxY - 1, maxX, maxY);
        EXPECT_EQ(allPixels(screen), before);
    }
}

TEST(XorBar, HighlightsAndRemovesItselfInAllPlanes)
{
    ProgramScreen screen(Adapter::vga);
    kv::selectChannel1Plane();
    kv::invertArea(50, 50, 60, 60);
    kv::selectAllPlanes();
    const std::vector<int> before = allPixels(screen);
    // The colour set here is not kept: xorBar leaves the foreground index selected.
    pc::setColor(2);
    // Corners (58, 62) and (52, 55) give x 52…58, y 55…62. XOR with 15 in all planes turns channel
    // 1's 1 into 14 and 0 into 15.
    kv::xorBar(58, 62, 52, 55);
    EXPECT_EQ(pc::getColor(), kv::graphicsState.foregroundIndex);
    EXPECT_EQ(screen.pixel(55, 58), 14);
    EXPECT_EQ(screen.pixel(55, 60), 14);
    EXPECT_EQ(screen.pixel(55, 62), 15);
    EXPECT_EQ(screen.pixel(55, 63), 0);
    EXPECT_EQ(screen.pixel(55, 54), 1);
    EXPECT_EQ(screen.pixel(51, 58), 1);
    EXPECT_EQ(screen.pixel(59, 58), 1);
    // The same rectangle with its corners swapped, so XORing again restores the screen.
    kv::xorBar(52, 55, 58, 62);
    EXPECT_EQ(allPixels(screen), before);
    kv::xorBar(-3, -3, 2, 1); // clipped to the screen corner
    // Clipped to x 0…2, y 0…1, so (3, 1) stays 0.
    EXPECT_EQ(screen.pixel(0, 0), 15);
    EXPECT_EQ(screen.pixel(2, 1), 15);
    EXPECT_EQ(screen.pixel(3, 1), 0);
}

} // namespace
