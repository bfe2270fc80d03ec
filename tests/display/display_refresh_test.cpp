// The device display refresh: which refresh runs, and the mouse cursor kept out of the redrawn area.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/display_refresh.h"
#include "display/meter_display.h"
#include "display/volt_measurements.h"
#include "platform/graph.h"
#include "support/display/trace_screen.h"

namespace {

using kvtest::TraceScreen;

// A trace refresh of a zero-level record leaves a trace in column 5 of the graticule.
bool traceInColumnFive(TraceScreen& screen)
{
    for (int y = kv::screenLayout.firstTraceRow; y <= kv::screenLayout.lastTraceRow; ++y)
        if (screen.pixel(kv::kGraticuleLeft + 5, y) != 0) return true;
    return false;
}

// The screens here show no graticule and, in black and white, the trace refresh takes the crosshair off
// before its sweep: that call is the moment the tests look at the cursor.
void prepare(TraceScreen& screen)
{
    kv::graphicsState.colourDisplay = false;
    kv::DeviceRecord& spectrum = screen.record(kv::DeviceKind::Spectrum);
    spectrum.spectrumDecibel[1] = spectrum.spectrumDecibel[2] = 1;
    kv::decibelSpectrum(1).fill(2048);
}
using pc::Adapter;

TEST(RefreshDeviceDisplay, TakesTheCursorOffOverTheGraticuleOnly)
{
    struct Case {
        int x, y;
        bool off;
    };
    // Large screen: the trace area is 60 < x < 570, 10 < y < 276.
    const Case cases[] = {
        {300, 150, true}, {61, 150, true},  {60, 150, false}, {569, 150, true}, {570, 150, false},
        {300, 11, true},  {300, 10, false}, {300, 275, true}, {300, 276, false}, {300, 320, false},
    };
    for (kv::DeviceKind device : {kv::DeviceKind::Live, kv::DeviceKind::Hold, kv::DeviceKind::Spectrum,
                                  kv::DeviceKind::Trans}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(int(device)) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
            TraceScreen screen(Adapter::vga, 2);
            prepare(screen);
            kv::shared.currentDevice = int16_t(device);
            screen.mouse->moveTo(c.x, c.y);
            kv::pollInput();
            ASSERT_TRUE(kv::mouseCursorOnScreen());
            const int under = screen.pixel(c.x, c.y); // the cursor's corner, inverted
            kv::refreshDeviceDisplay();
            EXPECT_TRUE(traceInColumnFive(screen));
            EXPECT_EQ(kv::mouseState.cursorHidden, false) << (c.off ? "shown again" : "never taken off");
            EXPECT_TRUE(kv::mouseCursorOnScreen());
            EXPECT_EQ(screen.pixel(c.x, c.y), under) << "the cursor is back";
        }
    }
}

TEST(RefreshDeviceDisplay, SmallScreenAndTheMeter)
{
    TraceScreen screen(Adapter::cga, 2);
    prepare(screen);
    screen.mouse->moveTo(300, 129);
    kv::pollInput();
    kv::refreshDeviceDisplay();
    EXPECT_TRUE(kv::mouseCursorOnScreen()) << "the small graticule ends at 130: taken off and put back";

    // The small meter of two displays ends at row 98: the cursor below it stays while the digits are drawn,
    // one over the digits goes and comes back.
    kv::shared.currentDevice = int16_t(kv::DeviceKind::Volt);
    kv::resetVoltMeasurements();
    screen.record(kv::DeviceKind::Volt).displayFunction[1] = kv::kSourceCh1;
    kv::drawMeterScreen();
    const kv::MeterPanelBounds m = kv::meterPanelBounds();
    EXPECT_EQ((std::vector<int>{m.left, m.right, m.top, m.bottom}), (std::vector<int>{36, 604, 8, 98}));
    for (int y : {129, 80}) {
        screen.mouse->moveTo(300, y);
        kv::pollInput();
        kv::refreshDeviceDisplay();
        EXPECT_TRUE(kv::mouseCursorOnScreen()) << y;
        EXPECT_NE(kv::voltMeasurements.lastDrawn[1], kv::kNeverDrawn) << "display 1 drawn";
        kv::invalidateDisplay(1);
    }
}

TEST(RefreshDeviceDisplay, WithoutAMouseOnlyRefreshes)
{
    TraceScreen screen(Adapter::vga);
    kv::shared.currentDevice = int16_t(kv::DeviceKind::Hold);
    kv::refreshDeviceDisplay();
    EXPECT_TRUE(traceInColumnFive(screen));
    EXPECT_FALSE(kv::mouseState.cursorHidden);
}

} // namespace
