// The graphics library: set-up and detection, drawing into the same memory as direct writes, write
// modes, viewports, text placement, saved images.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/video_machine.h"

namespace {

using kvtest::VideoMachine;
using pc::Adapter;

// Starts inverted, with left and top far past any screen and right and bottom at -1, so the first
// inked pixel sets all four edges; a blank screen returns this default box unchanged, and the
// defaulted == lets tests compare a whole box at once.
struct Box {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    bool operator==(const Box&) const = default;
};

// The smallest rectangle holding every pixel of the screen that is not 0.
Box inkBox()
{
    Box b;
    for (int y = 0; y <= pc::getMaxY(); ++y)
        for (int x = 0; x <= pc::getMaxX(); ++x)
            if (pc::machine().video->pixel(x, y)) {
                b.left = std::min(b.left, x), b.right = std::max(b.right, x);
                b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
            }
    return b;
}

// Counts every nonzero pixel on the whole screen, again bypassing the viewport; tests use it to
// prove that nothing was drawn outside the box that inkBox reports.
int inkCount()
{
    int n = 0;
    for (int y = 0; y <= pc::getMaxY(); ++y)
        for (int x = 0; x <= pc::getMaxX(); ++x) n += pc::machine().video->pixel(x, y) != 0;
    return n;
}

// Each adapter gets a fresh machine, and initGraph with detectDriver must write back both the
// driver number and the mode it chose, along with that mode's screen size and colour count.
TEST(GraphSetUp, DetectionReportsTheAdapterAndItsLargestMode)
{
    struct Case { Adapter adapter; int driver, mode, maxX, maxY, maxColour; } cases[] = {
        {Adapter::vga, 9, 2, 639, 479, 15},     {Adapter::ega, 3, 1, 639, 349, 15},
        {Adapter::ega64, 4, 1, 639, 349, 3},    {Adapter::egaMono, 5, 3, 639, 349, 1},
        {Adapter::hercules, 7, 0, 719, 347, 1}, {Adapter::cga, 1, 4, 639, 199, 1},
        {Adapter::mcga, 2, 4, 639, 199, 1},     {Adapter::att400, 8, 5, 639, 399, 1},
        {Adapter::pc3270, 10, 0, 719, 349, 1},  {Adapter::ibm8514, 6, 0, 639, 479, 15},
    };
    for (auto c : cases) {
        VideoMachine pc(c.adapter);
        // Mode starts at -1 so a passing test proves initGraph overwrote it rather than left it
        // alone.
        int driver = pc::detectDriver, mode = -1;
        pc::initGraph(driver, mode, "");
        EXPECT_EQ(pc::graphResult(), pc::grOk);
        EXPECT_EQ(driver, c.driver);
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(pc::getMaxX(), c.maxX) << c.driver;
        EXPECT_EQ(pc::getMaxY(), c.maxY) << c.driver;
        EXPECT_EQ(pc::getMaxColor(), c.maxColour) << c.driver;
        EXPECT_EQ(pc::getColor(), c.maxColour) << "drawing starts in the largest colour";
        EXPECT_TRUE(pc.video().graphicsActive());
    }
}

// Selects a fixed mode instead of detecting; for VGA, mode 1 gives 350 rows, unlike the 480-row
// mode 2 that detection picks in the previous test.
TEST(GraphSetUp, ModeTableOfTheScreenClasses)
{
    struct Case { Adapter adapter; int mode, maxX, maxY; } cases[] = {
        {Adapter::vga, 1, 639, 349}, {Adapter::ega, 1, 639, 349},      {Adapter::ega64, 1, 639, 349},
        {Adapter::egaMono, 3, 639, 349}, {Adapter::hercules, 0, 719, 347}, {Adapter::cga, 4, 639, 199},
        {Adapter::mcga, 4, 639, 199}, {Adapter::att400, 4, 639, 199},  {Adapter::pc3270, 0, 719, 349},
    };
    for (auto c : cases) {
        VideoMachine pc(c.adapter);
        pc.graphics(c.mode);
        EXPECT_EQ(pc::graphResult(), pc::grOk) << int(c.adapter);
        EXPECT_EQ(pc::getGraphMode(), c.mode);
        EXPECT_EQ(pc::getMaxX(), c.maxX) << int(c.adapter);
        EXPECT_EQ(pc::getMaxY(), c.maxY) << int(c.adapter);
    }
}

TEST(GraphSetUp, FailuresLeaveTextModeAndAResultCode)
{
    {
        VideoMachine pc(Adapter::none);
        int driver = pc::detectDriver, mode = 0;
        pc::initGraph(driver, mode, "");
        EXPECT_EQ(pc::graphResult(), pc::grNotDetected);
        // graphResult both returns and resets the stored code, so a second read right after a
        // failure gives grOk.
        EXPECT_EQ(pc::graphResult(), pc::grOk) << "reading the result clears it";
        EXPECT_FALSE(pc.video().graphicsActive());
    }
    {
        VideoMachine pc(Adapter::hercules);
        int driver = 9, mode = 1; // asks for a VGA on a Hercules card
        pc::initGraph(driver, mode, "");
        EXPECT_EQ(pc::graphResult(), pc::grNotDetected);
        // Driver 7 is the Hercules number from the detection table, whose only mode there is 0;
        // asking for mode 3 fails as an invalid mode instead of as an adapter that was not found.
        driver = 7, mode = 3;
        pc::initGraph(driver, mode, "");
        EXPECT_EQ(pc::graphResult(), pc::grInvalidMode);
        EXPECT_FALSE(pc.video().graphicsActive());
        // Drawing before any successful initGraph sets grNoInitGraph instead of touching video
        // memory.
        pc::line(0, 0, 10, 10);
        EXPECT_EQ(pc::graphResult(), pc::grNoInitGraph) << "drawing without graphics";
    }
    {
        VideoMachine pc(Adapter::vga);
        // A successful registration returns the driver number; once the model's refuseRegistration
        // flag is set, both driver and font registration return a negative code.
        EXPECT_EQ(pc::registerDriver(9), 9);
        pc.video().graph.refuseRegistration = true;
        EXPECT_LT(pc::registerDriver(9), 0);
        EXPECT_LT(pc::registerFont(1), 0);
    }
}

TEST(GraphDrawing, LibraryAndDirectWritesSeeTheSamePixels)
{
    struct Case { Adapter adapter; int mode; uint16_t segment; int banks, rowBytes; } cases[] = {
        {Adapter::vga, 1, 0xA000, 1, 80}, {Adapter::hercules, 0, 0xB000, 4, 90}, {Adapter::cga, 4, 0xB800, 2, 80},
    };
    for (auto c : cases) {
        VideoMachine pc(c.adapter);
        pc.graphics(c.mode);
        // Rows are interleaved across banks of 8192 bytes: row y lies in bank y % banks at row y /
        // banks of that bank, at one byte per 8 pixels. For Hercules (4 banks, 90 bytes), pixel
        // (13, 21) is 8192 + 5 × 90 + 1 = 8643; for VGA (1 bank, 80 bytes) it is 21 × 80 + 1 =
        // 1681.
        auto address = [&](int x, int y) {
            return uint16_t((y % c.banks) * 8192 + (y / c.banks) * c.rowBytes + x / 8);
        };
        pc::putPixel(13, 21, pc::getMaxColor());
        // The leftmost pixel of a byte is bit 7, so x 13, the sixth pixel of byte 1, is mask 0x80
        // >> 5 = 0x04.
        EXPECT_EQ(pc::peek(c.segment, address(13, 21)), 0x80 >> 5) << int(c.adapter);
        // 0x01 is the rightmost bit of the byte covering x 200 to 207, so only pixel 207 becomes
        // lit, and getPixel must see it.
        pc::poke(c.segment, address(200, 31), 0x01);
        EXPECT_EQ(pc::getPixel(207, 31), pc::getMaxColor());
        EXPECT_EQ(pc::getPixel(206, 31), 0);
        pc::setColor(pc::getMaxColor());
        // An 8-pixel line from 200 to 207 fills exactly that one byte, so the direct read gives
        // 0xFF.
        pc::line(200, 31, 207, 31);
        EXPECT_EQ(pc::peek(c.segment, address(200, 31)), 0xFF);
    }
}

TEST(GraphDrawing, LibraryWritesGoThroughTheMapMask)
{
    VideoMachine pc(Adapter::vga);
    pc.graphics(1);
    pc::putPixel(50, 50, 2); // plane 1 only
    // Index 2 at 3C4h selects the sequencer's map mask, and 01h at 3C5h allows writes to plane 0
    // only. Colour 15 then adds plane 0 to pixel 50, which already had plane 1 (2 | 1 = 3), and
    // sets only plane 0 at pixel 51 (1).
    pc::portOut(0x3C4, 2);
    pc::portOut(0x3C5, 0x01);
    pc::putPixel(50, 50, 15);
    pc::putPixel(51, 50, 15);
    // Re-enables all four planes before the pixels are read back.
    pc::portOut(0x3C5, 0x0F);
    EXPECT_EQ(pc::getPixel(50, 50), 3) << "plane 1 kept, plane 0 added";
    EXPECT_EQ(pc::getPixel(51, 50), 1);
}

TEST(GraphDrawing, ExclusiveOrDrawnTwiceRestoresTheScreen)
{
    VideoMachine pc(Adapter::vga);
    pc.graphics(1);
    pc::setFillStyle(pc::solidFill, 9);
    pc::bar(40, 40, 300, 200);
    pc::setTextJustify(pc::leftText, pc::topText);
    pc::outTextXY(60, 60, "TRIGGER LEVEL");
    // The snapshot already holds the filled bar and the text, so the exclusive-or figure must
    // restore a screen that is not blank.
    const pc::Frame before = pc.frame();
    pc::setWriteMode(pc::xorPut);
    pc::setColor(15);
    // The shapes cross one another and the background; because every primitive toggles its pixels
    // again on the second pass, each pixel ends where it started.
    auto figure = [] {
        pc::line(10, 10, 400, 321);
        pc::line(400, 10, 10, 200);
        pc::rectangle(30, 30, 330, 250);
        pc::rectangle(100, 100, 100, 140); // one column
        pc::line(20, 150, 380, 150);
    };
    figure();
    EXPECT_NE(pc.frame().pixels, before.pixels);
    figure();
    EXPECT_EQ(pc.frame().pixels, before.pixels);
    pc::setWriteMode(pc::copyPut);
    // In copy mode the second rectangle writes colour 15 again instead of undoing the first, so
    // the outline stays and the frame differs from the snapshot.
    pc::rectangle(30, 30, 330, 250);
    pc::rectangle(30, 30, 330, 250);
    EXPECT_NE(pc.frame().pixels, before.pixels) << "copy mode does not toggle";
}

TEST(GraphDrawing, ViewportMovesTheOriginAndClips)
{
    VideoMachine pc(Adapter::vga);
    pc.graphics(1);
    pc::setViewPort(100, 100, 199, 149, true);
    EXPECT_EQ(pc::graphResult(), pc::grOk);
    // Coordinates are relative to the viewport, so y 10 becomes screen row 110, and clipping cuts
    // the line to the viewport's columns 100 to 199.
    pc::line(-50, 10, 500, 10);
    EXPECT_EQ(inkBox(), (Box{100, 110, 199, 110}));
    pc::setFillStyle(pc::solidFill, 4);
    // A bar far larger than the screen fills only the viewport, here 100..199 by 100..149.
    pc::bar(-10, -10, 1000, 1000);
    EXPECT_EQ(inkBox(), (Box{100, 100, 199, 149}));
    // Viewport point (0, 0) is screen pixel (100, 100), inside the bar just drawn.
    EXPECT_EQ(pc::getPixel(0, 0), 4) << "getPixel is relative to the viewport too";
    // Everything drawn so far lay inside the viewport, so clearing it leaves the whole screen
    // blank.
    pc::clearViewPort();
    EXPECT_EQ(inkCount(), 0);

    pc::setViewPort(100, 100, 199, 149, false);
    pc::line(-50, 10, 500, 10);
    // With clipping off, the line still shifts by the origin: -50 + 100 = 50 and 500 + 100 = 600,
    // both on the 640-wide screen.
    EXPECT_EQ(inkBox(), (Box{50, 110, 600, 110})) << "without clipping only the screen's edge cuts";
    pc::ViewPortSettings vs = pc::getViewSettings();
    EXPECT_EQ(vs.x1, 100);
    EXPECT_EQ(vs.y2, 149);
    EXPECT_FALSE(vs.clip);

    // x2 640 is past getMaxX 639, so the call fails with grError and keeps the previous settings,
    // which have x1 100 and clipping off.
    pc::setViewPort(0, 0, 640, 349, true); // one column too wide
    EXPECT_EQ(pc::graphResult(), pc::grError);
    EXPECT_EQ(pc::getViewSettings().x1, 100) << "a refused viewport changes nothing";
}

// The full screen is painted, then a viewport of rows 0 to 295 (349 - 54) is cleared, so only rows
// 296 to 349 keep their ink.
TEST(GraphDrawing, ClearViewPortLeavesTheRestOfTheScreen)
{
    VideoMachine pc(Adapter::ega);
    pc.graphics(1);
    pc::setFillStyle(pc::solidFill, 15);
    pc::bar(0, 0, 639, 349);
    pc::setViewPort(0, 0, 639, 349 - 54, true);
    pc::clearViewPort();
    pc::setViewPort(0, 0, 639, 349, true);
    EXPECT_EQ(inkBox(), (Box{0, 296, 639, 349}));
}

// Horizontal placement puts x 320 at the box's left edge, its middle (320 - 8 = 312) or just past
// its right edge (320 - 16 = 304, ending at 319). Vertical placement works the same way: top
// starts at y 100, centre at 100 - 4 = 96, and bottom spans rows 92 to 99.
TEST(GraphText, JustificationPlacesTheTextBox)
{
    // Two full-block characters (DBh) ink their whole 16 × 8 box.
    struct Case { int h, v; Box box; } cases[] = {
        {pc::leftText, pc::topText, {320, 100, 335, 107}},     {pc::leftText, pc::bottomText, {320, 92, 335, 99}},
        {pc::leftText, pc::centreText, {320, 96, 335, 103}},   {pc::centreText, pc::topText, {312, 100, 327, 107}},
        {pc::centreText, pc::centreText, {312, 96, 327, 103}}, {pc::rightText, pc::bottomText, {304, 92, 319, 99}},
        {pc::rightText, pc::topText, {304, 100, 319, 107}},
    };
    for (auto c : cases) {
        VideoMachine pc(Adapter::vga);
        pc.graphics(1);
        pc::setTextJustify(c.h, c.v);
        pc::outTextXY(320, 100, "\xDB\xDB");
        EXPECT_EQ(inkBox(), c.box) << c.h << "/" << c.v;
        // 16 × 8 = 128 lit pixels proves the whole box was drawn in full and nothing else was.
        EXPECT_EQ(inkCount(), 16 * 8);
    }
}

TEST(GraphText, TextIsDrawnInTheDrawingColourOverWhatIsThere)
{
    VideoMachine pc(Adapter::vga);
    pc.graphics(1);
    pc::setFillStyle(pc::solidFill, 15);
    pc::bar(0, 0, 100, 20);
    pc::setColor(0);
    pc::setTextJustify(pc::leftText, pc::bottomText);
    pc::outTextXY(10, 15, " ");
    EXPECT_EQ(inkCount(), 101 * 21) << "a blank draws nothing";
    pc::outTextXY(10, 15, "\xDB");
    // A full block in colour 0 clears 64 pixels of the 101 × 21 white bar. With bottom placement
    // at y 15 the glyph spans rows 7 to 14, so (10, 7) is cleared.
    EXPECT_EQ(inkCount(), 101 * 21 - 64);
    EXPECT_EQ(pc::getPixel(10, 7), 0);
    // Width is 8 pixels per character, so the 9 characters of "CH1 500mV" give 72, and the height
    // is one 8-pixel row.
    EXPECT_EQ(pc::textWidth("CH1 500mV"), 72);
    EXPECT_EQ(pc::textHeight("X"), 8);
}

TEST(GraphText, ClippedAtTheViewport)
{
    VideoMachine pc(Adapter::vga);
    pc.graphics(1);
    // The viewport is 12 columns wide, so the second block, which would run from x 8 to 15, is cut
    // off after x 11.
    pc::setViewPort(0, 0, 11, 100, true);
    pc::outTextXY(0, 0, "\xDB\xDB");
    EXPECT_EQ(inkBox(), (Box{0, 0, 11, 7}));
}

TEST(GraphImages, SavedAreaComesBackAnywhereAndExclusiveOrPutTwiceVanishes)
{
    for (Adapter a : {Adapter::vga, Adapter::hercules}) {
        VideoMachine pc(a);
        pc.graphics(a == Adapter::vga ? 1 : 0);
        pc::setTextJustify(pc::leftText, pc::topText);
        // Colour 10 on a 16-colour mode and colour 1 on a two-colour one, so the text differs from
        // the frame only where there are colours to tell them apart.
        pc::setColor(pc::getMaxColor() == 15 ? 10 : 1);
        pc::outTextXY(33, 41, "SAVE ME");
        pc::setColor(pc::getMaxColor());
        pc::rectangle(30, 38, 91, 51);
        // The saved area is one pixel larger than the rectangle on each side, so its first column
        // is blank; after putImage at x 301, the first ink is therefore at 302.
        const int x1 = 29, y1 = 37, x2 = 92, y2 = 52;
        // The corners are passed in reverse order; the guard bytes below check that the size still
        // covers everything getImage writes.
        const uint32_t size = pc::imageSize(x2, y2, x1, y1);
        // 16 extra bytes filled with 0xA5 after the reported size; any change to them means
        // getImage wrote past the size that imageSize gave.
        std::vector<uint8_t> image(size + 16, 0xA5);
        pc::getImage(x1, y1, x2, y2, image.data());
        for (size_t i = size; i < image.size(); ++i) ASSERT_EQ(image[i], 0xA5) << "image larger than imageSize said";

        std::vector<int> original;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) original.push_back(pc::getPixel(x, y));
        // Clearing the screen first means any pixel read back at the new place can only have come
        // from putImage.
        pc::clearDevice();
        pc::putImage(301, 203, image.data(), pc::copyPut);
        std::vector<int> moved;
        for (int y = 0; y <= y2 - y1; ++y)
            for (int x = 0; x <= x2 - x1; ++x) moved.push_back(pc::getPixel(301 + x, 203 + y));
        EXPECT_EQ(moved, original) << int(a);
        EXPECT_EQ(inkBox().left, 301 + 1);

        const pc::Frame before = pc.frame();
        // Exclusive-or on top of the copy already on screen changes the frame, and a second
        // identical put must toggle every bit back.
        pc::putImage(5, 7, image.data(), pc::xorPut);
        EXPECT_NE(pc.frame().pixels, before.pixels);
        pc::putImage(5, 7, image.data(), pc::xorPut);
        EXPECT_EQ(pc.frame().pixels, before.pixels);
    }
}

TEST(GraphFill, EmptyAndSolidBarsAndRefusedPatterns)
{
    VideoMachine pc(Adapter::vga);
    pc.graphics(1);
    pc::setFillStyle(pc::solidFill, 6);
    pc::bar(20, 10, 10, 5); // corners in any order
    EXPECT_EQ(inkBox(), (Box{10, 5, 20, 10}));
    EXPECT_EQ(pc::getPixel(15, 7), 6);
    pc::setFillStyle(pc::emptyFill, 6);
    // With emptyFill the bar is painted in the background colour 0, which clears 2 × 2 pixels of
    // the 11 × 6 solid bar: 66 - 4 = 62.
    pc::bar(12, 6, 13, 7);
    EXPECT_EQ(pc::getPixel(12, 6), 0);
    EXPECT_EQ(inkCount(), 11 * 6 - 4);
    // Style 5 is refused with grError and the fill settings stay at emptyFill from the previous
    // call.
    pc::setFillStyle(5, 2);
    EXPECT_EQ(pc::graphResult(), pc::grError);
    EXPECT_EQ(pc::getFillSettings().pattern, pc::emptyFill);
    // Bit 7 of each pattern row is the leftmost pixel: row 100 uses an AAh row, lighting x 0 but
    // not x 1, and row 101 uses a 55h row, lighting x 1.
    pc::setFillPattern({0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}, 3);
    pc::bar(0, 100, 7, 101);
    EXPECT_EQ(pc::getPixel(0, 100), 3);
    EXPECT_EQ(pc::getPixel(1, 100), 0);
    EXPECT_EQ(pc::getPixel(1, 101), 3);
}

TEST(GraphPalette, RegistersAndMonochromeRefusal)
{
    {
        VideoMachine pc(Adapter::ega);
        pc.graphics(1);
        // Palette entries store the raw value given, 1 + 16 = 17, and the EGA palette has 16
        // entries.
        pc::setPalette(15, 1 + 16);
        EXPECT_EQ(pc::getPalette().colours[15], 17);
        EXPECT_EQ(pc::getPalette().size, 16);
        // setBkColor writes into entry 0. The default palette's entry 6 holds 0x14, not 6, so the
        // default palette is not the identity.
        pc::setBkColor(1);
        EXPECT_EQ(pc::getPalette().colours[0], 1) << "background takes the colour's standard code";
        EXPECT_EQ(pc::getDefaultPalette().colours[6], 0x14);
    }
    {
        // A monochrome Hercules mode refuses palette changes with grError.
        VideoMachine pc(Adapter::hercules);
        pc.graphics(0);
        pc::setPalette(15, 17);
        EXPECT_EQ(pc::graphResult(), pc::grError);
    }
}

TEST(GraphDrawing, EveryDrawingCallCountsAsActivity)
{
    VideoMachine pc(Adapter::vga);
    pc.graphics(1);
    // The image is captured before the loop so that the putImage call has valid data to draw.
    std::vector<uint8_t> image(pc::imageSize(0, 0, 7, 7));
    pc::getImage(0, 0, 7, 7, image.data());
    const std::vector<std::pair<std::string, std::function<void()>>> calls = {
        {"putPixel", [] { pc::putPixel(1, 1, 1); }},     {"line", [] { pc::line(0, 0, 5, 5); }},
        {"rectangle", [] { pc::rectangle(0, 0, 5, 5); }}, {"bar", [] { pc::bar(0, 0, 5, 5); }},
        {"outTextXY", [] { pc::outTextXY(0, 0, "A"); }}, {"clearViewPort", [] { pc::clearViewPort(); }},
        {"putImage", [&] { pc::putImage(10, 10, image.data(), pc::copyPut); }},
        {"setPalette", [] { pc::setPalette(1, 9); }},    {"poke", [] { pc::poke(0xA000, 0, 1); }},
    };
    // workDone must rise across each single call, so each listed call, including the palette write
    // and the direct poke, counts as activity on its own.
    for (const auto& [name, call] : calls) {
        const uint64_t before = pc.machine.workDone();
        call();
        EXPECT_GT(pc.machine.workDone(), before) << name;
    }
}

} // namespace
