// The record changes of ZOOM WINDOW and FULL on the VGA trace area (top 20, centre 148, 256 rows high).
#include <gtest/gtest.h>

#include <cmath>

#include "model/device_record.h"
#include "modes/positions.h"
#include "screen/layer_reset.h"
#include "screen/screen_layout.h"

namespace {

struct ZoomWindowTest : ::testing::Test {
    kv::DeviceRecord r;
    void SetUp() override
    {
        kv::resetScreenLayer();
        ASSERT_EQ(kv::screenLayout.centre, 148);
        r.magnification = 1;
        r.magnifiedStart = 0;
        for (int k = 1; k <= 2; ++k) r.gain[k] = 1.0;
    }
};

TEST_F(ZoomWindowTest, ColumnsSetTheMagnificationAndTheWindowStart)
{
    struct Case {
        int magnification, start, c1, c2;
        int newMagnification, newStart;
    } cases[] = {
        {1, 0, 100, 200, 5, 100},   // 100 columns fill the screen: five times
        {1, 0, 200, 100, 5, 100},   // the points in either order
        {1, 0, 100, 103, 20, 100},  // at most 20
        {1, 0, 0, 333, 2, 0},       // 1.5 rounds to 2
        {1, 0, 10, 180, 4, 10},     // 2.94 rounds to 3, which 500 does not divide: 4
        {2, 100, 100, 300, 5, 150}, // the window moves by the left column over the old magnification
        {5, 400, 400, 500, 20, 475}, // the start stays inside the page at the new magnification
        {4, 200, 250, 250, 4, 200}, // equal columns: no horizontal zoom
    };
    for (const Case& c : cases) {
        r.magnification = int16_t(c.magnification);
        r.magnifiedStart = int16_t(c.start);
        kv::zoomWindow(r, false, c.c1, 148, c.c2, 148);
        EXPECT_EQ(r.magnification, c.newMagnification) << c.c1 << " " << c.c2;
        EXPECT_EQ(r.magnifiedStart, c.newStart) << c.c1 << " " << c.c2;
        EXPECT_EQ(double(r.gain[1]), 1.0) << "equal rows change no gain";
    }
}

// The row at which a signal of u pixels (at gain 1) is drawn: centre + p·max(|g|, 1) − u·g.
double rowOf(const kv::DeviceRecord& r, int k, double u)
{
    const double g = r.gain[k];
    return 148 + r.tracePosition[k] * std::max(std::abs(g), 1.0) - u * g;
}

TEST_F(ZoomWindowTest, RowsMagnifyEachChannelAndCentreTheRectangle)
{
    struct Case {
        double gain;
        int position, y1, y2;
        double newGain;
    } cases[] = {
        {1, 0, 84, 212, 2},     // the middle half: twice, already centred
        {1, 0, 20, 84, 4},      // the top quarter comes to the middle
        {-0.5, 10, 100, 228, -2}, // a gain below 1 counts as 1 and keeps its sign
        {2, -20, 140, 204, 5},  // at most the largest GAIN
    };
    for (const Case& c : cases) {
        r.gain[1] = c.gain;
        r.tracePosition[1] = int16_t(c.position);
        // The signal shown at the rectangle's middle before the zoom …
        const double base = 148 + c.position * (std::abs(c.gain) >= 1 ? std::abs(c.gain) : 1.0);
        const double middle = (c.y1 + c.y2) / 2.0;
        const double u = (base - middle) / c.gain;
        kv::zoomWindow(r, false, 250, c.y1, 250, c.y2);
        EXPECT_DOUBLE_EQ(double(r.gain[1]), c.newGain) << c.gain << " " << c.y1;
        // … is on the centre line after it (within the rounding of the position to whole pixels).
        EXPECT_NEAR(rowOf(r, 1, u), 148, std::abs(c.newGain) / 2 + 1e-9) << c.gain << " " << c.y1;
        EXPECT_EQ(r.magnification, 1) << "equal columns: no horizontal zoom";
    }
    // Equal rows leave the gains as they are.
    r.gain[1] = 2.0;
    r.tracePosition[1] = 7;
    kv::zoomWindow(r, false, 100, 150, 300, 150);
    EXPECT_EQ(double(r.gain[1]), 2.0);
    EXPECT_EQ(r.tracePosition[1], 7);
}

TEST_F(ZoomWindowTest, XyPlotZoomsBothAxesOfThePlotAndFullResetsEverything)
{
    r.channelMode = 6;
    r.xyHorizontalPosition = 0;
    r.xyVerticalPosition = 0;
    // Columns 100 … 200 (x 170 … 270): five times wider; the signal at x 220 comes to the plot's middle, 320.
    kv::zoomWindow(r, true, 100, 116, 200, 180);
    EXPECT_EQ(double(r.gain[1]), 5.0);
    EXPECT_EQ(r.xyHorizontalPosition, -100);
    EXPECT_EQ(double(r.gain[2]), 4.0);
    EXPECT_EQ(r.xyVerticalPosition, 148 - 148);
    EXPECT_EQ(r.magnification, 1) << "the plot has no time axis";
    kv::zoomFull(r, true);
    EXPECT_EQ(double(r.gain[1]), 1.0);
    EXPECT_EQ(double(r.gain[2]), 1.0);
    EXPECT_EQ(r.xyHorizontalPosition, 0);
    EXPECT_EQ(r.xyVerticalPosition, 0);
}

} // namespace
