// The model's variants as a program would meet them: no instrument, no presence byte, damaged memory, hung runs.
#include <gtest/gtest.h>

#include "pc_side.h"

namespace {

using simtest::PcSide;

// Default options that differ only in the memory image, so each test varies a single thing.
sim::Kv520Options withMemory(sim::MemoryContent content)
{
    sim::Kv520Options options;
    options.memory = content;
    return options;
}

TEST(Kv520Variants, PresenceByteTellsWhichUnitsAreCalibrated)
{
    // The presence byte at address 1 reads 0xAA only when an instrument is plugged and its image
    // is calibrated or corrupt. The corrupt image keeps that byte even though its calibration is
    // damaged. An unplugged port never gives 0xAA, even with a calibrated image configured.
    struct Case { const char* name; bool plugged; sim::MemoryContent content; bool present; } cases[] = {
        {"calibrated", true, sim::MemoryContent::calibrated, true},
        {"without presence byte", true, sim::MemoryContent::withoutPresence, false},
        {"blank", true, sim::MemoryContent::blank, false},
        {"corrupt", true, sim::MemoryContent::corrupt, true},
        {"nothing plugged", false, sim::MemoryContent::calibrated, false},
    };
    for (auto c : cases) {
        PcSide pc(c.plugged, withMemory(c.content));
        EXPECT_EQ(pc.readSerialByte(1) == 0xAA, c.present) << c.name;
    }
}

TEST(Kv520Variants, WithoutPresenceByteTheRestOfTheImageIsIntact)
{
    PcSide pc(true, withMemory(sim::MemoryContent::withoutPresence));
    // The serial number is stored low byte first in three bytes from address 501. For example,
    // 12345 is 0x003039, stored as 0x39, 0x30, 0x00.
    auto serial = pc.readSerialMemory(501, 3);
    EXPECT_EQ(serial[0] | serial[1] << 8 | serial[2] << 16, 12345);
    // Gain words are stored high byte first, unlike the serial number. This one must equal the
    // first entry of the model's range table.
    auto gain = pc.readSerialMemory(20, 2);
    EXPECT_EQ(gain[0] << 8 | gain[1], pc.kv().calibration().range[0][0].gain);
    EXPECT_EQ(pc.readRegister(37), 0) << "registers answer as usual";
}

TEST(Kv520Variants, BlankMemoryReadsErased)
{
    PcSide pc(true, withMemory(sim::MemoryContent::blank));
    // The addresses span the presence byte, calibration words and serial bytes. Erased memory
    // reads 0xFF at every one of them.
    for (int address : {0, 1, 20, 255, 256, 308, 501, 511}) EXPECT_EQ(pc.readSerialByte(address), 0xFF) << address;
}

TEST(Kv520Variants, CorruptMemoryHoldsUnusableWords)
{
    PcSide good;
    PcSide pc(true, withMemory(sim::MemoryContent::corrupt));
    auto word = [&pc](int address) {
        auto b = pc.readSerialMemory(address, 2);
        return b[0] << 8 | b[1];
    };
    // The planted words are all zeros or all ones.
    EXPECT_EQ(word(20), 0x0000) << "channel 1 range 1 gain";
    EXPECT_EQ(word(68), 0xFFFF) << "channel 2 range 1 gain";
    EXPECT_EQ(word(266), 0x0000) << "generator amplitude word, range 1";
    EXPECT_EQ(word(308), 0x0000) << "offset scale, channel 1";
    int differing = 0;
    // Compares the 300 bytes from 20 to 319 with those of a unit built with default options.
    for (int address = 20; address < 320; ++address)
        differing += pc.kv().serialMemory().image()[address] != good.kv().serialMemory().image()[address];
    EXPECT_GT(differing, 200) << "most calibration bytes are damaged, not just the planted words";
    // A second unit built the same way must hold an identical image.
    EXPECT_EQ(pc.kv().serialMemory().image(), PcSide(true, withMemory(sim::MemoryContent::corrupt)).kv().serialMemory().image())
        << "the damage is reproducible";
}

TEST(Kv520Variants, NeverFinishingUnitStaysBusy)
{
    for (bool never : {false, true}) {
        sim::Kv520Options options;
        options.neverFinishes = never;
        PcSide pc(true, options);
        pc.writeRegister(58, 100); // post-trigger count
        pc.writeRegister(37, 15);  // 50 MHz
        pc.writeRegister(42, 0);   // no trigger source: the run triggers at once
        pc.writeRegister(61, 0xAC);
        pc.writeRegister(36, 0x7E);
        pc.writeRegister(36, 0x20);
        pc.writeRegister(61, 0xAE);
        // Ten simulated seconds is far more than 100 post-trigger samples take at 50 MHz, which is
        // 2 microseconds. A normal unit has finished by then.
        pc.clock.advanceUs(10'000'000);
        // Bit 7 of register 2 stays set only for the never-finishing unit.
        EXPECT_EQ((pc.readRegister(2) & 0x80) != 0, never) << (never ? "never finishing" : "normal");
        pc.writeRegister(61, 1);
        // After register 61 is written with 1, the normal unit still reads finished and the
        // never-finishing one still reads busy.
        EXPECT_EQ((pc.readRegister(2) & 0x80) != 0, never) << (never ? "never finishing" : "normal");
    }
}

} // namespace
