// The start-up defaults of the five devices, read back from their byte images.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "app/device_defaults.h"
#include "model/record_defaults.h"
#include "model/program_memory.h"
#include "model/record_access.h"
#include "model/shared_state.h"
#include "support/app/program_machine.h"
#include "app/app_state.h"

namespace {

using kv::DeviceKind;

constexpr DeviceKind kDevices[5] = {DeviceKind::Live, DeviceKind::Hold, DeviceKind::Spectrum, DeviceKind::Volt, DeviceKind::Trans};

// Decodes the field at offset by width: 1 is an unsigned byte, 2 and 4 are little-endian signed
// integers, and any other width is read as a six-byte real through decodeReal48. For example, the
// bytes 0xF4 0x01 at width 2 give 500.
double readField(const kv::RecordImage& i, int offset, int width)
{
    switch (width) {
    case 1: return i[size_t(offset)];
    // Shift binds tighter than or, so the high byte is moved up before joining the low one; the
    // int16_t cast turns 0xFFFF into -1 instead of 65535.
    case 2: return int16_t(i[size_t(offset)] | i[size_t(offset + 1)] << 8);
    case 4: {
        uint32_t u = 0;
        for (int k = 0; k < 4; ++k) u |= uint32_t(i[size_t(offset + k)]) << (8 * k);
        return int32_t(u);
    }
    default: {
        kv::Real48Bytes b;
        std::memcpy(b.data(), i.data() + offset, 6);
        return kv::decodeReal48(b);
    }
    }
}

// One field (or `count` equal consecutive elements) and its default in LIVE, HOLD, SPECTRUM, VOLT, TRANS.
struct Row {
    const char* name;
    int offset;
    int width;
    // Number of consecutive elements, each width bytes after the last, that must all hold the same
    // default.
    int count;
    double values[5];
};

// Passed to applyDeviceDefaults as the centre row and expected back in crosshairRow and
// cursorCoordinates[3] for every device except VOLT, where those fields are 0.
constexpr int C = 128; // graticule centre row below its top on EGA/VGA
// Offsets are byte positions in the image from writeRecordImage. A row such as gain at 103, width
// 6, count 6 covers bytes 103 to 138.
const Row kRows[] = {
    {"couplingAc", 36, 1, 2, {1, 1, 1, 1, 0}},
    {"slopePositive", 39, 1, 1, {1, 1, 0, 0, 1}},
    {"slopeBoth", 41, 1, 1, {0, 0, 0, 0, 0}},
    {"voltFrequencyMode", 42, 1, 1, {0, 0, 0, 0, 0}},
    {"spectrumDecibel", 43, 1, 2, {0, 0, 0, 0, 0}},
    {"autoRange", 47, 1, 2, {1, 1, 1, 1, 0}},
    {"pageStep", 55, 2, 1, {4, 4, 1, 1, 4}},
    {"viewPosition", 57, 4, 1, {0, 0, 0, 0, 0}},
    {"channelMode", 63, 2, 1, {1, 1, 1, 3, 1}},
    {"recordLength", 65, 2, 1, {500, 7500, 500, 500, 30000}},
    {"gain", 103, 6, 6, {1, 1, 1, 1, 1}},
    {"referenceImpedance[1]", 211, 6, 1, {1, 600, 600, 600, 600}},
    {"referenceImpedance[2..6]", 217, 6, 5, {600, 600, 600, 600, 600}},
    {"relativeValue[1]", 247, 6, 1, {1, 0, 0, 0, 0}},
    {"range", 391, 2, 2, {12, 12, 12, 12, 12}},
    {"lastRange", 395, 2, 2, {12, 12, 12, 1, 1}},
    {"magnification", 399, 2, 1, {1, 1, 1, 1, 1}},
    {"magnifiedStart", 401, 2, 1, {0, 0, 0, 1, 0}},
    {"timeBase", 405, 2, 1, {2, 2, 18, 4, 3}},
    {"lastTimeBase", 407, 2, 1, {2, 2, 18, 1, 1}},
    {"triggerSource", 411, 2, 1, {1, 1, 12, 1, 1}},
    {"triggerTimeOut", 413, 2, 1, {4, 4, 1, 10, 4}},
    {"triggerHysteresis", 415, 2, 1, {4, 4, 3, 3, 2}},
    {"fftWindow, averagesIndex", 417, 2, 2, {1, 1, 1, 1, 1}},
    {"tracePosition, markerPosition", 427, 2, 4, {0, 0, 0, 0, 0}},
    {"ch2InputMode", 459, 2, 1, {1, 1, 1, 1, 1}},
    {"transMode", 487, 2, 1, {1, 1, 1, 1, 1}},
    {"sampleTime", 489, 6, 1, {1, 1, 1, 1, 0.05}},
    {"crosshairColumn", 531, 2, 1, {250, 250, 250, 0, 250}},
    {"crosshairRow", 533, 2, 1, {C, C, C, 0, C}},
    {"cursorCoordinates[1]", 535, 2, 1, {250, 250, 250, 0, 250}},
    {"cursorCoordinates[2]", 537, 2, 1, {0, 0, 0, 0, 0}},
    {"cursorCoordinates[3]", 539, 2, 1, {C, C, C, 0, C}},
    {"cursorCoordinates[4]", 541, 2, 1, {250, 250, 250, 0, 250}},
    {"settingsComment length", 1122, 1, 1, {0, 0, 0, 0, 0}},
    {"generatorWaveform", 1155, 2, 1, {2, 2, 2, 2, 2}},
    {"generatorAmplitude", 1157, 6, 1, {1, 1, 1, 1, 1}},
    {"generatorFrequency", 1163, 6, 1, {2000, 2000, 2000, 2000, 1000}},
    {"generatorSymmetry", 1169, 6, 1, {50, 50, 50, 50, 50}},
    {"generatorOffset and 1181", 1175, 6, 2, {0, 0, 0, 0, 0}},
    {"menuLayout", 1190, 2, 1, {2, 2, 2, 2, 2}},
};

TEST(DeviceDefaults, EachDeviceGetsItsColumnOfTheTable)
{
    for (int d = 0; d < 5; ++d) {
        kv::DeviceRecord r{};
        r.frozen = 1; // leftovers must not survive: the template comes first
        kv::applyDeviceDefaults(kDevices[d], r, C, "C:\\DATA\\");
        kv::RecordImage image = kv::writeRecordImage(r);
        for (const Row& row : kRows)
            for (int k = 0; k < row.count; ++k) {
                // Element k sits k widths past the row's offset, so the range row reads offsets
                // 391 and 393.
                double got = readField(image, row.offset + k * row.width, row.width);
                // The tolerance scales with the expected value: a zero default must decode to
                // exactly zero. A value such as 0.05 gets only a margin of about 5e-13 for
                // six-byte real rounding.
                EXPECT_NEAR(got, row.values[d], std::fabs(row.values[d]) * 1e-11)
                    << kv::deviceLabel(kDevices[d]) << " " << row.name << " element " << k + 1;
            }
        EXPECT_EQ(image[1148], 0) << "frozen comes from the template";
        // Byte 559 holds the name's length and the text starts at 560. The expected name is the
        // folder passed to applyDeviceDefaults followed by DATA_1.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[560]), image[559]), "C:\\DATA\\DATA_1");
    }
}

TEST(DeviceDefaults, LoadDefaultsFillsAllRecordsWithTheirDevicesDataFilesAndMakesLiveCurrent)
{
    kvtest::ProgramMachine pc;
    ASSERT_TRUE(kv::allocateProgramMemory());
    // These four values differ from what loadDefaults is expected to leave, so each check below
    // shows that the call overwrote them.
    kv::shared.currentDevice = 3;
    kv::app.startRequested = true;
    kv::shared.previousDevice = 2;
    kv::app.keypadToggle = false;
    kv::loadDefaults();
    EXPECT_EQ(kv::shared.currentDevice, 1);
    EXPECT_FALSE(kv::app.startRequested);
    EXPECT_EQ(kv::shared.previousDevice, 0);
    EXPECT_TRUE(kv::app.keypadToggle);
    EXPECT_EQ(kv::recordOf(DeviceKind::Hold).recordLength, 7500);
    EXPECT_EQ(kv::recordOf(DeviceKind::Trans).recordLength, 30000);
    EXPECT_EQ(kv::recordOf(DeviceKind::Trans).couplingAc[1], 0);
    EXPECT_EQ(kv::recordOf(DeviceKind::Spectrum).timeBase, 18);
    // All five records must share the same data file name, not one per device.
    for (DeviceKind k : kDevices) EXPECT_EQ(kv::recordOf(k).dataFileName.text(), "DATA_1");
    // Both sample stores are checked at index 7520 from their origin, one below it and one above
    // it, and must hold 2048.
    EXPECT_EQ(kv::holdSamples(2)[-7520], 2048);
    EXPECT_EQ(kv::transSamples(1)[7520], 2048);
}

} // namespace
