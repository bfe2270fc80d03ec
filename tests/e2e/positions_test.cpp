// Positions, paging, zoom and the mouse on the running program against the instrument model, driven with
// the keys and the mouse as a user would, and checked on the screenshots and the text log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "host/png.h"
#include "support/host/run_program.h"

namespace {

// The VGA trace area: column c of 0 … 500 is x = 70 + c; rows 20 (top) to 276 (bottom), centre 148.
constexpr int kLeft = 70, kTop = 20, kCentre = 148, kBottom = 276;

struct Screen {
    pc::Frame frame;
    uint32_t at(int x, int y) const { return frame.pixels[size_t(y * frame.width + x)]; }
    // The rows of column x inside the trace area that hold neither the background nor the graticule's
    // colour (a trace), leaving out a crosshair row.
    std::vector<int> traceRows(int x, int crosshairRow = -1) const
    {
        const uint32_t background = at(600, 160), graticule = at(kLeft, 100);
        std::vector<int> rows;
        for (int y = kTop + 1; y < kBottom; ++y)
            if (y != crosshairRow && at(x, y) != background && at(x, y) != graticule) rows.push_back(y);
        return rows;
    }
    double meanTraceRow(int x, int crosshairRow) const
    {
        const std::vector<int> rows = traceRows(x, crosshairRow);
        double sum = 0;
        for (int y : rows) sum += y;
        return rows.empty() ? -1 : sum / double(rows.size());
    }
};

Screen screenshot(const kvtest::ProgramRun& run, const std::string& name)
{
    std::optional<pc::Frame> f = host::readPng(run.dir + "/" + name);
    EXPECT_TRUE(f) << name;
    return Screen{f ? *f : pc::Frame{}};
}

// A left-button drag of the pointer's corner from (x, y) through the rows given, in one column.
std::string dragDown(int x, int y, const std::vector<int>& rows)
{
    std::string s = "mouse move " + std::to_string(x) + " " + std::to_string(y) + "\nmouse down left\nwait 100 ms\n";
    for (int r : rows) s += "mouse move " + std::to_string(x) + " " + std::to_string(r) + "\nwait 100 ms\n";
    return s + "mouse up left\nwait 100 ms\nmouse move 300 200\nwait 500 ms\n";
}

TEST(PositionsProgram, DraggingAChannelMarkerMovesItsTraceByTheDraggedPixels)
{
    // Channel 1 at 0 V lies on the centre line. The keypad's 8 takes the crosshair's line to the top,
    // where it is not drawn. The pointer's cross is 5 pixels right of and below its corner: (61, 143)
    // puts it on channel 1's position marker at x 64 … 67; the drag goes 40 rows down.
    const std::string script = "wait 1 s\nkey 8\nkey 8\nkey 8\nkey 8\nmouse move 300 200\nwait 300 ms\n"
                               "screenshot $DIR/before.png\n" +
                               dragDown(61, 143, {163, 183}) + "screenshot $DIR/after.png\nquit\n";
    const auto run = kvtest::runProgram(script, {"--ch1", "dc:0"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Screen before = screenshot(run, "before.png"), after = screenshot(run, "after.png");
    // Columns without a dot of the graticule on the centre line.
    for (int x : {kLeft + 103, kLeft + 403}) {
        EXPECT_EQ(before.traceRows(x), std::vector<int>{kCentre}) << x;
        EXPECT_EQ(after.traceRows(x), std::vector<int>{kCentre + 40}) << "the trace moved 40 rows down " << x;
    }
    // The position marker went along: its point at x 67 stands on the trace's new row.
    EXPECT_EQ(after.at(67, kCentre + 40), after.at(kLeft, 100));
    EXPECT_EQ(after.at(67, kCentre), after.at(600, 160));
}

TEST(PositionsProgram, DraggingTheTriggerLevelMovesTheTriggerPointOnTheNextPass)
{
    // A 200 kHz sine of 0.5 V: two periods on the screen, the trigger point (rising edge through the
    // level) at its left edge. The level marker of channel 1 (x 59 … 62) goes 40 rows up.
    const std::string script = "wait 1 s\nkey 8\nkey 8\nkey 8\nkey 8\nmouse move 300 200\nwait 300 ms\n"
                               "screenshot $DIR/before.png\n" +
                               dragDown(54, 143, {123, 103}) + "screenshot $DIR/after.png\nquit\n";
    const auto run = kvtest::runProgram(script, {"--ch1", "sine:200000:0.5"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Screen before = screenshot(run, "before.png"), after = screenshot(run, "after.png");
    // The first column starts at the level: the centre before, 40 rows higher after; the sine rises about
    // two rows a column there.
    const auto near = [](const std::vector<int>& rows, int level) {
        if (rows.empty()) return false;
        for (int y : rows)
            if (std::abs(y - level) > 4) return false;
        return true;
    };
    EXPECT_TRUE(near(before.traceRows(kLeft + 1), kCentre));
    EXPECT_TRUE(near(after.traceRows(kLeft + 1), kCentre - 40)) << after.traceRows(kLeft + 1).front();
    EXPECT_EQ(after.at(60, kCentre - 40), after.at(kLeft, 100)) << "the level marker stands at the new level";
}

TEST(PositionsProgram, HoldPagingShowsEveryPartOfTheRecordOnceAndStopsAtItsEnds)
{
    // ONE SHOT (the first panel key), then PgDn to the record's start and PgUp to its end, each more often
    // than there are pages. At 1 µs a division a page of 500 samples spans 10 µs; the page step is 4
    // quarter pages.
    std::string script = "wait 500 ms\nmouse click left 40 300\nwait 1 s\n";
    for (int i = 0; i < 20; ++i) script += "key pgdn\n";
    for (int i = 0; i < 35; ++i) script += "key pgup\n";
    script += "quit\n";
    const auto run = kvtest::runProgram(script, {"--text-log", "$DIR/text.log", "--", "HOLD"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string log = run.file("text.log");
    std::vector<std::string> pages;
    std::vector<std::string> leftEdges;
    size_t at = log.find("Page   0.00");
    ASSERT_NE(at, std::string::npos);
    for (size_t p = log.find('\n', at); p != std::string::npos; p = log.find('\n', p + 1)) {
        const std::string line = log.substr(p + 1, log.find('\n', p + 1) - p - 1);
        if (line.starts_with("474 18 left-bottom 15 Page ")) pages.push_back(line.substr(27));
        if (line.starts_with("54 291 left-bottom 15 ")) leftEdges.push_back(line.substr(22));
    }
    std::vector<std::string> expected;
    char text[16];
    for (int q = -1; q >= -15; --q) {
        std::snprintf(text, sizeof text, "%6.2f", double(q));
        expected.push_back(text);
    }
    for (int q = -14; q <= 14; ++q) {
        std::snprintf(text, sizeof text, "%6.2f", double(q));
        expected.push_back(text);
    }
    EXPECT_EQ(pages, expected) << "each page once, none beyond the record's ends";
    ASSERT_FALSE(leftEdges.empty());
    EXPECT_NE(std::find(leftEdges.begin(), leftEdges.end(), "-150.00(\xC2\xB5sec)"), leftEdges.end())
        << "the first page starts at sample -7500";
    EXPECT_EQ(leftEdges.back(), "140.00(\xC2\xB5sec)") << "the last page starts 500 samples before sample 7500";
}

TEST(PositionsProgram, AZoomWindowOfOneHundredSamplesFillsTheScreenWithThem)
{
    // A 200 kHz sine of 2 V on HOLD; F6 three times steps channel 1 to the 8 V range, then ONE SHOT (the
    // first panel key). ZOOM (panel key at 540, 300), WINDOW: the cross starts at column 250; three steps
    // of 50 left (column 100), Enter, two right (column 200), Enter.
    std::string script = "wait 500 ms\nkey f6\nwait 100 ms\nkey f6\nwait 100 ms\nkey f6\nwait 100 ms\n"
                         "mouse click left 40 300\nwait 2 s\n";
    script += "mouse move 600 250\nwait 100 ms\nscreenshot $DIR/before.png\nmouse click left 540 300\nwait 100 ms\n"
              "key enter\nkey left\nkey left\nkey left\nkey enter\nkey right\nkey right\nkey enter\n"
              "mouse move 600 250\nwait 200 ms\nscreenshot $DIR/after.png\nquit\n";
    const auto run =
        kvtest::runProgram(script, {"--text-log", "$DIR/text.log", "--ch1", "sine:200000:2", "--", "HOLD"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string log = run.file("text.log");
    const size_t zoom = log.find("Select second point (use: cursor keys and Enter)");
    ASSERT_NE(zoom, std::string::npos);
    // 20 ns a sample: the screen now spans samples 100 … 200.
    EXPECT_NE(log.find("54 291 left-bottom 15 2.00(\xC2\xB5sec)", zoom), std::string::npos);
    EXPECT_NE(log.find("566 291 right-bottom 15 4.00", zoom), std::string::npos);
    const Screen before = screenshot(run, "before.png"), after = screenshot(run, "after.png");
    // Sample 100 + k was drawn in column 100 + k; now it starts column 5k + 1 and spans five columns.
    int compared = 0;
    for (int k = 1; k < 99; ++k) {
        const int was = kLeft + 100 + k, now = kLeft + 5 * (k - 1) + 1;
        if (was == 320 || now == 320) continue; // the crosshair's column
        const double a = before.meanTraceRow(was, kCentre), b = after.meanTraceRow(now, kCentre);
        if (a < 0 || b < 0) continue; // the trace on the crosshair's row
        EXPECT_NEAR(a, b, 2.0) << "sample " << 100 + k;
        ++compared;
    }
    EXPECT_GT(compared, 80);
    // The window marker under the graticule stands over columns 100 … 200 of the page.
    EXPECT_EQ(after.at(kLeft + 100, kBottom + 2), after.at(kLeft, 100));
    EXPECT_EQ(after.at(kLeft + 200, kBottom + 2), after.at(kLeft, 100));
    // Enough signal to see: the sine spans many rows before the zoom.
    EXPECT_GT(before.meanTraceRow(kLeft + 160, kCentre) - before.meanTraceRow(kLeft + 30, kCentre), 30);
}

TEST(PositionsProgram, ClicksOnMarkersCrosshairBarAndTracesLeaveNothingBehind)
{
    // LIVE keeps measuring 0 V and redrawing (F6 takes channel 1 off the automatic range, so that the
    // labels stay). Clicks with the pointer's cross on each marker, on both crosshair lines, on the view
    // bar and in the trace area; after each the pointer goes back to where it was for the first
    // screenshot, once the program has served the click (a click that comes during an acquisition is
    // served after it, and a drag puts the pointer back on the marker it took). The screen is the same
    // after every click, and after further passes.
    std::string script = "wait 500 ms\nkey f6\nwait 1 s\nmouse move 600 250\nwait 300 ms\nscreenshot $DIR/before.png\n";
    const int points[][2] = {{54, 143}, {59, 143}, {568, 143}, {573, 143}, {315, 60}, {200, 143},
                             {300, 274}, {150, 60}, {450, 230}, {65, 270}, {566, 25}};
    for (size_t i = 0; i < std::size(points); ++i)
        script += "mouse click left " + std::to_string(points[i][0]) + " " + std::to_string(points[i][1]) +
                  "\nwait 300 ms\nmouse move 600 250\nwait 150 ms\nscreenshot $DIR/click" + std::to_string(i) +
                  ".png\n";
    script += "wait 500 ms\nscreenshot $DIR/later.png\nquit\n";
    const auto run = kvtest::runProgram(script, {"--ch1", "dc:0"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Screen before = screenshot(run, "before.png");
    for (size_t i = 0; i < std::size(points); ++i)
        EXPECT_TRUE(screenshot(run, "click" + std::to_string(i) + ".png").frame.pixels == before.frame.pixels)
            << "click at " << points[i][0] << " " << points[i][1];
    EXPECT_TRUE(screenshot(run, "later.png").frame.pixels == before.frame.pixels);
}

} // namespace
