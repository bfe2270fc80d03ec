// The link and detection against the hardware model of the instrument on the cable.
#include <gtest/gtest.h>

#include <memory>

#include "model/shared_state.h"
#include "instrument/detection.h"
#include "instrument/link.h"
#include "platform/clock.h"
#include "platform/machine.h"
#include "sim/kv520.h"
#include "instrument/layer_reset.h"
#include "model/layer_reset.h"

namespace {

// A machine with the four candidate ports; the model is plugged where a test wants it.
struct WithModel : ::testing::Test {
    // One virtual clock is passed to both the machine and every model plugModel builds, so the two
    // share the same clock object.
    pc::VirtualClock clock;
    pc::Machine machine{clock};
    // Held here so the plugged model lives as long as the test; plugModel empties every port
    // before replacing it, so no port keeps pointing at a destroyed model.
    std::unique_ptr<sim::Kv520> model;

    WithModel()
    {
        for (uint16_t base : kv::kCandidatePorts) machine.addParallelPort(base);
        // Installing makes this machine the one the code under test reaches; the destructor
        // installs nullptr so no later test reaches this fixture's machine after it is gone.
        pc::install(&machine);
        // These resets run once per test, not once per loop case, which is why the case loops
        // below set the link and detection state themselves.
        kv::resetModelLayer();
        kv::resetInstrumentLayer();
    }
    ~WithModel() override { pc::install(nullptr); }

    // Afterwards only base carries a model: every candidate port is emptied first, so the case
    // loops can call this repeatedly.
    sim::Kv520& plugModel(uint16_t base, const sim::Kv520Options& options = {})
    {
        for (uint16_t b : kv::kCandidatePorts) machine.parallelPort(b)->plug(nullptr);
        model = std::make_unique<sim::Kv520>(clock, options);
        machine.parallelPort(base)->plug(model.get());
        return *model;
    }
};

// ASSERT stops at the first byte that differs, so one broken read does not flood the output with
// the remaining addresses.
TEST_F(WithModel, EverySerialMemoryByteReadsAsTheModelHoldsIt)
{
    sim::Kv520& kv520 = plugModel(0x378);
    const auto image = kv520.serialMemory().image();
    for (uint16_t address = 0; address < sim::kSerialMemorySize; ++address)
        ASSERT_EQ(kv::readSerialMemory(address), image[address]) << "address " << address;
}

// Only a strobe held for 10 writes without slowIo is expected to lose the instrument; when it is
// found, one memory byte and one register are also read to show that data passes, not just
// detection.
TEST_F(WithModel, SlowIoCarriesTheLinkOverASlowCable)
{
    struct Case {
        int strobeHoldWrites;
        bool slowIo;
        bool found;
    } cases[] = {{1, false, true}, {1, true, true}, {10, true, true}, {10, false, false}};
    for (const auto& c : cases) {
        sim::Kv520Options options;
        options.strobeHoldWrites = c.strobeHoldWrites;
        sim::Kv520& kv520 = plugModel(0x278, options);
        kv::instrumentLink.slowIo = c.slowIo;
        EXPECT_EQ(kv::detectInstrument(), c.found) << "hold " << c.strobeHoldWrites << " slow " << c.slowIo;
        if (c.found) {
            EXPECT_EQ(kv::readSerialMemory(502), kv520.serialMemory().image()[502]);
            EXPECT_EQ(kv::readRegister(33), kv520.writtenRegister(33));
        }
    }
}

// The link starts on 0x3BC while the model sits on 0x378, so detection has to search the
// candidates and move instrumentLink.port to where the model answers.
TEST_F(WithModel, DetectionFindsTheModelAndLoadsItsCalibration)
{
    sim::Kv520Options options;
    options.serialNumber = 0x0A1B2C;
    options.identification = 77;
    sim::Kv520& kv520 = plugModel(0x378, options);
    kv::instrumentLink.port = 0x3BC;
    kv::startupDetection();
    EXPECT_EQ(kv::detection.startupMessage, " KV520 found on address $378");
    EXPECT_EQ(kv::instrumentLink.port, 0x378);

    const sim::CalibrationWords& w = kv520.calibration();
    const kv::CalibrationTables& cal = kv::detection.calibration;
    // Tables are indexed from 1 and the model's words from 0, so for example cal.rangeGain[2][12]
    // is checked against w.range[1][11].
    for (int c = 1; c <= 2; ++c)
        for (int r = 1; r <= 12; ++r) {
            const auto& entry = w.range[c - 1][r - 1];
            EXPECT_EQ(uint16_t(cal.rangeGain[c][r]), entry.gain) << c << "/" << r;
            EXPECT_EQ(cal.rangeTrimB[c][r], entry.trimB) << c << "/" << r;
            EXPECT_EQ(cal.rangeTrimC[c][r], entry.trimC) << c << "/" << r;
            // rangeOffset and triggerOffset are not taken from the model: every range is expected
            // at 2048 here and at 0 below.
            EXPECT_EQ(cal.rangeOffset[c][r], 2048);
        }
    for (int r = 1; r <= 12; ++r) {
        EXPECT_EQ(cal.voltModeCal[r].trimB, w.volt[r - 1].trim1) << r;
        EXPECT_EQ(cal.voltModeCal[r].trimC, w.volt[r - 1].trim2) << r;
        EXPECT_EQ(uint16_t(cal.voltModeCal[r].offset), w.volt[r - 1].offset) << r;
        EXPECT_EQ(cal.triggerCal[r], w.trigger[r - 1]) << r;
        EXPECT_EQ(cal.triggerOffset[r], 0);
    }
    for (int r = 1; r <= 9; ++r) {
        EXPECT_EQ(cal.ohmModeCal[r].trimB, w.ohm[r - 1].trim1) << r;
        EXPECT_EQ(cal.ohmModeCal[r].trimC, w.ohm[r - 1].trim2) << r;
        EXPECT_EQ(uint16_t(cal.ohmModeCal[r].offset), w.ohm[r - 1].offset) << r;
    }
    for (int r = 1; r <= 3; ++r) {
        EXPECT_EQ(cal.ampereModeCal[r].trimB, w.ampere[r - 1].trim1) << r;
        EXPECT_EQ(cal.ampereModeCal[r].trimC, w.ampere[r - 1].trim2) << r;
        EXPECT_EQ(uint16_t(cal.ampereModeCal[r].offsetDc), w.ampere[r - 1].offsetDc) << r;
        EXPECT_EQ(uint16_t(cal.ampereModeCal[r].offsetAc), w.ampere[r - 1].offsetAc) << r;
        // generatorCal is indexed [k][r] while the model's words are [r-1][k], so one array is
        // transposed relative to the other.
        for (int k = 0; k <= 2; ++k) EXPECT_EQ(cal.generatorCal[k][r], w.generator[r - 1][k]) << k << "/" << r;
    }
    for (int c = 1; c <= 2; ++c) {
        EXPECT_EQ(uint16_t(cal.offsetScale[c]), w.offsetScale[c - 1]);
        EXPECT_EQ(uint16_t(cal.clipCal[c]), w.clip[c - 1]);
    }
    EXPECT_EQ(cal.dualOffsetCal, w.dualOffset);
    EXPECT_EQ(uint16_t(cal.spareWord), w.spare);

    EXPECT_EQ(kv::readSerialNumber(), 0x0A1B2C);
    EXPECT_EQ(kv::readInstrumentId(), 77);
    kv::DeviceInfoText info = kv::beginDeviceInfo();
    ASSERT_TRUE(info.connected);
    EXPECT_EQ(info.dateText, kv::calibrationDateText(w.year, w.month, w.day));
}

// No model, a memory without the presence byte and a blank memory must each give the not-found
// message and leave the calibration at the values checked below, not the model's.
TEST_F(WithModel, NoInstrumentOrNoPresenceByteIsNotFound)
{
    struct Case {
        bool plugged;
        sim::MemoryContent memory;
    } cases[] = {{false, sim::MemoryContent::calibrated},
                 {true, sim::MemoryContent::withoutPresence},
                 {true, sim::MemoryContent::blank}};
    for (const auto& c : cases) {
        sim::Kv520Options options;
        options.memory = c.memory;
        plugModel(0x378, options);
        if (!c.plugged) machine.parallelPort(0x378)->plug(nullptr);
        // Cleared for each case, since the fixture's constructor runs only once for the whole
        // loop.
        kv::detection = kv::DetectionState{};
        kv::startupDetection();
        EXPECT_EQ(kv::detection.startupMessage, " KV520 not found ") << int(c.memory) << " " << c.plugged;
        EXPECT_EQ(kv::detection.calibration.rangeGain[1][1], 0);
        EXPECT_EQ(kv::detection.calibration.offsetScale[2], 9000);
    }
}

TEST_F(WithModel, ConverterWordsArriveWhereTheModelExpectsThem)
{
    sim::Kv520& kv520 = plugModel(0x378);
    const sim::ConverterValues& conv = kv520.converters();

    kv::serialWord16(sim::kSelectWord2, 0x0123, 0x0800);
    EXPECT_EQ(conv.word[1].a, 0x0800);
    EXPECT_EQ(conv.word[1].b, 0x0123);
    EXPECT_EQ(conv.word[1].loads, 2u);
    EXPECT_EQ(conv.word[0].loads, 0u) << "the other channel's converter stays deselected";

    // the trim parts take complemented codes, so they hold the value the program sent
    kv::serialWord10(sim::kSelectTrim1, 0x90, true);
    // The parts take complemented codes: 0x90 sent with true reaches b as 255 - 0x90 = 0x6F, and
    // the call with false fills a.
    kv::serialWord10(sim::kSelectTrim1, 0x21, false);
    EXPECT_EQ(255 - conv.trim[0].b, 0x90);
    EXPECT_EQ(255 - conv.trim[0].a, 0x21);

    kv::dac12Trigger(0x03, 0x0456, 0x0123);
    EXPECT_EQ(conv.trigger.a, 0x0123);
    EXPECT_EQ(conv.trigger.b, 0x0456);
    EXPECT_EQ(conv.latched[sim::latchTrigger] & 0x0F, 0x03);

    kv::dac12Generator(0x05, 0x0700, 0x0200);
    EXPECT_EQ(conv.generator.a, 0x0201);
    EXPECT_EQ(conv.generator.b, 0x0700);
    EXPECT_EQ(conv.latched[sim::latchGenerator] & 0x0F, 0x05);

    uint16_t shadow = 0x8000;
    // Selector 1 writes the complemented code into a and selector 2 the plain value into b; bit 15
    // of the shadow is expected to stay set among the outputs.
    kv::shiftDac10(shadow, 0x30, 1);
    EXPECT_EQ(conv.shiftDac.a, 255 - 0x30);
    kv::shiftDac10(shadow, 0x30, 2);
    EXPECT_EQ(conv.shiftDac.b, 0x30);
    EXPECT_EQ(conv.shiftOutputs & 0x8000, 0x8000) << "the shadow's other outputs stay set";

    // shiftWord16 replaces all 16 outputs at once, bit 15 included.
    kv::shiftWord16(0xBEEF);
    EXPECT_EQ(conv.shiftOutputs, 0xBEEF);
}

} // namespace
