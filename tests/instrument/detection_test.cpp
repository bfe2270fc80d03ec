// Detection over the candidate ports, the calibration tables, the start-up message and the DEVICE INFO texts.
#include <gtest/gtest.h>

#include "instrument/detection.h"
#include "instrument/link.h"
#include "link_fixture.h"

namespace {

using linktest::LinkFixture;
using linktest::StandInInstrument;

// An instrument whose serial memory says it is there, with a distinct byte at every other address.
struct Detection : LinkFixture {
    // The instrument is created with the fixture and attached to ports only when a test calls
    // plug.
    StandInInstrument instrument;
    Detection()
    {
        // The pattern gives the addresses varied byte values, so a calibration field read from the
        // wrong address is likely to fail its check.
        for (size_t i = 0; i < instrument.memory.size(); ++i)
            instrument.memory[i] = static_cast<uint8_t>((i * 37 + (i >> 8) * 11 + 5) & 0xFF);
        instrument.memory[kv::serialMap::kPresence] = 0xAA;
    }
    // Reads a big-endian word, high byte first, as a signed 16-bit value. For example 0xFF then
    // 0xFE reads as -2.
    int16_t word(uint16_t at) const
    {
        return static_cast<int16_t>(static_cast<uint16_t>(instrument.memory[at] << 8 | instrument.memory[at + 1]));
    }

    // The port bases tried, in order: each try is the only place where the port is left alone for the
    // settling time.
    std::vector<uint16_t> basesTried() const
    {
        std::vector<uint16_t> bases;
        const auto& acc = recorder.accesses();
        for (size_t i = 0; i + 1 < acc.size(); ++i)
            if (acc[i + 1].timeUs - acc[i].timeUs >= kv::kSettleMs * 1000) bases.push_back(static_cast<uint16_t>(acc[i].port & ~3));
        return bases;
    }
};

TEST_F(Detection, TriesTheCurrentPortFirstThenEveryCandidate)
{
    struct Case {
        uint16_t initial;
        int instrumentAt; // -1: nothing plugged anywhere
        std::vector<uint16_t> tried;
        bool found;
        uint16_t finalPort;
    } cases[] = {
        {0x378, 0x33C, {0x378, 0x3BC, 0x378, 0x278, 0x33C}, true, 0x33C},
        {0x2F8, 0x3BC, {0x3BC}, true, 0x3BC},
        {0x2F8, 0x378, {0x3BC, 0x3BC, 0x378}, true, 0x378},
        {0x278, 0x278, {0x278}, true, 0x278},
        {0x33C, 0x33C, {0x3BC, 0x3BC, 0x378, 0x278, 0x33C}, true, 0x33C},
        {0x378, -1, {0x378, 0x3BC, 0x378, 0x278, 0x33C}, false, 0x33C},
    };
    for (const auto& c : cases) {
        // Every candidate is re-plugged each case, so an instrument from an earlier case cannot
        // answer.
        for (uint16_t base : kv::kCandidatePorts) plug(base, base == c.instrumentAt ? &instrument : nullptr);
        recorder.clear();
        kv::instrumentLink.port = c.initial;
        EXPECT_EQ(kv::detectInstrument(), c.found) << std::hex << c.initial << " " << c.instrumentAt;
        EXPECT_EQ(basesTried(), c.tried) << std::hex << c.initial << " " << c.instrumentAt;
        // When nothing is found, the port is left on the last candidate tried.
        EXPECT_EQ(kv::instrumentLink.port, c.finalPort);
    }
}

TEST_F(Detection, EachTryIdlesThePortAndWaitsBeforeAskingThePresenceByte)
{
    plug(0x278, &instrument);
    kv::instrumentLink.port = 0x3BC;
    ASSERT_TRUE(kv::detectInstrument());
    const auto& acc = recorder.accesses();
    // the only long gaps are the settling waits, each right after a try's idle write
    std::vector<uint16_t> waitedOn;
    for (size_t i = 0; i + 1 < acc.size(); ++i) {
        if (acc[i + 1].timeUs - acc[i].timeUs < kv::kSettleMs * 1000) continue;
        EXPECT_LE(acc[i + 1].timeUs - acc[i].timeUs, kv::kSettleMs * 1000 + 10) << "a wait of 200 ms, not more";
        // Each wait must follow an out write of 0x04 to the base + 2 port, and must last no more
        // than 10 µs over the settling time.
        EXPECT_TRUE(acc[i].isOut && acc[i].value == 0x04) << i;
        waitedOn.push_back(acc[i].port);
    }
    // Starting at 0x3BC, that port is tried twice, then 0x378, then 0x278, where the instrument
    // answers.
    EXPECT_EQ(waitedOn, (std::vector<uint16_t>{0x3BE, 0x3BE, 0x37A, 0x27A}));
    // success ends with one more idle write after the memory read's own
    ASSERT_GE(acc.size(), 2u);
    EXPECT_EQ(acc[acc.size() - 1], (pc::PortAccess{acc.back().timeUs, true, 0x27A, 0x04}));
    EXPECT_EQ(acc[acc.size() - 2], (pc::PortAccess{acc[acc.size() - 2].timeUs, true, 0x27A, 0x04}));
}

TEST_F(Detection, AnAnswerWithoutThePresenceByteIsNoInstrument)
{
    // Any byte other than 0xAA at the presence address means no instrument.
    instrument.memory[kv::serialMap::kPresence] = 0xAB;
    plug(0x378, &instrument);
    EXPECT_FALSE(kv::detectInstrument());
    // Both reads report -1 when no instrument answers.
    EXPECT_EQ(kv::readInstrumentId(), -1);
    EXPECT_EQ(kv::readSerialNumber(), -1);
}

TEST_F(Detection, SerialNumberAndIdentification)
{
    plug(0x278, &instrument);
    struct Case {
        uint8_t low, mid, high;
        int32_t number;
    } cases[] = {{0x39, 0x30, 0x00, 12345}, {0xFF, 0xFF, 0xFF, 16777215}, {0x00, 0x00, 0x01, 65536}};
    for (const auto& c : cases) {
        // The serial number is three bytes, low first. 0x39, 0x30, 0x00 make 0x003039 = 12345.
        instrument.memory[501] = c.low;
        instrument.memory[502] = c.mid;
        instrument.memory[503] = c.high;
        EXPECT_EQ(kv::readSerialNumber(), c.number);
    }
    instrument.memory[5] = 200;
    EXPECT_EQ(kv::readInstrumentId(), 200);
    // Reading the serial number and ID leaves the port where detection found the instrument.
    EXPECT_EQ(kv::instrumentLink.port, 0x278);
}

TEST_F(Detection, CalibrationComesFromTheMemoryMap)
{
    plug(0x378, &instrument);
    // a word above 7FFFh reads as a negative 2-byte integer
    instrument.memory[316] = 0xFF;
    instrument.memory[317] = 0xFE;
    // These entries are set before loading to check that loadCalibration leaves them alone.
    kv::detection.calibration.rangeOffset[1][4] = 1234;
    kv::detection.calibration.triggerOffset[4] = 77;
    kv::loadCalibration();
    const auto& m = instrument.memory;
    const auto& cal = kv::detection.calibration;

    struct Entry {
        const char* name;
        int actual, expected;
    } entries[] = {
        {"gain 1/1", cal.rangeGain[1][1], word(20)},
        {"trim B 1/1", cal.rangeTrimB[1][1], m[22]},
        {"trim C 1/12", cal.rangeTrimC[1][12], m[67]},
        {"gain 2/1", cal.rangeGain[2][1], word(68)},
        {"gain 2/12", cal.rangeGain[2][12], word(112)},
        {"trim B 2/12", cal.rangeTrimB[2][12], m[114]},
        {"volt 1 B", cal.voltModeCal[1].trimB, m[164]},
        {"volt 12 C", cal.voltModeCal[12].trimC, m[209]},
        {"volt 12 word", cal.voltModeCal[12].offset, word(210)},
        {"ohm 1 word", cal.ohmModeCal[1].offset, word(214)},
        {"ohm 9 B", cal.ohmModeCal[9].trimB, m[244]},
        {"ampere 1 DC", cal.ampereModeCal[1].offsetDc, word(250)},
        {"ampere 1 AC", cal.ampereModeCal[1].offsetAc, word(252)},
        // range 2 of the current input straddles the two memory blocks
        {"ampere 2 B", cal.ampereModeCal[2].trimB, m[254]},
        {"ampere 2 C", cal.ampereModeCal[2].trimC, m[255]},
        {"ampere 2 DC", cal.ampereModeCal[2].offsetDc, word(256)},
        {"ampere 3 AC", cal.ampereModeCal[3].offsetAc, word(264)},
        {"generator 0/1", cal.generatorCal[0][1], word(266)},
        {"generator 2/1", cal.generatorCal[2][1], word(270)},
        {"generator 1/3", cal.generatorCal[1][3], word(280)},
        {"trigger 1", cal.triggerCal[1], word(284)},
        {"trigger 12", cal.triggerCal[12], word(306)},
        {"offset scale 1", cal.offsetScale[1], word(308)},
        {"offset scale 2", cal.offsetScale[2], word(310)},
        {"clip 1", cal.clipCal[1], word(312)},
        {"clip 2", cal.clipCal[2], word(314)},
        {"dual offset", cal.dualOffsetCal, -2},
        {"spare", cal.spareWord, word(318)},
        {"range offset kept", cal.rangeOffset[1][4], 1234},
        {"trigger offset kept", cal.triggerOffset[4], 77},
    };
    for (const auto& e : entries) EXPECT_EQ(e.actual, e.expected) << e.name;
}

TEST_F(Detection, StartupFindsAndLoads)
{
    plug(0x378, &instrument);
    auto& cal = kv::detection.calibration;
    cal.rangeOffset[2][7] = 5;
    cal.triggerOffset[3] = 9;
    // On success the message names the port, and the calibration is loaded.
    kv::startupDetection();
    EXPECT_EQ(kv::detection.startupMessage, " KV520 found on address $378");
    EXPECT_EQ(cal.rangeGain[1][1], word(20)) << "calibration loaded";
    EXPECT_EQ(cal.offsetScale[2], word(310)) << "calibration loaded over the default";
    // Startup resets the range offsets to 2048 and the trigger offsets to 0, replacing the values
    // set above.
    EXPECT_EQ(cal.rangeOffset[2][7], 2048);
    EXPECT_EQ(cal.triggerOffset[3], 0);
}

TEST_F(Detection, StartupWithoutInstrumentKeepsTheDefaults)
{
    auto& cal = kv::detection.calibration;
    cal.offsetScale[1] = 1;
    cal.rangeOffset[1][12] = 0;
    kv::startupDetection();
    EXPECT_EQ(kv::detection.startupMessage, " KV520 not found ");
    // Without an instrument, defaults are restored: offset scale 9000, range offset 2048, range
    // gain 0.
    EXPECT_EQ(cal.offsetScale[1], 9000);
    EXPECT_EQ(cal.offsetScale[2], 9000);
    EXPECT_EQ(cal.rangeOffset[1][12], 2048);
    EXPECT_EQ(cal.rangeGain[2][3], 0);
    EXPECT_EQ(kv::instrumentLink.port, 0x33C) << "left on the last port tried";
}

TEST_F(Detection, StartupMessageNamesEachPort)
{
    struct Case {
        uint16_t base;
        const char* message;
    } cases[] = {{0x3BC, " KV520 found on address $3bc"},
                 {0x378, " KV520 found on address $378"},
                 {0x278, " KV520 found on address $278"},
                 {0x33C, " KV520 found on address $33C"}};
    for (const auto& c : cases) {
        for (uint16_t base : kv::kCandidatePorts) plug(base, base == c.base ? &instrument : nullptr);
        kv::startupDetection();
        EXPECT_EQ(kv::detection.startupMessage, c.message);
    }
}

TEST(CalibrationDate, NumbersAreBlankPaddedToTheirWidths)
{
    struct Case {
        int year, month, day;
        const char* text;
    } cases[] = {
        {1996, 5, 7, "(YEAR:1996 MONTH: 5 DAY: 7)"},
        {2001, 12, 31, "(YEAR:2001 MONTH:12 DAY:31)"},
        {999, 10, 1, "(YEAR: 999 MONTH:10 DAY: 1)"},
        {0, 0, 0, "(YEAR:   0 MONTH: 0 DAY: 0)"},
    };
    // The year is padded with blanks to 4 characters, and the month and day to 2 each.
    for (const auto& c : cases) EXPECT_EQ(kv::calibrationDateText(c.year, c.month, c.day), c.text);
}

TEST_F(Detection, DeviceInfoLinesOfAConnectedInstrument)
{
    plug(0x3BC, &instrument);
    // Bytes 10 and 11 form the year low byte first, so 0xCC, 0x07 make 0x07CC = 1996. Bytes 12 and
    // 13 are the month and day.
    instrument.memory[10] = 0xCC;
    instrument.memory[11] = 0x07;
    instrument.memory[12] = 5;
    instrument.memory[13] = 7;
    instrument.memory[501] = 0x39;
    instrument.memory[502] = 0x30;
    instrument.memory[503] = 0x00;
    instrument.memory[5] = 42;
    // beginDeviceInfo reads only the connection state and the date. The lines are filled by the
    // later call to fillDeviceInfo.
    kv::DeviceInfoText info = kv::beginDeviceInfo();
    ASSERT_TRUE(info.connected);
    EXPECT_EQ(info.dateText, "(YEAR:1996 MONTH: 5 DAY: 7)");
    EXPECT_TRUE(info.lines.empty());
    // The trailing blanks of the version text do not appear in the line.
    kv::fillDeviceInfo(info, "version 1.0    ");
    const std::vector<std::string> lines = {
        " KV520 is connected to printer port: $3bc",
        "",
        " Serial Number: 12345  ID=42",
        " Software version 1.0",
        " Calibrate Data: (YEAR:1996 MONTH: 5 DAY: 7)",
    };
    EXPECT_EQ(info.lines, lines);
}

TEST_F(Detection, DeviceInfoWithoutInstrumentReadsNothingMore)
{
    // Without an instrument, beginDeviceInfo fills the hint lines at once and leaves the date
    // empty.
    kv::DeviceInfoText info = kv::beginDeviceInfo();
    EXPECT_FALSE(info.connected);
    EXPECT_EQ(info.dateText, "");
    const std::vector<std::string> lines = {" KV520 is not connect ", " check 25 SUB-D connector ",
                                            " and check the power of the KV310"};
    EXPECT_EQ(info.lines, lines);
    // The calibration still holds the default offset scale of 9000.
    EXPECT_EQ(kv::detection.calibration.offsetScale[1], 9000);
}

} // namespace
