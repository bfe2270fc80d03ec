// Whole LIVE screens as a user sees them: graticule, traces of every channel mode, axis labels and the
// key panel, compared with reviewed pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "display/axis_labels.h"
#include "screen/graphics_setup.h"
#include "display/graticule.h"
#include "display/trace_render.h"
#include "platform/graph.h"
#include "support/golden.h"
#include "support/display/trace_screen.h"
#include "ui/key_panel.h"

namespace {

using kvtest::TraceScreen;
using pc::Adapter;

// Channel 1 a sine of two divisions' amplitude, 2.5 periods a screen; channel 2 a triangle of one division
// at twice the rate; the references a smaller sine and a step.
void knownSignals()
{
    // Codes sit around 2048: channel 1 swings 1024 each way over 200 samples, so k = 50 gives 3072
    // and k = 150 gives 1024.
    const double pi = 3.14159265358979;
    for (int k = -505; k <= 505; ++k) {
        kv::liveSample(1, k) = int16_t(std::lround(2048 + 1024 * std::sin(2 * pi * k / 200)));
        // Keeps the phase in 0…99 for negative k too: k = -30 gives -30, then 70. The triangle
        // rises from 1536 at phase 0 to 2560 at phase 50.
        const int phase = ((k % 100) + 100) % 100;
        kv::liveSample(2, k) = int16_t(2048 - 512 + (phase < 50 ? phase : 100 - phase) * 1024 / 50);
        kv::referenceSample(1, k) = int16_t(std::lround(2048 + 512 * std::sin(2 * pi * k / 125)));
        // k % 250 is negative for every k below 0, so all negative k land on 768; from 0 on, 125
        // samples at 768 alternate with 125 at 1280.
        kv::referenceSample(2, k) = int16_t(k % 250 < 125 ? 2048 - 1280 : 2048 - 768);
    }
}

// The static layers come first, then the eighteen key labels, with refreshTraces last.
void drawLiveScreen(TraceScreen& screen)
{
    kv::DeviceRecord& r = screen.record();
    kv::applyPalette();
    kv::drawGraticule();
    kv::drawVerticalLabels(r);
    kv::drawHorizontalLabels();
    kv::drawKeyPanel(r);
    // Ten characters each; key k takes labels[k - 1].
    const char* labels[] = {"LIVE      ", "ONE SHOT  ", "TIME/DIV  ", "VOLTS/DIV ", "TRIGGER   ", "CHANNEL   ",
                            "POSITION  ", "ZOOM      ", "CURSOR    ", "READ DISK ", "WRITE DISK", "PRINT     ",
                            "SETTINGS  ", "GENERATOR ", "TEXT      ", "HELP      ", "DEVICE    ", "QUIT      "};
    // Item 6 is selected and its key highlighted; key 6 gets CHANNEL from the table.
    kv::keyPanel.selectedItem = 6;
    int key = 6;
    kv::toggleKeyHighlight(r, key);
    for (int k = 1; k <= 18; ++k) kv::writeKeyLabel(r, k, labels[k - 1]);
    kv::refreshTraces();
}

TEST(TraceScreenGolden, EveryChannelModeOnAColourScreen)
{
    // The empty name at 0 lets the mode number index the table, so mode 3 reads live-chop-vga.png.
    const char* names[] = {"", "ch1", "ch2", "chop", "add", "compare", "xy", "alternate"};
    for (int mode = 1; mode <= 7; ++mode) {
        TraceScreen screen(Adapter::vga);
        kv::DeviceRecord& r = screen.record();
        // Only the mode changes between the seven pictures; the reference and channel 2 settings
        // stay the same in all of them.
        r.channelMode = int16_t(mode);
        r.referenceShown = 1;
        r.range[2] = 9; // 8 V: 2 V a division
        r.couplingAc[2] = 1;
        r.tracePosition[2] = 40;
        knownSignals();
        drawLiveScreen(screen);
        EXPECT_TRUE(kvtest::matchesGolden(screen.pc.frame(), std::string("display/golden/live-") + names[mode] + "-vga.png"))
            << names[mode];
    }
}

TEST(TraceScreenGolden, BlackAndWhiteAndSmallScreens)
{
    struct Case {
        Adapter adapter;
        bool blackAndWhite;
        int16_t mode;
        const char* golden;
    } cases[] = {
        {Adapter::vga, true, 3, "display/golden/live-chop-vga-bw.png"},
        {Adapter::cga, false, 3, "display/golden/live-chop-cga.png"},
    };
    for (const Case& c : cases) {
        TraceScreen screen(c.adapter);
        // Set on the fresh screen before drawLiveScreen applies the palette.
        if (c.blackAndWhite) {
            kv::graphicsState.colourDisplay = false;
            kv::graphicsState.colourTable = kv::blackAndWhiteTable();
        }
        kv::DeviceRecord& r = screen.record();
        r.channelMode = c.mode;
        r.referenceShown = 1;
        knownSignals();
        drawLiveScreen(screen);
        EXPECT_TRUE(kvtest::matchesGolden(screen.pc.frame(), c.golden)) << c.golden;
    }
}

} // namespace
