// The display adapter: planes and registers, interleaved addresses, palette colours, snapshots.
#include <gtest/gtest.h>

#include <thread>

#include "support/video_machine.h"

namespace {

using kvtest::VideoMachine;
using pc::Adapter;

constexpr uint16_t kPlanar = 0xA000;

// Sequencer register 2, the map mask, is chosen through the index port 0x3C4 and then set through
// 0x3C5. The comma operator keeps the index write first. Bits 0 to 3 of the mask pick which of
// planes 0 to 3 a write reaches.
void selectPlanes(uint8_t mapMask) { pc::portOut(0x3C4, 2), pc::portOut(0x3C5, mapMask); }
// Graphics controller register 4 picks the one plane that reads come from. Its index goes to 0x3CE
// before the value goes to 0x3CF.
void readPlane(uint8_t plane) { pc::portOut(0x3CE, 4), pc::portOut(0x3CF, plane); }

// This leaves the read map on `plane`, so any later peek without a new selection also reads that
// plane.
uint8_t planeByte(uint8_t plane, uint16_t offset)
{
    readPlane(plane);
    return pc::peek(kPlanar, offset);
}

TEST(PlanarMemory, WritesReachTheMaskedPlanesAndReadsComeFromTheSelectedOne)
{
    VideoMachine pc(Adapter::vga);
    pc.graphics(1);
    // Each write lands in the planes of its mask; later writes to other planes leave earlier ones alone.
    struct Write { uint8_t mask, value; } writes[] = {{0x0F, 0x81}, {0x01, 0xF0}, {0x02, 0x0F}, {0x0C, 0x3C}};
    // Trace per plane: 0x81 reaches all four planes, then 0xF0 overwrites plane 0, 0x0F overwrites
    // plane 1, and 0x3C overwrites planes 2 and 3. No plane keeps 0x81.
    for (auto w : writes) {
        selectPlanes(w.mask);
        pc::poke(kPlanar, 1000, w.value);
    }
    EXPECT_EQ(planeByte(0, 1000), 0xF0);
    EXPECT_EQ(planeByte(1, 1000), 0x0F);
    EXPECT_EQ(planeByte(2, 1000), 0x3C);
    EXPECT_EQ(planeByte(3, 1000), 0x3C);
    // Pixel 0 of that byte (x = 8000 mod 640 = 320, y = 12): planes 0 only -> value 1.
    EXPECT_EQ(pc.video().pixel(320, 12), 1);
    // Pixel 2 is bit 5 of each plane byte. F0, 0F, 3C and 3C give bits 1, 0, 1 and 1, which makes
    // 1 | 4 | 8 = 13. Pixel 7 (bit 0) has only plane 1's bit set, so it reads 2.
    EXPECT_EQ(pc.video().pixel(322, 12), 1 | 4 | 8);
    EXPECT_EQ(pc.video().pixel(327, 12), 2);
}

// Drawing selects the same planes over and over, and a mode set puts every plane back: a selection takes
// effect whatever was selected before it.
TEST(PlanarMemory, ASelectionRepeatedOrMadeAgainAfterAModeSetTakesEffect)
{
    VideoMachine pc(Adapter::vga);
    pc.graphics(1);
    selectPlanes(0x02);
    readPlane(1);
    selectPlanes(0x02);
    readPlane(1);
    // With mask 0x02 this write reaches plane 1 only. The peek reads plane 1 because of the
    // repeated readPlane(1).
    pc::poke(kPlanar, 500, 0x5A);
    EXPECT_EQ(pc::peek(kPlanar, 500), 0x5A);
    // planeByte moves the read map to plane 0, which the write never reached.
    EXPECT_EQ(planeByte(0, 500), 0x00);
    pc.graphics(1); // every plane written, plane 0 read
    EXPECT_EQ(pc.video().mapMask(), 0x0F);
    // After the mode set this write reaches every plane, and the peek reads plane 0. That is why
    // plane 1 still holds 0x11 further down.
    pc::poke(kPlanar, 600, 0x11);
    EXPECT_EQ(pc::peek(kPlanar, 600), 0x11);
    selectPlanes(0x02);
    readPlane(1);
    pc::poke(kPlanar, 700, 0x22);
    EXPECT_EQ(pc::peek(kPlanar, 700), 0x22);
    EXPECT_EQ(planeByte(0, 700), 0x00);
    EXPECT_EQ(planeByte(1, 600), 0x11);
}

// A burst of byte access reads and writes what single accesses do, wherever the segment points and whatever
// planes are selected, and its writes count among the adapter's changes once it ends.
TEST(ByteBursts, ReadAndWriteAsSingleAccessesDo)
{
    struct Case {
        const char* what;
        Adapter adapter;
        int mode;
        uint8_t mapMask, readMap;
        uint16_t segment;
    } cases[] = {
        {"VGA, planes 0 and 2 written, plane 2 read", Adapter::vga, 1, 0x05, 2, kPlanar},
        {"VGA, no plane written", Adapter::vga, 1, 0x00, 3, kPlanar},
        {"EGA mono, reading and writing a plane it lacks", Adapter::egaMono, 3, 0x02, 1, kPlanar},
        {"VGA through A800h: the upper half of the window and beyond", Adapter::vga, 1, 0x0F, 0, 0xA800},
        {"VGA through a segment below the window", Adapter::vga, 1, 0x0F, 0, 0x9FFF},
        {"Hercules interleaved memory", Adapter::hercules, 0, 0x0F, 0, 0xB000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two separate adapters are driven directly through out/poke, not through the installed
        // machine. One takes single accesses and the other takes a burst, so their memories and
        // change counts can be compared.
        pc::Video single(c.adapter), burst(c.adapter);
        for (pc::Video* v : {&single, &burst}) {
            ASSERT_TRUE(v->setMode(c.mode));
            v->out(0x3C4, 2), v->out(0x3C5, c.mapMask);
            v->out(0x3CE, 4), v->out(0x3CF, c.readMap);
        }
        {
            pc::VideoBytes bytes(burst, c.segment);
            for (int i = 0; i < 400; ++i) {
                // Odd i adds 0x7F00, so offsets also land in the upper half of the 64 KiB segment
                // and wrap in uint16_t. For example, i = 1 gives 331 + 32512 = 32843.
                const auto offset = uint16_t(i * 331 + (i & 1) * 0x7F00);
                const auto value = uint8_t(i * 37);
                single.poke(c.segment, offset, value);
                bytes.poke(offset, value);
                // Reading offset + 1 as well shows that a burst write did not spill into the next
                // byte.
                ASSERT_EQ(bytes.peek(offset), single.peek(c.segment, offset)) << i;
                ASSERT_EQ(bytes.peek(uint16_t(offset + 1)), single.peek(c.segment, uint16_t(offset + 1))) << i;
            }
        }
        EXPECT_EQ(burst.changes(), single.changes());
        pc::Frame a, b;
        single.present(a);
        burst.present(b);
        EXPECT_EQ(a.pixels, b.pixels);
    }
}

TEST(PlanarMemory, PlanesAreIndependentLayers)
{
    VideoMachine pc(Adapter::ega);
    pc.graphics(1);
    selectPlanes(0x0F);
    // Offset 8010 is row 100, bytes for x 80 to 87, at 80 bytes a row.
    pc::poke(kPlanar, 80 * 100 + 10, 0xFF); // graticule-like pixels in every plane
    selectPlanes(0x01);
    pc::poke(kPlanar, 80 * 100 + 10, 0x00); // channel 1's layer erased
    selectPlanes(0x08);
    pc::poke(kPlanar, 80 * 100 + 10, 0x0F); // cursor layer toggled on half the byte
    selectPlanes(0x0F);
    // Each plane keeps only the last write whose mask included it: plane 0 was cleared, plane 3
    // was set to 0x0F, and planes 1 and 2 keep the 0xFF.
    EXPECT_EQ(planeByte(0, 80 * 100 + 10), 0x00);
    EXPECT_EQ(planeByte(1, 80 * 100 + 10), 0xFF);
    EXPECT_EQ(planeByte(2, 80 * 100 + 10), 0xFF);
    EXPECT_EQ(planeByte(3, 80 * 100 + 10), 0x0F);
}

TEST(PlanarMemory, RegistersReadBackOnlyOnEgaClassAdapters)
{
    VideoMachine vga(Adapter::vga);
    pc::portOut(0x3C4, 2);
    pc::portOut(0x3C5, 0x05);
    // On VGA both the index port and the data port read back what was last written.
    EXPECT_EQ(pc::portIn(0x3C4), 2);
    EXPECT_EQ(pc::portIn(0x3C5), 0x05);
    EXPECT_EQ(vga.video().mapMask(), 0x05);
    pc::portOut(0x3CE, 4);
    pc::portOut(0x3CF, 0x03);
    EXPECT_EQ(vga.video().readMap(), 3);
    EXPECT_EQ(pc::portIn(0x3CF), 0x03);
}

TEST(PlanarMemory, HerculesDoesNotDecodeTheEgaPorts)
{
    VideoMachine herc(Adapter::hercules);
    pc::portOut(0x3C4, 2);
    // 0xFF is what a read gets from a port that this adapter does not answer.
    EXPECT_EQ(pc::portIn(0x3C4), 0xFF);
}

// Pixel (x, y) of the interleaved screens is bit 80h >> (x mod 8) of byte x div 8 of its row, row y lying
// in bank (y mod banks) at (y div banks) · bytes a row.
TEST(InterleavedMemory, ByteAtTheRowAddressShowsAtItsPixel)
{
    struct Case { Adapter adapter; int mode; int banks, rowBytes; uint16_t segment; int x, y; } cases[] = {
        {Adapter::hercules, 0, 4, 90, 0xB000, 0, 0},     {Adapter::hercules, 0, 4, 90, 0xB000, 9, 1},
        {Adapter::hercules, 0, 4, 90, 0xB000, 100, 3},   {Adapter::hercules, 0, 4, 90, 0xB000, 719, 4},
        {Adapter::hercules, 0, 4, 90, 0xB000, 333, 347}, {Adapter::pc3270, 0, 4, 90, 0xB000, 718, 349},
        {Adapter::cga, 4, 2, 80, 0xB800, 0, 1},          {Adapter::cga, 4, 2, 80, 0xB800, 639, 199},
        {Adapter::mcga, 4, 2, 80, 0xB800, 321, 100},     {Adapter::att400, 4, 2, 80, 0xB800, 5, 77},
        {Adapter::att400, 5, 4, 80, 0xB800, 638, 399},
    };
    for (const Case& c : cases) {
        VideoMachine pc(c.adapter);
        pc.graphics(c.mode);
        // Hercules at x = 100, y = 3 gives 3 × 8192 + 0 × 90 + 12 = 24588 with bit 0x08. CGA at
        // 639, 199 gives 8192 + 99 × 80 + 79 = 16191 with bit 0x01.
        const uint16_t offset = uint16_t((c.y % c.banks) * 8192 + (c.y / c.banks) * c.rowBytes + c.x / 8);
        pc::poke(c.segment, offset, uint8_t(0x80 >> (c.x % 8)));
        const pc::Frame f = pc.frame();
        // Counting every non-black pixel checks that the byte's one set bit lights exactly this
        // pixel and no other.
        int lit = 0;
        for (uint32_t p : f.pixels) lit += p != pc::packRgba(0, 0, 0);
        EXPECT_EQ(lit, 1) << int(c.adapter) << " " << c.x << "," << c.y;
        EXPECT_EQ(f.pixels[size_t(c.y) * f.width + c.x], pc::packRgba(255, 255, 255)) << c.x << "," << c.y;
        EXPECT_EQ(pc::getPixel(c.x, c.y), 1);
    }
}

TEST(VideoMemory, AddressesWithoutMemoryReadFFAndIgnoreWrites)
{
    VideoMachine vga(Adapter::vga);
    vga.graphics(1);
    // VGA in this mode has no memory at B800, so the write is dropped and the read gives 0xFF.
    pc::poke(0xB800, 0, 0x12);
    EXPECT_EQ(pc::peek(0xB800, 0), 0xFF);
    VideoMachine herc(Adapter::hercules);
    herc.graphics(0);
    EXPECT_EQ(pc::peek(0xA000, 0), 0xFF);
    // Segment 0xAFFF × 16 = 0xAFFF0, and adding offset 0x10 gives linear 0xB0000, which is the
    // same byte as B000:0000.
    pc::poke(0xAFFF, 0x10, 0x55); // B000:0000 under another segment:offset
    EXPECT_EQ(pc::peek(0xB000, 0), 0x55);
}

TEST(Palette, SixBitCodesGiveTheStandardColours)
{
    // Going by these pairs, bits 0, 1 and 2 each add 0xAA to blue, green and red, and bits 3, 4
    // and 5 each add 0x55. For example, 0x3C adds AA and 55 to red and 55 to green and blue,
    // giving FF, 55, 55.
    struct Case { uint8_t code; uint8_t r, g, b; } cases[] = {
        {0x00, 0x00, 0x00, 0x00}, {0x01, 0x00, 0x00, 0xAA}, {0x02, 0x00, 0xAA, 0x00}, {0x04, 0xAA, 0x00, 0x00},
        {0x07, 0xAA, 0xAA, 0xAA}, {0x14, 0xAA, 0x55, 0x00}, {0x38, 0x55, 0x55, 0x55}, {0x3C, 0xFF, 0x55, 0x55},
        {0x3F, 0xFF, 0xFF, 0xFF}, {0x11, 0x00, 0x55, 0xAA}, {0x1E, 0xAA, 0xFF, 0x55},
    };
    for (auto c : cases) EXPECT_EQ(pc::egaColour(c.code), pc::packRgba(c.r, c.g, c.b)) << int(c.code);
}

TEST(Palette, FramesShowPixelValuesThroughThePaletteRegisters)
{
    VideoMachine pc(Adapter::vga);
    pc.graphics(1);
    for (int v = 0; v < 16; ++v) pc::putPixel(v, 0, v);
    pc::Frame f = pc.frame();
    // In the default palette every value maps to its own code except 6, which maps to 0x14, and 8
    // to 15, which map to 0x38 to 0x3F.
    const uint8_t standard[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                  0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
    for (int v = 0; v < 16; ++v) EXPECT_EQ(f.pixels[v], pc::egaColour(standard[v])) << v;
    pc::setPalette(1, 0x3E);
    pc::setPalette(0, 0x02);
    f = pc.frame();
    // Code 0x3E is 111110: red AA + 55, green AA + 55, blue 55, which gives FF, FF, 55.
    EXPECT_EQ(f.pixels[1], pc::packRgba(0xFF, 0xFF, 0x55));
    // Only pixels 0 to 15 of row 0 were drawn, so pixel 100 still holds value 0.
    EXPECT_EQ(f.pixels[100], pc::packRgba(0x00, 0xAA, 0x00)) << "background follows register 0";
}

TEST(Palette, FourColourEgaShowsItsLargestColourWhite)
{
    VideoMachine pc(Adapter::ega64);
    pc.graphics(1);
    EXPECT_EQ(pc::getMaxColor(), 3);
    // Byte 0x80 sets pixel 0's bit in planes 0 and 1, giving value 3, which is the mode's largest
    // colour.
    pc::poke(kPlanar, 0, 0x80); // all planes selected: only planes 0 and 1 exist
    EXPECT_EQ(pc::getPixel(0, 0), 3);
    EXPECT_EQ(pc.frame().pixels[0], pc::packRgba(255, 255, 255));
}

TEST(Frames, HaveTheModesResolutionAndTextModeIsBlack)
{
    struct Case { Adapter adapter; int mode, width, height; } cases[] = {
        {Adapter::vga, 1, 640, 350}, {Adapter::ega, 1, 640, 350},      {Adapter::hercules, 0, 720, 348},
        {Adapter::cga, 4, 640, 200}, {Adapter::egaMono, 3, 640, 350}, {Adapter::pc3270, 0, 720, 350},
    };
    for (auto c : cases) {
        VideoMachine pc(c.adapter);
        pc.graphics(c.mode);
        // The viewport is set to the whole screen so the bar reaches the last pixel checked below.
        pc::setViewPort(0, 0, pc::getMaxX(), pc::getMaxY(), true);
        pc::setFillStyle(pc::solidFill, pc::getMaxColor());
        pc::bar(0, 0, pc::getMaxX(), pc::getMaxY());
        pc::Frame f = pc.frame();
        ASSERT_EQ(f.width, c.width);
        ASSERT_EQ(f.height, c.height);
        EXPECT_EQ(f.pixels.size(), size_t(c.width) * c.height);
        EXPECT_EQ(f.pixels.back(), pc::packRgba(255, 255, 255)) << int(c.adapter);
        pc::closeGraph();
        f = pc.frame();
        EXPECT_EQ(f.pixels.back(), pc::packRgba(0, 0, 0)) << "text mode shows no graphics";
    }
}

TEST(Frames, SnapshotsCarryWhatWasPublishedToAnotherThread)
{
    VideoMachine pc(Adapter::vga);
    pc.graphics(1);
    pc::VideoSnapshot snap;
    EXPECT_FALSE(pc.video().latest(snap)) << "nothing published yet";
    pc::putPixel(5, 5, 12);
    pc.video().publish();
    // This pixel is drawn after publish(), so the snapshot taken at that moment does not have it.
    pc::putPixel(6, 5, 12); // after the publication: not in the snapshot
    pc::Frame rendered;
    // The window thread reads and renders only the snapshot, without touching the drawing side.
    std::thread window([&] {
        ASSERT_TRUE(pc.video().latest(snap));
        pc::Video::render(snap, rendered);
    });
    window.join();
    // Colour 12 maps to code 0x3C in the default palette.
    EXPECT_EQ(rendered.pixels[5 * 640 + 5], pc::egaColour(0x3C));
    EXPECT_EQ(rendered.pixels[5 * 640 + 6], pc::packRgba(0, 0, 0));
    // latest() gives a published snapshot only once. A second call returns false until publish()
    // runs again.
    EXPECT_FALSE(pc.video().latest(snap)) << "the same snapshot is not handed out twice";
    pc.video().publish();
    ASSERT_TRUE(pc.video().latest(snap));
    pc::Video::render(snap, rendered);
    EXPECT_EQ(rendered.pixels, pc.frame().pixels);
}

// A window brings its picture up to date by rendering again only the rows whose memory changed; what it ends
// up with is always the whole picture of the new snapshot.
TEST(Frames, OnlyTheChangedRowsAreRenderedAgain)
{
    struct Case {
        const char* what;
        Adapter adapter;
        int mode;
        void (*change)();
        int first, end;
    } cases[] = {
        {"nothing drawn", Adapter::vga, 1, [] {}, 0, 0},
        {"the same pixel drawn again", Adapter::vga, 1, [] { pc::putPixel(320, 175, 9); }, 0, 0},
        {"a pixel", Adapter::vga, 1, [] { pc::putPixel(10, 100, 12); }, 100, 101},
        {"a line over rows 20 to 40", Adapter::vga, 1, [] {
             pc::setColor(14);
             pc::line(0, 20, 300, 40);
         }, 20, 41},
        {"the last row", Adapter::vga, 1, [] { pc::putPixel(639, 349, 1); }, 349, 350},
        {"a pixel in plane 3 only", Adapter::vga, 1, [] { pc::putPixel(5, 7, 8); }, 7, 8},
        {"a palette register", Adapter::vga, 1, [] { pc::setPalette(9, 0x3F); }, 0, 350},
        {"back to text mode", Adapter::vga, 1, [] { pc::closeGraph(); }, 0, 350},
        {"a mode of another height", Adapter::vga, 1, [] { pc::setGraphMode(2); }, 0, 480},
        {"Hercules: a row in the second bank", Adapter::hercules, 0, [] { pc::putPixel(3, 201, 1); }, 201, 202},
        {"CGA: two rows in different banks", Adapter::cga, 4, [] {
             // Row 10 lies in bank 0 and row 13 in bank 1. The span covers both and the rows
             // between them.
             pc::putPixel(0, 10, 1);
             pc::putPixel(0, 13, 1);
         }, 10, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VideoMachine pc(c.adapter);
        pc.graphics(c.mode);
        // A pixel drawn before the first publication means "the same pixel drawn again" changes no
        // memory.
        pc::putPixel(320, 175, 9);
        pc::VideoSnapshot shown, next;
        pc.video().publish();
        ASSERT_TRUE(pc.video().latest(shown));
        pc::Frame frame;
        pc::Video::render(shown, frame);

        c.change();
        pc.video().publish();
        next.version = shown.version;
        if (!pc.video().latest(next)) next = shown; // nothing was written: nothing new is published
        // The span is half-open, first to end, so a single changed row r gives r, r + 1. A
        // palette, mode or mode-height change spans every row of the new picture, for example 0 to
        // 480 after mode 2.
        const pc::RowSpan span = pc::Video::renderChanges(next, shown, frame);
        EXPECT_EQ(span.first, c.first);
        EXPECT_EQ(span.end, c.end);
        pc::Frame whole;
        pc::Video::render(next, whole);
        EXPECT_EQ(frame.height, whole.height);
        // After an update of only some rows, the frame must still equal a full render of the new
        // snapshot.
        EXPECT_TRUE(frame.pixels == whole.pixels);
    }
}

} // namespace
