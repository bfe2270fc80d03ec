// The crosshair: its lines in the cursor plane, the moves of the keypad codes, the reference and the
// readouts of every trace device.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "display/crosshair.h"
#include "display/graticule.h"
#include "platform/graph.h"
#include "support/display/trace_screen.h"
#include "model/preferences.h"

namespace {

using kv::DeviceKind;
using kvtest::TraceScreen;
using pc::Adapter;

// Every pixel of the screen, as the adapter shows it.
std::vector<int> screenPixels(TraceScreen& screen)
{
    // Pixels are read row by row into a 640 by 350 vector, so pixel (x, y) sits at index y * 640 +
    // x, the index every snapshot comparison below uses.
    std::vector<int> out;
    out.reserve(640 * 350);
    for (int y = 0; y < 350; ++y)
        for (int x = 0; x < 640; ++x) out.push_back(screen.pixel(x, y));
    return out;
}

// A screen with the graticule drawn and a LIVE record whose crosshair starts where the defaults put it.
struct CrosshairScreen : TraceScreen {
    // The graticule is drawn before the crosshairs are placed, so every snapshot a test takes
    // already holds the frame and grid that the crosshair must leave alone.
    explicit CrosshairScreen(Adapter adapter = Adapter::vga) : TraceScreen(adapter)
    {
        kv::drawGraticule();
        // Device kinds 1 to 5 all get the same starting crosshair, so a test can switch
        // kv::shared.currentDevice without first setting that record up.
        for (int d = 1; d <= 5; ++d) place(record(DeviceKind(d)));
    }
    void place(kv::DeviceRecord& r)
    {
        // The row is half the layout height; the toggle test finds the horizontal line at top +
        // 128, so with this layout the centre row is 128.
        const int16_t centre = int16_t(kv::screenLayout.height / 2);
        r.crosshairColumn = 250;
        r.crosshairRow = centre;
        // Index 1 is the column the X-Y readout uses and matches the crosshair column. Indices 2
        // and 3 are the reference column and row, and 4 is the reference's X-Y column. These are
        // the same values that Home restores in the Home test.
        r.cursorCoordinates[1] = 250;
        r.cursorCoordinates[2] = 0;
        r.cursorCoordinates[3] = centre;
        r.cursorCoordinates[4] = 250;
    }
};

TEST(Crosshair, ToggleTwiceLeavesTheScreenAsItWasAndDrawsOnlyTheCursorPlane)
{
    // Each display kind runs on a fresh screen, because colour decides which planes the toggle
    // inverts.
    for (bool colour : {true, false}) {
        SCOPED_TRACE(colour ? "colour" : "black and white");
        CrosshairScreen screen;
        kv::graphicsState.colourDisplay = colour;
        pc::setColor(kv::graphicsState.foregroundIndex);
        // A diagonal line under the crosshair's path gives the toggle non-background pixels to
        // invert, so a toggle that touched more than the cursor plane would show up in colour.
        pc::line(100, 30, 500, 200); // something under the lines
        const std::vector<int> before = screenPixels(screen);
        kv::toggleCrosshair();
        const int top = kv::screenLayout.top;
        // This is the XOR of the pixel index before and after the toggle. It names exactly the
        // planes that were flipped, and it is 0 where nothing changed.
        auto changed = [&](int x, int y) { return screen.pixel(x, y) ^ before[size_t(y * 640 + x)]; };
        // With colour only the cursor plane is toggled, so traces and graticule keep their pixels.
        const int toggled = colour ? 8 : 15;
        // The vertical line runs from top + 2 to top + 254 at x 320, which is column 250 plus the
        // graticule's left edge at 70. At row top + 128 it crosses the horizontal line, is
        // inverted twice, and so comes back unchanged.
        for (int y = top + 2; y <= top + 254; ++y) EXPECT_EQ(changed(320, y), y == top + 128 ? 0 : toggled) << y;
        // The horizontal line spans x 72 to 568 on the centre row, again with the crossing at x
        // 320 left at 0.
        for (int x = 72; x <= 568; ++x) EXPECT_EQ(changed(x, top + 128), x == 320 ? 0 : toggled) << x;
        // The frame rows at top and top + 256 and the frame columns 70 and 570 lie just outside
        // both lines and must not change.
        EXPECT_EQ(changed(320, top), 0) << "the frame stays";
        EXPECT_EQ(changed(320, top + 256), 0);
        EXPECT_EQ(changed(70, top + 128), 0);
        EXPECT_EQ(changed(570, top + 128), 0);
        EXPECT_EQ(screen.pixel(70, top + 128), before[size_t((top + 128) * 640 + 70)]) << "the frame is left alone";
        EXPECT_EQ(screen.pixel(570, top + 128), before[size_t((top + 128) * 640 + 570)]);
        kv::toggleCrosshair();
        // A second toggle must give back every pixel of the screen. That holds only if the toggle
        // is a pure XOR of the same pixels both times.
        EXPECT_EQ(screenPixels(screen), before);
    }
}

// Each case starts from a crosshair and reference, presses codes and expects the crosshair where it lands;
// the screen then holds exactly that crosshair (taking it off gives back the bare screen).
TEST(Crosshair, KeysMoveByTheirStepsAndStayOnTheGraticule)
{
    // c and r are where the crosshair starts and c0 and r0 the reference. codes are the keys
    // pressed in order, and endC and endR are where the crosshair must end. The two flags say
    // whether each line differs from the bare screen at the end.
    struct Case {
        const char* what;
        int c, r, c0, r0;
        std::vector<int> codes;
        int endC, endR;
        bool verticalShown, horizontalShown;
    } cases[] = {
        {"End from start-up: column 0 hides the vertical line", 250, 128, 0, 128, {79}, 0, 128, false, true},
        {"Right stops at 500", 480, 128, 0, 128, {77}, 500, 128, false, true},
        {"and Left comes back at 450", 480, 128, 0, 128, {77, 75}, 450, 128, true, true},
        {"Left stops at 0", 30, 128, 0, 128, {75}, 0, 128, false, true},
        {"Up and Down by (256 + 2) div 8", 250, 128, 0, 128, {72, 72, 80}, 250, 96, true, true},
        {"Up stops at row 0", 250, 20, 0, 128, {72}, 250, 0, true, false},
        {"Down stops at the height", 250, 240, 0, 128, {80}, 250, 256, true, false},
        {"PgUp mirrors the row about the reference", 250, 100, 0, 128, {73}, 250, 156, true, true},
        {"a mirrored row beyond the bottom stops at h", 250, 0, 0, 200, {73}, 250, 256, true, false},
        {"PgDn mirrors the column", 300, 128, 200, 128, {81}, 100, 128, true, true},
        {"a mirrored column before the left edge stops at 0", 450, 128, 200, 128, {81}, 0, 128, false, true},
        {"Home and the reference codes do not move it", 300, 100, 0, 128, {71, 82, 83, 114}, 300, 100, true, true},
        {"an unknown code does nothing", 300, 100, 0, 128, {42}, 300, 100, true, true},
    };
    // Every case runs on each device that has a crosshair; VOLT has none and is tested on its own
    // below.
    for (DeviceKind device : {DeviceKind::Live, DeviceKind::Hold, DeviceKind::Spectrum, DeviceKind::Trans}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " on device " + std::to_string(int(device)));
            CrosshairScreen screen;
            kv::shared.currentDevice = int16_t(device);
            kv::DeviceRecord& r = screen.record(device);
            // The X-Y column starts equal to the start column, so the check after the keys can
            // tell a followed move from an untouched value.
            r.crosshairColumn = int16_t(c.c), r.crosshairRow = int16_t(c.r), r.cursorCoordinates[1] = int16_t(c.c);
            r.cursorCoordinates[2] = int16_t(c.c0), r.cursorCoordinates[3] = int16_t(c.r0);
            // The snapshot is taken before the toggle, so after the moves and the toggle off the
            // trace area must match it again.
            const std::vector<int> bare = screenPixels(screen);
            kv::toggleCrosshair();
            // Worked steps: Up and Down move by (256 + 2) div 8 = 32 rows, so 128 goes to 96, then
            // 64, then back to 96. Right from 480 stops at 500, and Left from there lands at 450,
            // a 50-column step. PgUp mirrors row 100 about reference 128 to 156. PgDn mirrors
            // column 450 about 200 to -50, which stops at 0.
            for (int code : c.codes) kv::crosshairKey(code);
            EXPECT_EQ(r.crosshairColumn, c.endC);
            EXPECT_EQ(r.crosshairRow, c.endR);
            // The X-Y column follows every horizontal move; End returns it to the reference's.
            const bool end = std::find(c.codes.begin(), c.codes.end(), 79) != c.codes.end();
            EXPECT_EQ(r.cursorCoordinates[1], end ? r.cursorCoordinates[4] : c.endC);
            const int top = kv::screenLayout.top;
            auto shown = [&](int x, int y) { return screen.pixel(x, y) != bare[size_t(y * 640 + x)]; };
            // The vertical line is probed at x = 70 + column, 30 or 200 rows below top so the
            // probe stays off the horizontal line. Columns 0 and 500 fall on the frame at x 70 and
            // 570, where no line shows.
            EXPECT_EQ(shown(70 + c.endC, top + (c.endR > 100 ? 30 : 200)), c.verticalShown);
            // The horizontal line is probed at x 300, or at x 200 when the crosshair itself is at
            // column 300, so the probe never lands on the crossing. Rows 0 and 256 fall on the
            // frame rows, where no line shows.
            EXPECT_EQ(shown(c.endC == 300 ? 200 : 300, top + c.endR), c.horizontalShown);
            // Toggling off must restore the trace area even after several moves, so the moves must
            // leave exactly one crosshair drawn.
            kv::toggleCrosshair();
            // The readouts above and below the graticule changed; the trace area is bare again.
            for (int y = top; y <= kv::screenLayout.bottom; ++y)
                for (int x = 70; x <= 570; ++x)
                    ASSERT_EQ(screen.pixel(x, y), bare[size_t(y * 640 + x)]) << x << "," << y;
        }
    }
}

TEST(Crosshair, VoltHasNone)
{
    // On VOLT the toggle, a Right key and a readout refresh all leave every pixel as it was, and
    // the record's column stays at its starting 250.
    CrosshairScreen screen;
    kv::shared.currentDevice = int16_t(DeviceKind::Volt);
    const std::vector<int> before = screenPixels(screen);
    kv::toggleCrosshair();
    kv::crosshairKey(77);
    kv::refreshReadouts(79);
    EXPECT_EQ(screenPixels(screen), before);
    EXPECT_EQ(screen.record(DeviceKind::Volt).crosshairColumn, 250);
}

TEST(Crosshair, HomeReturnsTheReferenceToItsPlaceAndClearsTheOffsets)
{
    CrosshairScreen screen;
    kv::DeviceRecord& r = screen.record();
    // With the crosshair at column 300, row 40 and view position -2, code 83 takes the reference
    // at that spot.
    r.crosshairColumn = 300, r.crosshairRow = 40, r.cursorCoordinates[1] = 300, r.viewPosition = -2;
    // Code 83 copies the crosshair column, row and X-Y column into indices 2, 3 and 4 and leaves a
    // nonzero first readout offset.
    kv::crosshairKey(83);
    EXPECT_EQ(r.cursorCoordinates[2], 300);
    EXPECT_EQ(r.cursorCoordinates[3], 40);
    EXPECT_EQ(r.cursorCoordinates[4], 300);
    EXPECT_NE(double(r.readoutOffsets[1]), 0.0);
    // Home (71) puts the reference back to column 0, row 128 and X-Y column 250 and zeroes all
    // five readout offsets, but does not move the crosshair itself.
    kv::crosshairKey(71);
    EXPECT_EQ(r.cursorCoordinates[2], 0);
    EXPECT_EQ(r.cursorCoordinates[3], 128);
    EXPECT_EQ(r.cursorCoordinates[4], 250);
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(double(r.readoutOffsets[k]), 0.0) << k;
    EXPECT_EQ(r.crosshairColumn, 300);
}

// The readout texts of a record: what is set up, then what the places show ("" cleared, kept untouched).
TEST(Readouts, AbsoluteAndRelativeValuesOfEveryDevice)
{
    using kv::DeviceRecord;
    // kept marks a place the readout leaves untouched. Only places whose expectation differs from
    // this marker are compared.
    const std::string kept = kv::kReadoutKept;
    struct Case {
        const char* what;
        DeviceKind device;
        // setUp runs on a freshly placed record (column 250, centre row, reference at column 0)
        // before readoutTexts is asked, so each case states only what differs.
        void (*setUp)(DeviceRecord&);
        std::string channel1, channel2, horizontal;
    } cases[] = {
        // LIVE and HOLD: 0.5 ms a screen at time/div index 7; 20 V full scale over half the height (128 px).
        {"start-up place: 250 of 500 columns", DeviceKind::Live, [](DeviceRecord& r) { r.timeBase = 7; },
         " 0.000 ", "", " 0.250ms"},
        {"32 pixels up", DeviceKind::Live, [](DeviceRecord& r) { r.crosshairRow = 96; }, " 5.000 ", "", kept},
        {"UNITS/OFFSET below a tenth reads in milli", DeviceKind::Live,
         [](DeviceRecord& r) { r.unitsOffset[1] = -0.05; }, "-50.00m", "", kept},
        {"position at GAIN 2", DeviceKind::Live,
         [](DeviceRecord& r) { r.crosshairRow = 96, r.tracePosition[1] = 64, r.gain[1] = 2.0; }, " 12.50 ", "", kept},
        {"position at GAIN 0.5", DeviceKind::Live,
         [](DeviceRecord& r) { r.crosshairRow = 96, r.tracePosition[1] = 64, r.gain[1] = 0.5; }, " 30.00 ", "", kept},
        {"inverted channel", DeviceKind::Live,
         [](DeviceRecord& r) { r.crosshairRow = 96, r.tracePosition[1] = 64, r.gain[1] = -1.0; }, "-15.00 ", "", kept},
        {"DC LEVEL and UNITS/VOLT", DeviceKind::Live,
         [](DeviceRecord& r) { r.crosshairRow = 96, r.dcLevel[1] = 1.0, r.unitsPerVolt[1] = 2.0; }, " 11.00 ", "", kept},
        {"CH 2 in ohm mode reads the ohm range; time/div 1 runs as 2", DeviceKind::Live,
         [](DeviceRecord& r) {
             // With channelMode 2 the channel 1 place is cleared and only channel 2 is written;
             // its 32-pixel rise reads 250.0 in ohm mode at range 3.
             r.channelMode = 2, r.ch2InputMode = 3, r.range[2] = 3, r.crosshairRow = 96, r.timeBase = 1;
         },
         "", " 250.0 ", " 5.000\xE6s"},
        {"ALTERNATE keeps time/div 1; COMPARE-like: both channels", DeviceKind::Live,
         [](DeviceRecord& r) { r.channelMode = 7, r.timeBase = 1, r.crosshairRow = 0; }, " 20.00 ", " 20.00 ",
         " 2.500\xE6s"},
        {"COMPARE shows both channels", DeviceKind::Hold, [](DeviceRecord& r) { r.channelMode = 5; }, " 0.000 ",
         " 0.000 ", kept},
        {"reference set, then 50 columns right at 0.5 ms a screen", DeviceKind::Live,
         [](DeviceRecord& r) {
             // Row 100 at trace position 40 becomes the reference. The crosshair then moves 50
             // columns right and 64 rows up.
             r.timeBase = 7, r.tracePosition[1] = 40, r.crosshairRow = 100;
             kv::setReference(DeviceKind::Live, r);
             // 64 rows at 20 V over 128 rows reads 10.00. 50 of 500 columns at 0.5 ms a screen is
             // a tenth of it, 50 microseconds.
             r.crosshairColumn = 300, r.crosshairRow = 36;
         },
         " 10.00 ", "", " 50.00\xE6s"},
        {"the reference read at once is 0", DeviceKind::Hold,
         [](DeviceRecord& r) {
             // Every setting that shifts the view or scales the channels is changed before the
             // reference is taken. A reading at that same spot must still come out as 0 on both
             // channels and on the time axis.
             r.timeBase = 7, r.viewPosition = 6, r.magnification = 5, r.magnifiedStart = 100, r.channelMode = 3;
             r.tracePosition[2] = -30, r.dcLevel[2] = 0.5, r.crosshairColumn = 123, r.crosshairRow = 17;
             kv::setReference(DeviceKind::Hold, r);
         },
         " 0.000 ", " 0.000 ", " 0.000 s"},
        {"paging after the reference keeps a true difference", DeviceKind::Hold,
         [](DeviceRecord& r) {
             r.timeBase = 7;
             kv::setReference(DeviceKind::Hold, r);
             // Four view steps after the reference read 0.500ms, one whole screen of 500 columns.
             // So each view step is a quarter screen of 125 columns, and it enters the difference.
             r.viewPosition = 4;
         },
         kept, kept, " 0.500ms"},
        {"magnified window", DeviceKind::Hold,
         [](DeviceRecord& r) { r.timeBase = 7, r.magnification = 10, r.magnifiedStart = 100; }, kept, kept,
         " 0.125ms"},
        {"LIVE X-Y PLOT: X by the X-Y column over 250, Y by the row, no time", DeviceKind::Live,
         [](DeviceRecord& r) { r.channelMode = 6, r.cursorCoordinates[1] = 300, r.crosshairRow = 96; }, " 4.000 ",
         " 5.000 ", kept},
        {"X-Y PLOT reference", DeviceKind::Live,
         [](DeviceRecord& r) {
             // The X-Y positions are moved before the reference, so the reference must absorb them
             // and read 0 on both channels.
             r.channelMode = 6, r.xyHorizontalPosition = 20, r.xyVerticalPosition = -12;
             r.cursorCoordinates[1] = 300, r.crosshairRow = 96;
             kv::setReference(DeviceKind::Live, r);
         },
         " 0.000 ", " 0.000 ", kept},
        {"HOLD in X-Y PLOT keeps the channel places and writes the time", DeviceKind::Hold,
         [](DeviceRecord& r) { r.channelMode = 6, r.timeBase = 7; }, kept, kept, " 0.250ms"},
        // SPECTRUM at frequency range 10: 195.3125 Hz a column.
        {"linear frequency and channel", DeviceKind::Spectrum, [](DeviceRecord& r) { r.timeBase = 10; },
         " 10.00  V", "", " 48.82kHz"},
        {"linear channel below a tenth", DeviceKind::Spectrum,
         [](DeviceRecord& r) { r.timeBase = 10, r.unitsOffset[1] = -10.05, r.crosshairColumn = 0; }, "-50.00m V", "",
         " 0.000 Hz"},
        {"dB channel: 40 dB over the height", DeviceKind::Spectrum,
         [](DeviceRecord& r) { r.spectrumDecibel[1] = 1, r.crosshairRow = 0, r.crosshairColumn = 1; }, " 26.02 dB", "",
         kept},
        {"dB with UNITS/VOLT 0 reads it as 0 dB", DeviceKind::Spectrum,
         [](DeviceRecord& r) { r.spectrumDecibel[1] = 1, r.unitsPerVolt[1] = 0.0; }, " 6.021 dB", "", kept},
        {"log axis at column 500 ignores the reference", DeviceKind::Spectrum,
         [](DeviceRecord& r) {
             // On the log axis the reference taken at column 100 is not subtracted: column 500
             // reads 500 × 195.3125 Hz = 97656 Hz, shown as 97.65kHz.
             r.timeBase = 10, r.spectrumLogAxis = 1, r.crosshairColumn = 100;
             kv::setReference(DeviceKind::Spectrum, r);
             r.crosshairColumn = 500;
         },
         kept, kept, " 97.65kHz"},
        {"SPECTRUM reference reads 0", DeviceKind::Spectrum,
         [](DeviceRecord& r) {
             // Magnification, dB on channel 2 and a trace position are all set before the
             // reference, which must still read 0 in volts, in dB and in Hz.
             r.timeBase = 10, r.channelMode = 3, r.spectrumDecibel[2] = 1, r.magnification = 4, r.magnifiedStart = 50;
             r.tracePosition[1] = 10, r.crosshairColumn = 77, r.crosshairRow = 33;
             kv::setReference(DeviceKind::Spectrum, r);
         },
         " 0.000  V", " 0.000 dB", " 0.000 Hz"},
        {"spectrum from a HOLD record at 0.5 ms a screen: 976.5625 Hz a column", DeviceKind::Spectrum,
         [](DeviceRecord& r) { r.spectrumFromHold = 1, r.holdTimeBase = 7, r.crosshairColumn = 2; }, kept, kept,
         " 1.953kHz"},
        // TRANS: sample numbers.
        {"TRANS reference at sample 1000, crosshair at 1250", DeviceKind::Trans,
         [](DeviceRecord& r) {
             // View position 8 is 8 × 125 = 1000 samples, so the reference at column 0 is sample
             // 1000. Column 250 is then sample 1250, read as 250 from the reference.
             r.viewPosition = 8, r.crosshairColumn = 0;
             kv::setReference(DeviceKind::Trans, r);
             r.crosshairColumn = 250, r.crosshairRow = 96;
         },
         " 5.000 ", "", "no.   250"},
        {"TRANS magnified", DeviceKind::Trans,
         [](DeviceRecord& r) { r.magnification = 2, r.magnifiedStart = 300, r.crosshairColumn = 101; }, kept, kept,
         "no.   300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new screen for every case keeps a reference set in one case from carrying over to the
        // next.
        CrosshairScreen screen;
        DeviceRecord& r = screen.record(c.device);
        c.setUp(r);
        // Worked numbers: the magnified window at start 100, column 250 and magnification 10 is
        // column 100 + 250 / 10 = 125, a quarter of 0.5 ms, shown as 0.125ms. The linear spectrum
        // at column 250 is 250 × 195.3125 = 48828 Hz, shown as 48.82kHz.
        const kv::ReadoutTexts t = kv::readoutTexts(c.device, r);
        if (c.channel1 != kept) { EXPECT_EQ(t.channel1, c.channel1); }
        if (c.channel2 != kept) { EXPECT_EQ(t.channel2, c.channel2); }
        if (c.horizontal != kept) { EXPECT_EQ(t.horizontal, c.horizontal); }
    }
}

TEST(Readouts, XyPlotOutsideLiveLeavesTheChannelPlacesAlone)
{
    // A HOLD record in X-Y PLOT keeps both channel places, while a LIVE record in its default mode
    // clears the channel 2 place.
    CrosshairScreen screen;
    kv::DeviceRecord& r = screen.record(DeviceKind::Hold);
    r.channelMode = 6;
    const kv::ReadoutTexts t = kv::readoutTexts(DeviceKind::Hold, r);
    EXPECT_EQ(t.channel1, kv::kReadoutKept);
    EXPECT_EQ(t.channel2, kv::kReadoutKept);
    const kv::ReadoutTexts live = kv::readoutTexts(DeviceKind::Live, screen.record(DeviceKind::Live));
    EXPECT_EQ(live.channel2, "") << "CH 1 clears the channel 2 place";
}

TEST(Readouts, TransDateAndTimeOfTheSample)
{
    CrosshairScreen screen;
    kv::DeviceRecord& r = screen.record(DeviceKind::Trans);
    // Measured on 28 February 2024 at 23:59:59 and 50 hundredths.
    r.measuredDate[1] = 2024, r.measuredDate[2] = 2, r.measuredDate[3] = 28;
    r.measuredTime[1] = 23, r.measuredTime[2] = 59, r.measuredTime[3] = 59, r.measuredTime[4] = 50;
    r.sampleInterval = 0.01; // the data were recorded at a hundredth a sample
    r.sampleTime = 1.0;      // the time set since then does not move the samples
    r.viewPosition = 8, r.crosshairColumn = 250; // sample 1250: 12.5 s later, past midnight into a leap day
    // dateFormat 1 puts the month first and 0 the day first; both are followed by hours, minutes,
    // seconds and hundredths.
    kv::preferences.dateFormat = 1;
    EXPECT_EQ(kv::readoutTexts(DeviceKind::Trans, r).sampleDate, " 2-29-2024   0: 0:12: 0");
    kv::preferences.dateFormat = 0;
    EXPECT_EQ(kv::readoutTexts(DeviceKind::Trans, r).sampleDate, "29- 2-2024   0: 0:12: 0");
    kv::preferences.dateFormat = 1;
    // After the reference the sample number reads 0, but the date stays the absolute time of the
    // sample.
    kv::setReference(DeviceKind::Trans, r);
    EXPECT_EQ(kv::readoutTexts(DeviceKind::Trans, r).sampleDate, " 2-29-2024   0: 0:12: 0") << "absolute";
    EXPECT_EQ(kv::readoutTexts(DeviceKind::Trans, r).horizontal, "no.     0");
}

TEST(AddHundredths, AcrossDaysMonthsYearsAndLeapYears)
{
    // A day is 8,640,000 hundredths. The cases cover a year rollover by one hundredth, February in
    // a common year and in a leap year, the 400-year leap year 2000, the 100-year common year
    // 1900, a negative step back into a leap day, and a full 366-day leap year.
    struct Case {
        kv::DateTime from;
        int64_t add;
        kv::DateTime to;
    } cases[] = {
        {{2023, 12, 31, 23, 59, 59, 99}, 1, {2024, 1, 1, 0, 0, 0, 0}},
        {{2023, 2, 28, 12, 0, 0, 0}, 8'640'000, {2023, 3, 1, 12, 0, 0, 0}},
        {{2024, 2, 28, 12, 0, 0, 0}, 8'640'000, {2024, 2, 29, 12, 0, 0, 0}},
        {{2000, 2, 28, 0, 0, 0, 0}, 8'640'000, {2000, 2, 29, 0, 0, 0, 0}},
        {{1900, 2, 28, 0, 0, 0, 0}, 8'640'000, {1900, 3, 1, 0, 0, 0, 0}},
        {{2024, 3, 1, 0, 0, 0, 5}, -10, {2024, 2, 29, 23, 59, 59, 95}},
        {{2024, 1, 1, 10, 20, 30, 40}, 366LL * 8'640'000, {2025, 1, 1, 10, 20, 30, 40}},
    };
    for (const Case& c : cases) {
        const kv::DateTime t = kv::addHundredths(c.from, c.add);
        // All seven fields are compared as one vector, so a failure shows the whole date at once.
        EXPECT_EQ(std::vector<int>({t.year, t.month, t.day, t.hour, t.minute, t.second, t.hundredths}),
                  std::vector<int>({c.to.year, c.to.month, c.to.day, c.to.hour, c.to.minute, c.to.second,
                                    c.to.hundredths}))
            << c.from.year << "-" << c.from.month << "-" << c.from.day << " + " << c.add;
    }
}

TEST(AddHundredths, FarJumpsAreWorkedOutAtOnce)
{
    struct Case {
        const char* what;
        kv::DateTime from;
        int64_t add;
        kv::DateTime to;
    } cases[] = {
        {"1e11 s", {1980, 1, 1, 0, 0, 0, 0}, 10'000'000'000'000, {5148, 11, 15, 9, 46, 40, 0}},
        {"from a leap day's last hundredth", {2024, 2, 29, 23, 59, 59, 99}, 12'345'678'901, {2028, 1, 28, 21, 33, 9, 0}},
        {"400 years are 146097 days", {2024, 2, 29, 6, 0, 0, 0}, 146097LL * 8'640'000, {2424, 2, 29, 6, 0, 0, 0}},
        {"back across year 0, a leap year", {1, 3, 1, 0, 0, 0, 0}, -2LL * 366 * 8'640'000 + 8'640'000,
         {-1, 3, 1, 0, 0, 0, 0}},
        {"back into year 0's leap day", {1, 3, 1, 0, 0, 0, 0}, -366LL * 8'640'000, {0, 2, 29, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const kv::DateTime t = kv::addHundredths(c.from, c.add);
        EXPECT_EQ(std::vector<int>({t.year, t.month, t.day, t.hour, t.minute, t.second, t.hundredths}),
                  std::vector<int>({c.to.year, c.to.month, c.to.day, c.to.hour, c.to.minute, c.to.second,
                                    c.to.hundredths}));
        // Adding the negated count must come back to the starting day and hour; minutes and
        // smaller fields are not compared on the way back.
        const kv::DateTime back = kv::addHundredths(t, -c.add);
        EXPECT_EQ(std::vector<int>({back.year, back.month, back.day, back.hour}),
                  std::vector<int>({c.from.year, c.from.month, c.from.day, c.from.hour}));
    }
    // The farthest jumps a 64-bit count holds end at a date still within an int, in either direction.
    for (int64_t far : {INT64_MAX, INT64_MIN, INT64_MAX / 2, -INT64_MAX / 3}) {
        const kv::DateTime t = kv::addHundredths({1980, 1, 1, 23, 59, 59, 99}, far);
        // The year must move in the direction of the sign and pass 100 million either way, while
        // month, day, hour and hundredths stay in their ranges.
        EXPECT_EQ(t.year > 1980, far > 0) << far;
        EXPECT_GT(std::abs(int64_t(t.year)), 100'000'000) << far;
        EXPECT_TRUE(t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31) << far;
        EXPECT_TRUE(t.hour >= 0 && t.hour < 24 && t.hundredths >= 0 && t.hundredths < 100) << far;
    }
}

TEST(Readouts, TransSampleOfAFarViewAndALongSampleTime)
{
    CrosshairScreen screen;
    kv::DeviceRecord& r = screen.record(DeviceKind::Trans);
    r.measuredDate[1] = 1980, r.measuredDate[2] = 1, r.measuredDate[3] = 1;
    r.measuredTime = {};
    kv::preferences.dateFormat = 1;
    // At 1e11 s a sample, column 1 is the same 1e11 s jump checked under AddHundredths, and it
    // lands on the same date.
    r.sampleInterval = 1e11;
    r.viewPosition = 0, r.magnifiedStart = 0, r.crosshairColumn = 1;
    EXPECT_EQ(kv::readoutTexts(DeviceKind::Trans, r).sampleDate, "11-15-5148   9:46:40: 0");
    // 125 quarter screens of the largest view position pass the 32-bit sample count.
    r.sampleInterval = 0.01;
    // INT32_MAX view steps of 125 samples make 268,435,455,875 samples, more than 32 bits hold;
    // the place shows its first six digits.
    r.viewPosition = INT32_MAX, r.crosshairColumn = 0;
    EXPECT_EQ(kv::readoutTexts(DeviceKind::Trans, r).horizontal, "no.268435");
    // A reference offset of -1e30 puts the difference past any 64-bit count, yet the text keeps
    // the same width.
    r.readoutOffsets[1] = -1e30;
    EXPECT_EQ(kv::readoutTexts(DeviceKind::Trans, r).horizontal, "no.922337") << "a reference beyond every count";
    r.sampleInterval = 1e13;
    r.readoutOffsets[1] = 0.0;
    const std::string date = kv::readoutTexts(DeviceKind::Trans, r).sampleDate;
    EXPECT_EQ(date, "12- 9-499668028   0: 9: 7:84") << "the farthest day kept, some five million centuries on";
}

// What refreshReadouts writes for a code, and how.
struct Written {
    // justification takes the observer's third argument, and inverted is true when the text was
    // written in the background colour index.
    int x, y, justification;
    bool inverted;
    std::string text;
};

std::vector<Written> writtenBy(TraceScreen& screen, int code)
{
    std::vector<Written> out;
    // The observer captures out by reference and is cleared after the refresh, so no later write
    // reaches a vector that no longer exists.
    screen.pc.video().textObserver = [&](int x, int y, int h, int, int colour, std::string_view t) {
        out.push_back({x, y, h, colour == kv::graphicsState.backgroundIndex, std::string(t)});
    };
    kv::refreshReadouts(code);
    screen.pc.video().textObserver = {};
    return out;
}

TEST(Readouts, EachCodeWritesItsPlacesInverted)
{
    CrosshairScreen screen;
    // COMPARE makes both channel places written, so codes that touch the channels produce two
    // entries.
    screen.record().channelMode = 5; // COMPARE: both channels
    const int upper = kv::screenLayout.upperLabelRow, lower = kv::screenLayout.lowerLabelRow;
    struct Case {
        int code;
        std::vector<int> xs;
    } cases[] = {{79, {568, 320, 400}}, {75, {568}}, {77, {568}}, {72, {320, 400}}, {80, {320, 400}},
                 {83, {568, 320, 400}}, {71, {568, 320, 400}}, {42, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // End (79), Home (71) and 83 write all three places. Left and Right write only the
        // horizontal readout at 568 on the lower label row, and Up and Down only the channel
        // places at 320 and 400 on the upper row. Unknown code 42 writes nothing.
        const std::vector<Written> w = writtenBy(screen, c.code);
        std::vector<int> xs;
        for (const Written& x : w) {
            xs.push_back(x.x);
            EXPECT_TRUE(x.inverted) << x.text;
            EXPECT_EQ(x.y, x.x == 568 ? lower : upper);
            EXPECT_EQ(x.justification, pc::leftText);
        }
        EXPECT_EQ(xs, c.xs);
    }
}

TEST(Readouts, ClearedPlacesAndTheTvTrigger)
{
    CrosshairScreen screen;
    // In the record's default channel mode the third write blanks the channel 2 place at 400, in
    // the normal colours rather than inverted.
    std::vector<Written> w = writtenBy(screen, 79); // CH 1
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[2].x, 400);
    EXPECT_EQ(w[2].text, "         ") << "channel 2 cleared";
    EXPECT_FALSE(w[2].inverted);

    // With triggerSource 8, each of these codes writes three blank, uninverted texts in place of
    // the readouts.
    screen.record().triggerSource = 8;
    for (int code : {79, 72, 75, 83}) {
        w = writtenBy(screen, code);
        ASSERT_EQ(w.size(), 3u) << code;
        for (const Written& x : w) {
            EXPECT_EQ(x.text, "         ") << code;
            EXPECT_FALSE(x.inverted);
        }
    }

    // TRANS writes the sample number and then its date, right-justified at 554.
    kv::shared.currentDevice = int16_t(DeviceKind::Trans);
    w = writtenBy(screen, 75);
    ASSERT_EQ(w.size(), 2u) << "sample number and its date";
    EXPECT_EQ(w[1].x, 554);
    EXPECT_EQ(w[1].justification, pc::rightText);
}

TEST(Readouts, RecorderSampleValue)
{
    CrosshairScreen screen;
    kv::DeviceRecord& r = screen.record(DeviceKind::Trans);
    // Gain 4 and trace position 50 are set only to show that they leave the value unchanged; the
    // offset of 1 adds to the 5 V quarter to make 6.000.
    r.unitText[2].assign("mA"), r.unitsOffset[2] = 1.0, r.gain[2] = 4.0, r.tracePosition[2] = 50;
    std::vector<Written> out;
    screen.pc.video().textObserver = [&](int x, int y, int h, int, int colour, std::string_view t) {
        out.push_back({x, y, h, colour == kv::graphicsState.backgroundIndex, std::string(t)});
    };
    kv::showSampleValue(2, 2048 + 512); // a quarter of 20 V, plus the offset; gain and position do not enter
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].x, 400);
    EXPECT_EQ(out[0].text, " 6.000 mA");
    EXPECT_TRUE(out[0].inverted);
}

} // namespace
