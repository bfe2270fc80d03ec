// The converters and latches behind registers 32, 33 and 35, loaded by the link's bit sequences.
#include <gtest/gtest.h>

#include "pc_side.h"

namespace {

using simtest::PcSide;

// Select 0x04 addresses channel 0 and 0x20 channel 1. serialWord16 sends the second word with bit
// 15 set, and the model is expected to report it without that bit. For that reason the values stay
// below 0x8000, and 0x7FFF and 0x7FFE test the widest on each channel.
TEST(Kv520Chains, WordConvertersTakeGainAndOffsetOfTheirChannel)
{
    struct Case { uint8_t select; int channel; uint16_t first, second; } cases[] = {
        {0x04, 0, 0x0801, 0x0A5F},
        {0x20, 1, 0x07C3, 0x0123},
        {0x04, 0, 0x7FFF, 0x0000},
        {0x20, 1, 0x0000, 0x7FFE},
    };
    PcSide pc;
    for (auto c : cases) {
        // A copy, not a reference, so the other channel's load count from before this case
        // survives the writes.
        const sim::DualConverter other = pc.kv().converters().word[1 - c.channel];
        pc.serialWord16(c.select, c.second, c.first);
        const auto& conv = pc.kv().converters().word[c.channel];
        EXPECT_EQ(conv.a, c.first) << "select " << int(c.select);
        EXPECT_EQ(conv.b, c.second) << "select " << int(c.select);
        // An unchanged load count shows that the deselected converter ignored all 32 clocks of
        // both words.
        EXPECT_EQ(pc.kv().converters().word[1 - c.channel].loads, other.loads) << "the other channel stayed deselected";
    }
}

TEST(Kv520Chains, TrimConvertersTakeComplementedCodes)
{
    PcSide pc;
    // serialWord10 sends the complement of the byte, so 0x3C arrives as 0xC3. The flag picks trim
    // B, stored in b, over trim C, stored in a.
    pc.serialWord10(0x02, 0x3C, true);  // channel 1, trim B
    pc.serialWord10(0x02, 0x81, false); // channel 1, trim C
    pc.serialWord10(0x10, 0x00, true);  // channel 2, trim B
    pc.serialWord10(0x10, 0xFE, false); // channel 2, trim C
    const auto& v = pc.kv().converters();
    // Traced: ~0x3C & 0xFF = 0xC3, ~0x81 = 0x7E, ~0x00 = 0xFF and ~0xFE = 0x01.
    EXPECT_EQ(v.trim[0].b, 0xC3);
    EXPECT_EQ(v.trim[0].a, 0x7E);
    EXPECT_EQ(v.trim[1].b, 0xFF);
    EXPECT_EQ(v.trim[1].a, 0x01);
    // The 16-bit converters share clock and data but were never selected.
    EXPECT_EQ(v.word[0].loads + v.word[1].loads, 0u);
}

TEST(Kv520Chains, ConvertersKeepTheirValueWhenTheWordIsShort)
{
    PcSide pc;
    pc.serialWord16(0x04, 0x0456, 0x0123);
    // 15 clocks of another word, then deselect.
    pc.writeRegister(33, 0x20);
    // 0x36 & ~0x04 = 0x32 is the pattern serialWord16 writes for select 0x04. Channel 0 is
    // selected again but gets only 15 of its 16 clocks.
    pc.writeRegister(32, 0x36 & ~0x04);
    for (int bit = 14; bit >= 0; --bit) {
        // The bits alternate so that a partial load would visibly change both stored words.
        uint8_t d = bit % 2 ? 0x10 : 0;
        pc.writeRegister(33, d | 0x20);
        pc.writeRegister(33, d);
    }
    pc.writeRegister(33, 0x20);
    pc.writeRegister(32, 0x36);
    EXPECT_EQ(pc.kv().converters().word[0].a, 0x0123);
    EXPECT_EQ(pc.kv().converters().word[0].b, 0x0456);
}

// serialByteLatched writes latch | 0x36 and then 0x36, so only bits outside 0x36 change. 62 | 0x36
// = 0x3E differs from 0x36 only in bit 8, which is why it lands on channel 2.
TEST(Kv520Chains, LatchLinesTakeTheShiftedByte)
{
    struct Case { uint8_t latch; int index; uint8_t value; } cases[] = {
        {1, sim::latchChannel1, 0xA4}, {8, sim::latchChannel2, 0x2C}, {64, sim::latchGenerator, 0x0F},
        {128, sim::latchTrigger, 0x81}, {62, sim::latchChannel2, 0x01}, // 62 includes latch line 8
    };
    PcSide pc;
    for (auto c : cases) {
        uint8_t before[4];
        // A snapshot of all four lines, so the check below proves that only the addressed line
        // changed.
        for (int i = 0; i < 4; ++i) before[i] = pc.kv().converters().latched[i];
        pc.serialByteLatched(c.value, c.latch);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(pc.kv().converters().latched[i], i == c.index ? c.value : before[i])
                << "latch " << int(c.latch) << " line " << i;
    }
}

TEST(Kv520Chains, ShiftChainLatchesSixteenOutputs)
{
    PcSide pc;
    // The single-bit words 0x0001 and 0x8000 show up a reversed or shifted bit order.
    for (uint16_t word : {0xA5C3, 0x0001, 0x8000, 0x3C5A}) {
        pc.shiftWord16(word);
        EXPECT_EQ(pc.kv().converters().shiftOutputs, word);
    }
}

TEST(Kv520Chains, ShiftChainClockNeedsTheEnableLine)
{
    PcSide pc;
    pc.shiftWord16(0x1234);
    // The same word clocked with bit 3 low, then latched: the chain has not moved.
    for (int bit = 15; bit >= 0; --bit) {
        // (0xFFFF >> bit) & 1 is 1 for every bit, so data 0x04 is high throughout. A chain that
        // did move would latch 0xFFFF.
        uint8_t c = (0xFFFF >> bit) & 1 ? 4 : 0;
        // Clock 0x02 toggles as in shiftWord16, but enable bit 0x08 stays low in every write,
        // including the latch pulse below.
        pc.writeRegister(35, c);
        pc.writeRegister(35, c | 0x02);
    }
    pc.writeRegister(35, 0x03);
    pc.writeRegister(35, 0x02);
    EXPECT_EQ(pc.kv().converters().shiftOutputs, 0x1234);
}

TEST(Kv520Chains, ShiftChainConverterTakesBothIndexes)
{
    PcSide pc;
    // The shadow is passed by reference and also collects the bits that shiftDac10 drives (0x10,
    // 0x20, 0x40). The last check masks these off with 0xFF8F.
    uint16_t shadow = 0x2000 | 0x1000 | 0x0002; // relay and coupling outputs kept by the caller
    pc.shiftDac10(shadow, 0x37, 1);
    pc.shiftDac10(shadow, 0xC8, 2);
    const auto& v = pc.kv().converters();
    // Index 1 goes out as 255 - value, so 0x37 is stored as 0xC8, the same number that index 2
    // stores directly.
    EXPECT_EQ(v.shiftDac.a, 255 - 0x37);
    EXPECT_EQ(v.shiftDac.b, 0xC8);
    EXPECT_EQ(v.shiftDac.loads, 2u);
    EXPECT_EQ(v.shiftOutputs & 0xFF8F, 0x3002) << "the other outputs are left as the shadow word has them";
}

TEST(Kv520Chains, TriggerConverterTakesLevelsAndMode)
{
    // a and b are the expected stored levels. In the third case 0x5000 is cut to 4095, and 0x1234,
    // being at least 4096, is sent as 0x8FFF, so both read 0x0FFF.
    struct Case { uint8_t mode; uint16_t second, first; uint16_t a, b; } cases[] = {
        {0x08, 0x0823, 0x07F0, 0x07F0, 0x0823},
        {0x05, 0x0FFF, 0x0001, 0x0001, 0x0FFF},
        {0x02, 0x1234, 0x5000, 0x0FFF, 0x0FFF}, // both limited
        {0x09, 0x0000, 0x0AAA, 0x0AAA, 0x0000},
    };
    PcSide pc;
    for (auto c : cases) {
        pc.dac12Trigger(c.mode, c.second, c.first);
        const auto& v = pc.kv().converters();
        EXPECT_EQ(v.trigger.a, c.a) << "mode " << int(c.mode);
        EXPECT_EQ(v.trigger.b, c.b) << "mode " << int(c.mode);
        // dac12Trigger carries the mode's low nibble in every byte it latches, so the nibble is
        // what stays in the trigger latch.
        EXPECT_EQ(v.latched[sim::latchTrigger] & 0x0F, c.mode & 0x0F);
        // dac12Trigger's last latched byte has 0x40 set.
        EXPECT_TRUE(v.latched[sim::latchTrigger] & 0x40) << "converter deselected at the end";
    }
}

TEST(Kv520Chains, GeneratorConverterTakesOffsetAmplitudeAndRange)
{
    struct Case { uint8_t code; uint16_t amplitude, offset; } cases[] = {
        {3, 0x0FFF, 0x0800}, {2, 0x0123, 0x0A5A}, {0, 0x0000, 0x0001},
    };
    PcSide pc;
    for (auto c : cases) {
        // The bits of 0xFC go out as well; only the low two bits, the code, are checked.
        pc.dac12Generator(static_cast<uint8_t>(c.code | 0xFC), c.amplitude, c.offset);
        const auto& v = pc.kv().converters();
        EXPECT_EQ(v.generator.a, c.offset | 1) << "offset word goes out with bit 0 set";
        EXPECT_EQ(v.generator.b, c.amplitude);
        EXPECT_EQ(v.latched[sim::latchGenerator] & 0x03, c.code);
    }
    EXPECT_EQ(pc.kv().converters().trigger.loads, 0u) << "the trigger converter never saw its select";
}

TEST(Kv520Chains, ChainsSurviveSlowIo)
{
    sim::Kv520Options options;
    // Together with repeat = 10, every port write and status read of these chains is issued ten
    // times.
    options.strobeHoldWrites = 10;
    PcSide pc(true, options);
    pc.repeat = 10;
    pc.serialWord16(0x20, 0x0321, 0x0765);
    uint16_t shadow = 0x4000;
    pc.shiftDac10(shadow, 0x90, 2);
    EXPECT_EQ(pc.kv().converters().word[1].a, 0x0765);
    EXPECT_EQ(pc.kv().converters().word[1].b, 0x0321);
    EXPECT_EQ(pc.kv().converters().shiftDac.b, 0x90);
}

} // namespace
