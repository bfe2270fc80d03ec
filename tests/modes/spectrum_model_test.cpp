// Measured spectra against the hardware model: lines where the inputs' frequencies are, at their heights.
#include <gtest/gtest.h>

#include <algorithm>

#include "analysis/layer_reset.h"
#include "display/layer_reset.h"
#include "modes/layer_reset.h"
#include "screen/graphics_setup.h"
#include "screen/layer_reset.h"
#include "ui/layer_reset.h"
#include "support/instrument/model_bench.h"
#include "modes/spectrum.h"

namespace {

struct SpectrumModel : modeltest::ModelBench {
    void SetUp() override
    {
        kv::resetScreenLayer();
        kv::resetUiLayer();
        kv::resetDisplayLayer();
        kv::resetAnalysisLayer();
        kv::resetModesLayer();
        ASSERT_TRUE(kv::initGraphics());
        modeltest::ModelBench::SetUp();
        kv::resetSpectra();
    }
    static int peakIndex(int channel)
    {
        const kv::SpectrumArray& s = kv::linearSpectrum(channel);
        return int(std::max_element(s.begin(), s.end()) - s.begin());
    }
};

// 5 kHz range: 10 kS/s, 9.765625 Hz a bin. 2001.95 Hz is bin 205, 2998.05 Hz bin 307: the
// spectrum keeps each bin at its own index.
TEST_F(SpectrumModel, OneShotShowsEachChannelsLineAtItsFrequencyAndHeight)
{
    kv::shared.currentDevice = 3;
    kv::DeviceRecord& r = kv::recordOf(kv::DeviceKind::Spectrum);
    r.frozen = 1;
    r.channelMode = 3;
    r.timeBase = 6;
    r.autoRange[1] = r.autoRange[2] = 0;
    r.range[1] = r.range[2] = 7; // 2 V full scale
    model->setSource(0, sine(205 * 9.765625, 1.0));
    model->setSource(1, sine(307 * 9.765625, 0.5));
    struct Case {
        int16_t window;
        int tolerance; // counts around half and a quarter of 4095
    } cases[] = {{kv::kWindowRectangle, 60}, {kv::kWindowHanning, 60}, {kv::kWindowBlackman, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        r.fftWindow = c.window;
        kv::runSpectrum(kv::kSpectrumMeasuring);
        EXPECT_EQ(peakIndex(1), 205);
        EXPECT_EQ(peakIndex(2), 307);
        EXPECT_NEAR(kv::linearSpectrum(1)[205], 2048, c.tolerance) << "1 V on 2 V: half of full scale";
        EXPECT_NEAR(kv::linearSpectrum(2)[307], 1024, c.tolerance) << "0.5 V on 2 V: a quarter";
        // -6 dB and -12 dB above the scale's -40 dB zero.
        EXPECT_NEAR(kv::decibelSpectrum(1)[205], (40 - 6.02) * 102.4, 30);
        EXPECT_NEAR(kv::decibelSpectrum(2)[307], (40 - 12.04) * 102.4, 30);
        EXPECT_EQ(r.spectrumFromHold, 0);
    }
}

// A frozen device analyses one cycle of five passes per request; a maximum kept in max mode lasts only as
// long as the call.
TEST_F(SpectrumModel, EachRequestRunsOneAveragedCycleAndEachCallStartsItsMaximumAfresh)
{
    kv::shared.currentDevice = 3;
    kv::DeviceRecord& r = kv::recordOf(kv::DeviceKind::Spectrum);
    r.frozen = 1;
    r.channelMode = 1;
    r.timeBase = 6;
    r.autoRange[1] = 0;
    r.range[1] = 7;
    r.fftWindow = kv::kWindowHanning;
    r.averagesIndex = 3; // 5 passes
    model->setSource(0, sine(100 * 9.765625, 1.0));
    kv::runSpectrum(kv::kSpectrumMeasuring);
    EXPECT_NEAR(kv::linearSpectrum(1)[100], 2048, 60);
    r.spectrumMaxMode[1] = 1;
    kv::runSpectrum(kv::kSpectrumMeasuring);
    const int16_t loud = kv::linearSpectrum(1)[100];
    model->setSource(0, sine(100 * 9.765625, 0.25));
    kv::runSpectrum(kv::kSpectrumMeasuring);
    EXPECT_NEAR(kv::linearSpectrum(1)[100], 512, 30) << "a new call starts its maximum from zero";
    r.spectrumMaxMode[1] = 0;
    kv::runSpectrum(kv::kSpectrumMeasuring);
    EXPECT_NEAR(kv::linearSpectrum(1)[100], 512, 30);
    EXPECT_NEAR(loud, 2048, 60);
}

} // namespace
