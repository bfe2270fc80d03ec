// The serial memory over the two-wire protocol and the calibration image it holds.
#include <gtest/gtest.h>

#include "pc_side.h"
#include "sim/front_end.h"

namespace {

using simtest::PcSide;

// Joins two consecutive bytes with the first as the high byte, so 0x12, 0x34 give 0x1234. The
// result runs from 0 to 65535, which is why callers cast signed words back to int16_t.
int word(PcSide& pc, int address)
{
    auto bytes = pc.readSerialMemory(address, 2);
    return bytes[0] << 8 | bytes[1];
}

TEST(Kv520SerialMemory, ReadsAcrossBothBlocks)
{
    PcSide pc;
    const auto& image = pc.kv().serialMemory().image();
    // 255 and 256 lie on either side of the block boundary; 256 and 0 share the low address byte.
    ASSERT_NE(image[256], image[0]);
    // These assertions keep the test meaningful: if the paired bytes were equal, a read from the
    // wrong block or with a dropped address bit would still match.
    ASSERT_NE(image[255], image[511]);
    // Blocks alternate, so a memory that kept the block from the previous read would answer wrongly.
    for (int address : {256, 0, 511, 255, 1, 257, 5, 502, 13, 319})
        EXPECT_EQ(pc.readSerialByte(address), image[address]) << "address " << address;
}

TEST(Kv520SerialMemory, WholeImageReadsBackOneByteAtATime)
{
    PcSide pc;
    const auto image = pc.kv().serialMemory().image();
    for (int address = 0; address < sim::kSerialMemorySize; ++address)
        ASSERT_EQ(pc.readSerialByte(address), image[address]) << "address " << address;
}

TEST(Kv520SerialMemory, CalibrationImageFollowsTheMemoryMap)
{
    sim::Kv520Options options;
    options.serialNumber = 0xABCDEF;
    options.identification = 42;
    PcSide pc(true, options);
    const sim::CalibrationWords& cal = pc.kv().calibration();
    EXPECT_EQ(pc.readSerialByte(1), 0xAA);
    EXPECT_EQ(pc.readSerialByte(5), 42);
    // The year is stored low byte first at 10 and 11, unlike the calibration words below, which
    // word() reads high byte first. Month and day follow at 12 and 13.
    auto date = pc.readSerialMemory(10, 4);
    EXPECT_EQ(date[0] | date[1] << 8, cal.year);
    EXPECT_EQ(date[2], cal.month);
    EXPECT_EQ(date[3], cal.day);
    auto serial = pc.readSerialMemory(501, 3);
    EXPECT_EQ(serial[0] | serial[1] << 8 | serial[2] << 16, 0xABCDEF);
    for (int r : {0, 6, 11}) {
        for (int c = 0; c < 2; ++c) {
            // Each channel has a table of 4-byte range entries, c = 0 from 20 and c = 1 from 68:
            // the gain high byte first, then trimB and trimC. For example, r = 6 of c = 1 starts
            // at 68 + 24 = 92.
            auto entry = pc.readSerialMemory((c == 0 ? 20 : 68) + 4 * r, 4);
            EXPECT_EQ(entry[0] << 8 | entry[1], cal.range[c][r].gain) << "channel " << c << " range " << r;
            EXPECT_EQ(entry[2], cal.range[c][r].trimB);
            EXPECT_EQ(entry[3], cal.range[c][r].trimC);
        }
        // Voltage entries are 4 bytes each from 164, with the offset in their last two bytes.
        // Trigger words are 2 bytes each from 284 and signed.
        EXPECT_EQ(word(pc, 164 + 4 * r + 2), cal.volt[r].offset);
        EXPECT_EQ(static_cast<int16_t>(word(pc, 284 + 2 * r)), cal.trigger[r]);
    }
    // Ohm entries are 4 bytes from 212, ampere entries 6 bytes from 248 with offsetAc at +4, and
    // generator groups are three 2-byte words from 266. For example, generator[1][2] sits at 266 +
    // 6 + 4 = 276.
    EXPECT_EQ(word(pc, 212 + 4 * 8 + 2), cal.ohm[8].offset);
    EXPECT_EQ(word(pc, 248 + 6 * 2 + 4), cal.ampere[2].offsetAc);
    EXPECT_EQ(static_cast<int16_t>(word(pc, 266 + 6 * 1 + 2 * 2)), cal.generator[1][2]);
    EXPECT_EQ(word(pc, 308), cal.offsetScale[0]);
    EXPECT_EQ(word(pc, 310), cal.offsetScale[1]);
    EXPECT_EQ(word(pc, 314), cal.clip[1]);
    EXPECT_EQ(static_cast<int16_t>(word(pc, 316)), cal.dualOffset);
}

TEST(Kv520SerialMemory, UnitCalibrationStaysNearTheNeutralValues)
{
    // The program keeps these words in signed 2-byte integers and divides by several of them.
    const sim::CalibrationWords cal = sim::unitCalibration(12345, 1);
    for (const auto& channel : cal.range)
        for (int r = 1; r <= 12; ++r) {
            const auto& range = channel[r - 1];
            // Ranges sharing relays differ by the gain word: 2048 for the largest of a group, 2, 4 times more below.
            const int nominal = sim::nominalGainWord(r);
            // The gain must be within 2 % of the nominal word by integer division (2048 / 50 =
            // 40). It must also stay below 32768 so it fits a signed 16-bit integer.
            EXPECT_NEAR(range.gain, nominal, nominal / 50) << "range " << r;
            EXPECT_LT(range.gain, 32768) << "range " << r;
            EXPECT_NEAR(range.trimB, sim::kTrimNeutral, 8);
            EXPECT_NEAR(range.trimC, sim::kTrimNeutral, 8);
        }
    const int groupNominal[12] = {4096, 2048, 2048, 4096, 2048, 2048, 4096, 2048, 2048, 8192, 4096, 2048};
    for (int r = 1; r <= 12; ++r) EXPECT_EQ(sim::nominalGainWord(r), groupNominal[r - 1]) << "range " << r;
    const double scale[3] = {1e7, 1e8, 2e8}, top[3] = {12.0, 0.9, 0.45};
    for (int i = 0; i < 3; ++i) {
        ASSERT_GT(cal.generator[i][0], 0);
        ASSERT_GT(cal.generator[i][1], 0);
        // top[i] * scale[i] over the first word must fall between 3900 and 4200. For group 0, 12 ×
        // 1e7 = 1.2e8, so the word lies between about 28571 and 30769. The second check wants 12
        // over (word / 4e6) near 2047, so that word is near 4.8e7 / 2047 ≈ 23449.
        double topCode = top[i] * scale[i] / cal.generator[i][0];
        EXPECT_GT(topCode, 3900) << "range " << i;
        EXPECT_LT(topCode, 4200) << "range " << i;
        EXPECT_NEAR(12.0 / (cal.generator[i][1] / 4e6), 2047, 20) << "range " << i;
    }
    for (int c = 0; c < 2; ++c) {
        EXPECT_NEAR(cal.offsetScale[c], 9000, 100);
        EXPECT_NEAR(cal.clip[c], 10000, 100);
    }
    EXPECT_EQ(cal.serialNumber, 12345u);
}

TEST(Kv520SerialMemory, SequentialReadRollsOverTheTop)
{
    PcSide pc;
    const auto image = pc.kv().serialMemory().image();
    auto bytes = pc.readSerialMemory(509, 5);
    const int expected[5] = {509, 510, 511, 0, 1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(bytes[i], image[expected[i]]) << i;
}

TEST(Kv520SerialMemory, WritesAreStoredAndReadBack)
{
    PcSide pc;
    pc.startCondition();
    // Device byte 0xA2 with address byte 0x30 lands the data at 0x130 and 0x131. So the device
    // byte picks the upper 256-byte block and the next byte the address within it. sendByte
    // returns 0 for an acknowledge.
    EXPECT_EQ(pc.sendByte(0xA2), 0) << "device byte acknowledged";
    EXPECT_EQ(pc.sendByte(0x30), 0);
    EXPECT_EQ(pc.sendByte(0x5C), 0);
    EXPECT_EQ(pc.sendByte(0xC5), 0);
    pc.stopCondition();
    EXPECT_EQ(pc.readSerialByte(0x130), 0x5C);
    EXPECT_EQ(pc.readSerialByte(0x131), 0xC5);
    EXPECT_NE(pc.kv().serialMemory().image()[0x030], 0x5C) << "the lower block is untouched";
}

TEST(Kv520SerialMemory, OtherDeviceAddressesGetNoAnswer)
{
    PcSide pc;
    pc.startCondition();
    // A return of 1 is a missing acknowledge.
    EXPECT_EQ(pc.sendByte(0xB0), 1);
    pc.stopCondition();
    pc.startCondition();
    EXPECT_EQ(pc.sendByte(0xA8), 1) << "address pins are tied low";
    pc.stopCondition();
    EXPECT_EQ(pc.readSerialByte(1), 0xAA) << "still answers its own address afterwards";
}

TEST(Kv520SerialMemory, SharesRegister33WithTheConverterChain)
{
    PcSide pc;
    // Converter-chain transfers on register 33 are interleaved with serial-memory reads. Neither
    // may disturb the other, so the reads still match the image and the converters hold exactly
    // what was sent.
    pc.serialWord16(0x04, 0x0333, 0x0444);
    const auto image = pc.kv().serialMemory().image();
    EXPECT_EQ(pc.readSerialByte(300), image[300]);
    pc.serialByteLatched(0x5D, 1);
    EXPECT_EQ(pc.readSerialByte(301), image[301]);
    const auto& v = pc.kv().converters();
    EXPECT_EQ(v.word[0].a, 0x0444);
    EXPECT_EQ(v.word[0].b, 0x0333);
    EXPECT_EQ(v.latched[sim::latchChannel1], 0x5D);
}

TEST(Kv520SerialMemory, WorksOverASlowCable)
{
    sim::Kv520Options options;
    options.strobeHoldWrites = 10;
    PcSide pc(true, options);
    pc.repeat = 10;
    EXPECT_EQ(pc.readSerialByte(1), 0xAA);
    EXPECT_EQ(pc.readSerialByte(256), pc.kv().serialMemory().image()[256]);
}

} // namespace
