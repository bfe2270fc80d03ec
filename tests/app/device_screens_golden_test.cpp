// Each device's empty screen in both key layouts (title line, graticule or meter place, markers, page text,
// key panel and labels), reached by walking through the devices as a user does, against reviewed pictures.
#include <gtest/gtest.h>

#include <string>

#include "dispatch_fixture.h"
#include "support/golden.h"

namespace {

const char* const kNames[] = {"", "live", "hold", "spectrum", "volt", "trans"};

struct DeviceScreensTest : kvtest::DispatchFixture {};

TEST_F(DeviceScreensTest, WalkThroughAllDevicesInBothLayouts)
{
    // The start-up's switch, then the device menu: one item down each time.
    kv::shared.previousDevice = -1;
    kv::switchDevice(false, true);
    for (int16_t device = 1; device <= 5; ++device) {
        if (device > 1) {
            thenType(0, 0x50);
            thenType(13, 0x1C);
            press(27, 0x01);
        }
        ASSERT_EQ(kv::shared.currentDevice, device);
        EXPECT_TRUE(kvtest::matchesGolden(frame(), std::string("app/golden/") + kNames[device] + "-advanced.png"));
    }
    // The simple layout in every record, as the settings menu sets it; the walk goes back from TRANS.
    for (int16_t d = 1; d <= 5; ++d) record(d).menuLayout = 1;
    kv::shared.previousDevice = 0;
    kv::switchDevice(false, false);
    for (int16_t device = 5; device >= 1; --device) {
        if (device < 5) kv::deviceMenu(device);
        ASSERT_EQ(kv::shared.currentDevice, device);
        EXPECT_TRUE(kvtest::matchesGolden(frame(), std::string("app/golden/") + kNames[device] + "-simple.png"));
    }
}

} // namespace
