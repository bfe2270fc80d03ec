// The model's register file over the cable: strobes, nibble reads, the read-select register, slow cables.
#include <gtest/gtest.h>

#include "pc_side.h"

namespace {

using simtest::PcSide;

TEST(Kv520Registers, WrittenValuesReadBackThroughBothNibbles)
{
    // Values whose nibbles differ, so a swapped, shifted or dropped nibble shows; addresses across the file.
    struct Case { uint8_t address, value; } cases[] = {
        {0, 0x5A}, {1, 0xA5}, {10, 0x0F}, {37, 0xF0}, {47, 0x05}, {58, 0xC3}, {59, 0x3C}, {63, 0x81}, {38, 0x00},
    };
    PcSide pc;
    for (auto c : cases) pc.writeRegister(c.address, c.value);
    for (auto c : cases) {
        EXPECT_EQ(pc.readRegister(c.address), c.value) << "register " << int(c.address);
        EXPECT_EQ(pc.kv().writtenRegister(c.address), c.value) << "register " << int(c.address);
    }
    // Each read selected a register through register 60, which holds the last selection.
    EXPECT_EQ(pc.kv().writtenRegister(60), 38);
    EXPECT_EQ(pc.bus.in(PcSide::base + 2) & 0x0F, 0x04) << "link leaves the control lines idle";
}

TEST(Kv520Registers, ReadSelectRegisterChoosesWhatTheNibbleLinesShow)
{
    PcSide pc;
    pc.writeRegister(20, 0x6B);
    pc.writeRegister(21, 0xD4);
    auto nibbles = [&pc] {
        pc.out(0, 0xFE);
        int high = (pc.status() >> 3) & 0x0F;
        pc.out(0, 0xFC);
        int low = (pc.status() >> 3) & 0x0F;
        return high * 16 + low;
    };
    pc.writeRegister(60, 20);
    EXPECT_EQ(nibbles(), 0x6B);
    pc.writeRegister(60, 21);
    EXPECT_EQ(nibbles(), 0xD4);
    // Selecting a register for reading changes nothing else.
    EXPECT_EQ(pc.kv().writtenRegister(20), 0x6B);
    EXPECT_EQ(pc.kv().writtenRegister(21), 0xD4);
    // Registers 3 and 4 read the sample address counter, not the bytes written into them.
    pc.writeRegister(3, 0x11);
    pc.writeRegister(4, 0x22);
    pc.kv().sampleMemory().address = 0xBEEF;
    EXPECT_EQ(pc.readRegister(3), 0xBE);
    EXPECT_EQ(pc.readRegister(4), 0xEF);
    // Register 2 reads the status: idle, not wrapped, serial-memory data line released high.
    pc.kv().sampleMemory().wrapped = true;
    EXPECT_EQ(pc.readRegister(2), 0x40 | 0x10);
}

TEST(Kv520Registers, AddressAndValueAreTakenWhenTheStrobeEnds)
{
    PcSide pc;
    // The data lines change while the address strobe is held: the settled value is the address.
    pc.out(0, 7);
    pc.out(2, 0x0C);
    pc.out(0, 9);
    pc.out(2, 0x04);
    pc.out(0, 0x42);
    pc.out(2, 0x06);
    EXPECT_EQ(pc.kv().writtenRegister(9), 0) << "nothing is written before the data strobe ends";
    pc.out(2, 0x04);
    EXPECT_EQ(pc.kv().writtenRegister(9), 0x42);
    EXPECT_EQ(pc.kv().writtenRegister(7), 0);
}

TEST(Kv520Registers, SlowCableNeedsTheTenfoldRepetition)
{
    struct Case { int holdWrites, repeat; bool taken; } cases[] = {
        {1, 1, true},   // good cable, fast I/O
        {1, 10, true},  // good cable, slow I/O: repetition is harmless
        {10, 10, true}, // slow cable, slow I/O
        {10, 9, false}, // one write short
        {10, 1, false}, // slow cable, fast I/O
    };
    for (auto c : cases) {
        sim::Kv520Options options;
        options.strobeHoldWrites = c.holdWrites;
        PcSide pc(true, options);
        pc.repeat = c.repeat;
        const uint64_t lostBefore = pc.kv().lostStrobes(); // the port comes up with the address strobe asserted
        pc.writeRegister(45, 0x9C);
        pc.writeRegister(46, 0x63);
        SCOPED_TRACE(testing::Message() << "hold " << c.holdWrites << " repeat " << c.repeat);
        if (c.taken) {
            EXPECT_EQ(pc.kv().writtenRegister(45), 0x9C);
            EXPECT_EQ(pc.readRegister(46), 0x63);
            EXPECT_EQ(pc.kv().lostStrobes(), lostBefore);
        } else {
            EXPECT_EQ(pc.kv().writtenRegister(45), 0);
            EXPECT_EQ(pc.kv().writtenRegister(46), 0);
            EXPECT_GT(pc.kv().lostStrobes(), lostBefore);
        }
    }
}

TEST(Kv520Registers, EmptyPortReadsAllOnes)
{
    PcSide pc(false);
    EXPECT_EQ(pc.readRegister(2), 0xFF);
    EXPECT_EQ(pc.readRegister(37), 0xFF);
}

TEST(Kv520Registers, BulkReadWalksTheSelectedChannelsMemory)
{
    PcSide pc;
    auto& memory = pc.kv().sampleMemory();
    for (int i = 0; i < 6; ++i) {
        memory.ring[0][0xFFFD + i - (i >= 3 ? 0x10000 : 0)] = static_cast<uint8_t>(0x12 * (i + 1));
        memory.ring[1][0x1000 + i] = static_cast<uint8_t>(0xF0 - 0x21 * i);
    }
    // Channel 1 across the end of the ring: each clock moves the counter first, then shows its sample.
    memory.address = 0xFFFC;
    pc.writeRegister(60, 1);
    pc.writeRegister(61, 0x47);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(pc.readSampleNibblePair(), 0x12 * (i + 1) << 4) << "sample " << i;
    EXPECT_EQ(memory.address, 2);
    // Channel 2.
    pc.writeRegister(61, 1);
    memory.address = 0x0FFF;
    pc.writeRegister(60, 0);
    pc.writeRegister(61, 0x47);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(pc.readSampleNibblePair(), (0xF0 - 0x21 * i) << 4) << "sample " << i;
    EXPECT_EQ(memory.address, 0x1005);
    // Out of read mode the nibble lines serve register reads again.
    pc.writeRegister(61, 1);
    EXPECT_EQ(pc.readRegister(3), 0x10);
    EXPECT_EQ(pc.readRegister(4), 0x05);
}

} // namespace
