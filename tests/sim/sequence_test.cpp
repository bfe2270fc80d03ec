// A sequence made by the model in one call, and one it has made before replayed from its state: the unit ends
// where the same accesses made one at a time leave it.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/clock.h"
#include "platform/ports.h"
#include "sim/kv520.h"
#include "sim/pc_side.h"

namespace {

using simtest::PcSide;
using Steps = std::vector<pc::PortStep>;

// The six accesses that write a register, as the program's link makes them.
void registerWrite(Steps& s, uint8_t address, uint8_t value)
{
    using enum pc::ParallelRegister;
    for (pc::PortStep step : {pc::PortStep{data, address, false}, {control, 0x0C, false}, {control, 0x04, false},
                              {data, value, false}, {control, 0x06, false}, {control, 0x04, false}})
        s.push_back(step);
}

// Writes to two trigger level registers (plain latches) and a word clocked into channel 1's gain/offset converter through the chain.
Steps chainWord(uint8_t plain, uint16_t word)
{
    Steps s;
    registerWrite(s, 43, plain);
    registerWrite(s, 44, uint8_t(plain + 1));
    registerWrite(s, 32, 0x36 & ~0x04); // select the converter
    for (int bit = 15; bit >= 0; --bit) {
        const uint8_t d = (word >> bit & 1) ? 0x10 : 0;
        registerWrite(s, 33, d | 0x20);
        registerWrite(s, 33, d);
    }
    registerWrite(s, 32, 0x36); // deselect: the word loads
    return s;
}

struct Unit {
    uint8_t registers[sim::kRegisterCount];
    sim::ConverterValues converters;
    uint64_t stateChanges, lostStrobes, nowNs;
    uint8_t addressLatch;
    bool operator==(const Unit&) const = default;
};

Unit unitOf(PcSide& pc)
{
    Unit u{};
    for (int i = 0; i < sim::kRegisterCount; ++i) u.registers[i] = pc.kv().writtenRegister(i);
    u.converters = pc.kv().converters();
    u.stateChanges = pc.kv().stateChanges;
    u.lostStrobes = pc.kv().lostStrobes();
    u.nowNs = pc.clock.nowNs();
    u.addressLatch = pc.kv().addressLatch();
    return u;
}

TEST(Kv520Sequences, MadeInOneCallOrReplayedTheyEndAsAccessByAccess)
{
    // The same sequence again and again from states that differ in what it writes, and a cable too slow for
    // single writes, whose strobes are all lost.
    struct Case {
        const char* what;
        int strobeHoldWrites;
        uint32_t times;
    } cases[] = {{"a good cable", 1, 1}, {"a slow cable with slow I/O", 10, 10}, {"a slow cable without", 10, 1}};
    for (const Case& c : cases) {
        sim::Kv520Options options;
        options.strobeHoldWrites = c.strobeHoldWrites;
        PcSide alone(true, options), inOne(true, options);
        alone.repeat = int(c.times);
        const Steps a = chainWord(7, 0x1234), b = chainWord(9, 0x0F0F);
        int step = 0;
        auto both = [&](const Steps& s) {
            for (const pc::PortStep& x : s) alone.out(int(x.reg), x.value);
            const pc::SequenceMade made =
                inOne.kv().makeSequence(s, c.times, inOne.clock, std::numeric_limits<uint64_t>::max(), {});
            EXPECT_EQ(made.steps, s.size()) << c.what << ", step " << step;
            EXPECT_EQ(unitOf(inOne), unitOf(alone)) << c.what << ", step " << step;
            ++step;
        };
        Steps plain, back;
        registerWrite(plain, 43, 99);
        registerWrite(plain, 33, 0x10);
        registerWrite(back, 43, 0);
        registerWrite(back, 44, 0);
        both(a);
        both(a);     // the same from the state it left: replayed
        both(plain); // another value in a register it writes, and another chain line
        both(a);
        both(b);
        both(a);
        both(b);
        both(back); // its registers as they were before the last a...
        both(a);
        both(back);
        both(a); // ...and once more: replayed, writing them again
        EXPECT_EQ(unitOf(inOne).converters.word[0].loads, c.strobeHoldWrites <= int(c.times) ? 8u : 0u) << c.what;
    }
}

} // namespace
