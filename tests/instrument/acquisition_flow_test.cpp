// The acquisition's wait for the trigger, its reads and copies, with an instrument that only answers:
// time-out forcing, Space, other keys, INFINITE, range flags and the interleaved converter correction.
#include <gtest/gtest.h>

#include "instrument/acquisition.h"
#include "instrument/detection.h"
#include "instrument/instrument_tables.h"
#include "instrument/layer_reset.h"
#include "instrument/link.h"
#include "model/layer_reset.h"
#include "model/program_memory.h"
#include "model/record_access.h"
#include "model/record_defaults.h"
#include "model/shared_state.h"
#include "platform/machine.h"
#include "support/answering_instrument.h"
#include "support/test_pc.h"
#include "support/model/default_records.h"

namespace {

// This is the status the answering instrument reports while no record has completed. The hook and
// the cases set 0x40 for a completed one.
constexpr uint8_t kBusy = 0x80;

// LIVE and HOLD on an instrument that stays busy until a trigger is forced.
struct Flow : ::testing::Test {
    kvtest::TestPc pc;
    kvtest::AnsweringInstrument instrument;
    // This is set when register 61 receives AEh, which these tests treat as the arm. Only after
    // that does a write of 3 to register 41 count as a forced trigger.
    bool armed = false;
    int32_t forcedAtTick = -1; // tickCount at the first forced trigger after the arm
    bool read = false;         // a bulk read was started

    void SetUp() override
    {
        kv::resetModelLayer();
        kv::resetInstrumentLayer();
        kvtest::allocateDefaultRecords();
        kv::buildLabelTables();
        // Routes the timer interrupt to the program's handler. The waits in these tests are
        // measured in kv::shared.tickCount.
        pc::setVector(0x1C, kv::timerTickHandler);
        kv::instrumentLink.port = 0x378;
        pc.machine.parallelPort(0x378)->plug(&instrument);
        instrument.status = kBusy;
        // Watches register writes. A write of 47h to register 61 marks a bulk read. Only the first
        // forced trigger after the arm is recorded, and it also sets the status to 0x40 so that
        // the wait can end.
        instrument.onWrite = [this](uint8_t reg, uint8_t value) {
            if (reg == 61 && value == 0xAE) armed = true;
            if (reg == 61 && value == 0x47) read = true;
            if (armed && reg == 41 && value == 3 && forcedAtTick < 0) {
                forcedAtTick = kv::shared.tickCount;
                instrument.status = 0x40; // the forced record completes at once
            }
        };
    }
    void TearDown() override
    {
        kv::freeProgramMemory();
        kv::resetInstrumentLayer();
        kv::resetModelLayer();
    }
    // Selects LIVE and turns automatic ranging off on both channels. The range then stays where it
    // is unless a test enables ranging again.
    kv::DeviceRecord& live(int16_t timeBase, int16_t timeOut)
    {
        kv::shared.currentDevice = 1;
        kv::DeviceRecord& r = kv::recordOf(kv::DeviceKind::Live);
        r.timeBase = timeBase;
        r.triggerTimeOut = timeOut;
        r.autoRange[1] = r.autoRange[2] = 0;
        return r;
    }
};

TEST_F(Flow, TimeOutForcesTheTriggerAfterItsTicks)
{
    struct Case {
        kv::DeviceKind device;
        int16_t timeBase, timeOut;
        int32_t forcedAt; // round(sample time x 20 x time-out samples) + 1, exceeded
    } cases[] = {
        {kv::DeviceKind::Live, 18, 2, 42},  // 4 ms x 20 x 500 = 40
        {kv::DeviceKind::Live, 16, 5, 102}, // 1 ms x 20 x 5000 = 100
        {kv::DeviceKind::Hold, 10, 11, 102}, // 10 us x 20 x 500000 = 100
        {kv::DeviceKind::Live, 14, 3, 6},   // 0.2 ms x 20 x 1000 = 4
        {kv::DeviceKind::Live, 2, 1, 2},    // 0 DIV runs free; a run that still has not finished is forced
    };
    for (const auto& c : cases) {
        kv::shared.currentDevice = int16_t(c.device);
        kv::DeviceRecord& r = kv::recordOf(c.device);
        r.timeBase = c.timeBase;
        r.triggerTimeOut = c.timeOut;
        // These are reset for every case because the hook records only the first forced trigger.
        // The status is set back to busy so that the record waits again.
        armed = false;
        forcedAtTick = -1;
        instrument.status = kBusy;
        if (c.device == kv::DeviceKind::Live) kv::acquireLive();
        else kv::acquireHold();
        // In the first case, 40 ticks plus 1 gives 41, and the trigger is forced on the first tick
        // past it: 42.
        EXPECT_EQ(forcedAtTick, c.forcedAt) << "time base " << c.timeBase << " time-out " << c.timeOut;
    }
}

TEST_F(Flow, InfiniteNeverForcesAndAKeyEndsTheWaitWithoutDataClearingTheFlags)
{
    kv::DeviceRecord& r = live(18, 12);
    // Flags are set beforehand to show that a wait ended by a key clears the flags of both
    // channels.
    r.overRange[1] = r.underRange[2] = 1;
    kv::acquisition.liveRecord[1][0] = 1234;
    // The pending() check pushes 'x' only once, when the tick count reaches 500.
    pc.host.onPump = [this] {
        if (kv::shared.tickCount == 500 && pc.machine.keyboard.pending() == 0) pc.machine.keyboard.push({'x', 0x2D});
    };
    kv::acquireLive();
    EXPECT_EQ(forcedAtTick, -1) << "INFINITE never forces";
    EXPECT_GE(kv::shared.tickCount, 500);
    EXPECT_FALSE(read);
    EXPECT_EQ(kv::acquisition.liveRecord[1][0], 1234) << "the buffer keeps its contents";
    EXPECT_EQ(r.overRange[1] + r.underRange[1] + r.overRange[2] + r.underRange[2], 0);
    EXPECT_EQ(pc.machine.keyboard.pending(), 1u) << "the key is left for the dispatch";
}

TEST_F(Flow, SpaceForcesTheTriggerAtOnceAndTheRecordIsRead)
{
    kv::DeviceRecord& r = live(10, 12);
    instrument.sample = 0x90;
    // This wraps the fixture's hook so that arm and trigger are still recorded. It queues Space,
    // character 20h with scan code 39h, at the moment of the arm.
    instrument.onWrite = [this, base = instrument.onWrite](uint8_t reg, uint8_t value) {
        base(reg, value);
        if (reg == 61 && value == 0xAE) pc.machine.keyboard.push({' ', 0x39});
    };
    kv::acquireLive();
    EXPECT_EQ(forcedAtTick, 0) << "forced at the first look at the keyboard, INFINITE notwithstanding";
    EXPECT_TRUE(read);
    EXPECT_EQ(pc.machine.keyboard.pending(), 0u) << "Space is taken by the wait";
    // The 8-bit sample 90h appears in the record as 900h, or 2304.
    EXPECT_EQ(kv::acquisition.liveRecord[1][100], 0x900);
    // After a read, lastRange follows the range the record was taken in.
    EXPECT_EQ(r.lastRange[1], r.range[1]);
}

TEST_F(Flow, ExtendedKeyWithTheSpaceScanCodeIsNotSpace)
{
    live(10, 12);
    instrument.onWrite = [this, base = instrument.onWrite](uint8_t reg, uint8_t value) {
        base(reg, value);
        // The character is 0 and the scan code is 20h. The wait must not take this key for Space,
        // so nothing is forced or read and the key stays queued.
        if (reg == 61 && value == 0xAE) pc.machine.keyboard.push({0, 0x20}); // an extended key whose code is 32
    };
    kv::acquireLive();
    EXPECT_EQ(forcedAtTick, -1);
    EXPECT_FALSE(read);
    EXPECT_EQ(pc.machine.keyboard.pending(), 1u);
}

TEST_F(Flow, RangeFlagsOfTheReadMoveTheRangeAtTheNextAcquisition)
{
    struct Case {
        const char* what;
        uint8_t sample;
        int16_t range;
        uint8_t over, under;
        int16_t next;
    } cases[] = {
        {"a sample above 4047", 0xFF, 7, 1, 0, 8},
        {"a sample below 48", 0x02, 7, 1, 0, 8},
        {"everything in the band of the next smaller range", 0x88, 7, 0, 1, 6},
        {"a sample on the band's edge", 0xB8, 7, 0, 0, 7}, // U = 2048 + round(0.8 x 0.9 / 2 x 2048) = 2785
        {"range 3 has no smaller range", 0x88, 3, 0, 1, 3},
    };
    // Each case runs twice. The first acquisition reads c.sample and sets the flags. The second
    // reads B8h, which raises no flag, so the range it shows comes only from the first run's
    // flags.
    for (const auto& c : cases) {
        kv::DeviceRecord& r = live(10, 2);
        r.autoRange[1] = 1;
        r.range[1] = c.range;
        r.overRange[1] = r.underRange[1] = 0;
        // A completed status lets the record be read at once, without waiting for a trigger.
        instrument.status = 0x40;
        instrument.sample = c.sample;
        kv::acquireLive();
        EXPECT_EQ(r.overRange[1], c.over) << c.what;
        EXPECT_EQ(r.underRange[1], c.under) << c.what;
        instrument.sample = 0xB8;
        kv::acquireLive();
        EXPECT_EQ(r.range[1], c.next) << c.what;
    }
}

TEST_F(Flow, InterleavedRecordTakesTheCorrectedSecondConverterOnEvenPositions)
{
    kv::DeviceRecord& r = live(1, 2);
    r.channelMode = 1;
    instrument.status = 0x40;
    instrument.sample = 0x90;         // the first converter: 2304
    instrument.channel2Sample = 0xC0; // the second: 3072
    struct Case {
        int16_t clip;
        int16_t even;
    } cases[] = {{10000, 3072}, {5000, 2560}, {9000, 2970}, {0, 2048}, {-5000, 1536}};
    for (const auto& c : cases) {
        kv::detection.calibration.clipCal[1] = c.clip;
        kv::acquireLive();
        const auto& rec = kv::acquisition.liveRecord[1];
        // The record is indexed around the trigger point. Even positions run from −500 to 504 and
        // odd ones from −501 to 503, and every odd position keeps the first converter's 2304.
        for (int k = -250; k <= 252; ++k) {
            ASSERT_EQ(rec[2 * k], c.even) << "clip " << c.clip << " position " << 2 * k;
            ASSERT_EQ(rec[2 * k - 1], 2304) << "clip " << c.clip << " position " << 2 * k - 1;
        }
    }
}

TEST_F(Flow, NoInstrumentKeepsTheBuffersAndAKeyStillEndsTheWait)
{
    // With nothing plugged in, the status lines float and read as busy for ever. Only a key can
    // end the wait.
    pc.machine.parallelPort(0x378)->plug(nullptr); // status lines float: busy for ever
    live(2, 2);
    kv::acquisition.liveRecord[1][5] = 777;
    pc.host.onPump = [this] {
        if (kv::shared.tickCount == 50 && pc.machine.keyboard.pending() == 0) pc.machine.keyboard.push({'a', 0x1E});
    };
    kv::acquireLive();
    // No record was read, so the value put in by hand is still there.
    EXPECT_EQ(kv::acquisition.liveRecord[1][5], 777);
    EXPECT_EQ(pc.machine.keyboard.pending(), 1u);
}

} // namespace
