// Acquisitions over the cable: sample rates, trigger points through both read alignments, forced, automatic and
// free-running runs, the post-trigger count and the read pipeline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "acquire_side.h"
#include "sim/signal_source.h"

namespace {

using namespace simtest;

// Both channels on range 7 (2 V), DC coupled, with the unit's calibration.
void programBothInputs(PcSide& pc, int range = 7, bool dc = true)
{
    // Both channels get the same stage with no DC level and no follow, so programInput's offset
    // word is just 2048. Channel 2 is written before channel 1 and the range codes go last, the
    // same order the interleaved cases below use.
    InputStage in;
    in.range = range;
    in.dc = dc;
    programInput(pc, 2, in, pc.kv().calibration());
    programInput(pc, 1, in, pc.kv().calibration());
    programInputCodes(pc, range, range);
}

// Walks all 18 screen time bases. The requested rate is 1e8 over the screen divider. Index 3 asks
// 25 MHz, which is not above clk/2 but is above clk/4, so it gets 25 MHz. Index 6 asks 2.5 MHz,
// takes prescaler 5 and divider round(50e6 / 2 / 5 / 2.5e6) = 2. With no trigger source, each run
// must end within 3 percent of post + 3 sample periods.
TEST(Kv520Acquisition, RunTakesItsSamplesAtTheRateOfEachTimeBase)
{
    // Indices 1 and 2 both land on the 50 MHz clock because each request exceeds clk/2. From index
    // 10 (100 kHz) on, programTimebase counts the rate as slow and writes the +48 range codes.
    const double achieved[18] = {50e6, 50e6, 25e6, 10e6, 5e6, 2.5e6, 1e6, 500e3, 250e3,
                                 100e3, 50e3, 25e3, 10e3, 5e3, 2.5e3, 1e3, 500, 250};
    for (int index = 1; index <= 18; ++index) {
        PcSide pc;
        programBothInputs(pc);
        Timebase tb = programTimebase(pc, requestedRate(index));
        ASSERT_DOUBLE_EQ(tb.rate, achieved[index - 1]) << "index " << index;
        EXPECT_DOUBLE_EQ(pc.kv().sampleClock().rateHz, achieved[index - 1]) << "index " << index;
        // About 2 ms of samples, held between 100 and 60000: at 50 MHz the 100000 clamps to 60000,
        // and at 250 Hz the 0.5 rises to 100.
        const int post = static_cast<int>(std::clamp(tb.rate * 0.002, 100.0, 60000.0));
        programPostCount(pc, post);
        programTrigger(pc, 0, 0); // no source: the run triggers as it starts
        arm(pc);
        const uint64_t armed = pc.clock.nowUs();
        // A free run ends after the post-trigger count and the trigger logic's three samples.
        const double durationUs = (post + 3) / tb.rate * 1e6;
        pc.clock.advanceUs(static_cast<uint64_t>(durationUs * 0.97));
        EXPECT_FALSE(finished(pc)) << "index " << index;
        // The second advance is measured from the arm, not from the 97 percent point, so the two
        // checks bracket the expected end on both sides.
        pc.clock.advanceUs(armed + static_cast<uint64_t>(durationUs * 1.03) - pc.clock.nowUs());
        EXPECT_TRUE(finished(pc)) << "index " << index;
        // Register 3 is the counter's high byte and register 4 its low byte; a run without a
        // source stops the counter at post + 3.
        EXPECT_EQ(pc.readRegister(3) * 256 + pc.readRegister(4), post + 3) << "index " << index;
    }
}

// One triggered acquisition of a 1 kHz sine on both channels and the program's read of the trigger channel.
struct TriggerCase {
    const char* name;
    int index;      // time base
    int source;     // 1, 2 or 3 (precise)
    int slope;      // 1 rising, 2 falling, 3 both
    // Volts on range 7 (2 V); levelByte turns it into the comparator byte.
    double levelV;
    int hysteresis; // bytes (the precise trigger gets 16 counts per byte)
};

// Each case triggers once on two 1 kHz sines, reads the trigger channel the program's way, and
// checks the record against sample memory and against the crossing. Index 12 (25 kHz) and 10 (100
// kHz) are slow, while 8, 7 and 5 are fast, so both offset tables in readChannel are used.
TEST(Kv520Acquisition, TriggerPointIsPositionZeroForEverySlopeSourceAndRate)
{
    const TriggerCase cases[] = {
        {"slow rising ch1", 12, 1, 1, 0.3, 4},    {"slow falling ch1", 12, 1, 2, 0.3, 4},
        {"slow both ch1", 12, 1, 3, -0.5, 0},     {"slow rising ch2", 10, 2, 1, 0.6, 2},
        {"slow falling precise", 12, 3, 2, 0.2, 3}, {"slow rising precise", 10, 3, 1, -0.4, 0},
        {"fast rising ch1", 5, 1, 1, 0.3, 4},     {"fast falling ch1", 8, 1, 2, -0.3, 2},
        {"fast both ch2", 7, 2, 3, 0.1, 0},       {"fast falling ch2", 5, 2, 2, 0.7, 8},
        {"fast rising precise", 5, 3, 1, 0.25, 2}, {"fast falling precise", 8, 3, 2, -0.6, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Kv520Options options;
        options.input[0] = parsed("sine:1000:1");
        options.input[1] = parsed("sine:1000:0.9:0.05");
        PcSide pc(true, options);
        pc.clock.advanceUs(1234); // an arbitrary phase
        programBothInputs(pc);
        const int post = 510, pre = 505;
        programPostCount(pc, post);
        Timebase tb = programTimebase(pc, requestedRate(c.index));
        // On the 2 V range, 0.3 V gives e = round(-307.2) = -307, then e / 16 = -19 by truncation,
        // so the byte is 147; 0 V gives 128.
        const int f = levelByte(c.levelV, 7);
        // The comparator not under test sits at mid-scale; only trigger register 42 decides which
        // source counts.
        programComparator(pc, 1, c.source == 1 ? f : levelByte(0, 7), c.slope, c.hysteresis);
        programComparator(pc, 2, c.source == 2 ? f : levelByte(0, 7), c.slope, c.hysteresis);
        // The precise trigger's hysteresis is in 12-bit counts, 16 per byte, so the case's byte
        // hysteresis is scaled up.
        if (c.source == 3) programPrecise(pc, c.levelV, 7, true, c.slope, 16 * c.hysteresis);
        // Register 42 takes 4 for the precise trigger, so source 3 is mapped to 4, while sources 1
        // and 2 pass through unchanged.
        programTrigger(pc, 0, c.source == 3 ? 4 : c.source);
        arm(pc);
        ASSERT_TRUE(waitFinished(pc, 1.0, 20));
        // Same threshold as programTimebase's slow flag, which readChannel needs to choose its
        // read offsets.
        const bool slow = tb.rate <= 100000;
        const int channel = c.source == 2 ? 2 : 1;
        Record rec = readChannel(pc, channel, post, pre, c.source, slow);
        EXPECT_TRUE(rec.aligned) << "the counter ends at start + span";
        EXPECT_NE(rec.start, 0) << "a comparator trigger waits for its pre-trigger samples";
        // The record is the memory from the trigger sample on, in order.
        const int64_t trigger = pc.kv().acquisition().triggerIndex();
        // Each channel's memory is a 65536-entry ring of bytes; the record holds each byte shifted
        // left by 4, as a 12-bit count.
        const auto& ring = pc.kv().sampleMemory().ring[channel - 1];
        // Position -pre is left out because, depending on readChannel's offset g, it can keep the
        // 2048 placeholder; post - 5 is the last position every branch fills.
        for (int k = -pre + 1; k <= post - 5; ++k)
            ASSERT_EQ(rec.value(k), ring[(trigger + k) & 0xFFFF] << 4) << "position " << k;
        // The level is crossed between positions -1 and 0 in the slope's direction.
        const bool rising = c.slope != 2;
        if (c.source == 3) {
            // Counts back to volts: 2048 counts per 2 V around the 2048 centre.
            auto volts = [&](int k) { return (rec.value(k) - 2048) / 2048.0 * 2; };
            // One byte step, 16 counts or 2/128 V, is allowed because the record keeps only the
            // byte of each sample.
            const double step = 2.0 / 128;
            if (rising) {
                EXPECT_LT(volts(-1), c.levelV + step);
                EXPECT_GE(volts(0), c.levelV - step);
                EXPECT_GE(volts(0), volts(-1));
            } else {
                EXPECT_GT(volts(-1), c.levelV - step);
                EXPECT_LE(volts(0), c.levelV + step);
                EXPECT_LE(volts(0), volts(-1));
            }
        } else if (rising) {
            // Comparator triggers work on bytes, so the record's counts are shifted back down by
            // 4.
            EXPECT_LT(rec.value(-1) >> 4, f);
            EXPECT_GE(rec.value(0) >> 4, f);
        } else {
            EXPECT_GT(rec.value(-1) >> 4, f);
            EXPECT_LE(rec.value(0) >> 4, f);
        }
        // The next crossing in the same direction comes one period (rate / 1 kHz samples) later.
        const double period = tb.rate / 1000;
        if (period < post) {
            // Starting at 2 keeps the trigger crossing between -1 and 0 out of the search.
            int k = 2;
            auto crosses = [&](int at) {
                int a = rec.value(at - 1) >> 4, b = rec.value(at) >> 4, lv = levelByte(c.levelV, 7);
                return rising ? (a < lv && b >= lv) : (a > lv && b <= lv);
            };
            while (k < post - 10 && !crosses(k)) ++k;
            EXPECT_NEAR(k, period, 1.5);
        }
    }
}

// Each case either forces the trigger about 40 samples after the arm or runs free, so the counter
// stays below the span of 595. readChannel's non-wrapped branch then shrinks the span to the
// counter and starts at 0.
TEST(Kv520Acquisition, EarlyForcedTriggerAndFreeRunUseTheStartZeroRead)
{
    struct Case { const char* name; int index; int sourceCode; bool force; } cases[] = {
        {"forced slow ch1", 12, 1, true},
        {"forced fast ch1", 6, 1, true},
        {"forced fast precise", 6, 3, true},
        {"forced slow precise", 11, 3, true},
        {"free run slow", 13, 12, false},
        {"free run fast", 4, 12, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Kv520Options options;
        // On the 2 V range 1.5 V is byte 224 (128 + 1536 / 16), so a comparator level of 255 is
        // not crossed.
        options.input[0] = parsed("triangle:7:1.5");
        PcSide pc(true, options);
        programBothInputs(pc);
        const int post = 300, pre = 295;
        programPostCount(pc, post);
        Timebase tb = programTimebase(pc, requestedRate(c.index));
        programComparator(pc, 1, 255, 1, 0); // a level the input never reaches
        // At 50 V on the 2 V range, e is -51200, so both precise thresholds clamp to 0.
        if (c.sourceCode == 3) programPrecise(pc, 50, 7, true, 1, 0);
        programTrigger(pc, 0, c.sourceCode == 12 ? 0 : c.sourceCode == 3 ? 4 : 1);
        arm(pc);
        if (c.force) {
            // The run must still be waiting here; writing 3 to register 41 then switches it to
            // automatic mode, which forces the trigger.
            pc.clock.advanceUs(static_cast<uint64_t>(40 / tb.rate * 1e6)); // about 40 samples
            EXPECT_FALSE(finished(pc));
            pc.writeRegister(41, 3);
        }
        ASSERT_TRUE(waitFinished(pc, 5.0, 20));
        const bool slow = tb.rate <= 100000;
        Record rec = readChannel(pc, 1, post, pre, c.sourceCode, slow);
        EXPECT_EQ(rec.start, 0);
        EXPECT_TRUE(rec.aligned);
        const int64_t trigger = pc.kv().acquisition().triggerIndex();
        // A forced trigger lands after the roughly 40 samples already taken, while a free run
        // triggers at sample 0.
        if (c.force) EXPECT_GT(trigger, 20);
        else EXPECT_EQ(trigger, 0);
        const auto& ring = pc.kv().sampleMemory().ring[0];
        // Positions before the run's first sample keep the 2048 placeholder that readChannel
        // writes on the pre-trigger side.
        for (int k = -pre; k < -trigger; ++k) ASSERT_EQ(rec.value(k), 2048) << "no sample before the run at " << k;
        for (int k = static_cast<int>(-trigger); k <= post - 5; ++k)
            ASSERT_EQ(rec.value(k), ring[(trigger + k) & 0xFFFF] << 4) << "position " << k;
    }
}

TEST(Kv520Acquisition, ForcedTriggerTakesTheSampleOfItsMoment)
{
    // A slow ramp makes the sample value tell its time: 0.5 Hz triangle of 1.5 V on the 2 V range.
    sim::Kv520Options options;
    options.input[0] = parsed("triangle:0.5:1.5");
    PcSide pc(true, options);
    programBothInputs(pc);
    programPostCount(pc, 200);
    Timebase tb = programTimebase(pc, requestedRate(13)); // 10 kHz
    programComparator(pc, 1, 255, 1, 0);
    programTrigger(pc, 0, 1);
    arm(pc);
    // 300 ms is 3000 samples at 10 kHz.
    pc.clock.advanceUs(300000); // well past the hold-off, no trigger comes
    EXPECT_FALSE(finished(pc));
    // Time is taken on both sides of the force write, and one more sample period is allowed, so
    // the trigger sample must lie within a byte of the ramp values at these two ends.
    const double before = pc.clock.nowUs() * 1e-6;
    pc.writeRegister(41, 3);
    const double after = pc.clock.nowUs() * 1e-6;
    ASSERT_TRUE(waitFinished(pc, 1.0));
    Record rec = readChannel(pc, 1, 200, 195, 1, true);
    // Source volts to a byte: 2048 counts per 2 V around 2048, then divided by 16.
    auto expected = [&](double t) { return (2048 + 2048 * sim::sourceVolts(options.input[0], t, false) / 2) / 16; };
    const double v = rec.value(0) >> 4;
    EXPECT_GE(v, std::min(expected(before), expected(after + 1 / tb.rate)) - 1);
    EXPECT_LE(v, std::max(expected(before), expected(after + 1 / tb.rate)) + 1);
}

// DC 0.2 V is byte 140 (e = -205, -205 / 16 = -12), below the 0.5 V level byte of 160, so no
// crossing comes. Normal mode 0 must still be waiting after 200 ms, while automatic mode 3 has
// finished.
TEST(Kv520Acquisition, AutomaticModeTriggersAtOnceAndNormalModeWaits)
{
    for (int mode : {0, 3}) {
        sim::Kv520Options options;
        options.input[0] = parsed("dc:0.2");
        PcSide pc(true, options);
        programBothInputs(pc);
        programPostCount(pc, 1000);
        programTimebase(pc, requestedRate(10));     // 100 kHz
        programComparator(pc, 1, levelByte(0.5, 7), 1, 0); // above the input
        programTrigger(pc, mode, 1);
        arm(pc);
        pc.clock.advanceUs(200000); // 20000 samples
        EXPECT_EQ(finished(pc), mode == 3) << "mode " << mode;
        if (mode == 3) {
            // Automatic mode triggers at sample 0, so the counter ends at the post count of 1000
            // plus the same three samples as a free run.
            EXPECT_EQ(pc.readRegister(3) * 256 + pc.readRegister(4), 1003);
        }
    }
}

// latency is how far past trigger + post the counter stops: 3 at the slow 25 kHz rate, 5 for the
// fast comparators and -2 for the fast precise trigger. These are the g offsets readChannel uses
// in its start-zero branch.
TEST(Kv520Acquisition, PostTriggerCountSetsWhereTheRunEnds)
{
    struct Case { int index, post, source, latency; } cases[] = {
        {12, 100, 1, 3}, {12, 5000, 1, 3}, {5, 2000, 1, 5}, {5, 2000, 3, -2}, {8, 40000, 2, 5},
    };
    for (auto c : cases) {
        sim::Kv520Options options;
        options.input[0] = parsed("sine:10000:1");
        options.input[1] = parsed("sine:10000:1");
        PcSide pc(true, options);
        programBothInputs(pc);
        programPostCount(pc, c.post);
        programTimebase(pc, requestedRate(c.index));
        programComparator(pc, 1, levelByte(0, 7), 1, 0);
        programComparator(pc, 2, levelByte(0, 7), 1, 0);
        if (c.source == 3) programPrecise(pc, 0, 7, true, 1, 0);
        programTrigger(pc, 0, c.source == 3 ? 4 : c.source);
        arm(pc);
        ASSERT_TRUE(waitFinished(pc, 5.0));
        const int64_t trigger = pc.kv().acquisition().triggerIndex();
        EXPECT_GE(trigger, c.post) << "comparator triggers wait for as many samples as follow them";
        // In the last case the trigger is at least 40000, so end is at least 80005; the counter
        // then shows end - 65536 and bit 0x40 of register 2 is set.
        const int64_t end = trigger + c.post + c.latency;
        EXPECT_EQ(pc.readRegister(3) * 256 + pc.readRegister(4), end & 0xFFFF) << "post " << c.post;
        EXPECT_EQ((pc.readRegister(2) & 0x40) != 0, end >= 65536) << "post " << c.post;
    }
}

TEST(Kv520Acquisition, LongWaitWrapsTheMemoryAndKeepsTheLatestSamples)
{
    sim::Kv520Options options;
    options.input[0] = parsed("sine:50:1");
    PcSide pc(true, options);
    programBothInputs(pc);
    programPostCount(pc, 510);
    Timebase tb = programTimebase(pc, requestedRate(4)); // 10 MHz: a 50 Hz period is 200000 samples
    programComparator(pc, 1, levelByte(0.95, 7), 1, 0);
    programTrigger(pc, 0, 1);
    // Setup must have used less than 7 ms of virtual time, or the unsigned difference below would
    // wrap.
    ASSERT_LT(pc.clock.nowUs(), 7000u);
    // At 10 MHz the 17 ms to the next crossing is about 170000 samples, more than the 65536-entry
    // ring, so memory wraps before the trigger.
    pc.clock.advanceUs(7000 - pc.clock.nowUs()); // past the peak: the next crossing is 17 ms away
    arm(pc);
    ASSERT_TRUE(waitFinished(pc, 1.0, 500));
    EXPECT_NE(pc.readRegister(2) & 0x40, 0) << "wrapped";
    Record rec = readChannel(pc, 1, 510, 505, 1, false);
    EXPECT_TRUE(rec.aligned);
    EXPECT_LT(rec.value(-1) >> 4, levelByte(0.95, 7));
    EXPECT_GE(rec.value(0) >> 4, levelByte(0.95, 7));
    (void)tb;
}

TEST(Kv520Acquisition, BulkReadClocksTheCounterBeforeShowingEachSample)
{
    PcSide pc;
    auto& memory = pc.kv().sampleMemory();
    // Channel 2's first 40 addresses get distinct bytes, 17 m + n with n below 3, so a read from a
    // wrong address shows.
    for (int i = 0; i < 40; ++i) memory.ring[1][i] = static_cast<uint8_t>(0x11 * (i % 15) + i / 15);
    // Read preparation: the first clock shows address 0.
    pc.writeRegister(36, 86);
    pc.writeRegister(36, 2);
    // The counter rests at 0xFFFF, one before address 0, because each clock advances it before a
    // sample is shown.
    EXPECT_EQ(pc.readRegister(3) * 256 + pc.readRegister(4), 0xFFFF);
    // Register 60 at 0 selects channel 2's memory, as readChannel does for channel 2.
    pc.writeRegister(60, 0);
    pc.writeRegister(61, 0x47);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(pc.readSampleNibblePair(), memory.ring[1][i] << 4) << i;
    pc.writeRegister(61, 1);
    // After 20 clocks the low counter byte is 19, the address of the last sample shown.
    EXPECT_EQ(pc.readRegister(4), 19);
    // A positioning run to 23 leaves the counter at 24 and writes nothing.
    const auto before = memory.ring;
    // This is the same sequence as readChannel's positioning branch: a 50 MHz run in automatic
    // mode that ends at the post count.
    programPostCount(pc, 23);
    programTimebase(pc, 50e6);
    pc.writeRegister(41, 3);
    pc.writeRegister(61, 0xA1);
    pc.writeRegister(36, 86);
    pc.writeRegister(36, 0);
    pc.writeRegister(61, 0xA3);
    ASSERT_TRUE(waitFinished(pc, 0.1, 1));
    pc.writeRegister(61, 1);
    EXPECT_EQ(pc.readRegister(3) * 256 + pc.readRegister(4), 24);
    EXPECT_EQ(memory.ring, before);
    pc.writeRegister(60, 0);
    pc.writeRegister(61, 0x47);
    // The first clock after positioning moves past 24, so the read begins at address 25.
    for (int i = 25; i < 35; ++i) EXPECT_EQ(pc.readSampleNibblePair(), memory.ring[1][i] << 4) << i;
    pc.writeRegister(61, 1);
}

TEST(Kv520Acquisition, InterleavedConvertersFillTheGapsOfEachOther)
{
    // 50 MHz, both converters on channel 1: merged as the program does, the two memories are one 100 MHz record
    // whose position 0 lies at the crossing, whichever converter saw it first.
    const double frequency = 1234567;
    // About 81 samples of the merged 100 MHz record per sine period.
    const double perPeriod = 100e6 / frequency;
    for (uint64_t phaseUs : {0u, 1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(testing::Message() << "phase " << phaseUs);
        sim::Kv520Options options;
        options.input[0] = parsed("sine:" + std::to_string(frequency) + ":0.7");
        PcSide pc(true, options);
        // Channel 2's stage follows the interleaved channel. A 100 MHz request with routing 2 gets
        // the fixed 50 MHz code 15 per converter.
        programInput(pc, 2, {7, true, 0, true}, pc.kv().calibration());
        programInput(pc, 1, {7, true, 0, false}, pc.kv().calibration());
        programInputCodes(pc, 7, 7);
        programPostCount(pc, 255);
        programTimebase(pc, 100e6, 2);
        programComparator(pc, 1, levelByte(0.1, 7), 1, 0);
        programTrigger(pc, 0, 1);
        pc.clock.advanceUs(phaseUs);
        arm(pc);
        ASSERT_TRUE(waitFinished(pc, 0.1, 5));
        // readChannel reads the address itself on each call; when the first read ends aligned, the
        // counter is back where it started, so the second read sees the same span.
        Record first = readChannel(pc, 1, 255, 250, 1, false);
        Record second = readChannel(pc, 2, 255, 250, 1, false);
        const double clip = pc.kv().calibration().clip[0];
        std::map<int, double> merged;
        for (int k = -120; k <= 120; ++k) {
            // Channel 2's samples fill the even positions, scaled around 2048 by the clip word
            // over 10000; channel 1's samples fill the odd positions just before them.
            merged[2 * k] = (second.value(k) - 2048) * clip / 10000 + 2048;
            merged[2 * k - 1] = first.value(k);
        }
        const int f = levelByte(0.1, 7);
        EXPECT_LT(merged[-1], f * 16);
        EXPECT_GE(merged[1], f * 16 - 16);
        // Every merged sample follows one sine within a conversion step and a bit.
        double phase0 = std::asin(std::clamp((merged[0] - 2048) / 2048 * 2 / 0.7, -1.0, 1.0));
        int misfits = 0;
        for (int p = -200; p <= 200; ++p) {
            double expected = 2048 + 2048 * 0.7 * std::sin(phase0 + 2 * std::numbers::pi * p / perPeriod) / 2;
            // 40 counts is 2.5 byte steps.
            misfits += std::fabs(merged[p] - expected) > 40;
        }
        EXPECT_EQ(misfits, 0);
    }
}

TEST(Kv520Acquisition, ForcedAfterALongFastWaitHoldsTheLatestSamples)
{
    // Half a second at 50 MHz without a trigger: what the program reads is the signal up to the force.
    sim::Kv520Options options;
    options.input[0] = parsed("sine:1000:1");
    PcSide pc(true, options);
    programBothInputs(pc);
    programPostCount(pc, 510);
    programTimebase(pc, 50e6);
    programComparator(pc, 1, 255, 1, 0);
    programTrigger(pc, 0, 1);
    arm(pc);
    const double armed = pc.clock.nowUs() * 1e-6;
    // Ten polls of 50 ms make 0.5 s, or 25 million samples at 50 MHz, so the ring wraps about 381
    // times before the force.
    for (int poll = 0; poll < 10; ++poll) {
        pc.clock.advanceUs(50000);
        ASSERT_FALSE(finished(pc));
    }
    pc.writeRegister(41, 3);
    ASSERT_TRUE(waitFinished(pc, 0.01, 1));
    Record rec = readChannel(pc, 1, 510, 505, 1, false);
    EXPECT_TRUE(rec.aligned);
    const int64_t trigger = pc.kv().acquisition().triggerIndex();
    EXPECT_GT(trigger, 24000000);
    // The sample times are those of the run's own clock from the arm on, to within the arm's microsecond.
    for (int k = -500; k <= 500; k += 25) {
        // Each position's time is its sample index counted from the arm at 50 MHz.
        const double t = armed + static_cast<double>(trigger + k) / 50e6;
        const double expected = (2048 + 2048 * sim::sourceVolts(options.input[0], t, false) / 2) / 16;
        EXPECT_NEAR(rec.value(k) >> 4, expected, 1.0) << "position " << k;
    }
}

TEST(Kv520Acquisition, ComparatorWithBothEnablesFiresOnTheFirstCrossingEitherWay)
{
    // Enable bits 3: the rising and the falling comparator share the level; the first crossing after the
    // hold-off wins, whichever its direction.
    for (uint64_t phaseUs : {0u, 250u, 500u, 750u}) {
        sim::Kv520Options options;
        options.input[0] = parsed("sine:1000:1");
        PcSide pc(true, options);
        programBothInputs(pc);
        programPostCount(pc, 110);
        programTimebase(pc, requestedRate(12)); // 25 kHz
        const int f = levelByte(0.3, 7);
        // Register 48 at 3 sets both enable bits, rising 1 and falling 2, as programComparator
        // writes them; registers 43 and 44 at the same byte leave no hysteresis.
        pc.writeRegister(48, 3);
        pc.writeRegister(43, static_cast<uint8_t>(f));
        pc.writeRegister(44, static_cast<uint8_t>(f));
        programTrigger(pc, 0, 1);
        // Quarter-period phases make the hold-off end at different points of the sine, so the
        // first crossing is rising in some cases and falling in others.
        pc.clock.advanceUs(phaseUs);
        arm(pc);
        ASSERT_TRUE(waitFinished(pc, 1.0));
        Record rec = readChannel(pc, 1, 110, 105, 1, true);
        const int before = rec.value(-1) >> 4, at = rec.value(0) >> 4;
        const bool rose = before < f && at >= f, fell = before > f && at <= f;
        EXPECT_TRUE(rose || fell) << "phase " << phaseUs << ": " << before << " then " << at;
        // No crossing of the level between the hold-off's end and the trigger sample.
        const int64_t trigger = pc.kv().acquisition().triggerIndex();
        // At 25 kHz a 1 kHz sine crosses the level about every 12.5 samples, so the trigger comes
        // within that distance of the hold-off's end at 110 samples.
        EXPECT_LT(trigger - 110, 25 / 2 + 2) << "a crossing comes every half period";
    }
}

TEST(Kv520Acquisition, StopEndsARunWhereItIs)
{
    sim::Kv520Options options;
    options.input[0] = parsed("dc:0");
    PcSide pc(true, options);
    programBothInputs(pc);
    programPostCount(pc, 500);
    programTimebase(pc, requestedRate(13)); // 10 kHz
    programComparator(pc, 1, 255, 1, 0);
    programTrigger(pc, 0, 1);
    arm(pc);
    pc.clock.advanceUs(12345);
    EXPECT_FALSE(finished(pc));
    // Writing 1 to register 61, the write readChannel uses around its reads, stops the run where
    // it is.
    pc.writeRegister(61, 1);
    const int counter = pc.readRegister(3) * 256 + pc.readRegister(4);
    EXPECT_TRUE(finished(pc));
    EXPECT_NEAR(counter, 124, 1); // 12.35 ms at 10 kHz, sample 0 at the arm
    pc.clock.advanceUs(100000);
    EXPECT_EQ(pc.readRegister(3) * 256 + pc.readRegister(4), counter) << "nothing moves after the stop";
    // -1 means no trigger was recorded.
    EXPECT_EQ(pc.kv().acquisition().triggerIndex(), -1);
}

TEST(Kv520Acquisition, BothConvertersOnChannelTwoNeedTheDualOffset)
{
    // Routing 4 puts both converters on channel 2, whose offset then errs by the dual-offset word.
    int reading[2] = {0, 0};
    for (bool corrected : {true, false}) {
        sim::Kv520Options options;
        options.input[1] = parsed("dc:0.5");
        PcSide pc(true, options);
        const auto& cal = pc.kv().calibration();
        // Only channel 2's offset word takes the dual offset, which programInput adds after the
        // 2048 centre.
        programInput(pc, 2, {7, true, 0, false}, cal, corrected ? cal.dualOffset : 0);
        programInput(pc, 1, {7, true, 0, true}, cal);
        programInputCodes(pc, 7, 7);
        programPostCount(pc, 100);
        // Routing 4 with a 100 MHz request gets the fixed 50 MHz code 15 with both converters on
        // channel 2.
        programTimebase(pc, 100e6, 4);
        programTrigger(pc, 0, 0);
        arm(pc);
        ASSERT_TRUE(waitFinished(pc, 0.01, 1));
        // Source code 12 selects readChannel's free-run offsets.
        Record own = readChannel(pc, 2, 100, 95, 12, false);
        // One offset-word step is 2 * 10000 / offsetScale counts, because programInput scales
        // volts by 1024 per range while the converter uses 2048. The uncorrected dual offset
        // therefore moves the reading by that much per step.
        const double shift = -cal.dualOffset * 2.0 * 10000 / cal.offsetScale[1] * (corrected ? 0 : 1);
        // 0.5 V on the 2 V range is 512 counts above the 2048 centre.
        const double counts = 2048 + 512 - shift;
        EXPECT_EQ(own.value(10) >> 4, static_cast<int>(std::floor(counts / 16 + 0.5))) << (corrected ? "corrected" : "raw");
        reading[corrected] = own.value(10) >> 4;
    }
    // The corrected reading is 2560 counts, byte 160.
    EXPECT_EQ(reading[1], 160);
    EXPECT_NE(reading[0], reading[1]) << "the unit's dual-offset error shows without the correction";
}

} // namespace
