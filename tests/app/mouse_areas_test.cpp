// The mouse areas of each device and what a click in each does.
#include <gtest/gtest.h>

#include "app/mouse_commands.h"
#include "dispatch_fixture.h"
#include "screen/mouse_areas.h"
#include "screen/screen_layout.h"

namespace {

using kv::MouseArea;
using kvtest::Calls;

struct MouseAreasTest : kvtest::DispatchFixture {
    const MouseArea& area(int a) { return kv::mouseAreas.areas[size_t(a)]; }
};

TEST_F(MouseAreasTest, TraceDevicesGetTheirLabelAreasAndXyPlotItsOwn)
{
    // VGA: graticule top 20, bottom 276, lower label row 291, text unit 6.
    ASSERT_EQ(kv::screenLayout.top, 20);
    ASSERT_EQ(kv::screenLayout.lowerLabelRow, 291);
    kv::mouseAreas.areas[14] = MouseArea{1, 2, 3, 4}; // left by the VOLT screen
    show(1).channelMode = 3;
    kv::setMouseAreas();
    EXPECT_EQ(area(1), (MouseArea{39, 57, 4, 26}));
    EXPECT_EQ(area(2), (MouseArea{576, 594, 4, 26}));
    EXPECT_EQ(area(3), (MouseArea{-4, 28, 16, 32}));
    EXPECT_EQ(area(4), (MouseArea{581, 613, 16, 32}));
    EXPECT_EQ(area(9), (MouseArea{-4, 44, 4, 282}));
    EXPECT_EQ(area(10), (MouseArea{581, 629, 4, 282}));
    EXPECT_EQ(area(11), (MouseArea{49, 562, 275, 287}));
    EXPECT_EQ(area(12), (MouseArea{52, 206, -2, 20}));
    EXPECT_EQ(area(13), (MouseArea{204, 310, -2, 20}));
    for (int a : {5, 8, 14, 21, 26, 27}) EXPECT_EQ(area(a), MouseArea{}) << a;
    record(1).channelMode = 6;
    kv::setMouseAreas();
    EXPECT_EQ(area(26), (MouseArea{358, 376, 275, 297}));
    EXPECT_EQ(area(27), (MouseArea{562, 597, 275, 287}));
    // Where areas overlap the first in area order counts: 12 before 13 at x 204 … 206.
    EXPECT_EQ(kv::mouseAreaAt(205, 10), 12);
    EXPECT_EQ(kv::mouseAreaAt(207, 10), 13);
    EXPECT_EQ(kv::mouseAreaAt(50, 10), 1) << "coupling before the range area around it";
    EXPECT_EQ(kv::mouseAreaAt(300, 150), 0);
}

TEST_F(MouseAreasTest, VoltKeepsTheMeterHeadingAreasAndClearsTheTraceOnes)
{
    show(1);
    kv::shared.currentDevice = 4;
    kv::switchDevice(false, false);
    // The meter headings of two displays: display 1's unit "V" and "TRUE RMS" on the heading row 58 … 65;
    // the headings of displays 3 … 6 are out of reach.
    EXPECT_EQ(area(3), (MouseArea{293, 302, 58, 65}));
    EXPECT_EQ(area(14), (MouseArea{54, 117, 58, 65}));
    for (int a : {5, 6, 7, 8, 16, 17, 18, 19}) EXPECT_EQ(area(a), MouseArea{}) << a;
    for (int a : {11, 13, 26, 27}) EXPECT_EQ(area(a), MouseArea{}) << a;
    // Meter top 10 and text unit 6 on VGA.
    EXPECT_EQ(area(1), (MouseArea{284, 308, 24, 46}));
    EXPECT_EQ(area(2), (MouseArea{568, 592, 24, 46}));
    EXPECT_EQ(area(9), (MouseArea{192, 280, 24, 46}));
    EXPECT_EQ(area(10), (MouseArea{476, 564, 24, 46}));
    EXPECT_EQ(area(12), (MouseArea{31, 599, -6, 16}));
}

TEST_F(MouseAreasTest, CouplingAreasInvertTheChannelTheModeShowsThere)
{
    struct Case {
        int16_t device, channelMode;
        int area;
        int channel; // whose coupling inverts; 0 none
    } cases[] = {
        {1, 1, 1, 1}, {1, 2, 1, 2}, {1, 6, 1, 2}, {1, 3, 2, 2}, {1, 1, 2, 0}, {1, 2, 2, 0},
        {1, 6, 26, 1}, {3, 7, 2, 2}, {4, 1, 2, 2}, {4, 2, 1, 1},
    };
    for (const Case& c : cases) {
        kv::DeviceRecord& r = show(c.device);
        r.channelMode = c.channelMode;
        r.couplingAc[1] = 0;
        r.couplingAc[2] = 0;
        clearLog();
        kv::resetLabelState(); // nothing drawn: labels brought up to date show on the screen
        EXPECT_EQ(kv::runMouseArea(c.area), c.channel != 0);
        for (int ch = 1; ch <= 2; ++ch)
            EXPECT_EQ(r.couplingAc[ch], ch == c.channel ? 1 : 0)
                << "device " << c.device << " mode " << c.channelMode << " area " << c.area << " channel " << ch;
        // VOLT's labels are its range headings; the scope devices write the changed coupling beside the graticule.
        EXPECT_EQ(calls, c.channel && c.device == 4 ? Calls{"drawRangeHeadings"} : Calls{});
        EXPECT_EQ(drewVerticalLabels(r), c.channel != 0 && c.device != 4) << "device " << c.device << " area " << c.area;
    }
}

// Which field of a record a menu changed when the user took the next item: true if it was the one meant.
using Changed = bool (*)(const kv::DeviceRecord& before, const kv::DeviceRecord& after);
template <int C>
bool unitOf(const kv::DeviceRecord& b, const kv::DeviceRecord& a)
{
    kv::DeviceRecord expected = b;
    expected.unitText[C] = a.unitText[C];
    return a.unitText[C].text() != b.unitText[C].text() && a == expected;
}
template <int C>
bool rangeOf(const kv::DeviceRecord& b, const kv::DeviceRecord& a)
{
    const bool changed = a.range[C] != b.range[C] || a.autoRange[C] != b.autoRange[C];
    return changed && a.range[3 - C] == b.range[3 - C] && a.autoRange[3 - C] == b.autoRange[3 - C];
}
bool decibelOf1(const kv::DeviceRecord& b, const kv::DeviceRecord& a)
{
    kv::DeviceRecord expected = b;
    expected.spectrumDecibel[1] ^= 1;
    return a == expected;
}

TEST_F(MouseAreasTest, MenusBehindTheAreasAndWhatIsRedrawnAfterThem)
{
    struct Case {
        int16_t device, layout, channelMode;
        int area;
        const char* popup; // a text the menu behind the area draws; nullptr: no menu of its own here
        Changed changed;   // the user takes a neighbouring item (Down or Up, Enter): what must change; nullptr:
                           // the user leaves with Esc and nothing changes
        Calls expected;    // the entry points reached, the redraws after the menu included
        bool labels;       // the vertical labels are drawn again after the area's action
        bool readouts = false; // the crosshair readouts are rewritten
    } cases[] = {
        {1, 2, 2, 3, "UNIT", unitOf<2>, {}, true},
        {3, 2, 1, 3, nullptr, decibelOf1, {}, true, true}, // dB and linear, no menu
        {4, 2, 1, 4, "UNIT", unitOf<2>, {"drawMeterHeadings"}, false},
        {4, 2, 1, 7, "UNIT", unitOf<5>, {"drawMeterHeadings"}, false},
        {4, 2, 1, 7, "UNIT", nullptr, {"drawMeterHeadings"}, false},
        {1, 2, 1, 7, nullptr, nullptr, {}, false},
        {1, 2, 6, 27, "UNIT", unitOf<1>, {}, true},
        {2, 2, 3, 10, "VOLTS/DIV", rangeOf<2>, {}, true, true},
        {1, 2, 6, 9, "VOLTS/DIV", rangeOf<2>, {}, true, true},
        {1, 2, 6, 11, "VOLTS/DIV", rangeOf<1>, {}, true},
        {1, 2, 6, 11, "VOLTS/DIV", nullptr, {}, true},
        {2, 2, 1, 11, "TIME/DIV", nullptr, {}, false},
        {5, 1, 1, 12, "STANDARD SETTINGS", nullptr, {}, false},
        {5, 2, 1, 13, "MEASURE MODE", nullptr, {}, false},
        {4, 2, 1, 16, "MEASURING", nullptr, {"refreshMeter", "drawMeterHeadings"}, false},
        {4, 2, 1, 21, "DISPLAY", nullptr, {"refreshMeter", "drawMeterHeadings"}, false},
        {2, 2, 1, 16, nullptr, nullptr, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("device " + std::to_string(c.device) + " area " + std::to_string(c.area));
        kv::DeviceRecord& r = show(c.device, c.layout);
        r.channelMode = c.channelMode;
        const kv::DeviceRecord before = r;
        clearLog();
        kv::resetLabelState(); // nothing drawn: labels brought up to date show on the screen
        if (c.popup && c.changed) {
            // A range list opens on AUTO, its last entry, so the user goes up from there.
            thenType(0, std::string_view(c.popup) == "UNIT" ? 0x50 : 0x48);
            thenType(13, 0x1C);
        } else if (c.popup) {
            thenType(27, 0x01);
        }
        kv::runMouseArea(c.area);
        EXPECT_TRUE(following.empty()) << "the menu took the keys typed";
        following.clear();
        if (c.popup) {
            EXPECT_TRUE(drewContaining(c.popup)) << c.popup;
        }
        if (c.changed) {
            EXPECT_TRUE(c.changed(before, r)) << "the field of the area's channel or display changed";
        } else {
            EXPECT_TRUE(r == before) << "Esc leaves the record";
        }
        // The trace refresh of SPECTRUM and the pending meter refresh are what refreshDeviceDisplay does.
        EXPECT_EQ(calls, c.expected);
        if (c.readouts) {
            EXPECT_TRUE(drewReadouts());
        }
        EXPECT_EQ(drewVerticalLabels(r), c.labels);
    }
    // Area 12 of the advanced layout is the device menu.
    show(2);
    thenType(0, 0x50);
    thenType(13, 0x1C);
    kv::runMouseArea(12);
    EXPECT_EQ(kv::shared.currentDevice, 3);
}

TEST_F(MouseAreasTest, AMeasureOrSourceChosenOnTheMeterRestartsThatDisplay)
{
    struct Case {
        int area;
        bool choose; // a neighbouring item taken; false: the list left with Esc
        int display;
    } cases[] = {{16, true, 3}, {16, false, 3}, {20, true, 1}, {21, true, 2}, {21, false, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE("area " + std::to_string(c.area) + (c.choose ? " chosen" : " left"));
        kv::DeviceRecord& r = show(4);
        r.displayCount = 2;
        kv::VoltMeasurementState& m = kv::voltMeasurements;
        for (int n = 1; n <= 6; ++n) {
            m.maxHold[n] = 5;
            m.minHold[n] = -5;
        }
        if (c.choose) {
            thenType(0, 0x50);
            thenType(13, 0x1C);
        } else {
            thenType(27, 0x01);
        }
        EXPECT_TRUE(kv::runMouseArea(c.area));
        following.clear();
        // The next source down from CH1 or CH2 (CH2, CH1 * CH2) is never a hold the refresh would fill again.
        for (int n = 1; n <= 6; ++n) {
            const bool restarted = c.choose && n == c.display;
            EXPECT_EQ(m.maxHold[n], restarted ? -kv::kNeverDrawn : 5) << "display " << n;
            EXPECT_EQ(m.minHold[n], restarted ? kv::kNeverDrawn : -5) << "display " << n;
        }
    }
}

} // namespace
