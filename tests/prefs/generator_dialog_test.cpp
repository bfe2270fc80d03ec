// The signal generator dialog against the instrument model: every entry reaches the model's generator at
// once, and entries outside the limits are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "instrument/acquisition.h"
#include "instrument/detection.h"
#include "instrument/layer_reset.h"
#include "instrument/link.h"
#include "platform/machine.h"
#include "prefs/generator_dialog.h"
#include "prefs/layer_reset.h"
#include "sim/kv520.h"
#include "support/display/record_screen.h"

namespace {

using namespace kvtest;

struct GeneratorDialog : ::testing::Test {
    RecordScreen s;
    std::unique_ptr<sim::Kv520> model;
    kv::DeviceRecord r;

    void SetUp() override
    {
        kv::resetInstrumentLayer();
        kv::resetPrefsLayer();
        pc::setVector(0x1C, kv::timerTickHandler);
        model = std::make_unique<sim::Kv520>(s.clock);
        s.machine.addParallelPort(0x378).plug(model.get());
        kv::instrumentLink.port = 0x378;
        ASSERT_TRUE(kv::detectInstrument());
        kv::loadCalibration();
        r.generatorWaveform = 2;
        r.generatorFrequency = 1000.0;
        r.generatorSymmetry = 20.0;
        r.generatorAmplitude = 1.0;
        r.generatorOffset = 0.0;
    }
    void TearDown() override
    {
        s.machine.parallelPort(0x378)->plug(nullptr);
        kv::resetInstrumentLayer();
        kv::resetPrefsLayer();
    }

    double amplitude() const { return model->generator().amplitudeVolts(model->converters(), model->calibration()); }
    double offset() const { return model->generator().offsetVolts(model->converters(), model->calibration()); }
    // Points of the waveform memory at the top value: the share of the period a square wave is high.
    int highPoints() const
    {
        const auto& w = model->generator().waveform();
        return int(std::count(w.begin(), w.end(), uint16_t(4094)));
    }
};

TEST_F(GeneratorDialog, EachEntryProgramsTheModelAtOnce)
{
    // Frequentie: 30 MHz is refused and asked again, 10 MHz is kept but programmed as at most 5 MHz.
    // Signal soort 1: a square of 50 % whatever the stored symmetry.
    s.drive(enter + entry("30000000") + entry("10000000") + ext(kDown) + enter + entry("1") + esc, [&] { kv::generatorDialog(r); });
    EXPECT_TRUE(s.drew(" SETTINGS CH1"));
    EXPECT_TRUE(s.drew("1=Square; 2=Sine; 3=Triangle; 4=NoiseWave; 5=DcWave; 6=ZeroWave"));
    EXPECT_DOUBLE_EQ(double(r.generatorFrequency), 10'000'000.0);
    EXPECT_LE(model->generator().frequencyHz(), 5'000'000.0);
    EXPECT_GT(model->generator().frequencyHz(), 4'990'000.0);
    EXPECT_EQ(r.generatorWaveform, 1);
    EXPECT_EQ(highPoints(), 512);
    EXPECT_DOUBLE_EQ(double(r.generatorSymmetry), 20.0) << "the stored symmetry stays";

    // The dialog opens on the entry chosen last (Signal soort). Symetrie 20: high for 20 % of the period;
    // Amplitude 2 V; DC level 0.5 V; the frequency back to 1 kHz.
    s.drive(ext(kDown) + enter + entry("20") + ext(kDown) + enter + entry("2") + ext(kDown) + enter + entry("0.5") +
                ext(kUp) + ext(kUp) + ext(kUp) + ext(kUp) + enter + entry("1000") + esc,
            [&] { kv::generatorDialog(r); });
    EXPECT_EQ(highPoints(), 205) << "round(20 % of 1024)";
    EXPECT_NEAR(amplitude(), 2.0, 0.01);
    EXPECT_NEAR(offset(), 0.5, 0.02);
    EXPECT_NEAR(model->generator().frequencyHz(), 1000.0, 3.0) << "the synthesiser step below 1 kHz";
    EXPECT_DOUBLE_EQ(double(r.generatorAmplitude), 2.0);
    EXPECT_DOUBLE_EQ(double(r.generatorOffset), 0.5);
}

TEST_F(GeneratorDialog, EntriesOutsideTheLimitsAreRefusedAndEscKeepsAndReprogramsTheValue)
{
    struct Case {
        int entry;         // 1 … 5
        const char* typed; // refused, then Esc
    };
    const Case cases[] = {{1, "0.0001"}, {1, "25000001"}, {2, "0"}, {2, "7"}, {3, "0.5"}, {3, "99.5"},
                          {4, "-0.1"},   {4, "12.5"},     {5, "-13"}, {5, "12.01"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.entry) + " " + c.typed);
        kv::generatorDialogState.choice = c.entry;
        const kv::DeviceRecord before = r;
        s.drive(enter + entry(c.typed) + esc + esc, [&] { kv::generatorDialog(r); });
        EXPECT_TRUE(r == before) << "the refused value was not stored";
    }
    // Esc in the amplitude entry programs the levels again with the unchanged values.
    r.generatorAmplitude = 3.0;
    kv::generatorDialogState.choice = 4;
    s.drive(enter + esc + esc, [&] { kv::generatorDialog(r); });
    EXPECT_NEAR(amplitude(), 3.0, 0.01);
}

} // namespace
