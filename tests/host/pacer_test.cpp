// The window's pacing of virtual time: what it waits, what it forgives, and how far it lets the machine run.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "host/pacer.h"

namespace {

// Wall time that moves only by the waits asked of it and by what the test says.
class ScriptedWall final : public host::WallTime {
public:
    uint64_t now = 5'000'000'000;
    std::vector<uint64_t> waits;
    uint64_t nowUs() const override { return now; }
    bool waitUs(uint64_t us) override
    {
        waits.push_back(us);
        now += us;
        return false;
    }
    void wake() override {}
};

constexpr uint64_t kStartUpUs = 3'000'000; // the calibration memory read at SLOW IO, before the first service

TEST(Pacer, TheStartUpsLeadIsForgivenAtTheFirstServiceAndTheMachineRunsFreeUntilThen)
{
    ScriptedWall wall;
    host::Pacer pacer(wall);
    std::vector<uint64_t> rebasedAt;
    pacer.onRebase = [&](uint64_t v) { rebasedAt.push_back(v); };
    EXPECT_EQ(pacer.nextEventUs(), UINT64_MAX);

    wall.now += 200'000;
    const host::PaceStep first = pacer.pace(kStartUpUs);
    EXPECT_TRUE(first.rebased);
    EXPECT_EQ(first.waitUs, 0u);
    EXPECT_TRUE(wall.waits.empty());
    EXPECT_EQ(rebasedAt, std::vector<uint64_t>{kStartUpUs});
    EXPECT_EQ(pacer.nextEventUs(), kStartUpUs + host::PacerLimits{}.frameUs);

    // From then on virtual time keeps to the wall clock: 10 ms of work done in 2 ms waits off 8 ms.
    wall.now += 2'000;
    const host::PaceStep next = pacer.pace(kStartUpUs + 10'000);
    EXPECT_FALSE(next.rebased);
    EXPECT_EQ(next.waitUs, 8'000u);
    EXPECT_EQ(wall.waits, std::vector<uint64_t>{8'000});
    EXPECT_EQ(rebasedAt.size(), 1u);
}

TEST(Pacer, SmallLeadIsWaitedOffSmallLagCaughtUpAndLargeOnesForgiven)
{
    const host::PacerLimits limits;
    struct Step {
        int64_t virtualUs, wallUs; // how far each clock moves before the look
        uint64_t waitUs;
        bool rebased;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"a lead is waited off", {{10'000, 0, 10'000, false}, {16'000, 1'000, 15'000, false}}},
        {"a lead below the least wait is kept for the next look",
         {{int64_t(limits.minWaitUs) - 1, 0, 0, false}, {2, 0, limits.minWaitUs + 1, false}}},
        {"a lead up to the bound is waited off whole", {{int64_t(limits.maxLeadUs), 0, limits.maxLeadUs, false}, {0, 0, 0, false}}},
        {"work beyond the bound without a look at the input is shown at once, not after a freeze",
         {{int64_t(limits.maxLeadUs) + 1, 0, 0, true}, {5'000, 0, 5'000, false}}},
        {"a small lag is caught up by running without waits",
         {{0, int64_t(limits.maxLagUs), 0, false}, {int64_t(limits.maxLagUs) - 5'000, 0, 0, false}, {10'000, 0, 5'000, false}}},
        {"a lag beyond the bound is forgiven",
         {{0, int64_t(limits.maxLagUs) + 1, 0, true}, {5'000, 0, 5'000, false}}},
        {"a thread starved for seconds does not then run flat out", {{20'000, 4'000'000, 0, true}, {3'000, 1'000, 2'000, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedWall wall;
        host::Pacer pacer(wall, limits);
        uint64_t virtualUs = kStartUpUs;
        int rebases = 0;
        pacer.onRebase = [&](uint64_t v) {
            EXPECT_EQ(v, virtualUs);
            ++rebases;
        };
        pacer.pace(virtualUs);
        std::vector<uint64_t> waits;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            virtualUs += uint64_t(s.virtualUs);
            wall.now += uint64_t(s.wallUs);
            const int rebasesBefore = rebases;
            const host::PaceStep step = pacer.pace(virtualUs);
            EXPECT_EQ(step.waitUs, s.waitUs) << "step " << i;
            EXPECT_EQ(step.rebased, s.rebased) << "step " << i;
            EXPECT_EQ(rebases - rebasesBefore, s.rebased ? 1 : 0) << "step " << i;
            if (s.waitUs) waits.push_back(s.waitUs);
        }
        EXPECT_EQ(wall.waits, waits);
    }
}

TEST(Pacer, TheMachineMayRunOneFrameBeyondTheWallClock)
{
    ScriptedWall wall;
    const host::PacerLimits limits;
    host::Pacer pacer(wall, limits);
    pacer.pace(kStartUpUs);
    wall.now += 40'000;
    EXPECT_EQ(pacer.nextEventUs(), kStartUpUs + 40'000 + limits.frameUs);

    // Lagging by less than the bound: the limit is still where the wall clock stands, so the machine may
    // skip ahead to catch up.
    pacer.pace(kStartUpUs + 1'000);
    EXPECT_EQ(pacer.nextEventUs(), kStartUpUs + 40'000 + limits.frameUs);

    // Once a lag is forgiven, the machine's own time is the wall clock's now.
    wall.now += 1'000'000;
    ASSERT_TRUE(pacer.pace(kStartUpUs + 2'000).rebased);
    EXPECT_EQ(pacer.nextEventUs(), kStartUpUs + 2'000 + limits.frameUs);
}

// The steady wall time with the program thread really waiting: a wake from another thread ends the wait, and
// one that comes just before the wait is not lost. The waits are a minute long: only a wake ends them.
TEST(SteadyWallTime, AWakeEndsTheWaitWhetherItComesDuringOrJustBefore)
{
    host::SteadyWallTime wall;
    host::PacerLimits limits;
    limits.maxLeadUs = 60'000'000;
    host::Pacer pacer(wall, limits);
    pacer.pace(0);

    host::PaceStep during;
    std::thread program([&] { during = pacer.pace(limits.maxLeadUs); });
    pacer.wake();
    program.join();
    EXPECT_GT(during.waitUs, 0u);
    EXPECT_TRUE(during.woken);

    pacer.wake();
    EXPECT_TRUE(wall.waitUs(60'000'000));
    EXPECT_FALSE(wall.waitUs(1)); // the wake was used up
}

} // namespace
