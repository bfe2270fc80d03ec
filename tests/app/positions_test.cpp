// Trace positions, markers, paging, zoom and the mouse drags, driven through the keys and the mouse of the
// running program's dispatch on a VGA screen (graticule top 20, centre 148, bottom 276, 256 rows high).
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "dispatch_fixture.h"
#include "display/crosshair.h"
#include "display/display_refresh.h"
#include "display/scope_markers.h"
#include "display/trace_render.h"
#include "modes/positions.h"
#include "platform/mouse.h"
#include "screen/mouse_areas.h"
#include "screen/mouse_cursor.h"
#include "screen/screen_layout.h"
#include "app/app_state.h"

namespace {

using kvtest::Calls;

constexpr uint8_t kIns = 0x52, kHome = 0x47, kEnd = 0x4F, kPgUp = 0x49, kPgDn = 0x51;
constexpr uint8_t kUp = 0x48, kLeft = 0x4B, kRight = 0x4D, kDown = 0x50;
constexpr int kHotSpot = 5; // the cursor's cross lies 5 pixels right of and below the pointer's corner

struct PositionsTest : kvtest::DispatchFixture {
    pc::Mouse* mouse = nullptr;

    void withMouse()
    {
        mouse = &pc::installMouse(pc.machine, 2);
        kv::initMouse();
    }

    // The position keys need the crosshair keys off (Ins).
    kv::DeviceRecord& showForPositions(int16_t device, int16_t layout = 2)
    {
        kv::DeviceRecord& r = show(device, layout);
        if (kv::app.keypadToggle) pressExtended(kIns);
        return r;
    }

    // A left press with the cursor's cross at (x, y), held while the pointer's cross moves through the
    // path, one point per poll of the drag, then released.
    void drag(int x, int y, const std::vector<std::pair<int, int>>& path)
    {
        mouse->moveTo(x - kHotSpot, y - kHotSpot);
        mouse->press(pc::leftButton);
        clearLog();
        kv::pollInput();
        ASSERT_EQ(kv::inputState.key, kv::kKeyEnter);
        std::deque<std::function<void()>> steps;
        for (const auto& point : path)
            steps.emplace_back([this, point] { mouse->moveTo(point.first - kHotSpot, point.second - kHotSpot); });
        steps.emplace_back([this] { mouse->release(pc::leftButton); });
        pc.host.onPump = [&] {
            if (--pumpsLeft < 0) throw pc::ProgramEnded{99};
            if (steps.empty()) return;
            steps.front()();
            steps.pop_front();
        };
        kv::dispatchKey();
        pc.host.onPump = [this] { feedAtPoll(); };
        // A press that started no drag leaves the path to the user: it is moved and released now.
        for (auto& step : steps) step();
        kv::discardInput();
    }
};

TEST_F(PositionsTest, KeypadDigitsMoveTheSelectedItemWithinTheTraceArea)
{
    const int h = kv::screenLayout.height;
    kv::DeviceRecord& r = showForPositions(2);
    kv::positions.selectedItem = 2;
    const int step = kv::crosshair.verticalStep;
    // Channel 1's position takes its level along; "3" and "9" go to the limits however far they are.
    r.tracePosition[1] = 10;
    r.markerPosition[1] = 20;
    struct Step {
        char key;
        int position, level;
    } steps[] = {{'2', 10 + step, 20 + step}, {'8', 10, 20}, {'3', h / 2, h / 2}, {'9', -h / 2, -h / 2},
                 {'7', 0, 0}};
    for (const Step& s : steps) {
        EXPECT_EQ(pressChar(s.key), Calls{}) << s.key;
        EXPECT_EQ(r.tracePosition[1], s.position) << s.key;
        EXPECT_EQ(r.markerPosition[1], s.level) << s.key;
    }
    // "6" selects the next item: channel 2's position, then its level alone.
    pressChar('6');
    pressChar('2');
    EXPECT_EQ(r.tracePosition[2], step);
    EXPECT_EQ(r.markerPosition[2], step);
    pressChar('6');
    pressChar('8');
    EXPECT_EQ(r.tracePosition[2], step);
    EXPECT_EQ(r.markerPosition[2], 0);
}

TEST_F(PositionsTest, FourAndSixWrapOverTheItemsTheDeviceShows)
{
    struct Case {
        int16_t device;
        char key;
        int16_t from, to;
    } cases[] = {
        {1, '6', 4, 1}, {1, '4', 1, 4}, {2, '6', 2, 3}, {3, '6', 3, 2}, {3, '4', 2, 3}, {5, '6', 3, 2}, {5, '4', 2, 3},
    };
    for (const Case& c : cases) {
        showForPositions(c.device);
        kv::positions.selectedItem = c.from;
        pressChar(c.key);
        EXPECT_EQ(kv::positions.selectedItem, c.to) << c.device << " " << c.key << " from " << c.from;
    }
    // LIVE in X-Y PLOT moves the plot sideways instead; "4" adds the horizontal step.
    kv::DeviceRecord& live = showForPositions(1);
    live.channelMode = 6;
    kv::positions.selectedItem = 2;
    pressChar('4');
    EXPECT_EQ(live.xyHorizontalPosition, 50);
    for (int i = 0; i < 8; ++i) pressChar('6');
    EXPECT_EQ(live.xyHorizontalPosition, -250) << "the plot stops at its limit";
    EXPECT_EQ(kv::positions.selectedItem, 2);
}

TEST_F(PositionsTest, StepKeysCycleTheVerticalHorizontalAndPageSteps)
{
    const int h = kv::screenLayout.height;
    kv::DeviceRecord& r = showForPositions(2);
    r.pageStep = 4;
    const std::array<int, 3> afterMinus[] = {{(h + 2) / 16, 25, 2}, {1, 1, 1}, {1, 1, 1}};
    for (const auto& expected : afterMinus) {
        pressChar('-');
        EXPECT_EQ((std::array<int, 3>{kv::crosshair.verticalStep, kv::crosshair.horizontalStep, r.pageStep}), expected);
    }
    pressChar('+');
    EXPECT_EQ((std::array<int, 3>{kv::crosshair.verticalStep, kv::crosshair.horizontalStep, r.pageStep}),
              (std::array<int, 3>{h / 16, 25, 2}));
    pressChar('+');
    EXPECT_EQ((std::array<int, 3>{kv::crosshair.verticalStep, kv::crosshair.horizontalStep, r.pageStep}),
              (std::array<int, 3>{h / 8, 50, 4}));
}

TEST_F(PositionsTest, HoldPagingShowsEveryPartOfTheRecordOnceAndStopsAtItsEnds)
{
    kv::DeviceRecord& r = showForPositions(2);
    r.pageStep = 4;
    r.magnification = 1;
    r.viewPosition = -60;
    // PgUp pages forward; each page shows samples 125·q … 125·q + 499.
    std::vector<int> firstSamples{r.viewPosition * 125};
    for (int i = 0; i < 40; ++i) {
        pressExtended(kPgUp);
        if (r.viewPosition * 125 == firstSamples.back()) continue;
        firstSamples.push_back(r.viewPosition * 125);
        EXPECT_EQ(drew("Page  14.00"), r.viewPosition == 56) << "the page text follows the page " << r.viewPosition;
    }
    ASSERT_EQ(firstSamples.size(), 30u);
    for (size_t i = 0; i < firstSamples.size(); ++i) EXPECT_EQ(firstSamples[i], -7500 + 500 * int(i)) << i;
    EXPECT_EQ(r.viewPosition, 56) << "the last page ends at sample 7500 and the view stays there";
    for (int i = 0; i < 40; ++i) pressExtended(kPgDn);
    EXPECT_EQ(r.viewPosition, -60);
    EXPECT_EQ(r.magnifiedStart, 0);
    // Magnified five times, the window walks over the page in steps of 50 columns, then over the next page;
    // at the record's end it stops at the last window.
    r.magnification = 5;
    r.viewPosition = 55;
    r.magnifiedStart = 0;
    std::vector<std::pair<int, int>> views;
    for (int i = 0; i < 12; ++i) {
        pressExtended(kPgUp);
        views.emplace_back(r.viewPosition, r.magnifiedStart);
    }
    const std::vector<std::pair<int, int>> expected{{55, 50},  {55, 100}, {55, 150}, {55, 200}, {55, 250}, {55, 300},
                                                    {55, 350}, {55, 400}, {56, 0},   {56, 50},  {56, 100}, {56, 150}};
    EXPECT_EQ(views, expected);
    pressExtended(kEnd);
    EXPECT_EQ(r.magnifiedStart, 400);
    pressExtended(kPgUp);
    EXPECT_EQ((std::pair<int, int>{r.viewPosition, r.magnifiedStart}), (std::pair<int, int>{56, 400}));
    pressExtended(kHome);
    EXPECT_EQ(r.magnifiedStart, 0);
    // The first page's start keeps the view where it is.
    r.viewPosition = -60;
    pressExtended(kPgDn);
    EXPECT_EQ((std::pair<int, int>{r.viewPosition, r.magnifiedStart}), (std::pair<int, int>{-60, 0}));
}

TEST_F(PositionsTest, PagingStaysWithinEachDevicesPages)
{
    struct Case {
        int16_t device;
        int16_t samples; // TRANS: the record's number of samples
        int first, last;
    } cases[] = {{1, 0, -4, 0}, {5, 1000, 0, 6}, {5, 7250, 0, 56}, {5, 300, 0, 0}, {5, 100, 0, 0}};
    for (const Case& c : cases) {
        kv::DeviceRecord& r = showForPositions(c.device);
        r.recordLength = c.samples;
        r.magnification = 1;
        r.pageStep = 1;
        for (int i = 0; i < 80; ++i) pressExtended(kPgUp);
        EXPECT_EQ(r.viewPosition, c.last) << c.device << " " << c.samples;
        for (int i = 0; i < 80; ++i) pressExtended(kPgDn);
        EXPECT_EQ(r.viewPosition, c.first) << c.device << " " << c.samples;
    }
    // SPECTRUM moves only the window within its one page.
    kv::DeviceRecord& s = showForPositions(3);
    s.magnification = 2;
    for (int i = 0; i < 10; ++i) pressExtended(kPgUp);
    EXPECT_EQ((std::pair<int, int>{s.viewPosition, s.magnifiedStart}), (std::pair<int, int>{0, 250}));
    pressExtended(kPgDn);
    EXPECT_EQ(s.magnifiedStart, 200);
}

TEST_F(PositionsTest, TransPagingRedrawsThePageLine)
{
    kv::DeviceRecord& r = showForPositions(5);
    r.recordLength = 2000;
    r.magnification = 1;
    r.pageStep = 2;
    pressExtended(kPgUp);
    EXPECT_EQ(r.viewPosition, 2);
    EXPECT_TRUE(drew("Page   0.50"));
    for (const kvtest::DrawnText& t : texts)
        EXPECT_FALSE(t.y == kv::screenLayout.lowerLabelRow && t.x < 300)
            << "the row with the data file stays: " << t.text;
    EXPECT_TRUE(drewReadouts());
}

TEST_F(PositionsTest, ZoomWindowPicksTwoPointsAndMagnifiesTheirColumns)
{
    kv::DeviceRecord& r = show(2);
    r.magnification = 1;
    r.magnifiedStart = 0;
    // ZOOM opens on WINDOW; the cross starts at column 250 on the centre line: three steps left to
    // column 100, Enter, two steps right to 200, Enter.
    for (auto [c, k] : std::vector<std::pair<uint8_t, uint8_t>>{{13, 0x1C}, {0, kLeft}, {0, kLeft}, {0, kLeft},
                                                                 {13, 0x1C}, {0, kRight}, {0, kRight}, {13, 0x1C}})
        thenType(c, k);
    EXPECT_EQ(pressEnterOn(6), Calls{});
    EXPECT_TRUE(drew("Select first point (use: cursor keys and Enter) "));
    EXPECT_TRUE(drew("Select second point (use: cursor keys and Enter)"));
    EXPECT_EQ(r.magnification, 5);
    EXPECT_EQ(r.magnifiedStart, 100);
    EXPECT_EQ(double(r.gain[1]), 1.0) << "both points on one row: no vertical zoom";
    // FULL (one item up) puts everything back.
    r.gain[2] = 3.0;
    r.tracePosition[1] = 40;
    thenType(0, kUp);
    thenType(13, 0x1C);
    pressEnterOn(6);
    EXPECT_EQ(r.magnification, 1);
    EXPECT_EQ(r.magnifiedStart, 0);
    EXPECT_EQ(double(r.gain[2]), 1.0);
    EXPECT_EQ(r.tracePosition[1], 0);
}

TEST_F(PositionsTest, ZoomWindowCancelledLeavesTheScreenAsItWas)
{
    show(2);
    const pc::Frame before = frame();
    const kv::DeviceRecord record = kv::recordOf(kv::DeviceKind::Hold);
    for (int esc : {1, 2}) {
        thenType(13, 0x1C);
        thenType(0, kUp);
        thenType(0, kLeft);
        if (esc == 2) {
            thenType(13, 0x1C);
            thenType(0, kDown);
            thenType(0, kDown);
        }
        thenType(27, 0x01);
        pressEnterOn(6);
        EXPECT_TRUE(record == kv::recordOf(kv::DeviceKind::Hold)) << "Esc at point " << esc;
        EXPECT_TRUE(frame().pixels == before.pixels) << "cross, rectangle and window gone after Esc at point " << esc;
    }
}

TEST_F(PositionsTest, DraggingAMarkerMovesItsTraceByTheDraggedPixels)
{
    withMouse();
    kv::DeviceRecord& r = show(2);
    r.tracePosition[1] = 0;
    r.markerPosition[1] = 10;
    const int centre = kv::screenLayout.centre;
    // The press lies 4 pixels below channel 1's position marker; the pointer is put onto the marker and the
    // marker follows it from there.
    drag(66, centre + 4, {{66, centre + 20}, {66, centre + 40}});
    EXPECT_EQ(r.tracePosition[1], 40);
    EXPECT_EQ(r.markerPosition[1], 50) << "the level goes along";
    EXPECT_EQ(kv::positions.selectedItem, 2);
    EXPECT_EQ(kv::mouseState.current.y + kHotSpot, centre + 4 + 40) << "the pointer ends where the drag took it";
    // The trigger level alone, dragged up past the top, stops at the limit.
    drag(60, centre + 50, {{60, centre}, {60, 0}});
    EXPECT_EQ(r.markerPosition[1], -128);
    EXPECT_EQ(r.tracePosition[1], 40);
    // A press 13 rows away from the marker is no marker hit.
    drag(66, centre + 40 + 13, {{66, centre + 90}});
    EXPECT_EQ(r.tracePosition[1], 40);
}

TEST_F(PositionsTest, TheCrosshairFollowsADragAndItsReadoutsFollow)
{
    withMouse();
    kv::DeviceRecord& r = show(2);
    r.crosshairColumn = 250;
    r.crosshairRow = 128;
    const int top = kv::screenLayout.top;
    drag(70 + 250, top + 60, {{70 + 300, top + 60}, {70 + 400, top + 100}, {600, 400}});
    EXPECT_EQ(r.crosshairColumn, 500) << "held to the graticule's edge";
    EXPECT_EQ(r.crosshairRow, 256);
    EXPECT_EQ(r.cursorCoordinates[1], 500);
    EXPECT_TRUE(drewReadouts());
}

TEST_F(PositionsTest, DraggingTheViewBarMovesTheMagnifiedWindow)
{
    withMouse();
    kv::DeviceRecord& r = show(2);
    r.magnification = 5;
    r.magnifiedStart = 100;
    r.viewPosition = 0;
    kv::drawWindowMarker(r);
    const int bar = kv::screenLayout.bottom + 3;
    // Grabbed 20 columns into the window and moved 150 columns right, then 80 back.
    drag(70 + 120, bar, {{70 + 270, bar}, {70 + 190, bar}});
    EXPECT_EQ(r.magnifiedStart, 170);
    EXPECT_EQ(kv::mouseState.current.x + kHotSpot, 70 + 170 + 20) << "the pointer follows the window";
}

TEST_F(PositionsTest, DraggingTheXyMarkMovesThePlotSideways)
{
    withMouse();
    kv::DeviceRecord& r = record(1);
    r.channelMode = 6;
    r.xyHorizontalPosition = 20;
    show(1);
    // The mark under the graticule stands at x = 320 − 20; grabbed 6 pixels beside it and moved 40
    // pixels right, then far beyond the graticule's right edge.
    const int bar = kv::screenLayout.bottom + 3;
    drag(306, bar, {{340, bar}});
    EXPECT_EQ(r.xyHorizontalPosition, -20);
    drag(345, bar, {{630, bar}});
    EXPECT_EQ(r.xyHorizontalPosition, -250) << "the pointer is held to the graticule: 320 − 570";
}

TEST_F(PositionsTest, AClickOnALabelRunsItsMouseArea)
{
    withMouse();
    // Channel 1's coupling sign beside the top of the graticule (area 1: x 39 … 57, y 4 … 26) toggles
    // its coupling; a click in the empty trace area does nothing.
    for (int16_t layout : {1, 2}) {
        record(1).couplingAc[1] = 1;
        kv::DeviceRecord& r = show(1, layout);
        drag(50 + kHotSpot, 15 + kHotSpot, {});
        EXPECT_EQ(r.couplingAc[1], 0) << layout;
        EXPECT_TRUE(drew("=")) << "the coupling label shows DC " << layout;
        drag(150, 60, {});
        EXPECT_EQ(r.couplingAc[1], 0) << layout;
    }
}

TEST_F(PositionsTest, TheCrosshairMovesCleanlyUnderTheMouseCursor)
{
    withMouse();
    const int away = pc::getMaxY() - 80;
    // The screen with the crosshair at column 300 and the cursor away from it.
    record(2).crosshairColumn = 300;
    show(2);
    mouse->moveTo(600, away);
    kv::pollInput();
    const pc::Frame expected = frame();
    // The same crosshair reached with the keypad's 6 while the cursor lies on its vertical line.
    record(2).crosshairColumn = 250;
    show(2);
    mouse->moveTo(70 + 250 - kHotSpot, 100);
    kv::pollInput();
    ASSERT_TRUE(kv::mouseCursorOnScreen());
    pressChar('6');
    mouse->moveTo(600, away);
    kv::pollInput();
    EXPECT_EQ(record(2).crosshairColumn, 300);
    EXPECT_TRUE(frame().pixels == expected.pixels) << "no piece of the old line stays under the cursor's place";
}

// A left click anywhere above the key panel and outside the labels' mouse areas leaves the screen as it
// was once the pointer has moved away again: no cursor, marker, highlight or crosshair remains where the
// click was, right after it and after the next refresh.
TEST_F(PositionsTest, ClicksLeaveNoTraceOfTheCursorOrAMarker)
{
    withMouse();
    for (int16_t layout : {1, 2}) {
        for (int16_t device = 1; device <= 5; ++device) {
            record(device).frozen = 1;
            show(device, layout);
            const int away = pc::getMaxY() - 80;
            mouse->moveTo(600, away);
            kv::pollInput();
            const pc::Frame before = frame();
            const int bandTop = pc::getMaxY() - (layout == 1 ? 56 : 60);
            // A grid over the screen, and the cross right on each marker, crosshair line and the view bar.
            std::vector<std::pair<int, int>> points;
            for (int y = 0; y < bandTop; y += 17)
                for (int x = 0; x < 630; x += 19) points.emplace_back(x, y);
            const kv::DeviceRecord& r = record(device);
            const int centre = kv::screenLayout.centre, top = kv::screenLayout.top, bottom = kv::screenLayout.bottom;
            for (int markerX : {59, 64, 573, 578}) points.emplace_back(markerX + 1 - kHotSpot, centre - kHotSpot);
            for (int y = top; y <= bottom; y += 40) points.emplace_back(70 + r.crosshairColumn - kHotSpot, y);
            for (int x = 70; x <= 570; x += 40) points.emplace_back(x, top + r.crosshairRow - kHotSpot);
            for (int x = 70; x <= 570; x += 25) points.emplace_back(x - kHotSpot, bottom + 3 - kHotSpot);
            for (auto [x, y] : points) {
                {
                    if (kv::mouseAreaAt(x, y) != 0 || y >= bandTop) continue;
                    clearLog();
                    mouse->moveTo(x, y);
                    kv::pollInput();
                    mouse->press(pc::leftButton);
                    mouse->release(pc::leftButton);
                    kv::pollInput();
                    ASSERT_EQ(kv::inputState.key, kv::kKeyEnter);
                    kv::dispatchKey();
                    mouse->moveTo(600, away);
                    kv::pollInput();
                    ASSERT_TRUE(frame().pixels == before.pixels)
                        << "layout " << layout << " device " << device << " click at " << x << " " << y;
                }
            }
            kv::refreshDeviceDisplay();
            EXPECT_TRUE(frame().pixels == before.pixels) << "layout " << layout << " device " << device << " refreshed";
        }
    }
}

} // namespace
