// The LIVE screen with the instrument model on the port: the generator's sine acquired and drawn with its
// scales, in divisions that match the range and the time base.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "instrument/configuration.h"
#include "model/record_defaults.h"
#include "model/program_memory.h"
#include "model/record_access.h"
#include "display/axis_labels.h"
#include "display/crosshair.h"
#include "display/layer_reset.h"
#include "screen/graphics_setup.h"
#include "display/graticule.h"
#include "screen/screen_layout.h"
#include "display/trace_render.h"
#include "instrument/acquisition.h"
#include "instrument/detection.h"
#include "instrument/generator.h"
#include "instrument/instrument_tables.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "sim/kv520.h"
#include "support/golden.h"
#include "support/display/display_pc.h"
#include "ui/key_panel.h"
#include "instrument/link.h"
#include "support/model/default_records.h"

namespace {

// The program started with the model at 378h, its default sources (the generator on channel 1) and the
// LIVE defaults, then channel 1 on the 2 V range (0.5 V a division) at 0.2 ms a division.
struct LiveWithModel {
    explicit LiveWithModel(pc::Adapter adapter)
    {
        // As in the program, the labels and readouts follow a range the acquisition sees moved.
        kv::acquisitionHooks.rangesChanged = [] {
            kv::updateLabels();
            kv::refreshReadouts(79);
        };
        pc.machine.parallelPort(0x378)->plug(&model);
        pc::installVideo(pc.machine, adapter);
        // The screen set up as the start-up does: the trigger levels, the crosshair steps and the traces'
        // start rows follow its geometry.
        kv::initGraphics();
        kv::configuration.graticuleHeight = kv::graticuleHeight();
        kv::resetDisplayLayer();
        kv::resetCrosshairSteps();
        kvtest::allocateDefaultRecords(int16_t(kv::graticuleHeight() / 2));
        kv::buildLabelTables();
        kv::instrumentLink.port = 0x378;
        kv::loadCalibration();
        kv::DeviceRecord& r = kv::recordOf(kv::DeviceKind::Live);
        r.autoRange[1] = r.autoRange[2] = 0;
        r.range[1] = 7;
        r.timeBase = 9;
        kv::applyGenerator(r);
    }
    kvtest::DisplayPc pc;
    sim::Kv520 model{pc.clock};
};

TEST(LiveWithModel, TheGeneratorsSineInDivisionsOfTheRangeAndTimeBase)
{
    struct Case {
        pc::Adapter adapter;
        bool blackAndWhite;
        const char* golden;
    } cases[] = {
        {pc::Adapter::vga, false, "display/golden/live-generator-vga.png"},
        {pc::Adapter::vga, true, "display/golden/live-generator-vga-bw.png"},
        {pc::Adapter::cga, false, "display/golden/live-generator-cga.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        LiveWithModel live(c.adapter);
        if (c.blackAndWhite) {
            kv::graphicsState.colourDisplay = false;
            kv::graphicsState.colourTable = kv::blackAndWhiteTable();
        }
        kv::DeviceRecord& r = kv::recordOf(kv::DeviceKind::Live);
        kv::acquireLive();
        kv::applyPalette();
        kv::drawGraticule();
        kv::resetLabelState(); // the new range's labels went with the graticule: a fresh screen
        kv::drawVerticalLabels(r);
        kv::drawHorizontalLabels();
        kv::drawKeyPanel(r);
        kv::refreshTraces();

        // The generator's 1 V amplitude is two divisions either side of the centre line; its 2 kHz period
        // is 0.5 ms, two and a half divisions of 50 columns.
        const kv::ScreenLayout& s = kv::screenLayout;
        const kv::ColumnTable& y = kv::traceState.traceY[kv::kLive1];
        int top = 999, bottom = 0;
        std::vector<int> rising;
        for (int col = 1; col < 500; ++col) {
            top = std::min<int>(top, y[size_t(col)]);
            bottom = std::max<int>(bottom, y[size_t(col)]);
            if (y[size_t(col)] > s.centre && y[size_t(col + 1)] <= s.centre) rising.push_back(col);
        }
        EXPECT_NEAR(top, s.centre - 2 * s.division, 3);
        EXPECT_NEAR(bottom, s.centre + 2 * s.division, 3);
        ASSERT_GE(rising.size(), 3u);
        for (size_t i = 1; i < rising.size(); ++i) EXPECT_NEAR(rising[i] - rising[i - 1], 125, 2);
        pc::Frame frame;
        live.pc.machine.video->present(frame);
        EXPECT_TRUE(kvtest::matchesGolden(frame, c.golden));
    }
}

} // namespace
