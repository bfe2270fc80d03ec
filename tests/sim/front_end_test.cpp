// The analogue front end through the cable: counts per range and calibration, coupling, the DC level, and
// channel 2's voltmeter, ohm and current inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "acquire_side.h"
#include "sim/front_end.h"
#include "sim/signal_source.h"

namespace {

using namespace simtest;

// A free run at 100 kHz; returns the program's record of the channel (positions 0..post-5 hold samples).
Record freeRun(PcSide& pc, int channel, int post = 60)
{
    programPostCount(pc, post);
    programTimebase(pc, 100e3);
    programTrigger(pc, 0, 0);
    arm(pc);
    EXPECT_TRUE(waitFinished(pc, 1.0));
    // Each value is 12 bits wide; the position count given is post - 5.
    return readChannel(pc, channel, post, post - 5, 12, true);
}

int expectedByte(double volts, double fullScale)
{
    // Maps volts to a 12-bit code with 2048 at zero and ±2048 at full scale, then to the top eight
    // bits. For example, 1 V on the 2 V range gives 3072 counts and byte 192, and -1.5 V gives 512
    // counts and byte 32.
    double counts = 2048 + 2048 * volts / fullScale;
    // floor(x + 0.5) rounds halves upward (8.5 becomes 9). The clamp holds inputs past full scale
    // at 0 or 255.
    long b = std::lround(std::floor(counts / 16 + 0.5));
    return b < 0 ? 0 : b > 255 ? 255 : static_cast<int>(b);
}

TEST(Kv520FrontEnd, EveryRangeConvertsWithItsCalibration)
{
    // Ranges sharing relays (1-2, 4-5, 7-8, 10-12) are told apart by the gain word alone.
    for (int channel = 1; channel <= 2; ++channel)
        for (int range = 1; range <= 12; ++range)
            for (double share : {0.5, -0.75}) {
                // Half of full scale upward and three quarters downward check each range on both
                // sides of zero without clipping.
                const double volts = share * kRanges[range - 1];
                sim::Kv520Options options;
                options.input[channel - 1] = parsed("dc:" + std::to_string(volts));
                PcSide pc(true, options);
                InputStage in;
                in.range = range;
                programInput(pc, channel, in, pc.kv().calibration());
                // The channel not under test gets range 7's code.
                programInputCodes(pc, channel == 1 ? range : 7, channel == 2 ? range : 7);
                Record rec = freeRun(pc, channel);
                EXPECT_EQ(rec.value(10) >> 4, expectedByte(volts, kRanges[range - 1]))
                    << "channel " << channel << " range " << range << " at " << volts << " V";
                // Samples carry eight converter bits in bits 4 to 11, the layout that
                // readSampleNibblePair builds, so the low nibble must be zero.
                EXPECT_EQ(rec.value(10) & 0x0F, 0);
            }
}

TEST(Kv520FrontEnd, WrongCalibrationGivesWrongReadings)
{
    // 1 V on the 2 V range reads 192 only with the unit's words. Counts as the words make them: gain by the
    // word, zero by 2 counts per trim unit away from the unit's trim of the recognised range.
    enum Fault { none, gainOf4V, trimsNeverLoaded, gainNeverLoaded };
    for (Fault fault : {none, gainOf4V, trimsNeverLoaded, gainNeverLoaded}) {
        sim::Kv520Options options;
        options.input[0] = parsed("dc:1");
        PcSide pc(true, options);
        const sim::CalibrationWords& unit = pc.kv().calibration();
        sim::CalibrationWords words = unit;
        // 1 V on the 2 V range is 2048 + 1024 = 3072 counts, or byte 192.
        double counts = 3072;
        switch (fault) {
        case none: break;
        case gainOf4V: // same relays as the 2 V range: the word alone makes it the 4 V range
            words.range[0][6].gain = unit.range[0][7].gain;
            // The 4 V gain halves the swing to 512 counts. With range 8 recognised, the loaded
            // range-7 trim sits trimB(7) - trimB(8) units from range 8's own trim, at 2 counts per
            // unit.
            counts = 2048 + 512 + 2 * (unit.range[0][6].trimB - unit.range[0][7].trimB);
            break;
        case trimsNeverLoaded:
            words.range[0][6].trimB = words.range[0][6].trimC = 0;
            // Zero trims are trimB units below the unit's value, so the zero point drops by 2
            // counts per unit.
            counts = 3072 - 2 * unit.range[0][6].trimB;
            break;
        case gainNeverLoaded:
            words.range[0][6].gain = 0;
            // With no gain the input adds nothing, and the reading sits at midscale: 2048 counts,
            // byte 128.
            counts = 2048;
            break;
        }
        // Range 7, DC coupled, with no DC level, but loaded with the altered words rather than the
        // unit's own.
        programInput(pc, 1, {7, true, 0, false}, words);
        programInputCodes(pc, 7, 7);
        Record rec = freeRun(pc, 1);
        // The same rounding as expectedByte, without the clamp.
        EXPECT_EQ(rec.value(10) >> 4, static_cast<int>(std::floor(counts / 16 + 0.5))) << "fault " << fault;
        if (fault != none) {
            // Confirms that each altered set of words really moves the reading away from 192.
            EXPECT_NE(rec.value(10) >> 4, 192) << "fault " << fault;
        }
    }
}

TEST(Kv520FrontEnd, AcCouplingRemovesTheMeanAndKeepsTheSwing)
{
    for (bool dc : {true, false}) {
        sim::Kv520Options options;
        options.input[0] = parsed("sine:1000:0.5:1");
        PcSide pc(true, options);
        programInput(pc, 1, {7, dc, 0, false}, pc.kv().calibration());
        programInputCodes(pc, 7, 7);
        // 505 positions leave 500 samples, which is 5 ms at 100 kHz, or five periods of the 1 kHz
        // sine.
        Record rec = freeRun(pc, 1, 505); // 5 periods at 100 kHz
        int low = 255, high = 0;
        double sum = 0;
        for (int k = 0; k < 500; ++k) {
            int b = rec.value(k) >> 4;
            low = std::min(low, b);
            high = std::max(high, b);
            sum += b;
        }
        // On the 2 V range a volt is 64 bytes, so DC coupling centres the 1 V mean at 192 and AC
        // coupling at 128. The 0.5 V swing is ±32 bytes in both.
        const double centre = dc ? 128 + 64 : 128;
        EXPECT_NEAR(sum / 500, centre, 0.6) << (dc ? "DC" : "AC");
        EXPECT_NEAR(high, centre + 32, 1) << (dc ? "DC" : "AC");
        EXPECT_NEAR(low, centre - 32, 1) << (dc ? "DC" : "AC");
    }
    // Below the corner the coupling attenuates: at the corner frequency to 1/sqrt(2), and a square loses its mean.
    sim::Source slow = parsed("sine:3:1:2");
    double peak = 0;
    // 3000 points spaced 1/9000 s apart span 1/3 s, one full period at 3 Hz, so the maximum found
    // is the coupled peak.
    for (int i = 0; i < 3000; ++i) peak = std::max(peak, sim::sourceVolts(slow, i / 9000.0, true));
    EXPECT_NEAR(peak, 1 / std::sqrt(2.0), 0.002);
    // A 25 % duty square between +1 and -1 has a mean of 0.25 - 0.75 = -0.5. Removing that mean
    // puts the high part at 1.5 and the low part at -0.5.
    sim::Source square = parsed("square:100:1:0:duty=25");
    // 1 ms is a tenth of the way into the 10 ms period, inside the high quarter; 5 ms lies in the
    // low part.
    EXPECT_NEAR(sim::sourceVolts(square, 0.001, true), 1.5, 1e-9);
    EXPECT_NEAR(sim::sourceVolts(square, 0.005, true), -0.5, 1e-9);
}

TEST(Kv520FrontEnd, DcLevelShiftsTheCountsByItsShareOfTheRange)
{
    // unitScale false replaces the first offset scale with the program's default, so the applied
    // level departs from the requested one.
    struct Case { int range; double input, dcLevel; bool unitScale; } cases[] = {
        {7, 1.0, 0.5, true}, {4, 0.1, 0.15, true}, {10, -3, -12, true}, {1, 0.5, 0.5, true}, {1, 0.5, 0.5, false},
    };
    for (auto c : cases) {
        sim::Kv520Options options;
        options.input[0] = parsed("dc:" + std::to_string(c.input));
        PcSide pc(true, options);
        sim::CalibrationWords words = pc.kv().calibration();
        if (!c.unitScale) words.offsetScale[0] = 9000; // the program's value when nothing was loaded
        programInput(pc, 1, {c.range, true, c.dcLevel, false}, words);
        programInputCodes(pc, c.range, 7);
        Record rec = freeRun(pc, 1);
        // The requested level scaled by the ratio of the loaded offset scale to the unit's; with
        // the unit's scale, shift equals dcLevel.
        const double shift = c.dcLevel * words.offsetScale[0] / pc.kv().calibration().offsetScale[0];
        // The program's word is the level as a share of the range in 1/1024 steps, times
        // scale/10000. For example, 0.5 V on the 2 V range with a scale of 10000 gives 256.
        const long word = std::lround(words.offsetScale[0] / 10000.0 * 1024 * c.dcLevel / kRanges[c.range - 1]);
        // The offset converter moves the input in steps of its word, not continuously.
        const double applied = word * kRanges[c.range - 1] / 1024 * 10000 / pc.kv().calibration().offsetScale[0];
        // The stepped level must stay within 1.2 converter steps of the scaled shift.
        EXPECT_NEAR(applied, shift, kRanges[c.range - 1] / 1024 * 1.2);
        // The reading is the input less the level that was actually applied.
        EXPECT_EQ(rec.value(10) >> 4, expectedByte(c.input - applied, kRanges[c.range - 1]))
            << "range " << c.range << " input " << c.input << " level " << c.dcLevel;
    }
}

// Channel 2's special inputs, programmed as the instrument expects them.
enum class Special { volt, ohm, ampere };
// Loads channel 2's relay and trim words through the register-35 chain, its offset through 16-bit
// converter channel 1 and a 1 into channel 2's latch line, then writes register 34.
void programSpecial(PcSide& pc, Special kind, int r, bool dc, double dcLevel = 0)
{
    const auto& cal = pc.kv().calibration();
    // Indexed by the range number itself, so its 13 entries serve ranges 1 to 12.
    const int voltCode[13] = {2, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    uint16_t s = 0;
    int trim1 = 0, trim2 = 0, offset = 0, code = 0;
    switch (kind) {
    case Special::volt:
        // The range picks one of three relay bits: ranges up to 6, ranges 7 to 9, or ranges 10 and
        // up. 0x1000 marks DC coupling.
        s = r <= 6 ? 0x2000 : r <= 9 ? 0x4000 : 0x8000;
        if (dc) s |= 0x1000;
        // Clears bits 0x0400 and 0x0800. Ohm sets 0x0800 and always sets 0x1000; current sets both
        // 0x0400 and 0x0800.
        s &= 0xF3FF;
        trim1 = cal.volt[r - 1].trim1;
        trim2 = cal.volt[r - 1].trim2;
        // The DC level is converted as for the scope inputs, but with the second offset scale, and
        // the unit's own offset for the range is added.
        offset = static_cast<int>(std::lround(cal.offsetScale[1] / 10000.0 * 1024 * dcLevel / kRanges[r - 1])) + cal.volt[r - 1].offset;
        code = voltCode[r];
        break;
    case Special::ohm: {
        // Relay words for ohm ranges 1 to 9. Ranges that share a word are told apart only by their
        // trims.
        const uint16_t words[9] = {0x2002, 0x4002, 0x4002, 0x4001, 0x4001, 0x4007, 0x4007, 0x400B, 0x400B};
        s = static_cast<uint16_t>((words[r - 1] & 0xF3FF) | 0x1800);
        trim1 = cal.ohm[r - 1].trim1;
        trim2 = cal.ohm[r - 1].trim2;
        offset = cal.ohm[r - 1].offset;
        code = voltCode[r];
        break;
    }
    case Special::ampere:
        s = r == 1 ? 0x2000 : 0x4000;
        code = r == 1 ? 0 : 2;
        if (dc) s |= 0x1000;
        s = static_cast<uint16_t>((s & 0xF3FF) | 0x0C00);
        trim1 = cal.ampere[r - 1].trim1;
        trim2 = cal.ampere[r - 1].trim2;
        // Current ranges keep separate offsets for DC and AC coupling.
        offset = dc ? cal.ampere[r - 1].offsetDc : cal.ampere[r - 1].offsetAc;
        break;
    }
    // s serves as the shadow for both loads, so the second load starts from the bits the first
    // left set. shiftDac10 clears its own bits before each bit it sends.
    pc.shiftDac10(s, static_cast<uint8_t>(trim1), 1);
    pc.shiftDac10(s, static_cast<uint8_t>(trim2), 2);
    // Select 32 (0x20) is 16-bit converter channel 1: its first word gets 0 and its second the
    // offset.
    pc.serialWord16(32, static_cast<uint16_t>(offset), 0);
    // Latch value 62 reaches channel 2's latch line, as the latch test shows, and stores 1 there.
    pc.serialByteLatched(1, 62);
    // Channel 1 is on range 7, so register 34 gets that range's code plus the special input's
    // code.
    pc.writeRegister(34, static_cast<uint8_t>(kInputCode[0][6] + code));
}

TEST(Kv520FrontEnd, ChannelTwoSpecialInputsMeasureTheirQuantity)
{
    // expected is the mean byte. Zero resistance and inputs blocked by AC coupling read midscale
    // 128, and an open ohm input reads 255. The 5 V input with a 2 V level reads as 3 V on the 8 V
    // range.
    struct Case { const char* source; Special kind; int range; bool dc; double dcLevel; int expected; } cases[] = {
        {"dc:0.3", Special::volt, 6, true, 0, expectedByte(0.3, 0.8)},
        {"dc:0.03", Special::volt, 2, true, 0, expectedByte(0.03, 0.04)},     // shares its divider with 1 and 3
        {"dc:0.06", Special::volt, 3, true, 0, expectedByte(0.06, 0.1)},
        {"dc:-30", Special::volt, 11, true, 0, expectedByte(-30, 40)},
        {"dc:5", Special::volt, 9, true, 2, expectedByte(3, 8)},             // with a DC level of 2 V
        {"sine:1000:1:3", Special::volt, 9, false, 0, 128},                  // AC: the mean is gone
        {"ohm:47", Special::ohm, 1, true, 0, expectedByte(47, 100)},
        {"ohm:4700", Special::ohm, 5, true, 0, expectedByte(4700, 10000)},
        {"ohm:750", Special::ohm, 3, true, 0, expectedByte(750, 1000)},
        {"ohm:350000", Special::ohm, 9, true, 0, expectedByte(350000, 1e6)},
        {"ohm:0", Special::ohm, 4, true, 0, 128},
        {"dc:1", Special::ohm, 4, true, 0, 255},                              // no resistor: open input
        {"amp:0.015", Special::ampere, 1, true, 0, expectedByte(0.015, 0.02)},
        {"amp:-0.3", Special::ampere, 3, true, 0, expectedByte(-0.3, 0.4)},
        {"amp:0.1", Special::ampere, 2, true, 0, expectedByte(0.1, 0.2)},
        {"amp:0.1", Special::ampere, 2, false, 0, 128},                       // a steady current does not pass AC
        {"ohm:47", Special::volt, 6, true, 0, 128},                           // a resistor is no voltage
    };
    for (auto c : cases) {
        sim::Kv520Options options;
        options.input[1] = parsed(c.source);
        PcSide pc(true, options);
        programInput(pc, 1, {7, true, 0, false}, pc.kv().calibration());
        programSpecial(pc, c.kind, c.range, c.dc, c.dcLevel);
        // 105 positions leave 100 samples, one millisecond at 100 kHz.
        Record rec = freeRun(pc, 2, 105);
        double mean = 0;
        for (int k = 0; k < 100; ++k) mean += (rec.value(k) >> 4) / 100.0; // one period of a 1 kHz sine
        EXPECT_NEAR(mean, c.expected, 0.6) << c.source << " range " << c.range;
    }
}

TEST(Kv520FrontEnd, ScopeRelaysOnChannelTwoLeaveTheSpecialInputs)
{
    sim::Kv520Options options;
    options.input[1] = parsed("dc:0.5");
    PcSide pc(true, options);
    programSpecial(pc, Special::ohm, 2, true);
    // Path index 1 is channel 2.
    EXPECT_EQ(pc.kv().inputPath(1).path, sim::InputPath::ohm);
    programInput(pc, 2, {7, true, 0, false}, pc.kv().calibration());
    programInputCodes(pc, 7, 7);
    EXPECT_EQ(pc.kv().inputPath(1).path, sim::InputPath::scope);
    // 0.5 V on the 2 V range is 2048 + 512 = 2560 counts, or byte 160.
    EXPECT_EQ(freeRun(pc, 2).value(10) >> 4, expectedByte(0.5, 2));
}

TEST(Kv520FrontEnd, UnitTrimPairsTellTheRangesOfOneDividerApart)
{
    // The special inputs recognise their range by the calibration bytes; within a divider group they differ.
    const sim::CalibrationWords cal = sim::unitCalibration(12345, 1);
    // The ohm groups are the ranges that share a relay word in programSpecial.
    const std::pair<int, int> volt[] = {{1, 3}, {4, 6}, {7, 9}, {10, 12}}, ohm[] = {{2, 3}, {4, 5}, {6, 7}, {8, 9}};
    for (auto [first, last] : volt) {
        std::set<std::pair<int, int>> pairs;
        for (int r = first; r <= last; ++r) pairs.insert({cal.volt[r - 1].trim1, cal.volt[r - 1].trim2});
        // The set drops duplicates, so its size equals the range count only when every pair in the
        // group differs.
        EXPECT_EQ(static_cast<int>(pairs.size()), last - first + 1) << "voltmeter " << first;
    }
    for (auto [first, last] : ohm) {
        std::set<std::pair<int, int>> pairs;
        for (int r = first; r <= last; ++r) pairs.insert({cal.ohm[r - 1].trim1, cal.ohm[r - 1].trim2});
        EXPECT_EQ(static_cast<int>(pairs.size()), last - first + 1) << "ohm " << first;
    }
    // Current ranges 2 and 3 share relay word 0x4000 in programSpecial, so their trims alone tell
    // them apart.
    EXPECT_NE(std::make_pair(cal.ampere[1].trim1, cal.ampere[1].trim2), std::make_pair(cal.ampere[2].trim1, cal.ampere[2].trim2));
}

} // namespace
