// The graticule on a large and a small screen: its dots, its frames, what it clears, and its flag tables.
#include <gtest/gtest.h>

#include "model/device_record.h"
#include "display/graticule.h"
#include "display/scope_markers.h"
#include "screen/screen_layout.h"
#include "platform/graph.h"
#include "support/golden.h"
#include "support/screen/program_screen.h"

namespace {

using kvtest::ProgramScreen;
using pc::Adapter;

// One adapter's expected graticule: its top row, its height, the rows per division and per
// sub-division step, how many dots one vertical division line carries, and the golden image of its
// empty frame.
struct ScreenCase {
    Adapter adapter;
    int top, height, division, subDivision, verticalDots;
    const char* golden;
};

// verticalDots follows from height and subDivision: 256 / 8 = 32 steps give 31 dots strictly
// between top and bottom on the large screen, and 120 / 3 = 40 steps give 39 on the small one.
const ScreenCase kScreens[] = {
    {Adapter::vga, 20, 256, 32, 8, 31, "display/golden/graticule-large.png"},
    {Adapter::cga, 10, 120, 15, 3, 39, "display/golden/graticule-small.png"},
};

TEST(Graticule, LayoutOfBothScreenClasses)
{
    struct Expected {
        Adapter adapter;
        int top, height, centre, bottom, first, last, division, sub, textUnit, upper, lower, status;
    };
    // centre is top + height / 2 (20 + 128 = 148, 10 + 60 = 70) and bottom is top + height, and
    // the trace rows run from one below top to one above bottom.
    const Expected cases[] = {
        {Adapter::vga, 20, 256, 148, 276, 21, 275, 32, 8, 6, 18, 291, 110},
        {Adapter::cga, 10, 120, 70, 130, 11, 129, 15, 3, 5, 8, 144, 70},
    };
    for (const Expected& e : cases) {
        ProgramScreen screen(e.adapter);
        const kv::ScreenLayout& s = kv::screenLayout;
        EXPECT_EQ((std::array{s.top, s.height, s.centre, s.bottom, s.firstTraceRow, s.lastTraceRow, s.division,
                              s.subDivision, s.textUnit, s.upperLabelRow, s.lowerLabelRow, s.statusRow}),
                  (std::array<int16_t, 12>{int16_t(e.top), int16_t(e.height), int16_t(e.centre), int16_t(e.bottom),
                                           int16_t(e.first), int16_t(e.last), int16_t(e.division), int16_t(e.sub),
                                           int16_t(e.textUnit), int16_t(e.upper), int16_t(e.lower), int16_t(e.status)}));
        EXPECT_EQ(kv::graticuleHeight(), e.height);
    }
}

TEST(Graticule, DotsFramesAndTheClearedArea)
{
    for (const ScreenCase& c : kScreens) {
        SCOPED_TRACE(c.golden);
        ProgramScreen screen(c.adapter);
        const int maxX = pc::getMaxX(), maxY = pc::getMaxY();
        const int fg = pc::getMaxColor();
        pc::setFillStyle(pc::solidFill, fg);
        // Filling the screen with the foreground first means every pixel the checks below expect
        // to be 0 proves that drawGraticule cleared it.
        pc::bar(0, 0, maxX, maxY); // whatever was on the screen before
        kv::drawGraticule();

        const int top = c.top, bottom = c.top + c.height;
        int verticalDots = 0;
        for (int y = 0; y <= maxY; ++y) {
            for (int x = 0; x <= maxX; ++x) {
                const int p = screen.pixel(x, y);
                // The lowest kMenuBarRows rows belong to the key panel and must keep the fill.
                if (y > maxY - kv::kMenuBarRows) {
                    ASSERT_EQ(p, fg) << "the key panel is left alone: " << x << "," << y;
                    continue;
                }
                // The inner frame is the rectangle from column 70 to 570 between top and bottom;
                // the outer frame lies one pixel further out on every side.
                const bool innerFrame = (x >= 70 && x <= 570 && (y == top || y == bottom)) ||
                                        (y >= top && y <= bottom && (x == 70 || x == 570));
                const bool outerFrame = (x >= 69 && x <= 571 && (y == top - 1 || y == bottom + 1)) ||
                                        (y >= top - 1 && y <= bottom + 1 && (x == 69 || x == 571));
                // Horizontal division lines sit every division rows below top, dotted on every
                // tenth column strictly inside the frame, e.g. rows 52, 84 and so on of the large
                // screen.
                const bool horizontalDot = y > top && y < bottom && (y - top) % c.division == 0 && x > 70 &&
                                           x < 570 && x % 10 == 0;
                // Vertical division lines sit every 50 columns from 70 (120, 170, … 520), dotted
                // every subDivision rows strictly between top and bottom.
                const bool verticalDot = x > 70 && x < 570 && (x - 70) % 50 == 0 && y > top && y < bottom &&
                                         (y - top) % c.subDivision == 0;
                // Only column 120, the first vertical line, is counted.
                if (verticalDot && x == 120) ++verticalDots;
                ASSERT_EQ(p, (innerFrame || outerFrame || horizontalDot || verticalDot) ? fg : 0) << x << "," << y;
            }
        }
        EXPECT_EQ(verticalDots, c.verticalDots) << "dots of one vertical division line";
    }
}

// The empty measuring frame of LIVE as the user sees it, in the start-up colours: the graticule, the
// level and position markers (levels a division above and below the middle) and the window marker of a
// two-times magnification.
TEST(Graticule, EmptyFrameOfEachScreenClass)
{
    for (const ScreenCase& c : kScreens) {
        SCOPED_TRACE(c.golden);
        ProgramScreen screen(c.adapter);
        kv::applyPalette();
        kv::drawGraticule();
        kv::DeviceRecord r;
        r.channelMode = 3;
        r.markerPosition[1] = int16_t(-c.division);
        r.markerPosition[2] = int16_t(c.division);
        r.magnification = 2;
        r.magnifiedStart = 125;
        kv::drawPositionMarkers(kv::DeviceKind::Live, r);
        kv::drawWindowMarker(r);
        EXPECT_TRUE(kvtest::matchesGolden(screen.pc.frame(), c.golden));
    }
}

// The trace eraser keeps exactly the pixels the graticule drew inside it.
TEST(Graticule, FlagTablesNameTheDrawnDots)
{
    for (const ScreenCase& c : kScreens) {
        SCOPED_TRACE(c.golden);
        ProgramScreen screen(c.adapter);
        kv::drawGraticule();
        const kv::ScreenLayout& s = kv::screenLayout;
        // isGraticulePixel must name exactly the lit pixels over every trace row and over the
        // columns strictly inside the inner frame.
        for (int y = s.firstTraceRow; y <= s.lastTraceRow; ++y)
            for (int x = 71; x <= 569; ++x)
                ASSERT_EQ(kv::isGraticulePixel(x, y), screen.pixel(x, y) != 0) << x << "," << y;
        // columnFlags repeats every 100 entries, a period that both the 10-column dot spacing and
        // the 50-column line spacing divide; the loop stops where c2 + 100 would leave the table.
        for (int c2 = 0; c2 + 100 < kv::kAddressTableSize; ++c2)
            ASSERT_EQ(s.columnFlags[size_t(c2)], s.columnFlags[size_t(c2 + 100)]) << "x + 30 reads as x − 70";
    }
}

} // namespace
