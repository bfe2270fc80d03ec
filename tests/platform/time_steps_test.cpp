// Time charged in steps: runs of identical accesses and skipped polls leave what the program sees, and
// when, as it is with every access made one at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <limits>
#include <vector>

#include "platform/clock.h"
#include "platform/machine.h"
#include "platform/poll_skip.h"
#include "platform/ports.h"

namespace {

constexpr uint16_t kBase = 0x378;

// A peripheral that takes runs and keeps a journal of the calls that reached it, with the machine's time.
struct JournalPeripheral final : pc::ParallelPeripheral {
    struct Call {
        uint64_t ns;
        bool control;
        uint8_t levels;
        uint32_t writes;
        bool operator==(const Call&) const = default;
    };
    const pc::VirtualClock& clock;
    std::vector<Call> calls;
    uint32_t statusReads = 0;
    // When set, it makes sequences itself, at most this many steps a call (the bus makes the step it stops at).
    size_t stepsACall = 0;
    explicit JournalPeripheral(const pc::VirtualClock& c) : clock(c) {}
    bool takesRuns() const override { return true; }
    pc::SequenceMade makeSequence(std::span<const pc::PortStep> steps, uint32_t times, pc::VirtualClock& c,
                                  uint64_t deadlineNs, std::span<uint8_t> reads) override
    {
        pc::SequenceMade made;
        for (const pc::PortStep& s : steps.first(std::min(steps.size(), stepsACall))) {
            if (c.nowNs() + uint64_t(times - 1) * c.portAccessNs() >= deadlineNs) break;
            if (s.isIn) {
                if (s.reg != pc::ParallelRegister::status || made.reads == reads.size()) break;
                c.chargePortAccesses(times);
                reads[made.reads++] = pc::statusRegister(statusLines());
            } else {
                c.chargePortAccess();
                if (s.reg == pc::ParallelRegister::data) {
                    dataLinesRun(s.value, times);
                    made.data = s.value;
                } else {
                    controlLinesRun(pc::controlLevels(s.value), times);
                    made.control = s.value;
                }
                c.chargePortAccesses(times - 1);
            }
            ++made.steps;
        }
        return made;
    }
    void dataLines(uint8_t v) override { dataLinesRun(v, 1); }
    void controlLines(uint8_t v) override { controlLinesRun(v, 1); }
    void dataLinesRun(uint8_t v, uint32_t n) override { calls.push_back({clock.nowNs(), false, v, n}); }
    void controlLinesRun(uint8_t v, uint32_t n) override { calls.push_back({clock.nowNs(), true, v, n}); }
    uint8_t statusLines() override
    {
        ++statusReads;
        return uint8_t(clock.nowNs() / 1000);
    }
};

std::vector<uint64_t> gTickAccesses; // the bus's access count whenever a tick arrived
void noteTick() { gTickAccesses.push_back(pc::machine().bus.accessCount()); }

struct StepsTest : ::testing::Test {
    pc::VirtualClock clock;
    pc::Machine m{clock};
    JournalPeripheral journal{clock};
    void SetUp() override
    {
        m.addParallelPort(kBase).plug(&journal);
        journal.calls.clear(); // what plugging in showed it
        pc::install(&m);
        gTickAccesses.clear();
        pc::setVector(0x1C, noteTick);
    }
    void TearDown() override { pc::install(nullptr); }
};

// One access made `times` times in a row: a sequence of one step.
void outRepeated(pc::ParallelRegister reg, uint8_t value, uint32_t times)
{
    const pc::PortStep step{reg, value, false};
    pc::portSequence(kBase, {&step, 1}, times, 1, {});
}
uint8_t statusRepeated(uint32_t times)
{
    const pc::PortStep step{pc::ParallelRegister::status, 0, true};
    uint8_t value = 0;
    pc::portSequence(kBase, {&step, 1}, times, 1, {&value, 1});
    return value;
}

TEST_F(StepsTest, ARunReachesThePeripheralOnceAtItsFirstAccessAndChargesThemAll)
{
    clock.advanceUs(100);
    outRepeated(pc::ParallelRegister::control, 0x0C, 10);
    ASSERT_EQ(journal.calls.size(), 1u);
    EXPECT_EQ(journal.calls[0], (JournalPeripheral::Call{101'000, true, pc::controlLevels(0x0C), 10}));
    EXPECT_EQ(clock.nowUs(), 110u);
    EXPECT_EQ(m.bus.accessCount(), 10u);
    // A run of reads answers once, at the time of its last read.
    EXPECT_EQ(statusRepeated(10), pc::statusRegister(uint8_t(120)));
    EXPECT_EQ(journal.statusReads, 1u);
    EXPECT_EQ(m.bus.accessCount(), 20u);
}

TEST_F(StepsTest, TicksFallBetweenTheSameAccessesAsWhenEachIsMadeAlone)
{
    // Start just short of the first tick (about 54.9 ms), so that runs of ten straddle it, and run past a
    // few more.
    clock.advanceUs(54'900);
    const uint64_t start = clock.nowNs();
    auto work = [] {
        for (int i = 0; i < 20'000; ++i)
            outRepeated(i % 2 ? pc::ParallelRegister::control : pc::ParallelRegister::data, uint8_t(i), 10);
    };
    work();
    const std::vector<uint64_t> inRuns = gTickAccesses;
    const uint64_t endInRuns = clock.nowNs();
    ASSERT_GE(inRuns.size(), 3u);

    pc::VirtualClock clock2;
    pc::Machine alone{clock2};
    JournalPeripheral journal2{clock2};
    alone.addParallelPort(kBase).plug(&journal2);
    journal2.calls.clear();
    alone.timeSteps = false;
    pc::install(&alone);
    pc::setVector(0x1C, noteTick);
    gTickAccesses.clear();
    clock2.advanceNs(start);
    work();
    EXPECT_EQ(gTickAccesses, inRuns);
    EXPECT_EQ(clock2.nowNs(), endInRuns);
    EXPECT_EQ(journal2.calls.size(), 200'000u) << "every access made alone";
    EXPECT_LT(journal.calls.size(), 20'000u + inRuns.size() + 1) << "a run is split at most once a tick";
    pc::install(&m);
}

TEST_F(StepsTest, AnObserverOrADeviceThatIsNoPeripheralGetsEveryAccess)
{
    pc::PortRecorder recorder(m.bus);
    outRepeated(pc::ParallelRegister::data, 0x42, 10);
    ASSERT_EQ(recorder.accesses().size(), 10u);
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(recorder.accesses()[i].timeUs, i + 1) << "each access at its own time";
    EXPECT_EQ(journal.calls.size(), 10u);
}

// One write as the peripheral would see it were every access made alone: a run of n becomes n calls a
// microsecond apart.
std::vector<JournalPeripheral::Call> oneByOne(const std::vector<JournalPeripheral::Call>& calls)
{
    std::vector<JournalPeripheral::Call> out;
    for (const auto& c : calls)
        for (uint32_t i = 0; i < c.writes; ++i) out.push_back({c.ns + i * 1000, c.control, c.levels, 1});
    return out;
}

TEST_F(StepsTest, ASequenceIsMadeAsItsSingleCallsWouldBe)
{
    using enum pc::ParallelRegister;
    // A register-write-like pattern with two status reads; the status the journal shows is the time in us.
    const pc::PortStep steps[] = {{data, 0x21, false}, {control, 0x0C, false}, {control, 0x04, false},
                                  {status, 0, true},   {data, 0x5A, false},    {status, 0, true},
                                  {control, 0x06, false}, {control, 0x04, false}};
    struct Case {
        const char* what;
        uint32_t times, rounds;
        size_t stepsACall; // 0: the peripheral makes none, the bus every step
    } cases[] = {
        {"single accesses, made by the bus", 1, 8000, 0},
        {"runs of ten, made by the bus", 10, 700, 0},
        {"single accesses, made by the peripheral", 1, 8000, 1000},
        {"runs of ten, made by the peripheral", 10, 700, 1000},
        {"runs of ten, the peripheral stopping every few steps", 10, 700, 3},
    };
    for (const Case& c : cases) {
        // Start just short of the first tick, so that the sequence straddles several.
        struct Outcome {
            std::vector<JournalPeripheral::Call> calls;
            std::vector<uint8_t> reads;
            std::vector<uint64_t> ticks;
            uint64_t endNs, accesses;
            uint8_t data, control;
        } outcome[2];
        for (bool steps_ : {false, true}) {
            pc::VirtualClock clk;
            pc::Machine machine{clk};
            machine.timeSteps = steps_;
            JournalPeripheral unit{clk};
            unit.stepsACall = c.stepsACall;
            machine.addParallelPort(kBase).plug(&unit);
            unit.calls.clear();
            pc::install(&machine);
            pc::setVector(0x1C, noteTick);
            gTickAccesses.clear();
            clk.advanceUs(54'000);
            Outcome& o = outcome[steps_];
            o.reads.assign(2 * c.rounds, 0);
            pc::portSequence(kBase, steps, c.times, c.rounds, o.reads);
            o.calls = oneByOne(unit.calls);
            o.ticks = gTickAccesses;
            o.endNs = clk.nowNs();
            o.accesses = machine.bus.accessCount();
            o.data = pc::portIn(kBase);
            o.control = pc::portIn(kBase + 2);
            pc::install(nullptr);
        }
        const Outcome &alone = outcome[0], &inSteps = outcome[1];
        ASSERT_GE(alone.ticks.size(), 2u) << c.what;
        EXPECT_EQ(alone.accesses, uint64_t(8) * c.times * c.rounds) << c.what;
        EXPECT_EQ(inSteps.calls, alone.calls) << c.what;
        EXPECT_EQ(inSteps.reads, alone.reads) << c.what;
        EXPECT_EQ(inSteps.ticks, alone.ticks) << c.what;
        EXPECT_EQ(inSteps.endNs, alone.endNs) << c.what;
        EXPECT_EQ(inSteps.accesses, alone.accesses) << c.what;
        EXPECT_EQ(inSteps.data, 0x5A) << c.what;
        EXPECT_EQ(inSteps.control & 0x0F, 0x04) << c.what;
    }
    pc::install(&m);
}

TEST_F(StepsTest, ASequenceWithoutRoomForItsReadsStopsBeforeTheFirstReadThatFindsNone)
{
    const pc::PortStep steps[] = {{pc::ParallelRegister::data, 1, false}, {pc::ParallelRegister::status, 0, true}};
    for (size_t stepsACall : {size_t(0), size_t(100)}) {
        journal.stepsACall = stepsACall;
        const uint64_t before = m.bus.accessCount();
        uint8_t reads[3];
        EXPECT_THROW(pc::portSequence(kBase, steps, 1, 4, reads), std::length_error);
        EXPECT_EQ(m.bus.accessCount() - before, 7u) << "four writes and the three reads there was room for";
    }
}

// The status of a unit that is busy until a time it knows: bit 7 of the status lines reads 1 until then.
// A read of it opens the poll watching; the lines it drives do not depend on anything written.
struct BusyUntil final : pc::ParallelPeripheral {
    const pc::VirtualClock& clock;
    uint64_t busyUntilUs = 0;
    bool promise = true;
    uint64_t reads = 0;
    explicit BusyUntil(const pc::VirtualClock& c) : clock(c) { statusWatched = true; }
    bool busy() const { return clock.nowUs() < busyUntilUs; }
    void dataLines(uint8_t) override {}
    void controlLines(uint8_t) override {}
    uint8_t statusLines() override
    {
        ++reads;
        return busy() ? 0x80 : 0x00;
    }
    uint64_t statusSteadyUntilUs() override
    {
        if (!promise) return 0;
        return busy() ? busyUntilUs : std::numeric_limits<uint64_t>::max();
    }
};

struct Poll {
    uint64_t endNs, accesses, reads, ticks;
    bool operator==(const Poll&) const = default;
};

// A program waiting for the unit: it selects what to read, reads the status, and gives up after a number
// of ticks. What it sees, and when, is the outcome.
int gPollTicks = 0;
void countPollTick() { ++gPollTicks; }

Poll pollUntilReady(bool timeSteps, uint64_t busyForUs, bool promise, int tickLimit = 1000)
{
    pc::VirtualClock clock;
    pc::Machine m{clock};
    m.timeSteps = timeSteps;
    BusyUntil unit{clock};
    unit.promise = promise;
    m.addParallelPort(kBase).plug(&unit);
    pc::install(&m);
    pc::setVector(0x1C, countPollTick);
    gPollTicks = 0;
    clock.advanceUs(1234);
    unit.busyUntilUs = clock.nowUs() + busyForUs;
    while (gPollTicks < tickLimit) {
        pc::portOut(kBase, 0xFE);
        pc::portOut(kBase + 2, 0x04);
        if (pc::portIn(kBase + 1) & 0x80) break; // the busy line reads inverted: 1 once the unit is ready
    }
    Poll p{clock.nowNs(), m.bus.accessCount(), unit.reads, uint64_t(gPollTicks)};
    pc::install(nullptr);
    return p;
}

TEST(PollSkip, AProgramWaitingForAKnownEndSeesItAtTheSameAccessAndTimeWithFarFewerReads)
{
    struct Case {
        const char* what;
        uint64_t busyForUs;
        bool promise;
        int tickLimit;
    } cases[] = {
        {"a short run, within one tick", 5'000, true, 1000},
        {"a run over many ticks", 2'000'000, true, 1000},
        {"a run that outlasts the program's patience: ended by ticks", 50'000'000, true, 20},
        {"a unit that promises nothing", 200'000, false, 1000},
    };
    for (const Case& c : cases) {
        const Poll alone = pollUntilReady(false, c.busyForUs, c.promise, c.tickLimit);
        const Poll skipped = pollUntilReady(true, c.busyForUs, c.promise, c.tickLimit);
        EXPECT_EQ(skipped.endNs, alone.endNs) << c.what;
        EXPECT_EQ(skipped.accesses, alone.accesses) << c.what;
        EXPECT_EQ(skipped.ticks, alone.ticks) << c.what;
        if (c.promise) EXPECT_LT(skipped.reads * 20, alone.reads) << c.what;
        else EXPECT_EQ(skipped.reads, alone.reads) << c.what;
    }
}

// A host that will deliver something at a known time: no poll is skipped past it.
struct EventAt final : pc::HostLink {
    uint64_t atUs;
    uint64_t pumpedAtOrAfter = 0;
    const pc::VirtualClock& clock;
    EventAt(uint64_t at, const pc::VirtualClock& c) : atUs(at), clock(c) {}
    void pump() override
    {
        if (clock.nowUs() >= atUs && pumpedAtOrAfter == 0) pumpedAtOrAfter = clock.nowNs();
    }
    uint64_t nextEventUs() const override { return atUs; }
};

TEST(PollSkip, StopsBeforeTheHostsNextEvent)
{
    uint64_t seen[2] = {};
    for (bool timeSteps : {false, true}) {
        pc::VirtualClock clock;
        pc::Machine m{clock};
        m.timeSteps = timeSteps;
        BusyUntil unit{clock};
        m.addParallelPort(kBase).plug(&unit);
        EventAt host(30'000, clock);
        m.host = &host;
        pc::install(&m);
        unit.busyUntilUs = 40'000;
        while (!(pc::portIn(kBase + 1) & 0x80)) {
            pc::biosKeyBufferEmpty(); // an input poll: the host pumps
            pc::portOut(kBase, 1);
        }
        seen[timeSteps] = host.pumpedAtOrAfter;
        pc::install(nullptr);
    }
    EXPECT_GE(seen[0], 30'000'000u);
    EXPECT_EQ(seen[1], seen[0]) << "the host is pumped first at the same time";
}

} // namespace
