// Storing a changed record of the current device and redrawing its screen, as the commands do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/device_defaults.h"
#include "app/scope_commands.h"
#include "display/volt_measurements.h"
#include "model/program_memory.h"
#include "model/record_access.h"
#include "screen/graphics_setup.h"
#include "support/app/program_machine.h"
#include "support/display/screen_effects.h"

namespace {

struct RecordAccessTest : ::testing::Test {
    kvtest::ProgramMachine pc;
    std::vector<std::string> calls;
    // Every test starts from freshly allocated program memory and the default records, so what one
    // test stores is not seen by the next.
    void SetUp() override
    {
        ASSERT_TRUE(kv::allocateProgramMemory());
        kv::loadDefaults();
        kv::initGraphics(); // a trace refresh is seen on the screen
        // Devices 1 to 5 get lengths 100 to 500, so a stored 7 or 1234 can be told apart from
        // every starting value.
        for (int d = 1; d <= 5; ++d) kv::shared.recordOf[size_t(d)]->recordLength = int16_t(100 * d);
    }
};

TEST_F(RecordAccessTest, StoreAndRedrawWithoutACurrentDeviceChangesNothing)
{
    // 0, 6 and -1 lie outside the device numbers 1 to 5, so no current record exists and the store
    // must return without writing anywhere.
    for (int16_t invalid : {0, 6, -1}) {
        kv::shared.currentDevice = invalid;
        kv::DeviceRecord untouched{};
        untouched.recordLength = 7;
        kv::storeCurrentRecordAndRedraw(untouched);
    }
    for (int d = 1; d <= 5; ++d) EXPECT_NE(kv::shared.recordOf[size_t(d)]->recordLength, 7) << d;
    EXPECT_TRUE(calls.empty());
}

TEST_F(RecordAccessTest, StoreAndRedrawKeepsVoltAndSkipsTheRedrawOfARunningLive)
{
    // Only a running LIVE (device 1 with frozen 0) is stored without a redraw; a frozen LIVE and
    // every other device are redrawn. VOLT (device 4) keeps its own record, so its length is not
    // replaced.
    struct Case { int16_t device; uint8_t frozen; bool stored, redrawn; } cases[] = {
        {1, 0, true, false}, {1, 1, true, true}, {2, 0, true, true},
        {3, 0, true, true}, {4, 0, false, true}, {5, 0, true, true},
    };
    for (const auto& c : cases) {
        calls.clear();
        kv::shared.currentDevice = c.device;
        // The current record is copied, changed and handed back, as a command edits a record
        // before storing it.
        kv::DeviceRecord copy = kv::currentRecord();
        copy.recordLength = 1234;
        copy.frozen = c.frozen;
        kv::storeCurrentRecordAndRedraw(copy);
        EXPECT_EQ(kv::currentRecord().recordLength == 1234, c.stored) << c.device;
        kvtest::logTraceRefresh(pc.machine, calls);
        kvtest::noteMeterRefresh(calls);
        // VOLT is drawn by the meter and every other device by the traces, so the refresh looked
        // for depends on the device.
        const char* refresh = c.device == 4 ? "refreshMeter" : "refreshTraces";
        bool redrawn = std::find(calls.begin(), calls.end(), refresh) != calls.end();
        EXPECT_EQ(redrawn, c.redrawn) << c.device << " frozen " << int(c.frozen);
    }
}

} // namespace
