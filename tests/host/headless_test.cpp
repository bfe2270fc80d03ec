// The headless host feeding a polling program: keys arrive one at a time, with their shift flags, and
// the script's waits pass on the virtual clock.
#include <gtest/gtest.h>

#include "host/headless.h"
#include "platform/clock.h"
#include "platform/mouse.h"
#include "support/host/mouse_actions.h"

namespace {

struct Read {
    uint8_t code;
    uint8_t flags;
    uint64_t timeUs;
};

// A program that polls like the main loop does and records every character it reads.
std::vector<Read> runPollingProgram(pc::Machine& m)
{
    std::vector<Read> reads;
    try {
        for (;;) {
            if (pc::dosCharReady()) {
                uint8_t c = pc::dosReadChar();
                reads.push_back({c, pc::biosShiftFlags(), m.clock.nowUs()});
            }
        }
    } catch (const pc::ProgramEnded&) {
    }
    return reads;
}

TEST(HeadlessHost, DeliversKeysInOrderWithTheirFlagsAndWaits)
{
    pc::VirtualClock clock;
    pc::Machine m(clock);
    pc::install(&m);
    host::Script script = host::parseScript("key a\nkey shift+f7\nwait 300 ms\ntype Hi\nquit\nkey b\n");
    ASSERT_EQ(script.error, "");
    host::HeadlessHost headless(m, script, {});
    m.host = &headless;

    std::vector<Read> reads = runPollingProgram(m);
    pc::install(nullptr);

    ASSERT_EQ(reads.size(), 5u) << "nothing after quit";
    EXPECT_EQ(reads[0].code, 'a');
    EXPECT_EQ(reads[0].flags & pc::kLeftShift, 0);
    EXPECT_EQ(reads[1].code, 0);
    EXPECT_EQ(reads[2].code, 0x5A);
    EXPECT_NE(reads[2].flags & pc::kLeftShift, 0) << "Shift is held while Shift+F7 is read";
    EXPECT_EQ(reads[3].code, 'H');
    EXPECT_EQ(reads[4].code, 'i');
    EXPECT_GE(reads[3].timeUs - reads[2].timeUs, 300000u);
    EXPECT_LT(reads[3].timeUs - reads[2].timeUs, 330000u);
    EXPECT_EQ(headless.error(), "");
}

TEST(HeadlessHost, EndOfScriptEndsTheProgramAndMissingFeaturesAreErrors)
{
    pc::VirtualClock clock;
    pc::Machine m(clock);
    pc::install(&m);
    host::HeadlessHost headless(m, host::parseScript("key esc\nmouse move 3 4\nkey a\n"), {});
    m.host = &headless;
    std::vector<Read> reads = runPollingProgram(m);
    pc::install(nullptr);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(headless.error(), "line 2: this machine has no mouse");
}

// Where a program that cannot make progress stops waiting for the host: far beyond any patience the host
// has, so that a host that waits for ever shows as a run that reached it.
constexpr uint64_t kGiveUpUs = 3600ull * 1000000;

struct DragRun {
    bool released = false; // the middle button was let go before the program gave up
    uint64_t releasedUs = 0;
    std::vector<Read> reads;
};

// A program in a popup's drag: while the middle button is held it reads only the buttons, then it reads
// keys like the main loop.
DragRun runDraggingProgram(pc::Machine& m)
{
    DragRun run;
    const auto middleHeld = [] { return (pc::mouseStatus().buttons & pc::middleHeld) != 0; };
    try {
        while (!middleHeld() && m.clock.nowUs() < kGiveUpUs) {}
        while (middleHeld() && m.clock.nowUs() < kGiveUpUs) {}
        run.released = m.clock.nowUs() < kGiveUpUs;
        run.releasedUs = m.clock.nowUs();
    } catch (const pc::ProgramEnded&) {
        return run;
    }
    run.reads = runPollingProgram(m);
    return run;
}

TEST(HeadlessHost, KeysWhileTheProgramWatchesOnlyTheMouseWaitInTheBufferAndTheScriptGoesOn)
{
    pc::VirtualClock clock;
    pc::Machine m(clock);
    pc::installMouse(m, 3);
    pc::install(&m);
    host::HeadlessHost headless(m, host::parseScript("mouse down middle\nkey esc\nkey shift+a\nmouse up middle\nwait 10 ms\n"),
                                kvtest::middleButtonMouseActions(m));
    m.host = &headless;
    const DragRun run = runDraggingProgram(m);
    pc::install(nullptr);

    EXPECT_EQ(headless.error(), "");
    EXPECT_TRUE(run.released) << "the script let the button go";
    EXPECT_LT(run.releasedUs, 10'000'000u);
    ASSERT_EQ(run.reads.size(), 2u);
    EXPECT_EQ(run.reads[0].code, 27);
    EXPECT_EQ(run.reads[1].code, 'A') << "typed ahead, read after the drag";
    EXPECT_EQ(run.reads[1].flags & pc::kLeftShift, 0) << "Shift was let go before the key was read";
}

TEST(HeadlessHost, AFullTypeAheadBufferStopsTheScriptAtItsLine)
{
    pc::VirtualClock clock;
    pc::Machine m(clock);
    pc::installMouse(m, 3);
    pc::install(&m);
    std::string text = "mouse down middle\n";
    for (int i = 0; i < 16; ++i) text += "key a\n";
    text += "mouse up middle\n";
    host::HeadlessHost headless(m, host::parseScript(text), kvtest::middleButtonMouseActions(m));
    m.host = &headless;
    const DragRun run = runDraggingProgram(m);
    pc::install(nullptr);

    EXPECT_EQ(headless.error(), "line 17: the program is not reading keys: its type-ahead buffer is full");
    EXPECT_FALSE(run.released) << "the script ended there; the program was closed in its drag";
    EXPECT_EQ(m.keyboard.pending(), 15u);
}

TEST(HeadlessHost, AKeyWaitsForABusyProgramButNotForOneThatNeverLooks)
{
    struct Case {
        uint64_t busyUs; // time the program spends without any input service before it reads keys
        bool readBeforeTheNextStep;
    } cases[] = {{5'000'000, true}, {kGiveUpUs, false}};
    for (const Case& c : cases) {
        pc::VirtualClock clock;
        pc::Machine m(clock);
        pc::install(&m);
        uint64_t markUs = 0;
        host::HeadlessActions actions;
        actions.mark = [&](const std::string&) { markUs = clock.nowUs(); };
        host::HeadlessHost headless(m, host::parseScript("key a\nmark after the key\nwait 10 ms\n"), actions);
        m.host = &headless;
        bool ended = false;
        try {
            while (clock.nowUs() < c.busyUs) pc::waitForTick();
        } catch (const pc::ProgramEnded&) {
            ended = true;
        }
        std::vector<Read> reads;
        if (!ended) reads = runPollingProgram(m);
        pc::install(nullptr);

        EXPECT_EQ(headless.error(), "") << c.busyUs;
        EXPECT_TRUE(headless.finished()) << c.busyUs;
        if (c.readBeforeTheNextStep) {
            ASSERT_EQ(reads.size(), 1u);
            EXPECT_GE(markUs, reads[0].timeUs) << "the step after the key waited for the key to be read";
        } else {
            EXPECT_TRUE(ended) << "the script went on and ended the program in its busy loop";
            EXPECT_LT(markUs, kGiveUpUs);
        }
    }
}

int gPrintRequests = 0;
void printScreenHook() { ++gPrintRequests; }

TEST(HeadlessHost, PrintScreenRaisesTheInterrupt)
{
    pc::VirtualClock clock;
    pc::Machine m(clock);
    pc::install(&m);
    pc::setVector(0x05, printScreenHook);
    host::HeadlessHost h2(m, host::parseScript("key printscreen\nwait 10 ms\n"), {});
    m.host = &h2;
    runPollingProgram(m);
    pc::install(nullptr);
    EXPECT_EQ(gPrintRequests, 1);
}

} // namespace
