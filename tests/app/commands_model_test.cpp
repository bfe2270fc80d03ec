// The scope commands against the hardware model: what a command changes in the record shows in the next
// acquisition the program makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string_view>
#include <vector>

#include "app/channel_settings.h"
#include "app/main_loop.h"
#include "app/scope_commands.h"
#include "screen/graphics_setup.h"
#include "display/trace_render.h"
#include "support/app/program_machine.h"
#include "support/instrument/model_bench.h"
#include "app/app_state.h"

namespace {

using modeltest::liveSamples;
using modeltest::periodInSamples;

struct CommandsOnTheModel : modeltest::ModelBench {
    void SetUp() override
    {
        kvtest::resetProgramState();
        ModelBench::SetUp();
        // The commands redraw labels and traces.
        kv::initGraphics();
        // Every test opens the channel menu on its first item.
        kv::channelMenus = {};
        // A user typing one key whenever the program has taken the last one.
        pc.host.onPump = [this] {
            if (keys.empty() || pc.machine.keyboard.pending() != 0 || ++pumps % 16 != 0) return;
            pc.machine.keyboard.push(keys.front());
            keys.erase(keys.begin());
        };
    }
    void TearDown() override
    {
        ModelBench::TearDown();
        kvtest::resetProgramState();
    }
    void type(std::string_view text)
    {
        for (char c : text) keys.push_back({uint8_t(c), 0});
    }
    void press(uint8_t character) { keys.push_back({character, 0}); }
    void pressExtended(uint8_t scanCode) { keys.push_back({0, scanCode}); }

    std::vector<pc::KeyStroke> keys;
    int pumps = 0;
};

constexpr double kStep = 16; // one converter step in counts

double meanOf(const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0) / double(v.size()); }
double halfSwing(const std::vector<double>& v)
{
    return (*std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end())) / 2;
}

TEST_F(CommandsOnTheModel, TheTimeBaseKeysChangeThePeriodInSamples)
{
    model->setSource(0, sine(1000, 1.0));
    liveChannel1(7, 9);
    kv::acquireLive();
    const double before = periodInSamples(liveSamples(1));
    kv::stepTimeBase(kv::kScanF4); // 0.2 ms to 0.1 ms a division: twice the samples per second
    kv::acquireLive();
    const double faster = periodInSamples(liveSamples(1));
    kv::stepTimeBase(kv::kScanF3);
    kv::stepTimeBase(kv::kScanF3); // 0.5 ms a division
    kv::acquireLive();
    const double slower = periodInSamples(liveSamples(1));
    ASSERT_GT(before, 0);
    EXPECT_NEAR(faster, 2 * before, 1.0);
    EXPECT_NEAR(slower, before * 2 / 5, 1.0);
}

TEST_F(CommandsOnTheModel, F5TakesTheNextLargerRangeAndTheSineShrinksInCounts)
{
    model->setSource(0, sine(1000, 1.0));
    kv::DeviceRecord& r = liveChannel1(7, 10); // 2 V, automatic ranging off
    kv::acquireLive();
    const double small = halfSwing(liveSamples(1));
    kv::stepRange(kv::kScanF5); // 4 V
    EXPECT_EQ(r.range[1], 8);
    kv::acquireLive();
    EXPECT_NEAR(small, 1.0 / 2 * 2048, kStep);
    EXPECT_NEAR(halfSwing(liveSamples(1)), 1.0 / 4 * 2048, kStep);
}

TEST_F(CommandsOnTheModel, CouplingKeyACutsTheOffsetAndDBringsItBack)
{
    model->setSource(0, sine(1000, 1.0, 1.0));
    kv::DeviceRecord& r = liveChannel1(8, 10); // 4 V: the sine with its 1 V offset fits
    for (uint8_t key : {'A', 'D'}) {
        kv::setCoupling(key, false, r);
        r.markerPosition[1] = key == 'A' ? 0 : -32; // the trigger level inside the signal
        kv::acquireLive();
        EXPECT_NEAR(meanOf(liveSamples(1, -500, 499)), key == 'A' ? 2048 : 2048 + 512, kStep) << key;
    }
}

TEST_F(CommandsOnTheModel, OneShotAcquiresExactlyOnceWhileFrozen)
{
    kv::DeviceRecord& r = liveChannel1(7, 10);
    r.triggerTimeOut = 1; // free run: a DC input never crosses a level
    r.frozen = 0;
    const auto level = [] { return meanOf(liveSamples(1, 0, 400)); };
    model->setSource(0, dc(0.5));
    kv::mainLoopPass();
    EXPECT_NEAR(level(), 2048 + 512, kStep) << "running";
    kv::toggleFreeze();
    ASSERT_EQ(r.frozen, 1);
    model->setSource(0, dc(-0.5));
    for (int pass = 0; pass < 3; ++pass) kv::mainLoopPass();
    EXPECT_NEAR(level(), 2048 + 512, kStep) << "frozen: nothing acquired";
    kv::app.startRequested = true; // ONE SHOT
    kv::mainLoopPass();
    EXPECT_NEAR(level(), 2048 - 512, kStep) << "one acquisition";
    EXPECT_FALSE(kv::app.startRequested);
    model->setSource(0, dc(0.25));
    for (int pass = 0; pass < 3; ++pass) kv::mainLoopPass();
    EXPECT_NEAR(level(), 2048 - 512, kStep) << "and only one";
    kv::toggleFreeze();
    kv::mainLoopPass();
    EXPECT_NEAR(level(), 2048 + 256, kStep) << "running again";
}

TEST_F(CommandsOnTheModel, DcLevelEnteredInTheChannelMenuShiftsTheTrace)
{
    model->setSource(0, dc(0.5));
    kv::DeviceRecord& r = liveChannel1(7, 10); // 2 V
    r.triggerTimeOut = 1;
    kv::acquireLive();
    EXPECT_NEAR(meanOf(liveSamples(1, 0, 400)), 2048 + 512, kStep);
    // CH1 SET, DC LEVEL, 0.5 V, leave.
    pressExtended(0x50);
    pressExtended(0x50);
    press(13);
    type("0.5");
    press(13);
    press(27);
    kv::channelSettings(1);
    EXPECT_TRUE(keys.empty());
    EXPECT_NEAR(r.dcLevel[1], 0.5, 1e-9);
    kv::acquireLive();
    EXPECT_NEAR(meanOf(liveSamples(1, 0, 400)), 2048, kStep);
}

// Which way the record passes through the trigger level at position 0: +1 rising, -1 falling.
int edgeAtTrigger(int channel)
{
    const std::vector<double> around = liveSamples(channel, -6, 6);
    return around.back() > around.front() ? 1 : -1;
}

TEST_F(CommandsOnTheModel, SlopeTakesTheTriggerPointToTheOtherEdge)
{
    model->setSource(0, sine(1000, 1.0));
    kv::DeviceRecord& r = liveChannel1(7, 9);
    r.slopeBoth = 0;
    r.slopePositive = 1;
    kv::acquireLive();
    EXPECT_EQ(edgeAtTrigger(1), 1);
    EXPECT_NEAR(liveSamples(1, 0, 0)[0], 2048, 2 * kStep);
    kv::toggleSlope();
    ASSERT_EQ(r.slopePositive, 0);
    kv::acquireLive();
    EXPECT_EQ(edgeAtTrigger(1), -1) << "SLOPE - triggers on the falling edge";
    EXPECT_NEAR(liveSamples(1, 0, 0)[0], 2048, 2 * kStep);
}

TEST_F(CommandsOnTheModel, TriggerSourceTakesTheTriggerPointToTheOtherChannel)
{
    // Two sines of different frequency: only the channel the trigger watches crosses its level at 0.
    model->setSource(0, sine(1000, 1.0));
    model->setSource(1, sine(730, 1.0));
    kv::DeviceRecord& r = liveChannel1(7, 9);
    r.channelMode = 3; // CHOP: both channels acquired
    r.range[2] = 7;
    r.autoRange[2] = 0;
    r.couplingAc[2] = 0;
    r.slopeBoth = 0;
    r.slopePositive = 1;
    const auto crossingOffsetAtZero = [](int channel) {
        // distance of position 0 from the channel's nearest rising crossing of the centre, in samples
        const std::vector<double> v = liveSamples(channel, -500, 505);
        double best = 1e9;
        for (double x : modeltest::risingCrossings(v, 2048)) best = std::min(best, std::abs(x - 500));
        return best;
    };
    kv::acquireLive();
    EXPECT_LE(crossingOffsetAtZero(1), 1.0) << "TRIG CH1";

    // TRIGSOURCE: one down from TRIG CH1 in the popup is TRIG CH2.
    pressExtended(0x50);
    press(13);
    kv::chooseTriggerSource(r);
    EXPECT_TRUE(keys.empty());
    ASSERT_EQ(r.triggerSource, 2);
    kv::acquireLive();
    EXPECT_LE(crossingOffsetAtZero(2), 1.0) << "TRIG CH2";
    EXPECT_GT(crossingOffsetAtZero(1), 3.0) << "channel 1 no longer decides where the record starts";
}

TEST_F(CommandsOnTheModel, GainEnteredInTheChannelMenuScalesTheTraceOnTheScreen)
{
    model->setSource(0, sine(1000, 0.5));
    kv::DeviceRecord& r = liveChannel1(7, 9); // 2 V: the sine spans a quarter of the graticule
    const auto drawnSpan = [] {
        const auto& ys = kv::traceState.traceY[0];
        const auto [lo, hi] = std::minmax_element(ys.begin() + 1, ys.begin() + 500);
        return *hi - *lo;
    };
    kv::acquireLive();
    kv::refreshTraces();
    const int before = drawnSpan();
    // CH1 SET, GAIN, 2, leave.
    for (int i = 0; i < 3; ++i) pressExtended(0x50);
    press(13);
    type("2");
    press(13);
    press(27);
    kv::channelSettings(1);
    EXPECT_TRUE(keys.empty());
    EXPECT_NEAR(r.gain[1], 2.0, 1e-9);
    kv::acquireLive();
    kv::refreshTraces();
    EXPECT_NEAR(before, 64, 3) << "0.5 V of 2 V full scale is a quarter of 256 rows";
    EXPECT_NEAR(drawnSpan(), 2 * before, 3);
}

} // namespace
