// Axis labels: the readout formatter, the channel values up the sides with their change test, and the
// values along the bottom of every device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/axis_labels.h"
#include "screen/screen_layout.h"
#include "platform/graph.h"
#include "support/display/trace_screen.h"

namespace {

using kv::DeviceKind;
using kvtest::TraceScreen;
using pc::Adapter;

// One drawn text with its position. The defaulted == lets std::find match position and text
// together.
struct Text {
    int x, y;
    std::string text;
    bool operator==(const Text&) const = default;
};

// Every text the library draws, with where it was drawn.
struct TextLog {
    explicit TextLog(TraceScreen& screen)
    {
        // The observer holds this TextLog's address, so the log must stay in place for as long as
        // the screen draws. It ignores the three int arguments and keeps only the position and
        // text.
        screen.pc.video().textObserver = [this](int x, int y, int, int, int, std::string_view t) {
            texts.push_back({x, y, std::string(t)});
        };
    }
    bool has(const Text& t) const { return std::find(texts.begin(), texts.end(), t) != texts.end(); }
    // The texts written at column x, top to bottom.
    std::vector<std::string> column(int x) const
    {
        std::vector<std::string> out;
        // Texts are returned in the order they were drawn.
        for (const Text& t : texts)
            if (t.x == x) out.push_back(t.text);
        return out;
    }
    std::vector<Text> texts;
};

TEST(FormatReadout, SixCharactersAndAUnitPrefix)
{
    struct Case {
        double value;
        const char* text;
        char prefix;
    } cases[] = {
        {0.00005, " 50.00", '\xE6'}, {-0.05, "-50.00", 'm'},  {0, " 0.000", ' '},     {0.05, " 50.00", 'm'},
        {0.1, " 0.100", ' '},        {12.3456, " 12.34", ' '}, {-1234.5, "-1234.", ' '}, {-0.00000123, "-1.230", '\xE6'},
    };
    // A screen is built before formatting because the prefix depends on the adapter in use, as the
    // Hercules check below shows.
    TraceScreen screen(Adapter::vga);
    for (const Case& c : cases) {
        const kv::Readout r = kv::formatReadout(c.value);
        EXPECT_EQ(r.text, c.text) << c.value;
        EXPECT_EQ(r.prefix, c.prefix) << c.value;
    }
    TraceScreen hercules(Adapter::hercules);
    EXPECT_EQ(kv::formatReadout(0.00005).prefix, 'u') << "the Hercules font has no µ";
}

TEST(VerticalLabels, ValuesUnitAndCouplingOfAChannel)
{
    struct Case {
        const char* what;
        int16_t range;
        double gain, unitsPerVolt, offset;
        uint8_t ac;
        std::vector<std::string> values; // top to bottom
        std::string unit, coupling;
    } cases[] = {
        {"20 V full scale: 5 per division, width 5", 10, 1, 1, 0, 0,
         {"  20.0", "  15.0", "  10.0", "  5.00", "  0.00", " -5.00", " -10.0", " -15.0", " -20.0"}, " V    ", "="},
        {"gain 2 halves the division", 10, 2, 1, 0, 1,
         {"  10.0", "  7.50", "  5.00", "  2.50", "  0.00", " -2.50", " -5.00", " -7.50", " -10.0"}, " V    ", "~"},
        {"all below 0.9: milli", 3, 1, 1, 0, 0,
         {"  100.", "  75.0", "  50.0", "  25.0", "  0.00", " -25.0", " -50.0", " -75.0", " -100."}, "mV    ", "="},
        {"an offset of many divisions: width 6", 10, 1, 1, 100, 0,
         {" 120.0", " 115.0", " 110.0", " 105.0", " 100.0", " 95.00", " 90.00", " 85.00", " 80.00"}, " V    ", "="},
        {"units per volt scale the values", 10, -1, 0.01, 0, 0,
         {" -200.", " -150.", " -100.", " -50.0", "  0.00", "  50.0", "  100.", "  150.", "  200."}, "mV    ", "="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TraceScreen screen(Adapter::vga);
        TextLog log(screen);
        kv::DeviceRecord& r = screen.record();
        // Index 1 is channel 1. Channel 2 keeps its defaults.
        r.range[1] = c.range;
        r.gain[1] = c.gain;
        r.unitsPerVolt[1] = c.unitsPerVolt;
        r.unitsOffset[1] = c.offset;
        r.couplingAc[1] = c.ac;
        kv::drawVerticalLabels(r);
        std::vector<std::string> values;
        // The values lie in column 1 at rows 148 − 32k: k = 4 gives the top row 20, k = 0 gives
        // the centre 148, and k = −4 gives the bottom 276, which makes 32 pixels a division.
        for (int k = 4; k >= -4; --k)
            for (const Text& t : log.texts)
                if (t.x == 1 && t.y == 148 - 32 * k) values.push_back(t.text);
        EXPECT_EQ(values, c.values);
        // The unit is written at (2, 32), one text row below the top value, and the coupling sign
        // at (49, 20).
        EXPECT_TRUE(log.has({2, 20 + 12, c.unit}));
        EXPECT_TRUE(log.has({49, 20, c.coupling}));
        // With only channel 1 shown, the right-hand column x = 586 gets nine blank writes.
        EXPECT_EQ(log.column(586).size(), 9u) << "the right column is cleared in CH 1";
        EXPECT_TRUE(log.has({586, 148, "       "}));
        EXPECT_TRUE(log.has({587, 32, "       "}));
    }
}

TEST(VerticalLabels, KiloOhmNeverTakesTheMilliPrefix)
{
    TraceScreen screen(Adapter::vga);
    TextLog log(screen);
    kv::DeviceRecord& r = screen.record();
    r.channelMode = 2;
    r.ch2InputMode = 3;
    // 1000 ohms full scale with 0.0005 units per volt puts 0.50 at the top, followed by the unit
    // KOhm rather than a milli value.
    r.range[2] = 3; // 1000 ohms full scale
    r.unitsPerVolt[2] = 0.0005;
    r.unitText[2].assign("KO");
    kv::drawVerticalLabels(r);
    EXPECT_TRUE(log.has({2, 32, " KOhm "}));
    EXPECT_TRUE(log.has({1, 20, "  0.50"}));
}

TEST(VerticalLabels, SpectrumDecibelAndLinearScales)
{
    TraceScreen screen(Adapter::vga);
    TextLog log(screen);
    kv::shared.currentDevice = int16_t(DeviceKind::Spectrum);
    kv::DeviceRecord& r = screen.record(DeviceKind::Spectrum);
    r.channelMode = 3;
    r.spectrumDecibel[1] = 1; // 20·log10(20 V) − 20 = 6.02 dB at the centre, 5 dB a division
    r.spectrumDecibel[2] = 0; // 20 V / 8 = 2.5 V a division, zero at the bottom
    kv::drawVerticalLabels(r);
    // The top value is 26.0, that is 6.02 plus four divisions of 5 dB.
    EXPECT_TRUE(log.has({1, 20, "  26.0"}));
    EXPECT_TRUE(log.has({1, 148, "  6.02"}));
    EXPECT_TRUE(log.has({2, 32, " dB   "}));
    // On the linear channel, 0 is at the bottom and four divisions of 2.5 V give 10.0 at the
    // centre.
    EXPECT_TRUE(log.has({586, 276, "  0.00"}));
    EXPECT_TRUE(log.has({586, 148, "  10.0"}));
    EXPECT_TRUE(log.has({586, 20, "~"}) || log.has({586, 20, "="}));
    EXPECT_TRUE(log.has({587, 32, " V    "}));

    // A UNITS/VOLT of zero or below has no logarithm: the labels read as for 1.
    log.texts.clear();
    r.unitsPerVolt[1] = -2.0;
    // Forgetting the drawn mode forces the redraw. Without it, the change test would write
    // nothing.
    kv::labelState.drawnMode = 0;
    kv::drawVerticalLabels(r);
    EXPECT_TRUE(log.has({1, 148, "  6.02"}));
}

TEST(VerticalLabels, NothingIsRedrawnWhenNothingChanged)
{
    TraceScreen screen(Adapter::vga);
    TextLog log(screen);
    kv::DeviceRecord& r = screen.record();
    r.channelMode = 3;
    kv::drawVerticalLabels(r);
    // The first call draws everything. The counts fix how many texts each column gets, so the
    // redraws below can be checked by column.
    EXPECT_EQ(log.column(1).size(), 9u) << "nine values";
    EXPECT_EQ(log.column(2).size(), 1u) << "the unit";
    EXPECT_EQ(log.column(49).size(), 1u) << "the coupling sign";
    EXPECT_EQ(log.column(586).size(), 10u) << "nine values and the coupling sign";
    EXPECT_EQ(log.column(587).size(), 1u) << "the unit";

    log.texts.clear();
    kv::drawVerticalLabels(r);
    EXPECT_TRUE(log.texts.empty());

    // A change to channel 1's gain redraws only column 1.
    r.gain[1] = 2.0;
    kv::drawVerticalLabels(r);
    EXPECT_EQ(log.column(1).size(), 9u) << "channel 1 changed";
    EXPECT_TRUE(log.column(586).empty()) << "channel 2 did not";

    log.texts.clear();
    // A change to channel 2's coupling leaves channel 1's column alone and writes channel 2's "~".
    r.couplingAc[2] = 1;
    kv::drawVerticalLabels(r);
    EXPECT_TRUE(log.column(1).empty());
    EXPECT_TRUE(log.has({586, 20, "~"}));

    // The device switch forces a redraw by forgetting the mode.
    log.texts.clear();
    kv::labelState.drawnMode = 0;
    kv::drawVerticalLabels(r);
    EXPECT_EQ(log.column(1).size(), 9u);
    EXPECT_EQ(log.column(586).size(), 10u);
}

TEST(VerticalLabels, XyPlotPutsChannelTwoUpTheSideAndChannelOneAlongTheBottom)
{
    TraceScreen screen(Adapter::vga);
    TextLog log(screen);
    kv::DeviceRecord& r = screen.record();
    r.channelMode = 6;
    r.range[2] = 7; // 2 V: 0.5 a division
    r.xyHorizontalPosition = 125; // half of 250 pixels: the centre reads two divisions
    r.couplingAc[1] = 1;
    kv::drawVerticalLabels(r);
    // Channel 2 is up the side: four divisions of 0.5 V give 2.00 at the top.
    EXPECT_TRUE(log.has({1, 20, "  2.00"}));
    EXPECT_EQ(log.column(586).size(), 9u) << "cleared";
    // Channel 1's values run along row 291. The unit is written with the rightmost value, and "~"
    // at x = 372 is channel 1's AC coupling.
    const int row = 291;
    EXPECT_TRUE(log.has({54, row, "-10.00"}));
    EXPECT_TRUE(log.has({340, row, "10.00"}));
    EXPECT_TRUE(log.has({522, row, "30.00 V"}));
    EXPECT_TRUE(log.has({372, row, "~"}));
}

TEST(HorizontalLabels, TimeAxisValuesAndUnits)
{
    struct Case {
        const char* what;
        Adapter adapter;
        int16_t timeBase, mode, magnification, windowStart;
        int32_t position;
        std::string left, centre, right;
    } cases[] = {
        {"2 ms a screen", Adapter::vga, 9, 1, 1, 0, 0, "0.00(msec)", "1.00", "2.00"},
        {"20 µs a screen", Adapter::vga, 3, 1, 1, 0, 0, "0.00(\xE6sec)", "10.00", "20.00"},
        {"Hercules writes u", Adapter::hercules, 3, 1, 1, 0, 0, "0.00(usec)", "10.00", "20.00"},
        {"2 s a screen", Adapter::vga, 18, 1, 1, 0, 0, "0.00(sec)", "1.00", "2.00"},
        {"magnified window", Adapter::vga, 9, 1, 2, 100, 0, "0.40(msec)", "0.90", "1.40"},
        {"window pulled back", Adapter::vga, 9, 1, 2, 400, 0, "1.00(msec)", "1.50", "2.00"},
        {"a screen later", Adapter::vga, 9, 1, 1, 0, 4, "2.00(msec)", "3.00", "4.00"},
        {"the fastest base, channel 1", Adapter::vga, 1, 1, 1, 0, 0, "0.00(\xE6sec)", "2.50", "5.00"},
        {"the fastest base, two channels", Adapter::vga, 1, 3, 1, 0, 0, "0.00(\xE6sec)", "5.00", "10.00"},
    };
    // Worked case, "window pulled back": with the 2 ms base, start 400 and magnification 2, the
    // window would pass the end of the screen. It is read as 1.00 … 2.00 ms instead, so the window
    // is moved back to end at the screen's end.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TraceScreen screen(c.adapter);
        TextLog log(screen);
        kv::DeviceRecord& r = screen.record();
        r.timeBase = c.timeBase;
        r.channelMode = c.mode;
        r.magnification = c.magnification;
        r.magnifiedStart = c.windowStart;
        r.viewPosition = c.position;
        kv::drawHorizontalLabels();
        const int row = kv::screenLayout.lowerLabelRow;
        EXPECT_TRUE(log.has({54, row, c.left}));
        EXPECT_TRUE(log.has({340, row, c.centre}));
        EXPECT_TRUE(log.has({566, row, c.right}));
        ASSERT_FALSE(log.texts.empty());
        // Column 568 holds exactly one text, the crosshair's time readout written again after the
        // new values.
        EXPECT_EQ(log.column(568).size(), 1u) << "the crosshair's time readout follows the new values";
    }
}

TEST(HorizontalLabels, FiveValuesForTheReadoutsAndThePrintHeader)
{
    TraceScreen screen(Adapter::vga);
    // The five values step by 0.1 ms from 1.6 ms to 2.0 ms, which is the 400 … 500 window read on
    // a 2 ms screen.
    kv::computeHorizontalValues(9, 5, 450, 0, 1); // 2 ms, window 400 … 500
    const double expected[] = {0.0016, 0.0017, 0.0018, 0.0019, 0.0020};
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(kv::labelState.horizontal[size_t(k)], expected[k], 1e-12) << k;
}

TEST(HorizontalLabels, SpectrumAndTrans)
{
    TraceScreen screen(Adapter::vga);
    TextLog log(screen);
    const int row = kv::screenLayout.lowerLabelRow;
    kv::shared.currentDevice = int16_t(DeviceKind::Spectrum);
    kv::DeviceRecord& s = screen.record(DeviceKind::Spectrum);
    s.timeBase = 1; // 100 Hz range: 100/512 Hz a bin, three decimals
    kv::drawHorizontalLabels();
    EXPECT_TRUE(log.has({54, row, "0.000(Hz-Lin)"}));
    // With 100/512 Hz a bin, the centre is 250 bins = 48.828 Hz and the right edge is 500 bins =
    // 97.656 Hz.
    EXPECT_TRUE(log.has({340, row, "48.828"}));
    EXPECT_TRUE(log.has({566, row, "97.656"}));
    s.spectrumLogAxis = 1;
    kv::drawHorizontalLabels();
    // The log axis starts at one bin, 0.195 Hz, instead of 0. The centre 4.367 is the geometric
    // mean of 0.195 and 97.656.
    EXPECT_TRUE(log.has({54, row, "0.195(Hz-Log)"}));
    EXPECT_TRUE(log.has({340, row, "4.367"}));
    EXPECT_TRUE(log.has({566, row, "97.656"}));
    s.spectrumLogAxis = 0;
    s.timeBase = 18; // 50 MHz, read as 25 MHz with two channels
    kv::drawHorizontalLabels();
    // 50 MHz / 512 × 500 = 48828125. With two channels this is halved, and 24414062.5 is shown
    // rounded up to 24414063.
    EXPECT_TRUE(log.has({566, row, "48828125"}));
    s.channelMode = 3;
    kv::drawHorizontalLabels();
    EXPECT_TRUE(log.has({566, row, "24414063"}));

    kv::shared.currentDevice = int16_t(DeviceKind::Trans);
    kv::DeviceRecord& t = screen.record(DeviceKind::Trans);
    t.sampleTime = 0.05;
    t.recordLength = 30000;
    log.texts.clear();
    kv::drawHorizontalLabels();
    // TRANS writes its sample time and record length on the label row instead of time values.
    EXPECT_TRUE(log.has({232, row, "0.05/"}));
    EXPECT_TRUE(log.has({296, row, "30000"}));

    kv::shared.currentDevice = int16_t(DeviceKind::Volt);
    log.texts.clear();
    kv::drawHorizontalLabels();
    EXPECT_TRUE(log.texts.empty()) << "VOLT has no axis";
}

} // namespace
