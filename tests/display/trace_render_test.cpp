// Trace rendering: rows of sample values, every channel mode's sweep, layers removed on mode changes,
// the graticule kept under erased segments, magnification, file pages, the wipe and the TRANS roll.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "display/crosshair.h"
#include "display/graticule.h"
#include "screen/screen_layout.h"
#include "display/trace_render.h"
#include "display/trace_sources.h"
#include "platform/graph.h"
#include "support/display/display_pc.h"
#include "support/display/trace_screen.h"
#include "model/preferences.h"

namespace {

using kv::ChannelMode;
using kv::DeviceKind;
using kvtest::TraceScreen;
using pc::Adapter;

constexpr int kPlane0 = 1, kPlane1 = 2;

// Rows of column x where a trace may lie whose pixel has any of the plane bits of mask. The eraser keeps
// the graticule's pixels whether drawn or not, so tests look at columns off the graticule's dot columns
// (x − 70 not a multiple of 10) when segments are erased there.
std::vector<int> rowsAt(TraceScreen& screen, int x, int mask)
{
    std::vector<int> rows;
    for (int y = kv::screenLayout.firstTraceRow; y <= kv::screenLayout.lastTraceRow; ++y)
        if (screen.pixel(x, y) & mask) rows.push_back(y);
    return rows;
}

void fillLive(int channel, int value)
{
    for (int k = -505; k <= 505; ++k) kv::liveSample(channel, k) = int16_t(value);
}

void fillReference(int channel, int value)
{
    for (int k = kv::kReferenceFirst; k <= kv::kReferenceLast; ++k) kv::referenceSample(channel, k) = int16_t(value);
}

TEST(TraceRows, SampleValuesLandOnTheirRowsClampedOneInside)
{
    struct Case {
        const char* what;
        Adapter adapter;
        double gain;
        int16_t position;
        int value;
        int row;
    } cases[] = {
        {"zero on the centre line", Adapter::vga, 1, 0, 2048, 148},
        {"full scale one pixel inside the top", Adapter::vga, 1, 0, 4095, 21},
        {"lowest code one pixel inside the bottom", Adapter::vga, 1, 0, 0, 275},
        {"a division is 512 codes", Adapter::vga, 1, 0, 2048 + 512, 148 - 32},
        {"negative gain inverts", Adapter::vga, -1, 0, 2048 + 512, 148 + 32},
        {"gain 2 doubles, and the position with it", Adapter::vga, 2, 10, 2048 + 256, 148 + 20 - 32},
        {"gain 0.5 halves, the position stays", Adapter::vga, 0.5, 10, 2048 + 1024, 148 + 10 - 32},
        {"far off the screen stays inside", Adapter::vga, 4, -200, 2048, 21},
        {"small screen centre", Adapter::cga, 1, 0, 2048, 70},
        {"small screen top", Adapter::cga, 1, 0, 4095, 11},
        {"small screen division", Adapter::cga, 1, 0, 2048 - 512, 70 + 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TraceScreen screen(c.adapter);
        kv::DeviceRecord& r = screen.record();
        r.gain[1] = c.gain;
        r.tracePosition[1] = c.position;
        fillLive(1, c.value);
        kv::refreshTraces();
        for (int x : {71, 300, 569}) EXPECT_EQ(rowsAt(screen, x, 15), std::vector<int>{c.row}) << "x " << x;
        EXPECT_EQ(screen.pixel(570, c.row), 0) << "column 500 is never drawn";
    }
}

TEST(TraceRows, SpectrumBaselines)
{
    TraceScreen screen(Adapter::vga);
    kv::shared.currentDevice = int16_t(DeviceKind::Spectrum);
    kv::DeviceRecord& r = screen.record(DeviceKind::Spectrum);
    r.channelMode = 3;
    r.spectrumDecibel[1] = 0; // linear: zero on the bottom line, clamped one above it
    r.spectrumDecibel[2] = 1; // decibels: positioned like a scope trace
    kv::linearSpectrum(1).fill(0);
    kv::decibelSpectrum(2).fill(2048 + 512);
    kv::refreshTraces();
    EXPECT_EQ(rowsAt(screen, 200, kPlane0), std::vector<int>{275});
    EXPECT_EQ(rowsAt(screen, 200, kPlane1), std::vector<int>{148 - 32});

    kv::linearSpectrum(1).fill(1024); // a quarter of full scale: two divisions above the bottom
    r.tracePosition[1] = -10;
    kv::refreshTraces();
    EXPECT_EQ(rowsAt(screen, 200, kPlane0), std::vector<int>{276 - 10 - 64});
}

// Channel 1 at +1 division, channel 2 at −2, references at +3 and −1: each mode draws its traces in its
// planes and leaves the flags that the next mode change reads.
TEST(ChannelModes, EachModeDrawsItsTracesInItsPlanes)
{
    const int c1 = 148 - 32, c2 = 148 + 64, r1 = 148 - 96, r2 = 148 + 32;
    const int sum = c1 + c2 - 148, refSum = r1 + r2 - 148;
    struct Case {
        ChannelMode mode;
        std::vector<int> plane0, plane1;
        bool ch1, ch2, xy;
    } cases[] = {
        {ChannelMode::ch1, {r1, c1}, {}, true, false, false},
        {ChannelMode::ch2, {}, {r2, c2}, false, true, false},
        {ChannelMode::chop, {r1, c1}, {r2, c2}, true, true, false},
        {ChannelMode::compare, {r1, c1}, {r2, c2}, true, true, false},
        {ChannelMode::alternate, {r1, c1}, {r2, c2}, true, true, false},
        {ChannelMode::add, {refSum, sum}, {}, true, false, false},
        {ChannelMode::xyPlot, {}, {}, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        TraceScreen screen(Adapter::vga);
        kv::DeviceRecord& r = screen.record();
        r.channelMode = int16_t(c.mode);
        r.referenceShown = 1;
        fillLive(1, 2048 + 512);
        fillLive(2, 2048 - 1024);
        fillReference(1, 2048 + 3 * 512);
        fillReference(2, 2048 - 512);
        kv::refreshTraces();
        for (int x : {71, 321, 569}) {
            EXPECT_EQ(rowsAt(screen, x, kPlane0), c.plane0) << "x " << x;
            EXPECT_EQ(rowsAt(screen, x, kPlane1), c.plane1) << "x " << x;
            EXPECT_TRUE(rowsAt(screen, x, 4 | 8).empty()) << "planes 2 and 3 are not the traces'";
        }
        EXPECT_EQ(kv::traceState.channel1Drawn, c.ch1);
        EXPECT_EQ(kv::traceState.channel2Drawn, c.ch2);
        EXPECT_EQ(kv::traceState.xyDrawn, c.xy);
        if (c.mode == ChannelMode::xyPlot) {
            // Constant samples plot single points: x from channel 1, y from channel 2, the reference too.
            const int x = int(std::lround(4096 / 65.28 + 320)), y = 148 + 64;
            const int rx = int(std::lround(12288 / 65.28 + 320)), ry = 148 + 32;
            EXPECT_EQ(screen.pixel(x, y), kPlane0);
            EXPECT_EQ(screen.pixel(rx, ry), kPlane0);
            EXPECT_EQ(rowsAt(screen, x, 15), std::vector<int>{y});
        }
    }
}

TEST(ChannelModes, SegmentsJoinTheColumnsAndTheLastEntryIsKept)
{
    TraceScreen screen(Adapter::vga);
    for (int k = -505; k <= 505; ++k) kv::liveSample(1, k) = int16_t(k < 253 ? 2048 : 2048 + 1024);
    kv::refreshTraces();
    // Sample 253 is column 253: the step is drawn in column 252, from the old level to the new.
    std::vector<int> step;
    for (int y = 148 - 64; y <= 148; ++y) step.push_back(y);
    EXPECT_EQ(rowsAt(screen, 70 + 252, 15), step);
    EXPECT_EQ(rowsAt(screen, 70 + 251, 15), std::vector<int>{148});
    EXPECT_EQ(rowsAt(screen, 70 + 253, 15), std::vector<int>{148 - 64});
    EXPECT_EQ(kv::traceState.traceY[kv::kLive1][252], 148);
    EXPECT_EQ(kv::traceState.traceY[kv::kLive1][253], 148 - 64);
    EXPECT_EQ(kv::traceState.traceY[kv::kLive1][500], 148 - 64);

    // The next refresh erases exactly the old segments.
    fillLive(1, 2048 - 512);
    kv::refreshTraces();
    for (int x : {70 + 251, 70 + 252, 70 + 253}) EXPECT_EQ(rowsAt(screen, x, 15), std::vector<int>{148 + 32});
}

TEST(ChannelModes, BlackAndWhiteDrawsInAllPlanesAndKeepsOneChannelWhereTheyCross)
{
    TraceScreen screen(Adapter::vga);
    kv::graphicsState.colourDisplay = false;
    kv::DeviceRecord& r = screen.record();
    r.channelMode = int16_t(ChannelMode::chop);
    r.crosshairColumn = 250, r.crosshairRow = 40;
    kv::toggleCrosshair();
    fillLive(1, 2048 + 512);
    fillLive(2, 2048 - 512);
    kv::refreshTraces();
    // Channel 2 now moves onto channel 1's old row while channel 1 moves away: nothing of either may be
    // lost to the other's erase.
    fillLive(1, 2048);
    fillLive(2, 2048 + 512);
    kv::refreshTraces();
    // The crosshair is taken off around each sweep and put back: once there, not twice.
    EXPECT_EQ(screen.pixel(100, 20 + 40), 15);
    kv::toggleCrosshair();
    EXPECT_EQ(screen.pixel(100, 20 + 40), 0);
    EXPECT_EQ(rowsAt(screen, 301, 15), (std::vector<int>{148 - 32, 148}));
    EXPECT_EQ(screen.pixel(301, 148), 15);
}

// Channel 1 steady one division up (row 116): a second refresh of the same samples changes nothing where
// the screen is as the first left it, and puts every trace pixel right again where anything else has drawn
// since, the samples moved or the sweep is set up otherwise.
TEST(SteadyTraces, ASecondRefreshMendsWhatChangedAndWritesNothingElse)
{
    std::vector<int> joined; // a column joining row 116 to the centre line
    for (int y = 116; y <= 148; ++y) joined.push_back(y);
    struct Case {
        const char* what;
        void (*between)();
        bool writesNothing;
        std::vector<int> at300, at301, at302; // rows of plane 0 in columns 230 … 232
    } cases[] = {
        {"nothing", [] {}, true, {116}, {116}, {116}},
        {"a trace pixel cleared by the library", [] { pc::putPixel(301, 116, 0); }, false, {116}, {116}, {116}},
        {"a stray pixel of the trace's plane on the references' old row", [] { pc::putPixel(301, 148, kPlane0); },
         false, {116}, {116}, {116}},
        {"sample 231 back on the centre line: the columns on both sides of it", [] { kv::liveSample(1, 231) = 2048; },
         false, joined, joined, {116}},
        {"the reference shown", [] { kv::recordOf(DeviceKind::Live).referenceShown = 1; }, false, {116, 148},
         {116, 148}, {116, 148}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TraceScreen screen(Adapter::vga);
        fillLive(1, 2048 + 512);
        kv::refreshTraces();
        c.between();
        const uint64_t before = screen.pc.video().changes();
        kv::refreshTraces();
        if (c.writesNothing) {
            EXPECT_EQ(screen.pc.video().changes(), before);
        }
        EXPECT_EQ(rowsAt(screen, 300, kPlane0), c.at300);
        EXPECT_EQ(rowsAt(screen, 301, kPlane0), c.at301);
        EXPECT_EQ(rowsAt(screen, 302, kPlane0), c.at302);
        EXPECT_TRUE(rowsAt(screen, 301, 15 & ~kPlane0).empty());
    }
}

// LIVE reads a screen of samples from 125 · view position on: samples −505 … 505 of the record and entries
// −506 … 505 of the reference, the zero level outside them.
TEST(Sources, LiveScreensAtTheEdgesOfTheRecord)
{
    TraceScreen screen(Adapter::vga);
    for (int k = -505; k <= 505; ++k) kv::liveSample(1, k) = int16_t(k);
    for (int k = kv::kReferenceFirst; k <= kv::kReferenceLast; ++k) kv::referenceSample(1, k) = int16_t(1000 + k);
    struct Case {
        int32_t viewPosition;
        std::vector<std::pair<int, int>> live, reference; // column, value
    } cases[] = {
        {0, {{1, 1}, {500, 500}}, {{1, 1001}, {500, 1500}}},
        {1, {{1, 126}, {380, 505}, {381, 2048}, {500, 2048}}, {{380, 1505}, {381, 2048}}},
        {-4, {{1, -499}, {500, 0}}, {{1, 501}, {500, 1000}}},
        {-5, {{1, 2048}, {119, 2048}, {120, -505}, {500, -125}}, {{118, 2048}, {119, 494}, {120, 495}}},
        {40, {{1, 2048}, {500, 2048}}, {{1, 2048}, {500, 2048}}},
        {-400000, {{1, 2048}, {500, 2048}}, {{1, 2048}, {500, 2048}}},
    };
    for (const Case& c : cases) {
        screen.record().viewPosition = c.viewPosition;
        kv::buildColumns(1);
        for (auto [column, value] : c.live)
            EXPECT_EQ(kv::traceState.columns[kv::kLive1][size_t(column)], value) << c.viewPosition << " column " << column;
        for (auto [column, value] : c.reference)
            EXPECT_EQ(kv::traceState.columns[kv::kReference1][size_t(column)], value) << c.viewPosition << " column " << column;
    }
}

TEST(ModeChanges, TheLayerNoLongerWantedGoesInTheSameRefresh)
{
    struct Case {
        ChannelMode from, to;
        std::vector<int> plane0, plane1;
    } cases[] = {
        {ChannelMode::ch1, ChannelMode::ch2, {}, {148 + 64}},
        {ChannelMode::ch2, ChannelMode::ch1, {148 - 32}, {}},
        {ChannelMode::chop, ChannelMode::ch1, {148 - 32}, {}},
        {ChannelMode::chop, ChannelMode::add, {148 + 32}, {}},
        {ChannelMode::xyPlot, ChannelMode::ch2, {}, {148 + 64}},
        {ChannelMode::ch1, ChannelMode::xyPlot, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.from)) + " to " + std::to_string(int(c.to)));
        TraceScreen screen(Adapter::vga);
        kv::DeviceRecord& r = screen.record();
        fillLive(1, 2048 + 512);
        fillLive(2, 2048 - 1024);
        r.channelMode = int16_t(c.from);
        kv::refreshTraces();
        r.channelMode = int16_t(c.to);
        kv::refreshTraces();
        for (int x : {71, 201, 569}) {
            EXPECT_EQ(rowsAt(screen, x, kPlane0), c.plane0) << "x " << x;
            EXPECT_EQ(rowsAt(screen, x, kPlane1), c.plane1) << "x " << x;
        }
        if (c.from == ChannelMode::xyPlot) {
            EXPECT_EQ(screen.pixel(int(std::lround(4096 / 65.28 + 320)), 148 + 64) & kPlane0, 0) << "the plot is gone";
            EXPECT_FALSE(kv::traceState.xyDrawn);
        }
        if (c.to == ChannelMode::xyPlot) {
            const int x = int(std::lround(4096 / 65.28 + 320));
            EXPECT_EQ(rowsAt(screen, x, 15), std::vector<int>{148 + 64}) << "only the plot's point";
        }
    }
}

TEST(ModeChanges, LeavingTheXyPlotStartsTheTracesFromTheCentreLine)
{
    TraceScreen screen(Adapter::vga);
    kv::DeviceRecord& r = screen.record();
    r.channelMode = int16_t(ChannelMode::xyPlot);
    for (int k = 1; k <= 500; ++k) {
        kv::liveSample(1, k) = int16_t(2048 + 1500 * std::sin(k * 0.0126));
        kv::liveSample(2, k) = int16_t(2048 + 1500 * std::cos(k * 0.0126));
    }
    kv::refreshTraces();
    int plotted = 0;
    for (int x = 71; x <= 569; ++x) plotted += int(rowsAt(screen, x, kPlane0).size());
    EXPECT_GT(plotted, 500) << "a circle of lines";
    r.channelMode = int16_t(ChannelMode::ch1);
    fillLive(1, 2048);
    kv::refreshTraces();
    for (int x = 71; x <= 569; ++x) ASSERT_EQ(rowsAt(screen, x, 15), std::vector<int>{148}) << "x " << x;
}

TEST(Erase, AGraticuleDotUnderAnErasedSegmentStaysVisible)
{
    TraceScreen screen(Adapter::vga);
    kv::drawGraticule();
    const int division = 20 + 32; // the first inner division line
    fillLive(1, 3584);             // a trace along it
    kv::refreshTraces();
    EXPECT_EQ(screen.pixel(75, division), kPlane0) << "the trace, in its plane";
    fillLive(1, 2048 + 256);
    kv::refreshTraces();
    EXPECT_EQ(screen.pixel(75, division), 0);
    EXPECT_EQ(screen.pixel(80, division), 15) << "a dot of the division line";
    EXPECT_EQ(screen.pixel(120, division), 15) << "a dot of a vertical division line";
    EXPECT_EQ(screen.pixel(120, division + 8), 15);
    EXPECT_EQ(screen.pixel(120, division + 4), 0);

    // A vertical segment down a division line's column keeps its dots too.
    for (int k = -505; k <= 505; ++k) kv::liveSample(1, k) = int16_t(k == 50 ? 4095 : 2048);
    kv::refreshTraces();
    fillLive(1, 2048);
    kv::refreshTraces();
    for (int y = 21; y < 148; ++y) EXPECT_EQ(screen.pixel(119, y), 0) << y;
    for (int y = 28; y < 148; y += 8) EXPECT_EQ(screen.pixel(120, y), 15) << y;
    EXPECT_EQ(rowsAt(screen, 301, kPlane0), std::vector<int>{148});
}

TEST(Reference, ReferenceTracesAreErasedAlwaysAndDrawnOnlyWhenShown)
{
    TraceScreen screen(Adapter::vga);
    kv::DeviceRecord& r = screen.record();
    fillReference(1, 2048 + 1024);
    r.referenceShown = 1;
    kv::refreshTraces();
    EXPECT_EQ(rowsAt(screen, 301, kPlane0), (std::vector<int>{148 - 64, 148}));
    r.referenceShown = 0;
    kv::refreshTraces();
    EXPECT_EQ(rowsAt(screen, 301, kPlane0), std::vector<int>{148});

    // LIVE reads the reference at the same sample numbers as the live trace, here a quarter screen back.
    for (int k = kv::kReferenceFirst; k <= kv::kReferenceLast; ++k) kv::referenceSample(1, k) = int16_t(k < 0 ? 1024 : 2048);
    r.referenceShown = 1;
    r.viewPosition = -1; // samples -125 … 377
    kv::refreshTraces();
    EXPECT_EQ(rowsAt(screen, 70 + 101, kPlane0), (std::vector<int>{148, 148 + 64}));
    EXPECT_EQ(rowsAt(screen, 70 + 201, kPlane0), std::vector<int>{148});
}

TEST(Magnification, FiveShowsOneHundredSamplesJoinedByStraightLines)
{
    TraceScreen screen(Adapter::vga);
    kv::DeviceRecord& r = screen.record();
    for (int k = -505; k <= 505; ++k) kv::liveSample(1, k) = int16_t(1000 + 10 * k);
    kv::liveSample(1, 3) = 1017; // sample 2 → 3 falls by 3: the steps truncate towards zero
    r.magnification = 5;
    struct Case {
        int16_t windowStart;
        std::vector<std::pair<int, int>> columns; // column, value
    } cases[] = {
        {0, {{1, 1010}, {2, 1012}, {5, 1018}, {6, 1020}, {7, 1020}, {8, 1019}, {10, 1018}, {11, 1017}, {496, 2000}, {500, 2008}}},
        {300, {{1, 4010}, {500, 5008}}},
        {450, {{1, 5010}, {500, 6008}}}, // pulled back to 400
        {-20, {{1, 1010}}},
    };
    for (const Case& c : cases) {
        r.magnifiedStart = c.windowStart;
        kv::buildColumns(1);
        for (auto [column, value] : c.columns)
            EXPECT_EQ(kv::traceState.columns[kv::kLive1][size_t(column)], value) << "start " << c.windowStart << " column " << column;
    }
    r.magnification = 1;
    r.magnifiedStart = 300; // no window without magnification
    kv::buildColumns(1);
    EXPECT_EQ(kv::traceState.columns[kv::kLive1][1], 1010);
    EXPECT_EQ(kv::traceState.columns[kv::kLive1][500], 6000);
}

TEST(Sources, HoldTransAndSpectrumBlocks)
{
    TraceScreen screen(Adapter::vga);
    for (int k = -7520; k <= 7520; ++k) {
        kv::holdSamples(1)[k] = int16_t(k);
        kv::transSamples(1)[k] = int16_t(-k);
    }
    kv::shared.currentDevice = int16_t(DeviceKind::Hold);
    kv::DeviceRecord& hold = screen.record(DeviceKind::Hold);
    hold.viewPosition = 40; // sample 5000 starts the screen
    kv::buildColumns(1);
    EXPECT_EQ(kv::traceState.columns[kv::kLive1][1], 5001);
    EXPECT_EQ(kv::traceState.columns[kv::kReference1][1], -5001) << "HOLD's reference is the record read from disk";
    hold.viewPosition = 59; // runs past the record's end: the zero level
    kv::buildColumns(1);
    EXPECT_EQ(kv::traceState.columns[kv::kLive1][500], 2048);

    kv::shared.currentDevice = int16_t(DeviceKind::Trans);
    kv::DeviceRecord& trans = screen.record(DeviceKind::Trans);
    trans.menuLayout = 1;
    trans.recordLength = 1000;
    trans.viewPosition = 2; // samples 250 … 752 of the recording, which ends at index 0
    kv::buildColumns(1);
    EXPECT_EQ(kv::traceState.columns[kv::kLive1][1], -(251 - 1000));
    EXPECT_EQ(kv::traceState.columns[kv::kReference1][1], -251);
    trans.viewPosition = 58; // start 7250 is pulled back to 7000
    kv::buildColumns(1);
    EXPECT_EQ(kv::traceState.columns[kv::kLive1][1], -(7001 - 1000));

    kv::shared.currentDevice = int16_t(DeviceKind::Spectrum);
    kv::DeviceRecord& spectrum = screen.record(DeviceKind::Spectrum);
    spectrum.spectrumDecibel[1] = 1;
    for (int i = 0; i < 503; ++i) kv::decibelSpectrum(1)[size_t(i)] = int16_t(i);
    for (int k = -502; k <= 0; ++k) kv::referenceSample(1, k) = int16_t(10000 + k);
    kv::buildColumns(1);
    EXPECT_EQ(kv::traceState.columns[kv::kLive1][7], 7);
    EXPECT_EQ(kv::traceState.columns[kv::kReference1][7], 10000 + 7 - 502) << "dB reference from entries −502 … 0";
    spectrum.spectrumDecibel[1] = 0;
    kv::linearSpectrum(1).fill(100);
    for (int k = 0; k <= 502; ++k) kv::referenceSample(1, k) = 5;
    kv::buildColumns(1);
    EXPECT_EQ(kv::traceState.columns[kv::kLive1][7], 2148);
    EXPECT_EQ(kv::traceState.columns[kv::kReference1][7], 2053);
}

TEST(Sources, LogarithmicFrequencyAxisKeepsThePeakOfEachColumnsBins)
{
    TraceScreen screen(Adapter::vga);
    kv::shared.currentDevice = int16_t(DeviceKind::Spectrum);
    kv::DeviceRecord& spectrum = screen.record(DeviceKind::Spectrum);
    spectrum.spectrumDecibel[1] = 1;
    spectrum.spectrumLogAxis = 1;
    kv::decibelSpectrum(1).fill(0);
    kv::decibelSpectrum(1)[100] = 3000; // one line at bin 100: about column 500·log(100)/log(500) = 371
    kv::decibelSpectrum(1)[397] = 2000; // high bins crowd together: column 482 spans bins 395 … 400
    kv::buildColumns(1);
    std::vector<int> at100, at400;
    for (int c = 1; c <= 500; ++c) {
        if (kv::traceState.columns[kv::kLive1][size_t(c)] == 3000) at100.push_back(c);
        if (kv::traceState.columns[kv::kLive1][size_t(c)] == 2000) at400.push_back(c);
    }
    ASSERT_FALSE(at100.empty());
    EXPECT_GE(at100.front(), 369);
    EXPECT_LE(at100.back(), 373);
    EXPECT_LE(at100.size(), 2u) << "near bin 100 a column spans about one bin";
    EXPECT_EQ(at400, std::vector<int>{482}) << "a bin between two columns' own bins is not lost";
    // A reference read from a data file keeps its bins where the live spectrum has them.
    for (int k = 1; k <= 500; ++k) kv::referenceSample(1, k - 502) = 0;
    kv::referenceSample(1, 100 - 502) = 3000;
    kv::buildColumns(1);
    std::vector<int> reference100;
    for (int c = 1; c <= 500; ++c)
        if (kv::traceState.columns[kv::kReference1][size_t(c)] == 3000) reference100.push_back(c);
    EXPECT_EQ(reference100, at100);
    // The first columns all show bin 1 (the low bins spread over many columns).
    kv::decibelSpectrum(1)[1] = 1234;
    kv::buildColumns(1);
    EXPECT_EQ(kv::traceState.columns[kv::kLive1][1], 1234);
    EXPECT_EQ(kv::traceState.columns[kv::kLive1][20], 1234);
}

TEST(Wipe, RemovesEveryTraceAndKeepsTheGraticule)
{
    for (ChannelMode mode : {ChannelMode::chop, ChannelMode::xyPlot}) {
        TraceScreen screen(Adapter::vga);
        kv::drawGraticule();
        kv::shared.currentDevice = int16_t(DeviceKind::Hold);
        kv::DeviceRecord& r = screen.record(DeviceKind::Hold);
        r.channelMode = int16_t(mode);
        r.referenceShown = 1;
        for (int k = -600; k <= 600; ++k) {
            kv::holdSamples(1)[k] = int16_t(2048 + 1500 * std::sin(k * 0.05));
            kv::holdSamples(2)[k] = int16_t(2048 + 1500 * std::cos(k * 0.03));
            kv::liveSample(1, k) = kv::holdSamples(1)[k];
            kv::liveSample(2, k) = kv::holdSamples(2)[k];
        }
        kv::refreshTraces();
        r.crosshairColumn = 250, r.crosshairRow = 40;
        kv::toggleCrosshair();
        kv::wipeTraces();
        kv::toggleCrosshair(); // what is left must be the graticule alone: the wipe put the crosshair back
        for (int x = 71; x <= 569; ++x)
            for (int y = 21; y <= 275; ++y) {
                const int p = screen.pixel(x, y);
                ASSERT_TRUE(p == 0 || p == 15) << x << "," << y;
                ASSERT_EQ(p == 15, kv::isGraticulePixel(x, y)) << x << "," << y;
            }
    }
}

TEST(Roll, DrawsOneColumnPerStepAndWrapsAfterColumn499)
{
    TraceScreen screen(Adapter::vga);
    kv::shared.currentDevice = int16_t(DeviceKind::Trans);
    kv::DeviceRecord& r = screen.record(DeviceKind::Trans);
    r.channelMode = int16_t(ChannelMode::chop);
    for (auto& t : kv::traceState.columns) t.fill(2048);
    kv::prepareRoll();
    EXPECT_EQ(kv::traceState.sweepColumn, 1);
    for (int step = 1; step <= 3; ++step) {
        kv::traceState.columns[kv::kLive1][size_t(step + 1)] = int16_t(2048 + 512 * step);
        kv::traceState.columns[kv::kLive2][size_t(step + 1)] = 2048;
        kv::rollStep(true);
    }
    EXPECT_EQ(kv::traceState.sweepColumn, 4);
    std::vector<int> first;
    for (int y = 148 - 32; y <= 148; ++y) first.push_back(y);
    EXPECT_EQ(rowsAt(screen, 71, kPlane0), first) << "from column 1's level to the first new sample";
    EXPECT_EQ(rowsAt(screen, 71, kPlane1), std::vector<int>{148});
    EXPECT_TRUE(rowsAt(screen, 74, 15).empty()) << "nothing beyond the sweep column yet";
    for (int step = 4; step <= 499; ++step) kv::rollStep(false);
    EXPECT_EQ(kv::traceState.sweepColumn, 1) << "after column 499 the roll starts again at 1";
    EXPECT_EQ(kv::traceState.traceY[kv::kLive1][500], kv::traceState.currentY[kv::kLive1]);
    // The next pass over column 1 erases the old segment.
    kv::traceState.columns[kv::kLive1][2] = 2048;
    kv::traceState.columns[kv::kLive1][1] = 2048;
    kv::traceState.currentY[kv::kLive1] = 148;
    kv::rollStep(false);
    EXPECT_EQ(rowsAt(screen, 71, kPlane0), std::vector<int>{148});
}

TEST(Sources, TransRecordingFilePageInBothFileTypes)
{
    kvtest::DisplayPc machine;
    kv::initGraphics();
    kv::allocateProgramMemory();
    for (int d = 1; d <= 5; ++d) kvtest::plainScopeRecord(*kv::shared.recordOf[size_t(d)]);
    kv::resetDisplayGlobals();
    kv::shared.currentDevice = int16_t(DeviceKind::Trans);
    kv::DeviceRecord& r = kv::recordOf(DeviceKind::Trans);
    r.menuLayout = 2;
    r.shownFileName.assign("C:\\REC");
    r.viewPosition = 1; // records 125 … 627

    // BYTE: 4-byte records, channel 1 then channel 2, little-endian; 600 records only. Channel 2 runs
    // below the converter's scale, and reads as 0 there, as every reader of the file takes it.
    {
        std::FILE* f = std::fopen((machine.driveC / "REC.DAT").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        for (int i = 0; i < 600; ++i) {
            const int16_t v[2] = {int16_t(i), int16_t(-i)};
            std::fwrite(v, 2, 2, f);
        }
        std::fclose(f);
    }
    kv::preferences.dataFileFormat = 1;
    kv::buildColumns(1);
    kv::buildColumns(2);
    EXPECT_EQ(kv::traceState.columns[kv::kLive1][1], 126);
    EXPECT_EQ(kv::traceState.columns[kv::kLive2][1], 0);
    EXPECT_EQ(kv::traceState.columns[kv::kLive1][474], 599);
    EXPECT_EQ(kv::traceState.columns[kv::kLive1][475], 2048) << "beyond the end of the file: the zero level";
    EXPECT_EQ(kv::traceState.columns[kv::kReference1][1], 2048) << "no reference from a file page";

    // ASCII: index, time, channel 1, channel 2 in the channels' units (20 V range: 2048 codes per 20 V).
    {
        std::FILE* f = std::fopen((machine.driveC / "REC.DAT").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        for (int i = 0; i < 300; ++i) {
            if (i == 130)
                std::fputs("130,1.30,oops,-5\r\n", f);
            else
                std::fprintf(f, "%d,%d.00,%.2f,-10.00\r\n", i, i, i / 100.0);
        }
        std::fclose(f);
    }
    kv::preferences.dataFileFormat = 2;
    kv::buildColumns(1);
    kv::buildColumns(2);
    EXPECT_EQ(kv::traceState.columns[kv::kLive1][1], 2048 + 129) << "1.26 V";
    EXPECT_EQ(kv::traceState.columns[kv::kLive1][5], 2048) << "a field that does not parse";
    EXPECT_EQ(kv::traceState.columns[kv::kLive2][5], 2048 - 512);
    EXPECT_EQ(kv::traceState.columns[kv::kLive2][1], 2048 - 1024);
    EXPECT_EQ(kv::traceState.columns[kv::kLive1][174], 2048 + 306) << "2.99 V, the last line";
    EXPECT_EQ(kv::traceState.columns[kv::kLive1][175], 2048);

    // A file read or written through the menus is shown by its name with the extension.
    r.shownFileName.assign("C:\\REC.DAT");
    kv::buildColumns(1);
    EXPECT_EQ(kv::traceState.columns[kv::kLive1][1], 2048 + 129) << "the same page under the name with .DAT";

    r.shownFileName.assign("C:\\NONE");
    kv::buildColumns(1);
    EXPECT_EQ(kv::traceState.columns[kv::kLive1][1], 2048) << "a missing file shows the zero level";
}

} // namespace
