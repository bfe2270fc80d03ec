// The markers around the graticule, pixel by pixel on both screen classes, and their erasing.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/device_record.h"
#include "display/graticule.h"
#include "display/scope_markers.h"
#include "platform/graph.h"
#include "support/screen/program_screen.h"

namespace {

using kvtest::ProgramScreen;
using pc::Adapter;
using Pixels = std::set<std::pair<int, int>>;

// Marker shapes as they look, top row first; (x, y) of each shape is the place its column or row names.
const std::vector<std::string> kPointsRight = {"X...", "XX..", "XXX.", "XXXX", "XXX.", "XX..", "X..."};
// kPointsRight and kPointsLeft are mirror images, 4 columns by 7 rows with the tip on the fourth
// row; kPointsUp is 7 columns by 4 rows with its tip in the middle of the top row.
const std::vector<std::string> kPointsLeft = {"...X", "..XX", ".XXX", "XXXX", ".XXX", "..XX", "...X"};
const std::vector<std::string> kPointsUp = {"...X...", "..XXX..", ".XXXXX.", "XXXXXXX"};

// Adds one pixel for each 'X', offsetting the shape's columns by left and its rows by top.
void addShape(Pixels& p, const std::vector<std::string>& shape, int left, int top)
{
    for (size_t r = 0; r < shape.size(); ++r)
        for (size_t c = 0; c < shape[r].size(); ++c)
            if (shape[r][c] == 'X') p.insert({left + int(c), top + int(r)});
}

// Every non-zero pixel of the whole screen.
Pixels setPixels(ProgramScreen& screen)
{
    Pixels p;
    for (int y = 0; y <= pc::getMaxY(); ++y)
        for (int x = 0; x <= pc::getMaxX(); ++x)
            if (screen.pixel(x, y) != 0) p.insert({x, y});
    return p;
}

// Both channels are shown (mode 3), with distinct signed offsets for the two level markers, the
// two trace positions and both X-Y positions, so each marker lands on its own row.
kv::DeviceRecord scopeRecord()
{
    kv::DeviceRecord r;
    r.channelMode = 3;
    r.markerPosition[1] = -40;
    r.tracePosition[1] = 10;
    r.tracePosition[2] = -20;
    r.markerPosition[2] = 35;
    r.xyVerticalPosition = 25;
    r.xyHorizontalPosition = -30;
    r.magnification = 1;
    return r;
}

TEST(ScopeMarkers, EachDeviceShowsItsMarkers)
{
    struct Case {
        const char* what;
        Adapter adapter;
        kv::DeviceKind device;
        int16_t channelMode;
        bool outer, bottom;
    };
    const Case cases[] = {
        {"LIVE", Adapter::vga, kv::DeviceKind::Live, 3, true, false},
        {"HOLD small", Adapter::cga, kv::DeviceKind::Hold, 1, true, false},
        {"SPECTRUM", Adapter::vga, kv::DeviceKind::Spectrum, 3, false, false},
        {"TRANS small", Adapter::cga, kv::DeviceKind::Trans, 2, false, false},
        {"LIVE X-Y PLOT", Adapter::vga, kv::DeviceKind::Live, 6, true, true},
        {"LIVE X-Y PLOT small", Adapter::cga, kv::DeviceKind::Live, 6, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramScreen screen(c.adapter);
        kv::DeviceRecord r = scopeRecord();
        r.channelMode = c.channelMode;
        const bool xy = c.channelMode == 6;
        kv::drawPositionMarkers(c.device, r);
        // Positions are offsets from the centre row, positive downwards, and top = row − 3 puts
        // each shape's fourth row on it. Level markers sit outside the frame at columns 59 and
        // 578, trace markers inside it at 64 and 573.
        const int centre = kv::screenLayout.centre, bottom = kv::screenLayout.bottom;
        Pixels expected;
        if (c.outer) {
            addShape(expected, kPointsRight, 59, centre - 40 - 3);
            addShape(expected, kPointsLeft, 578, centre + 35 - 3);
        }
        // In X-Y mode (channel mode 6) the left trace marker follows xyVerticalPosition instead of
        // tracePosition[1].
        addShape(expected, kPointsRight, 64, centre + (xy ? 25 : 10) - 3);
        addShape(expected, kPointsLeft, 573, centre - 20 - 3);
        // Only X-Y mode adds the up-pointing marker two rows under the bottom edge, centred on
        // column 350 for this record.
        if (c.bottom) addShape(expected, kPointsUp, 350 - 3, bottom + 2);
        EXPECT_EQ(setPixels(screen), expected);
        EXPECT_EQ(pc::getColor(), kv::graphicsState.foregroundIndex);

        // With no graticule drawn, erasing must leave the screen empty.
        kv::erasePositionMarkers(c.device, r);
        EXPECT_TRUE(setPixels(screen).empty());
    }
    ProgramScreen screen(Adapter::vga);
    kv::drawPositionMarkers(kv::DeviceKind::Volt, scopeRecord());
    EXPECT_TRUE(setPixels(screen).empty()) << "the voltmeter has no markers";
}

TEST(ScopeMarkers, ErasingLeavesTheGraticuleAndHighlightingTwiceRemovesItself)
{
    for (Adapter adapter : {Adapter::vga, Adapter::cga}) {
        SCOPED_TRACE(int(adapter));
        ProgramScreen screen(adapter);
        kv::drawGraticule();
        const Pixels graticule = setPixels(screen);
        kv::DeviceRecord r = scopeRecord();
        // Setting these positions to half the height puts the shapes across the frame's bottom and
        // top edges, where erasing must bring back the graticule's own pixels.
        r.markerPosition[1] = int16_t(kv::screenLayout.height / 2); // at the bottom edge
        r.tracePosition[2] = int16_t(-kv::screenLayout.height / 2); // at the top edge
        kv::drawPositionMarkers(kv::DeviceKind::Live, r);
        kv::drawWindowMarker(r);
        const Pixels withMarkers = setPixels(screen);
        EXPECT_GT(withMarkers.size(), graticule.size());

        // The highlight inverts pixels around the marker at column 64 on row centre + 10: the
        // off-shape corner at column 67, three rows up, lights and the tip goes dark. A second
        // call restores the screen exactly.
        kv::highlightMarker(r, 2);
        const int y2 = kv::screenLayout.centre + 10;
        EXPECT_EQ(screen.pixel(67, y2 - 3), kv::graphicsState.foregroundIndex) << "off the shape: set";
        EXPECT_EQ(screen.pixel(64, y2), 0) << "on the shape: cleared";
        kv::highlightMarker(r, 2);
        EXPECT_EQ(setPixels(screen), withMarkers);

        kv::erasePositionMarkers(kv::DeviceKind::Live, r);
        kv::eraseWindowMarker(r);
        EXPECT_EQ(setPixels(screen), graticule);
    }
}

TEST(WindowMarker, ShowsTheMagnifiedPartOfThePage)
{
    struct Case {
        const char* what;
        Adapter adapter;
        int16_t magnification, start;
        int left, width; // screen column of the window and its width
    };
    // The window's left column is 70 plus magnifiedStart, and its width is 500 / magnification. A
    // start of 450 at five-fold is clamped to 400, so the window ends on column 570.
    const Case cases[] = {
        {"whole page", Adapter::vga, 1, 0, 70, 500},
        {"a fifth", Adapter::vga, 5, 150, 220, 100},
        {"start beyond the page end is clamped", Adapter::cga, 5, 450, 470, 100},
        {"a twentieth at the start", Adapter::cga, 20, 0, 70, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramScreen screen(c.adapter);
        kv::DeviceRecord r = scopeRecord();
        r.magnification = c.magnification;
        r.magnifiedStart = c.start;
        kv::drawWindowMarker(r);
        const int y = kv::screenLayout.bottom + 2;
        Pixels expected;
        // Each edge carries a 5-by-3 up-pointing shape centred on it two rows under the bottom. A
        // line on the row below joins the two shapes and reaches three columns past each edge.
        for (int edge : {c.left, c.left + c.width}) addShape(expected, {"..X..", ".XXX.", "XXXXX"}, edge - 2, y);
        for (int x = c.left - 3; x <= c.left + c.width + 3; ++x) expected.insert({x, y + 3});
        EXPECT_EQ(setPixels(screen), expected);
        kv::eraseWindowMarker(r);
        EXPECT_TRUE(setPixels(screen).empty());
    }
    ProgramScreen screen(Adapter::vga);
    kv::DeviceRecord r = scopeRecord();
    r.channelMode = 6;
    kv::drawWindowMarker(r);
    EXPECT_TRUE(setPixels(screen).empty()) << "no window in X-Y PLOT";
}

} // namespace
