// The plotter-language interpreter drawing small documents into a 200 x 100 window: where each
// instruction puts its strokes, how commands are read and split, and documents that are garbage,
// truncated or huge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "docview/document_viewer.h"
#include "docview/layer_reset.h"
#include "docview/plotter_language.h"
#include "platform/graph.h"
#include "platform/video.h"
#include "support/test_pc.h"

namespace {

// With these scaling points and this user window one user unit is one pixel of the 200 x 100 window at
// zoom 1, with the origin at the window's lower left corner.
const std::string kUnitPixels = "IP0,0,11040,7721;SC0,200,0,100;";

constexpr int kLeft = 20, kTop = 30, kWidth = 200, kHeight = 100;

struct PlotterTest : ::testing::Test {
    kvtest::TestPc pc;

    void SetUp() override
    {
        kv::resetDocviewLayer();
        int driver = pc::detectDriver, mode = 0;
        pc::initGraph(driver, mode, "");
        pc::setGraphMode(1);
    }
    void TearDown() override { kv::resetDocviewLayer(); }

    // Draws the document as the viewer does, into the window at (20, 30) with the zoom and pan given.
    void draw(const std::string& document, double zoomX = 1.0, double zoomY = 1.0, int panX = 0, int panY = 0)
    {
        std::ofstream(pc.driveC / "KV520.DOC", std::ios::binary) << document;
        kv::DocumentViewerState& v = kv::documentViewer;
        v.left = kLeft, v.top = kTop, v.width = kWidth, v.height = kHeight;
        v.zoomX = zoomX, v.zoomY = zoomY;
        v.panX = int16_t(panX), v.panY = int16_t(panY);
        v.path = "KV520.DOC";
        pc::clearDevice();
        kv::drawDocument();
    }
    // A pixel of the window in user units of kUnitPixels (y upwards from the window's bottom row).
    bool lit(int x, int y) const { return pc.machine.video->pixel(kLeft + x, kTop + kHeight - 1 - y) != 0; }
    int litPixels() const
    {
        int n = 0;
        for (int y = 0; y < 350; ++y)
            for (int x = 0; x < 640; ++x) n += pc.machine.video->pixel(x, y) != 0;
        return n;
    }
    int litOutsideWindow() const
    {
        int n = 0;
        for (int y = 0; y < 350; ++y)
            for (int x = 0; x < 640; ++x) {
                const bool inside = x >= kLeft && x < kLeft + kWidth && y >= kTop && y < kTop + kHeight;
                if (!inside) n += pc.machine.video->pixel(x, y) != 0;
            }
        return n;
    }
};

struct Point {
    int x, y;
};

// One instruction (or a few) and the pixels that must and must not be drawn.
struct DrawingCase {
    const char* name;
    std::string document;   // after kUnitPixels
    std::vector<Point> on;  // drawn
    std::vector<Point> off; // not drawn
};

TEST_F(PlotterTest, EachInstructionDrawsWhereItSays)
{
    const DrawingCase cases[] = {
        {"PA and PD draw a line", "PA;PU10,10;PD50,10;", {{10, 10}, {30, 10}, {50, 10}}, {{9, 10}, {51, 10}, {30, 11}}},
        {"PD draws through every pair", "PA;PU10,10;PD50,10,50,40;", {{50, 25}, {50, 40}}, {{50, 41}}},
        {"PU moves without drawing", "PA;PU10,10;PU50,10;PD50,30;", {{50, 20}}, {{30, 10}}},
        {"PR draws steps from the pen", "PA;PU10,10;PR;PD20,0,0,20;", {{20, 10}, {30, 20}, {30, 30}}, {{40, 10}}},
        {"the pen starts up at the origin in relative mode", "PD20,0;", {{0, 0}, {10, 0}, {20, 0}}, {{21, 0}}},
        {"commands packed without ';' run one after the other", "PA;PU10,10PD50,10;", {{30, 10}}, {{5, 5}}},
        {"lower case, blanks and spare commas", "pa; pu 10  10 ; pd 50,,10 ;", {{30, 10}}, {}},
        {"CI draws a circle round the pen and leaves it up there", "PA;PU100,50;CI20;PR10,0;",
         {{120, 50}, {100, 70}, {80, 50}, {100, 30}, {114, 64}}, {{100, 50}, {110, 50}}},
        {"AA draws the arc round a centre from the pen", "PA;PU120,50;PD;AA100,50,90;",
         {{120, 50}, {114, 64}, {100, 70}}, {{80, 50}, {100, 30}, {86, 64}}},
        {"AR takes the centre relative to the pen", "PA;PU120,50;PD;AR-20,0,90;",
         {{114, 64}, {100, 70}}, {{80, 50}, {100, 30}}},
        {"a negative sweep turns clockwise", "PA;PU120,50;PD;AA100,50,-90;", {{114, 36}, {100, 30}}, {{114, 64}}},
        {"the arc goes on from its end point", "PA;PU120,50;PD;AA100,50,90;PD100,90;", {{100, 80}}, {}},
        {"a pen straight below the centre starts the arc there", "PA;PU100,30;PD;AA100,50,90;",
         {{114, 36}, {120, 50}}, {{86, 36}, {100, 70}}},
        {"IP moves the scaling points for the next SC", "IP0,0,5520,7721;SC0,200,0,100;PA;PU20,10;PD100,10;",
         {{10, 10}, {50, 10}}, {{51, 10}, {100, 10}}},
        {"SC with equal bounds is not taken", "SC0,0,0,100;SC0,200,50,50;PA;PU10,10;PD50,10;", {{30, 10}}, {}},
        {"SC with the origin inside the window shifts the drawing", "SC-100,100,-50,50;PA;PU0,0;PD20,0;",
         {{100, 50}, {110, 50}, {120, 50}}, {{10, 10}}},
        {"PR steps are not moved by the origin's offset", "SC-100,100,-50,50;PA;PU0,0;PR;PD20,0;",
         {{100, 50}, {120, 50}}, {{121, 50}, {140, 50}}},
        {"AA places its centre like PA", "SC-100,100,-50,50;PA;PU20,0;PD;AA0,0,90;", {{114, 64}, {100, 70}},
         {{0, 70}, {80, 50}}},
        {"RO 90 draws nothing until the next RO", "RO90;PA;PU10,10;PD50,10;RO;PU10,20;PD50,20;",
         {{30, 20}}, {{30, 10}}},
        {"LB text runs to character 3, across ';' and lines", "PA;PU10,10;LBA;PD50,50;\r\nPD80,80\x03PD50,10;",
         {{30, 10}}, {{30, 30}, {60, 60}}},
        {"SI, SR, SL, DR, SP and unknown commands draw nothing", "SI1,2;SR1,2;SL1;DR0,1;SP2;XX9;ZZ;PA;PU10,10;PD50,10;",
         {{30, 10}}, {}},
    };
    for (const DrawingCase& c : cases) {
        draw(kUnitPixels + c.document);
        for (const Point& p : c.on) EXPECT_TRUE(lit(p.x, p.y)) << c.name << ": (" << p.x << ", " << p.y << ") drawn";
        for (const Point& p : c.off) EXPECT_FALSE(lit(p.x, p.y)) << c.name << ": (" << p.x << ", " << p.y << ") not drawn";
        EXPECT_EQ(litOutsideWindow(), 0) << c.name;
    }
}

TEST_F(PlotterTest, StateAfterTheInstructionsThatOnlyKeepValues)
{
    draw("SI0.2,0.3;SL0.5;DR-1,0;RO90;");
    EXPECT_DOUBLE_EQ(kv::plotter.charWidth, kv::Real48(0.2));
    EXPECT_DOUBLE_EQ(kv::plotter.charHeight, kv::Real48(0.3));
    EXPECT_DOUBLE_EQ(kv::plotter.slant, kv::Real48(0.5));
    EXPECT_EQ(kv::plotter.labelDirection, 3);
    EXPECT_TRUE(kv::plotter.suppressed);
    draw("DR0,-1;DR5,5;RO45;");
    EXPECT_EQ(kv::plotter.labelDirection, 4) << "DR 5,5 is held at (1, 1), which is no direction";
    EXPECT_FALSE(kv::plotter.suppressed);
}

TEST_F(PlotterTest, DefaultScalingMapsThePageOntoTheZoomedWindow)
{
    // Without IP and SC: sx = (200 x 1.5 / 11040) x (10603 - 603) / 11040; x = 11040 lands at 272, past
    // the window's right edge.
    draw("PA;PU0,20;PD11040,20;", 1.5, 1.0);
    const double sx = 300.0 / 11040 * 10000 / 11040;
    EXPECT_NEAR(kv::plotter.sx, sx, 1e-9);
    EXPECT_EQ(kv::plotter.penX, std::lround(11040 * sx));
    EXPECT_TRUE(lit(199, int(std::lround(20 * kv::plotter.sy))));
}

TEST_F(PlotterTest, ZoomAndPanMoveTheDrawing)
{
    draw(kUnitPixels + "PA;PU10,10;PD50,10;", 2.0, 2.0);
    EXPECT_TRUE(lit(20, 20));
    EXPECT_TRUE(lit(100, 20));
    EXPECT_FALSE(lit(101, 20));
    draw(kUnitPixels + "PA;PU10,10;PD50,10;", 1.0, 1.0, 5, 3);
    EXPECT_TRUE(lit(5, 7));
    EXPECT_TRUE(lit(45, 7));
    EXPECT_FALSE(lit(46, 7));
}

TEST_F(PlotterTest, StrokesLeavingTheWindowAreCutAtItsEdgeNotBentAlongIt)
{
    // The horizontal line crosses the window; the vertical one lies wholly to its right.
    draw(kUnitPixels + "PA;PU-100,50;PD300,50;PU300,10;PD300,90;PU250,-50;PD-50,250;");
    EXPECT_TRUE(lit(0, 50));
    EXPECT_TRUE(lit(199, 50));
    EXPECT_FALSE(lit(199, 20)) << "a stroke outside the window is not drawn along its edge";
    EXPECT_FALSE(lit(199, 80));
    EXPECT_TRUE(lit(150, 50)) << "the diagonal crosses the window";
    EXPECT_EQ(litOutsideWindow(), 0);
}

TEST_F(PlotterTest, ChordAnglesOfZeroOrLessAndHugeSweepsEnd)
{
    for (const char* document : {"PA;PU100,50;CI20,0;", "PA;PU100,50;CI20,-30;", "PA;PU120,50;PD;AA100,50,90,0;",
                                 "PA;PU120,50;PD;AA100,50,2000000000,0;", "PA;PU120,50;PD;AR-20,0,-99999999,-5;"}) {
        draw(kUnitPixels + document); // a sweep that never ends would hold the test until its time-out
        EXPECT_TRUE(lit(100, 70) || lit(100, 30)) << document << ": drawn with 1-degree chords";
    }
}

TEST_F(PlotterTest, HugeNumbersAreHeldAtTheSixteenBitRange)
{
    draw(kUnitPixels + "PA;PU10,10;PD99999999999,10;PR;PD99999,99999,99999,99999;PA;PU10,20;PD-9999999999,20;");
    EXPECT_TRUE(lit(199, 10));
    EXPECT_TRUE(lit(0, 20));
    EXPECT_EQ(kv::plotter.penX, -32768);
    EXPECT_EQ(litOutsideWindow(), 0);
}

TEST_F(PlotterTest, MalformedNumbersConvertAsFarAsTheyAreNumeric)
{
    // "30..5" reads 30, "20.5.7" 20.5, "+-7" 0; a letter starts a command of its own ("10x" is 10, then x).
    draw(kUnitPixels + "PA;PU10,10;PD30..5,10;PU10,20;PD20.5.7,20;PU10,30;PD+-7,30;PU10,40;PD40x,40;");
    EXPECT_TRUE(lit(30, 10));
    EXPECT_FALSE(lit(31, 10));
    EXPECT_TRUE(lit(21, 20));
    EXPECT_FALSE(lit(22, 20));
    EXPECT_TRUE(lit(5, 30));
    EXPECT_FALSE(lit(25, 40)) << "PD with the lone number 40 moves nowhere";
    EXPECT_EQ(kv::plotter.penX, 10);
}

TEST_F(PlotterTest, ReadingAndSplittingCommands)
{
    struct Case {
        const char* raw;
        const char* command;
        const char* remainder;
    } cases[] = {
        {"PU10,10;", "PU10,10,", ""},
        {" ;pu 10   20 ;", "PU10,20,", ""},
        {"PU10,10PD20,20;", "PU10,10,", "PD20,20"},
        {"PUPD1,2", "PU,", "PD1,2"},
        {"PA,5,,6", "PA5,6,", ""},
        {"SC;", "SC,", ""},
        {"lbA;b c", "LBAb c", ""},
    };
    for (const Case& c : cases) {
        const kv::NormalisedCommand n = kv::normalisePlotterCommand(c.raw);
        EXPECT_EQ(n.command, c.command) << c.raw;
        EXPECT_EQ(n.remainder, c.remainder) << c.raw;
    }
    EXPECT_EQ(kv::plotterParameters("PA5,-6.25,7,"), (std::vector<double>{5, -6.25, 7}));
    EXPECT_EQ(kv::plotterParameters("PA12345678901234,"), (std::vector<double>{1234567890})) << "ten characters count";
    EXPECT_TRUE(kv::plotterParameters("SC,").empty());
}

TEST_F(PlotterTest, ALongCommandKeepsItsFirst255Characters)
{
    // A PD with 80 pairs on one line: the pairs past the 255th character are dropped, the next line runs.
    std::string pd = "PD";
    for (int i = 0; i < 80; ++i) pd += "1,0,";
    draw(kUnitPixels + "PA;PU10,10;PR;" + pd + "\nPA;PU10,50;PD50,50;");
    const int pairsKept = (255 - 2) / 4;
    EXPECT_TRUE(lit(10 + pairsKept - 1, 10));
    EXPECT_FALSE(lit(10 + pairsKept + 2, 10));
    EXPECT_TRUE(lit(30, 50));
}

TEST_F(PlotterTest, GarbageTruncatedAndHugeDocumentsEndAndDrawWhatTheyCan)
{
    // Truncated in the middle of a pair, and a label without its terminator.
    draw(kUnitPixels + "PA;PU10,10;PD50,10;PD60");
    EXPECT_TRUE(lit(30, 10));
    draw(kUnitPixels + "PA;PU10,10;PD50,10;LBno end;PD50,50;");
    EXPECT_FALSE(lit(50, 30));

    std::mt19937 random(520);
    std::string garbage(1 << 16, '\0');
    for (char& c : garbage) c = char(random());
    draw(garbage);
    EXPECT_EQ(litOutsideWindow(), 0);
    draw(kUnitPixels + "PA;PU10,10;PD50,10;" + garbage);
    EXPECT_TRUE(lit(30, 10)) << "what comes before the garbage is drawn";

    // Four megabytes of strokes across the window.
    std::string huge = kUnitPixels + "PA;";
    while (huge.size() < (4u << 20)) huge += "PU0,0;PD199,99;PU0,99;PD199,0;\n";
    draw(huge);
    EXPECT_TRUE(lit(100, 50));
    EXPECT_EQ(litOutsideWindow(), 0);

    // Past its first four megabytes a document is not read: a stroke behind a long label is not drawn.
    draw(kUnitPixels + "PA;PU10,10;PD50,10;LB" + std::string(kv::kLongestDocument, 'x') + "\x03PU10,50;PD50,50;");
    EXPECT_TRUE(lit(30, 10));
    EXPECT_FALSE(lit(30, 50));
}

TEST_F(PlotterTest, AMissingDocumentDrawsNothing)
{
    kv::DocumentViewerState& v = kv::documentViewer;
    v.left = kLeft, v.top = kTop, v.width = kWidth, v.height = kHeight;
    v.path = "NONE.DOC";
    pc::clearDevice();
    kv::drawDocument();
    EXPECT_EQ(litPixels(), 0);
}

TEST_F(PlotterTest, ALongCommandIsCutAtTheEndOfAWholeNumberAndTheViewerSaysSo)
{
    // PD at the point (150, 95), over and over, 8 characters a pair: the 255th character falls after
    // "150,9" of the 32nd pair. Drawn to (150, 9), that part would be a stroke down the window that is
    // not in the document; the pair goes whole, and the next line still runs.
    std::string pd = "PD";
    for (int i = 0; i < 32; ++i) pd += "150,95,,";
    ASSERT_EQ(pd.substr(250, 5), "150,9");
    draw(kUnitPixels + "PA;PU150,95;" + pd + ";\nPU10,50;PD50,50;");
    EXPECT_TRUE(lit(150, 95));
    EXPECT_FALSE(lit(150, 50)) << "no stroke to a part of a number";
    EXPECT_TRUE(lit(30, 50));
    EXPECT_EQ(kv::plotter.commandsCut, 1);

    // A command that fits, to the character, is not cut.
    std::string fits = "PD";
    for (int i = 0; i < 31; ++i) fits += "150,95,,";
    fits += "150,9";
    ASSERT_EQ(fits.size(), kv::kLongestCommand);
    draw(kUnitPixels + "PA;PU150,95;" + fits + ";");
    EXPECT_TRUE(lit(150, 50)) << "150,9 is the document's own point";
    EXPECT_EQ(kv::plotter.commandsCut, 0);

    // The viewer, on the document with the long command, tells the user; Esc answers every wait.
    std::ofstream(pc.driveC / "KV520.DOC", std::ios::binary) << kUnitPixels + "PA;PU150,95;" + pd + ";";
    std::vector<std::string> texts;
    pc.machine.video->textObserver = [&texts](int, int, int, int, int, std::string_view text) { texts.emplace_back(text); };
    pc.host.onPump = [this] {
        if (pc.machine.keyboard.pending() == 0) pc.machine.keyboard.push({27, 0x01});
    };
    kv::showDocument();
    pc.host.onPump = nullptr;
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Commands longer than 255 characters were cut: parts may be missing."),
              texts.end());
}

} // namespace
