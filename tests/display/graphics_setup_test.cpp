// Graphics start-up per adapter, its refusals, the address tables against the library, and the colours.
#include <gtest/gtest.h>

#include "model/record_defaults.h"
#include "model/program_memory.h"
#include "model/record_access.h"
#include "screen/graphics_setup.h"
#include "display/display_refresh.h"
#include "display/meter_display.h"
#include "display/volt_measurements.h"
#include "instrument/instrument_tables.h"
#include "screen/screen_layout.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "support/screen/program_screen.h"
#include "support/display/trace_screen.h"

namespace {

using kvtest::ProgramScreen;
using pc::Adapter;

// The expected start-up for one adapter: its graph mode, screen class and video segment, whether
// colour is available (and so switched on), and the library's largest coordinates.
struct AdapterCase {
    Adapter adapter;
    int mode;
    kv::ScreenClass screenClass;
    uint16_t segment;
    bool colour;
    int maxX, maxY;
};

TEST(GraphicsSetup, EachAdapterGetsItsModeScreenClassAndColours)
{
    using kv::ScreenClass;
    const AdapterCase cases[] = {
        {Adapter::cga, 4, ScreenClass::small, 0xB800, false, 639, 199},
        {Adapter::mcga, 4, ScreenClass::small, 0xB800, false, 639, 199},
        {Adapter::att400, 4, ScreenClass::small, 0xB800, false, 639, 199},
        {Adapter::ega, 1, ScreenClass::large, 0xA000, true, 639, 349},
        {Adapter::ega64, 1, ScreenClass::large, 0xA000, false, 639, 349},
        {Adapter::egaMono, 3, ScreenClass::large, 0xA000, false, 639, 349},
        {Adapter::hercules, 0, ScreenClass::large, 0xB000, false, 719, 347},
        {Adapter::vga, 1, ScreenClass::large, 0xA000, true, 639, 349},
        {Adapter::pc3270, 0, ScreenClass::large, 0xB000, false, 719, 349},
    };
    for (const AdapterCase& c : cases) {
        SCOPED_TRACE(int(c.adapter));
        // Each ProgramScreen starts graphics afresh for its adapter, so nothing from the previous
        // adapter carries over.
        ProgramScreen screen(c.adapter);
        const kv::GraphicsState& g = kv::graphicsState;
        EXPECT_TRUE(kv::graphicsActive());
        EXPECT_EQ(g.driver, int(c.adapter));
        EXPECT_EQ(pc::getGraphMode(), c.mode);
        EXPECT_EQ(kv::screenLayout.screenClass, c.screenClass);
        EXPECT_EQ(kv::screenLayout.videoSegment, c.segment);
        EXPECT_EQ(g.colourAvailable, c.colour);
        EXPECT_EQ(g.colourDisplay, c.colour);
        EXPECT_EQ(pc::getMaxX(), c.maxX);
        EXPECT_EQ(pc::getMaxY(), c.maxY);
        // The foreground is the adapter's largest colour index and is left as the drawing colour.
        // Text is left-justified on its bottom line, and the saved colour table starts equal to
        // the current one.
        EXPECT_EQ(g.foregroundIndex, pc::getMaxColor());
        EXPECT_EQ(pc::getColor(), g.foregroundIndex);
        EXPECT_EQ(pc::getTextSettings().horizontal, pc::leftText);
        EXPECT_EQ(pc::getTextSettings().vertical, pc::bottomText);
        EXPECT_EQ(g.savedColourTable, g.colourTable);
    }
}

TEST(GraphicsSetup, VgaWaitsForTheModeToSettle)
{
    kvtest::VideoMachine pc(Adapter::vga);
    kvtest::resetProgramScreenState();
    // Time is measured on the machine's own clock, so initGraphics must spend at least 100000 µs
    // of it on VGA.
    const uint64_t before = pc.clock.nowUs();
    kv::initGraphics();
    EXPECT_GE(pc.clock.nowUs() - before, 100000u);
}

TEST(GraphicsSetup, ClosingReturnsToTextMode)
{
    ProgramScreen screen(Adapter::vga);
    kv::closeGraphics();
    EXPECT_FALSE(kv::graphicsActive());
    EXPECT_FALSE(screen.pc.video().graphicsActive());
}

// The exit procedure of a test run: leaves graphics as the program's does, so that what a refusal leaves
// on the screen can be seen.
void leaveGraphicsAtExit()
{
    // It closes only if graphics are still on, so running after a normal close does nothing.
    if (kv::graphicsActive()) kv::closeGraphics();
}

struct FailureCase {
    const char* what;
    Adapter adapter;
    bool refuseRegistration;
    int exitMessage;
};

TEST(GraphicsSetup, FailuresStopWithTheirExitMessageAndLeaveGraphics)
{
    const FailureCase cases[] = {
        {"driver registration refused", Adapter::vga, true, 3},
        {"no adapter", Adapter::none, false, 2},
        {"IBM 8514", Adapter::ibm8514, false, 2},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        kvtest::VideoMachine pc(c.adapter);
        kvtest::resetProgramScreenState();
        // The refusal is set before initGraphics so that the registration failure is the path
        // taken.
        pc.video().graph.refuseRegistration = c.refuseRegistration;
        // The exit procedure is what leaves graphics, because initGraphics ends the program before
        // anything after it could.
        pc::setExitProc(leaveGraphicsAtExit);
        int exitCode = -1;
        // Ending the program throws ProgramEnded, caught here to read the exit code. Every refusal
        // ends with code 1 and sets its own exitMessage: 3 for a refused registration, 2 for no
        // adapter or the 8514.
        try {
            kv::initGraphics();
        } catch (const pc::ProgramEnded& e) {
            exitCode = e.exitCode;
        }
        EXPECT_EQ(exitCode, 1);
        EXPECT_EQ(kv::shared.exitMessage, c.exitMessage);
        EXPECT_FALSE(pc.video().graphicsActive()) << "the exit message must reach a text screen";
        // The reset lets the next case's machine start without this case's exit message or
        // graphics state.
        kvtest::resetProgramScreenState();
    }
}

// Every pixel the library sets is found by the program's tables, on each memory layout.
TEST(GraphicsSetup, AddressTablesFindThePixelsTheLibraryDraws)
{
    for (Adapter a : {Adapter::vga, Adapter::cga, Adapter::hercules, Adapter::pc3270}) {
        SCOPED_TRACE(int(a));
        ProgramScreen screen(a);
        const kv::ScreenLayout& s = kv::screenLayout;
        const int maxX = pc::getMaxX(), maxY = pc::getMaxY();
        // Only every seventh row and third column are sampled, which keeps the run short on the
        // largest screens.
        for (int y = 0; y <= maxY; y += 7) {
            for (int x = 0; x <= maxX; x += 3) {
                const uint16_t at = kv::pixelOffset(x, y);
                // Before drawing, the pixel's bits at pixelOffset must be clear. After drawing in
                // the largest colour the byte must equal setMask exactly, which holds because each
                // pixel is cleared again before the next one.
                ASSERT_EQ(pc::peek(s.videoSegment, at) & s.setMask[size_t(x)], 0) << x << "," << y;
                pc::putPixel(x, y, pc::getMaxColor());
                ASSERT_EQ(pc::peek(s.videoSegment, at), s.setMask[size_t(x)]) << x << "," << y;
                pc::putPixel(x, y, 0);
            }
        }
        // For every x in the table, clearMask must be the bitwise complement of setMask.
        for (int x = 0; x < kv::kAddressTableSize; ++x)
            ASSERT_EQ(uint8_t(s.setMask[size_t(x)] ^ s.clearMask[size_t(x)]), 0xFF);
    }
}

TEST(GraphicsSetup, StartupColourTables)
{
    {
        ProgramScreen screen(Adapter::vga);
        // Each of the five roles holds a pair of values; VGA and the 64-colour EGA start from
        // different tables.
        const kv::ColourTable expected = {{{10, 0}, {0, 0}, {1, 16}, {4, 16}, {14, 16}}};
        EXPECT_EQ(kv::graphicsState.colourTable, expected);
    }
    {
        ProgramScreen screen(Adapter::ega64);
        const kv::ColourTable expected = {{{0, 0}, {3, 16}, {3, 16}, {3, 16}, {3, 16}}};
        EXPECT_EQ(kv::graphicsState.colourTable, expected);
    }
}

TEST(GraphicsSetup, ApplyPaletteWritesEachRolesRegister)
{
    ProgramScreen screen(Adapter::vga);
    // applyPalette writes each role's register as the sum of its pair: 9 + 48 = 57, 7 + 0 = 7, 2 +
    // 16 = 18, 12 + 48 = 60 and 6 + 0 = 6. The roles go to registers 0, 15, 1, 2 and 8 in table
    // order.
    kv::graphicsState.colourTable = {{{9, 48}, {7, 0}, {2, 16}, {12, 48}, {6, 0}}};
    kv::applyPalette();
    pc::Video& v = screen.pc.video();
    EXPECT_EQ(v.paletteEntry(0), 57);
    EXPECT_EQ(v.paletteEntry(15), 7);
    EXPECT_EQ(v.paletteEntry(1), 18);
    EXPECT_EQ(v.paletteEntry(2), 60);
    EXPECT_EQ(v.paletteEntry(8), 6);
    EXPECT_EQ(v.paletteEntry(3), v.defaultPalette()[3]) << "registers of no role keep their value";
}

TEST(GraphicsSetup, BlackAndWhiteAndBackRestoresTheChosenColours)
{
    kvtest::TraceScreen screen(Adapter::vga);
    const kv::ColourTable chosen = {{{1, 0}, {14, 48}, {12, 48}, {2, 0}, {13, 48}}};
    kv::graphicsState.colourTable = chosen;
    kv::applyPalette();
    screen.record().crosshairColumn = 250, screen.record().crosshairRow = 60;
    pc::Video& v = screen.pc.video();
    const auto chosenPalette = std::array{v.paletteEntry(0), v.paletteEntry(15), v.paletteEntry(1), v.paletteEntry(2),
                                          v.paletteEntry(8)};

    // In black and white, register 0 becomes 0 and the four other role registers become 31.
    kv::setColourDisplay(false);
    EXPECT_FALSE(kv::graphicsState.colourDisplay);
    for (int r : {0, 15, 1, 2, 8}) EXPECT_EQ(v.paletteEntry(r), r == 0 ? 0 : 31) << "register " << r;
    bool traceDrawn = false; // the LIVE display is redrawn: its zero-level trace crosses column 5
    for (int y = kv::screenLayout.firstTraceRow; y <= kv::screenLayout.lastTraceRow; ++y)
        traceDrawn = traceDrawn || screen.pixel(kv::kGraticuleLeft + 5, y) != 0;
    EXPECT_TRUE(traceDrawn);
    // The crosshair row 60 at x 100 reads 15, every plane set, since in black and white the
    // crosshair is drawn in all planes.
    EXPECT_EQ(screen.pixel(100, kv::screenLayout.top + 60), 15) << "and the crosshair is put back, in all planes";

    kv::setColourDisplay(false); // asked again: must not save black and white over the colours
    kv::setColourDisplay(true);
    EXPECT_TRUE(kv::graphicsState.colourDisplay);
    // Turning colour back on must restore both the chosen table and the palette registers it
    // produced.
    EXPECT_EQ(kv::graphicsState.colourTable, chosen);
    EXPECT_EQ((std::array{v.paletteEntry(0), v.paletteEntry(15), v.paletteEntry(1), v.paletteEntry(2),
                          v.paletteEntry(8)}),
              chosenPalette);
}

TEST(GraphicsSetup, VoltRedrawsWithoutCrosshairAndColourNeedsAColourScreen)
{
    {
        ProgramScreen screen(Adapter::vga);
        // Program memory and the label tables are set up before the VOLT defaults and meter are
        // drawn, and freed at the end.
        ASSERT_TRUE(kv::allocateProgramMemory());
        kv::buildLabelTables();
        kv::applyDeviceDefaults(kv::DeviceKind::Volt, kv::recordOf(kv::DeviceKind::Volt), 128, "");
        kv::resetMeterDisplay();
        kv::resetVoltMeasurements();
        kv::shared.currentDevice = int16_t(kv::DeviceKind::Volt);
        kv::drawMeterScreen();
        kv::refreshMeter();
        // The middle of segment b of display 1's last digit, a 0: lit in the CHANNEL 1 colour index.
        const int x = kv::digitRight(1, 1) - kv::digitThickness() / 2;
        const int y = kv::digitBaseLine(1) - 3 * kv::meter.layout.digitHeight / 4;
        // In colour, that segment pixel carries colour index 1.
        EXPECT_EQ(screen.pixel(x, y), 1);
        kv::setColourDisplay(false);
        EXPECT_EQ(screen.pixel(x, y), kv::graphicsState.backgroundIndex) << "the digits redrawn in black and white";
        EXPECT_TRUE(screen.calls.empty()) << "no crosshair on the meter";
        kv::freeProgramMemory();
    }
    {
        ProgramScreen screen(Adapter::cga);
        // On CGA, asking for colour leaves colourDisplay off and records no calls.
        kv::setColourDisplay(true);
        EXPECT_FALSE(kv::graphicsState.colourDisplay);
        EXPECT_TRUE(screen.calls.empty());
    }
}

} // namespace
