// Range limits, the auto-range bookkeeping and the access to the current device's record.
#include <gtest/gtest.h>

#include "model/layer_reset.h"
#include "model/program_memory.h"
#include "model/record_access.h"
#include "model/record_defaults.h"
#include "model/shared_state.h"
#include "support/model/default_records.h"

namespace {

// Each row gives an input kind, a requested range and the range clampRange must return. Kind 1 and
// the unknown kinds 0 and 9 keep 3 … 12, kind 2 shares those limits in these rows, kind 3 keeps 1
// … 9 and kind 4 keeps 1 … 3.
TEST(ClampRange, LimitsByInputKind)
{
    struct Case { int16_t kind, range, expected; } cases[] = {
        {1, 13, 12}, {1, 2, 3}, {1, 7, 7}, {2, 12, 12}, {2, -5, 3},
        {3, 0, 1}, {3, 10, 9}, {3, 5, 5},
        {4, 9, 3}, {4, 0, 1}, {4, 2, 2},
        {0, 20, 12}, {9, 1, 3}, // a kind a damaged record may carry: voltage limits, never out of every table
    };
    // The streamed kind and range name the failing row, since the loop gives no other trace.
    for (const auto& c : cases) EXPECT_EQ(kv::clampRange(c.kind, c.range), c.expected) << c.kind << "/" << c.range;
}

// channelMode 3 steps both channels, 1 only channel 1 and 2 only channel 2; over-range raises by
// one, under-range lowers by one, and the result is clamped to the channel's kind.
TEST(AutoRange, MovesChannelsInUseByTheirFlagsWithinTheirKind)
{
    struct Case {
        const char* what;
        int16_t channelMode, ch2InputMode;
        uint8_t auto1, over1, under1;
        int16_t range1;
        uint8_t auto2, over2, under2;
        int16_t range2;
        int16_t expected1, expected2;
    } cases[] = {
        {"over raises, under lowers", 3, 1, 1, 1, 0, 7, 1, 0, 1, 7, 8, 6},
        {"both flags cancel", 3, 1, 1, 1, 1, 7, 1, 1, 1, 7, 7, 7},
        {"both flags at the top: raised, lowered, then clamped", 3, 1, 1, 1, 1, 12, 1, 1, 1, 3, 12, 3},
        {"top and bottom of the voltage ladder", 3, 1, 1, 1, 0, 12, 1, 0, 1, 3, 12, 3},
        {"auto range off", 3, 1, 0, 1, 0, 7, 0, 0, 1, 7, 7, 7},
        {"mode CH 2 leaves channel 1", 2, 1, 1, 1, 0, 7, 1, 1, 0, 7, 7, 8},
        {"mode CH 1 leaves channel 2", 1, 1, 1, 1, 0, 7, 1, 1, 0, 7, 8, 7},
        {"ohm input tops out at 9", 3, 3, 1, 0, 0, 7, 1, 1, 0, 9, 7, 9},
        {"current input bottoms out at 1", 3, 4, 1, 0, 0, 7, 1, 0, 1, 1, 7, 1},
    };
    for (const auto& c : cases) {
        // Each row starts from recordTemplate and sets only the fields under test, so the rest
        // keep the template's values.
        kv::DeviceRecord r = kv::recordTemplate();
        r.channelMode = c.channelMode;
        r.ch2InputMode = c.ch2InputMode;
        r.autoRange[1] = c.auto1;
        r.overRange[1] = c.over1;
        r.underRange[1] = c.under1;
        r.range[1] = c.range1;
        r.autoRange[2] = c.auto2;
        r.overRange[2] = c.over2;
        r.underRange[2] = c.under2;
        r.range[2] = c.range2;
        // One call is one step: a range of 7 with over-range becomes 8, never more.
        kv::autoRangeStep(r);
        EXPECT_EQ(r.range[1], c.expected1) << c.what;
        EXPECT_EQ(r.range[2], c.expected2) << c.what;
    }
}

TEST(AutoRange, ChangesSinceShownCompareWithTheLastRecordsSettings)
{
    kv::DeviceRecord r = kv::recordTemplate();
    // A fresh template reports no change, so its settings already equal its last-shown ones.
    EXPECT_FALSE(kv::changesSinceShown(r).any());
    r.range[2] = 5;
    kv::ShownChanges c = kv::changesSinceShown(r);
    EXPECT_FALSE(c.range1);
    EXPECT_TRUE(c.range2);
    EXPECT_FALSE(c.timeBase);
    // Restoring range[2] from lastRange[2] clears that change, so only the time base is left to
    // report.
    r.range[2] = r.lastRange[2];
    r.timeBase = 7;
    EXPECT_TRUE(kv::changesSinceShown(r).timeBase);
}

// True only while the next step would still move the range: auto range on, one flag alone, and the
// range not yet at that direction's limit for the kind.
TEST(AutoRange, ChannelStillRangingOnlyWhileItsRangeCanMove)
{
    struct Case { const char* what; int16_t kind; uint8_t autoOn, over, under; int16_t range; bool expected; } cases[] = {
        {"over-range below the top", 1, 1, 1, 0, 11, true},
        {"over-range at 12", 1, 1, 1, 0, 12, false},
        {"under-range at 3", 1, 1, 0, 1, 3, false},
        {"under-range above the bottom", 1, 1, 0, 1, 4, true},
        {"auto range off", 1, 0, 1, 0, 7, false},
        {"no flags", 1, 1, 0, 0, 7, false},
        {"both flags", 1, 1, 1, 1, 7, false},
        {"ohm over-range at its top 9", 3, 1, 1, 0, 9, false},
        {"current under-range at 1", 4, 1, 0, 1, 1, false},
    };
    for (const auto& c : cases) {
        kv::DeviceRecord r = kv::recordTemplate();
        // Channel 2's kind comes from ch2InputMode, so kinds 3 and 4 test the ohm and current
        // limits.
        r.ch2InputMode = c.kind;
        r.autoRange[2] = c.autoOn;
        r.overRange[2] = c.over;
        r.underRange[2] = c.under;
        r.range[2] = c.range;
        EXPECT_EQ(kv::channelStillRanging(r, 2), c.expected) << c.what;
    }
}

// Five records at their defaults, each with its own record length.
struct CurrentRecord : ::testing::Test {
    void SetUp() override
    {
        kv::resetModelLayer();
        kvtest::allocateDefaultRecords();
        // Lengths 100 … 500 mark each device's record, so a copy or store that reaches the wrong
        // device shows in its length; device 4 reads 400.
        for (int d = 1; d <= 5; ++d) kv::shared.recordOf[size_t(d)]->recordLength = int16_t(100 * d);
    }
    void TearDown() override
    {
        // The records allocated in SetUp are freed before the layer is reset again for the next
        // test.
        kv::freeProgramMemory();
        kv::resetModelLayer();
    }
};

TEST_F(CurrentRecord, CopyAndStoreReachTheCurrentDeviceOnly)
{
    // Device 4 is the Volt record, since the stored 444 is read back through DeviceKind::Volt, and
    // Spectrum keeping 300 places it at device 3.
    kv::shared.currentDevice = 4;
    kv::DeviceRecord copy{};
    ASSERT_TRUE(kv::copyCurrentRecord(copy));
    EXPECT_EQ(copy.recordLength, 400);
    copy.recordLength = 444;
    kv::storeCurrentRecord(copy);
    EXPECT_EQ(kv::recordOf(kv::DeviceKind::Volt).recordLength, 444);
    EXPECT_EQ(kv::recordOf(kv::DeviceKind::Spectrum).recordLength, 300);

    // 0, 6 and -1 lie outside devices 1 … 5: the copy fails and leaves its target alone, the store
    // writes nothing, and there is no current record.
    for (int16_t invalid : {0, 6, -1}) {
        kv::shared.currentDevice = invalid;
        kv::DeviceRecord untouched{};
        untouched.recordLength = 7;
        EXPECT_FALSE(kv::copyCurrentRecord(untouched)) << invalid;
        EXPECT_EQ(untouched.recordLength, 7);
        kv::storeCurrentRecord(untouched);
        EXPECT_EQ(kv::currentRecordIfAny(), nullptr);
    }
    // No record took the 7 from the stores made with an invalid device.
    for (int d = 1; d <= 5; ++d) EXPECT_NE(kv::shared.recordOf[size_t(d)]->recordLength, 7) << d;
}

} // namespace
