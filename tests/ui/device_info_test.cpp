// The DEVICE INFO window with and without the instrument's model on the cable.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "dialog_fixture.h"
#include "instrument/detection.h"
#include "sim/kv520.h"
#include "ui/device_info.h"
#include "instrument/link.h"

namespace {

using kvtest::DialogScreen;

struct DeviceInfoScreen : DialogScreen {
    DeviceInfoScreen()
    {
        // Every candidate port gets an empty parallel port, so detection has each place to probe;
        // only a test that plugs the model in finds anything.
        for (uint16_t base : kv::kCandidatePorts) machine.addParallelPort(base);
        kv::detection = kv::DetectionState{};
        paintBusyScreen();
    }
    size_t firstDrawn(std::string_view text) const
    {
        // Index of the first drawn text equal to text, or texts.size() when it was never drawn.
        // Comparing two indices checks the order, and comparing with size checks that the text was
        // drawn at all.
        return size_t(std::find(texts.begin(), texts.end(), text) - texts.begin());
    }
    std::unique_ptr<sim::Kv520> model;
};

TEST(DeviceInfo, WithoutTheInstrumentTheThreeNotConnectedLines)
{
    DeviceInfoScreen s;
    // The busy pattern before the window opens; equal planes afterwards mean the window put back
    // everything it covered.
    const std::vector<uint8_t> before = s.planes();
    bool waited = false;
    // The step runs only while the window polls for input, so waited shows that it waited for a
    // key before Enter closed it.
    s.then([&] {
        waited = true;
        s.key(13);
    });
    ASSERT_TRUE(s.run(kv::showDeviceInfo));
    EXPECT_TRUE(waited);
    for (std::string_view line : {" DEVICE INFO ", " KV520 is not connect ", " check 25 SUB-D connector ",
                                  " and check the power of the KV310"})
        EXPECT_TRUE(s.drew(line)) << line;
    EXPECT_FALSE(s.drew(kv::kDeviceInfoDone));
    EXPECT_TRUE(s.planes() == before);
    // With nothing found, the calibration keeps its default.
    EXPECT_EQ(kv::detection.calibration.offsetScale[1], kv::kDefaultOffsetScale);
}

TEST(DeviceInfo, WithTheInstrumentItsNumbersAndTheReloadedCalibration)
{
    DeviceInfoScreen s;
    sim::Kv520Options options;
    options.serialNumber = 12345;
    options.identification = 42;
    s.model = std::make_unique<sim::Kv520>(s.clock, options);
    // Plugged at 0x278, which the connected line shows as $278 and the link must keep as its port.
    s.machine.parallelPort(0x278)->plug(s.model.get());
    const std::vector<uint8_t> before = s.planes();
    s.then([&] { s.key(' '); });
    ASSERT_TRUE(s.run(kv::showDeviceInfo));

    const sim::CalibrationWords& cal = s.model->calibration();
    const std::string date = kv::calibrationDateText(cal.year, cal.month, cal.day);
    const std::string lines[] = {
        " KV520 is connected to printer port: $278",
        " Serial Number: 12345  ID=42",
        " Software version 1.0",
        " Calibrate Data: " + date,
    };
    for (const std::string& line : lines) EXPECT_TRUE(s.drew(line)) << line;
    // " Please wait..." stands in the bottom line while the lines are read, then the key prompt replaces it.
    EXPECT_LT(s.firstDrawn(kv::kDeviceInfoWait), s.firstDrawn(lines[0]));
    EXPECT_LT(s.firstDrawn(lines[3]), s.firstDrawn(kv::kDeviceInfoDone));
    EXPECT_LT(s.firstDrawn(kv::kDeviceInfoDone), s.texts.size());
    EXPECT_EQ(kv::detection.calibration.offsetScale[1], cal.offsetScale[0]);
    EXPECT_EQ(kv::detection.calibration.clipCal[2], cal.clip[1]);
    EXPECT_EQ(kv::instrumentLink.port, 0x278);
    EXPECT_TRUE(s.planes() == before);
}

} // namespace
