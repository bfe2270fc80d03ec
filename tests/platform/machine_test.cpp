// Tick interrupts, the interrupts-off guard, the speaker, the keyboard's DOS view and program termination.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/machine.h"

namespace {

int gTicks = 0;
void countTick() { ++gTicks; }

std::vector<int> gExitOrder;
pc::ExitProc gPreviousExit = nullptr;
void firstExit() { gExitOrder.push_back(1); }
void secondExit()
{
    gExitOrder.push_back(2);
    pc::setExitProc(gPreviousExit); // hands on to the procedure it replaced
}

struct MachineTest : ::testing::Test {
    pc::VirtualClock clock;
    pc::Machine m{clock};
    void SetUp() override
    {
        pc::install(&m);
        gTicks = 0;
        gExitOrder.clear();
    }
    void TearDown() override { pc::install(nullptr); }
};

TEST_F(MachineTest, TicksArriveAtTheTimerRateAndWaitWhileInterruptsAreOff)
{
    pc::setVector(0x1C, countTick);
    clock.advanceUs(10'000'000);
    pc::service();
    EXPECT_NEAR(gTicks, 182, 1);

    {
        pc::InterruptsOff off;
        clock.advanceUs(1'000'000);
        pc::service();
        EXPECT_NEAR(gTicks, 182, 1) << "no tick while interrupts are off";
    }
    EXPECT_NEAR(gTicks, 200, 1) << "held-back ticks arrive when interrupts come on again";

    // 100 Hz: channel 0 mode 3 with divisor 11932, low byte then high byte.
    pc::portOut(0x43, 0x36);
    pc::portOut(0x40, 11932 & 0xFF);
    pc::portOut(0x40, 11932 >> 8);
    int before = gTicks;
    clock.advanceUs(1'000'000);
    pc::service();
    EXPECT_NEAR(gTicks - before, 100, 1);
}

std::vector<uint64_t> gTickNs;

TEST(MachineTicks, ATickArrivesAtTheFirstPortAccessWhoseMicrosecondReadingHasReachedIt)
{
    // The machine reads the clock in whole microseconds: with accesses that cost odd nanoseconds, a
    // tick is delivered at the first access whose reading is at or past the tick, never earlier.
    static pc::Clock* clockSeen = nullptr;
    const pc::InterruptHandler record = [] { gTickNs.push_back(static_cast<pc::VirtualClock*>(clockSeen)->nowNs()); };
    const uint64_t periodNs = 65536ull * 1'000'000'000ull / pc::kPitHz; // the PIT's default rate
    for (uint32_t accessNs : {777u, 1001u, 333u, 1000u}) {
        pc::VirtualClock clock(accessNs);
        pc::Machine m(clock);
        pc::install(&m);
        clockSeen = &clock;
        gTickNs.clear();
        pc::setVector(0x1C, record);
        while (gTickNs.size() < 3) pc::portIn(0x300);
        pc::install(nullptr);
        for (uint64_t k = 1; k <= 3; ++k) {
            // the first access time t (a multiple of accessNs) with t / 1000 microseconds >= the tick
            uint64_t t = 0;
            while ((t / 1000) * 1000 < k * periodNs) t += accessNs;
            EXPECT_EQ(gTickNs[k - 1], t) << "tick " << k << " at " << accessNs << " ns an access";
        }
    }
}

// A clock that is not the virtual one (as the window host's real clock): time moves when the test says.
struct HandClock final : pc::Clock {
    uint64_t us = 0;
    uint64_t nowUs() const override { return us; }
    void chargePortAccess() override {}
    void idle(uint64_t maxUs) override { us += maxUs; }
    bool isVirtual() const override { return false; }
};

TEST(MachineTicks, OnARealClockADueTickArrivesWithinAFewAccessesAndAServiceCallAtOnce)
{
    HandClock clock;
    pc::Machine m(clock);
    pc::install(&m);
    gTicks = 0;
    pc::setVector(0x1C, countTick);
    clock.us = 60'000; // past the first tick, 54.9 ms after the start
    uint32_t accesses = 0;
    while (gTicks == 0 && accesses < 1000) {
        pc::portIn(0x300);
        ++accesses;
    }
    EXPECT_EQ(gTicks, 1);
    EXPECT_LE(accesses, pc::detail::kAccessesPerClockRead);
    clock.us = 120'000;
    pc::service();
    EXPECT_EQ(gTicks, 2) << "a service call looks at the clock itself";
    pc::requestClose();
    EXPECT_THROW(pc::portOut(0x300, 0), pc::ProgramEnded) << "a close is taken at the next access";
    pc::install(nullptr);
}

TEST_F(MachineTest, BusyWaitOnTicksLetsVirtualTimePass)
{
    pc::setVector(0x1C, countTick);
    while (gTicks < 5) pc::waitForTick();
    EXPECT_NEAR(clock.nowUs(), 5 * 54925, 11000);
}

TEST_F(MachineTest, SpeakerSoundsOnlyWithGateAndDataEnabled)
{
    pc::portOut(0x43, 0xB6);
    pc::portOut(0x42, 1193182 / 1000 & 0xFF);
    pc::portOut(0x42, (1193182 / 1000) >> 8);
    EXPECT_EQ(m.speaker.frequencyHz(), 0u);
    uint8_t saved = pc::portIn(0x61);
    pc::portOut(0x61, saved | 3);
    EXPECT_EQ(m.speaker.frequencyHz(), 1000u);
    pc::portOut(0x61, saved);
    EXPECT_EQ(m.speaker.frequencyHz(), 0u);
    EXPECT_EQ(pc::portIn(0x61), saved);
    EXPECT_EQ(m.speaker.history().size(), 2u);
}

TEST_F(MachineTest, ExtendedKeysComeAsZeroThenScanCode)
{
    m.keyboard.push({0, 0x3B}); // F1
    m.keyboard.push({';', 0x27});
    ASSERT_TRUE(pc::dosCharReady());
    EXPECT_EQ(pc::dosReadChar(), 0);
    EXPECT_TRUE(pc::dosCharReady()) << "the scan code is still to come";
    EXPECT_EQ(pc::dosReadChar(), 0x3B);
    EXPECT_EQ(pc::dosReadChar(), ';');
    EXPECT_FALSE(pc::dosCharReady());
    EXPECT_TRUE(pc::biosKeyBufferEmpty());
}

TEST_F(MachineTest, IdlePollingLetsTimePassButWorkingPollsDoNot)
{
    uint64_t start = clock.nowUs();
    for (int i = 0; i < 4; ++i) pc::dosCharReady();
    EXPECT_LT(clock.nowUs() - start, 1000u) << "a few polls cost only the calls";
    for (int i = 0; i < 100; ++i) pc::dosCharReady();
    EXPECT_GT(clock.nowUs() - start, 100'000u) << "a program that only polls idles";

    start = clock.nowUs();
    for (int i = 0; i < 100; ++i) {
        pc::portOut(0x378, 0); // the program is working between polls
        pc::dosCharReady();
    }
    EXPECT_LT(clock.nowUs() - start, 5000u) << "no idling while the program works";
}

TEST_F(MachineTest, AProgramThatOnlyDrawsAndPollsStillSeesTimePass)
{
    // A redraw loop without port traffic never idles, but its polls take time, so waits on the
    // virtual clock end.
    uint64_t start = clock.nowUs();
    for (int i = 0; i < 1000; ++i) {
        pc::noteActivity();
        pc::dosCharReady();
    }
    EXPECT_GE(clock.nowUs() - start, 10'000u);
}

TEST_F(MachineTest, HaltRunsTheExitChainOnceAndEnds)
{
    pc::setExitProc(firstExit);
    gPreviousExit = pc::getExitProc();
    pc::setExitProc(secondExit);
    try {
        pc::halt(3);
        FAIL() << "halt returned";
    } catch (const pc::ProgramEnded& e) {
        EXPECT_EQ(e.exitCode, 3);
    }
    EXPECT_EQ(gExitOrder, (std::vector<int>{2, 1}));
}

TEST_F(MachineTest, CloseRequestEndsTheProgramAtTheNextService)
{
    pc::setExitProc(firstExit);
    pc::requestClose();
    EXPECT_THROW(pc::dosCharReady(), pc::ProgramEnded);
    EXPECT_EQ(gExitOrder, (std::vector<int>{1}));
}

} // namespace
