// The headless host feeding a polling program: keys arrive one at a time, with their shift flags, and
// the script's waits pass on the virtual clock.
#include <gtest/gtest.h>

#include "host/headless.h"
#include "platform/clock.h"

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
