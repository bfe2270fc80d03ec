// DISTORTION: harmonics and total harmonic distortion measured on the hardware model's signals, the search
// of a harmonic near the ends of the spectrum, and the command's windows and keys.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/layer_reset.h"
#include "display/layer_reset.h"
#include "modes/distortion.h"
#include "modes/layer_reset.h"
#include "modes/spectrum.h"
#include "platform/video.h"
#include "screen/graphics_setup.h"
#include "screen/layer_reset.h"
#include "support/instrument/model_bench.h"
#include "ui/layer_reset.h"

namespace {

struct Distortion : modeltest::ModelBench {
    std::vector<std::string> texts;    // texts drawn, in order
    std::deque<pc::KeyStroke> keys;     // typed one at a time whenever the program finds the keyboard empty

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
        kv::shared.currentDevice = 3;
        kv::DeviceRecord& r = spectrum();
        r.frozen = 1;
        r.magnification = 1;
        r.magnifiedStart = 0;
        r.autoRange[1] = r.autoRange[2] = 0;
        r.range[1] = r.range[2] = 7; // 2 V full scale
        r.couplingAc[1] = r.couplingAc[2] = 0;
        pc.machine.video->textObserver = [this](int, int, int, int, int, std::string_view t) { texts.emplace_back(t); };
        pc.host.onPump = [this] {
            if (keys.empty() || pc.machine.keyboard.pending() != 0) return;
            pc.machine.keyboard.push(keys.front());
            keys.pop_front();
        };
    }
    static kv::DeviceRecord& spectrum() { return kv::recordOf(kv::DeviceKind::Spectrum); }

    void type(char c) { keys.push_back({uint8_t(c), 0}); }
    void enter() { keys.push_back({13, 0x1C}); }

    // One measured spectrum of both channels at the 1 kHz range (2000 samples a second, 1.953125 Hz a bin).
    void measure()
    {
        kv::DeviceRecord& r = spectrum();
        r.timeBase = 4;
        r.channelMode = 3;
        r.fftWindow = kv::kWindowRectangle;
        r.averagesIndex = 1;
        kv::runSpectrum(kv::kSpectrumMeasuring);
    }

    // DISTORTION with the crosshair on a column: Enter selects, Enter closes the result.
    void runAt(int column)
    {
        spectrum().crosshairColumn = int16_t(column);
        enter();
        enter();
        texts.clear();
        kv::distortion();
        EXPECT_TRUE(keys.empty());
    }

    std::string line(std::string_view start) const
    {
        for (const std::string& t : texts)
            if (t.rfind(start, 0) == 0) return t;
        return "";
    }
    // True RMS of harmonic k on channel 1 and 2 as the window lists them.
    std::pair<double, double> harmonic(int k) const
    {
        char start[8];
        std::snprintf(start, sizeof start, "%2d *", k);
        double a = -1, b = -1;
        std::sscanf(line(start).c_str(), "%*d *%lf volt%lf volt", &a, &b);
        return {a, b};
    }
    std::string thdText(int channel) const
    {
        const std::string l = line(" Total harmonic distortion CH" + std::to_string(channel) + ":");
        return l.empty() ? "missing" : l.substr(31, 8);
    }
    double thd(int channel) const { return std::stod(thdText(channel)); }
};

// A square wave of 50 % duty holds only odd harmonics, the k-th at 1/k of the fundamental. Sampled at 128
// samples a period (15.625 Hz at 2000 samples a second, bin 8 of 1024) the sampled square's k-th line is
// sin(π/128) / sin(kπ/128) of the fundamental: 0.08 % above 1/k at k = 3, 0.8 % at k = 9. The 8-bit
// converter only rounds the two levels (a scale and a DC error, no harmonic); rounding the lines to counts
// and the three printed decimals add under 0.3 %. So each ratio is within 1.5 % of 1/k, the even
// harmonics read 0, and the THD of harmonics 2 … 10 is 20 log10(√(1/9 + 1/25 + 1/49 + 1/81)) = −7.355 dB
// (the sampled square's −7.34 dB). Channel 2 sees nothing: no fundamental, so its THD shows dashes.
TEST_F(Distortion, ASquareWaveOfHalfDutyShowsOddHarmonicsAtOneOverKAndMinus7Point4Decibels)
{
    model->setSource(0, square(15.625, 1.4, 50));
    model->setSource(1, dc(0));
    measure();
    runAt(8);

    EXPECT_EQ(line(" Fundamental frequency     :"), " Fundamental frequency     :  15.625 Hz");
    EXPECT_EQ(line(" HARMONIC"), " HARMONIC   True RMS CH1 True RMS CH2");
    const double fundamental = harmonic(1).first;
    // 4/π × 1.4 V peak, as RMS, within the converter's rounding of the 1.4 V level (1/128 of 2 V).
    EXPECT_NEAR(fundamental, 4 / std::numbers::pi * 1.4 / std::numbers::sqrt2, 0.012);
    for (int k = 2; k <= 10; ++k) {
        SCOPED_TRACE(k);
        const auto [h1, h2] = harmonic(k);
        if (k % 2 == 1) {
            EXPECT_NEAR(h1 / fundamental, 1.0 / k, 0.015 / k);
        } else {
            EXPECT_LE(h1, 0.002);
        }
        EXPECT_EQ(h2, 0.0);
    }
    EXPECT_NEAR(thd(1), -7.355, 0.1);
    EXPECT_EQ(thdText(2), "   -----");
    EXPECT_EQ(line(" Press ENTER key to continue"), " Press ENTER key to continue");
    EXPECT_EQ(kv::windowState.bytesHeld, 0u) << "both windows are closed";
}

// A sine with 10 % of its third harmonic, played from a WAV of one period at 48 kHz (linear
// interpolation between its samples errs by less than 1e-5): harmonic 3 reads a tenth of the fundamental
// and the THD is 20 log10(0.1) = −20 dB. The 8-bit converter's rounding (1/128 of 2 V a step) spreads a
// few millivolts over all bins, which moves the result by less than 0.2 dB.
TEST_F(Distortion, ASineWithTenPercentOfItsThirdHarmonicShowsMinus20Decibels)
{
    auto wav = std::make_shared<sim::WavData>();
    wav->rateHz = 48000;
    const int perPeriod = 3072; // 15.625 Hz
    for (int i = 0; i < perPeriod; ++i) {
        const double x = 2 * std::numbers::pi * i / perPeriod;
        wav->samples.push_back(float(0.8 * std::sin(x) + 0.08 * std::sin(3 * x)));
    }
    sim::Source source;
    source.kind = sim::SourceKind::wav;
    source.amplitude = 1.5; // volts at the WAV's full scale: 1.2 V and 0.12 V peak
    source.wav = wav;
    model->setSource(0, source);
    measure();
    runAt(8);
    EXPECT_NEAR(harmonic(1).first, 1.2 / std::numbers::sqrt2, 0.01);
    EXPECT_NEAR(harmonic(3).first / harmonic(1).first, 0.1, 0.002);
    EXPECT_NEAR(thd(1), -20, 0.2);
}

// The search around k × f: the window f div 2 − 2 (at least 1) on either side, clipped to the bins 1 … 500
// when the harmonic itself lies inside them, nothing when it lies beyond.
TEST_F(Distortion, AHarmonicIsSearchedAroundItsBinWithinTheSpectrumOnly)
{
    struct Case {
        const char* what;
        int peakBin;    // the one bin holding 4095 counts (2 V peak)
        int centre, halfWidth;
        double volts;
    } cases[] = {
        {"the window's last bin", 148, 100, 48, 2.0},
        {"one bin beyond the window", 149, 100, 48, 0.0},
        {"the window clipped at the top end", 500, 490, 48, 2.0},
        {"a centre beyond the spectrum", 500, 501, 48, 0.0},
        {"the window clipped at the bottom end", 1, 2, 3, 2.0},
        {"no bin 0: the DC value is not searched", 0, 1, 3, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kv::linearSpectrum(1).fill(0);
        kv::linearSpectrum(1)[size_t(c.peakBin)] = 4095;
        EXPECT_DOUBLE_EQ(kv::harmonicAmplitude(1, c.centre, c.halfWidth), c.volts);
    }
    // Channel 2 in ohm mode reads its counts on the ohm range table: 1000 ohms full scale in range 3.
    spectrum().ch2InputMode = 3;
    spectrum().range[2] = 3;
    kv::linearSpectrum(2).fill(0);
    kv::linearSpectrum(2)[50] = 4095;
    EXPECT_DOUBLE_EQ(kv::harmonicAmplitude(2, 50, 1), 1000.0);
}

// The figures of a fundamental: harmonic 5 of bin 100 still found at bin 490, harmonics beyond the
// spectrum 0; UNITS/VOLT scales the values (its sign does not make an RMS value negative) and UNITS/OFFSET
// has no part in them; harmonics that all read 0 leave the THD at the spectrum's resolution.
TEST_F(Distortion, TheFiguresScaleWithUnitsPerVoltOnlyAndTheThdIsDefinedWithoutHarmonics)
{
    kv::DeviceRecord& r = spectrum();
    r.unitsPerVolt[1] = -2.0;
    r.unitsOffset[1] = 5.0;
    kv::linearSpectrum(1).fill(0);
    kv::linearSpectrum(1)[100] = 4095;
    kv::linearSpectrum(1)[490] = 819; // a fifth
    kv::linearSpectrum(2).fill(0);
    kv::linearSpectrum(2)[100] = 4095;
    const auto d = kv::analyseDistortion(100);
    EXPECT_NEAR(d[0].rms[1], 2.0 * std::numbers::sqrt2, 1e-12) << "2 V peak, × |−2|";
    EXPECT_NEAR(d[0].rms[5], 0.4 * std::numbers::sqrt2, 1e-3);
    for (int k : {2, 3, 4, 6, 7, 8, 9, 10}) EXPECT_EQ(d[0].rms[size_t(k)], 0.0) << k;
    EXPECT_NEAR(d[0].thdDb, 20 * std::log10(819.0 / 4095), 1e-9);
    // Channel 2: no harmonic at all; half a count of 4095 bounds them.
    EXPECT_TRUE(d[1].fundamentalFound);
    EXPECT_NEAR(d[1].thdDb, 20 * std::log10(0.5 / 4095), 1e-9);

    // A fundamental of one count below harmonics of full scale: the THD stops at 60 dB.
    kv::linearSpectrum(1).fill(0);
    kv::linearSpectrum(1)[40] = 1;
    kv::linearSpectrum(1)[80] = 4095;
    EXPECT_EQ(kv::analyseDistortion(40)[0].thdDb, 60.0);
    // Bin 0 is no fundamental.
    EXPECT_FALSE(kv::analyseDistortion(0)[0].fundamentalFound);
}

// The fundamental is the bin under the crosshair at the screen's magnification: column 250 of a view that
// shows bins 100 … 200 five times magnified is bin 150, 292.969 Hz at 1.953125 Hz a bin.
TEST_F(Distortion, TheFundamentalIsTheBinUnderTheCrosshairAtTheMagnification)
{
    kv::DeviceRecord& r = spectrum();
    r.timeBase = 4;
    r.magnification = 5;
    r.magnifiedStart = 100;
    kv::linearSpectrum(1).fill(0);
    kv::linearSpectrum(1)[150] = 2048;
    runAt(250);
    EXPECT_EQ(line(" Fundamental frequency     :"), " Fundamental frequency     : 292.969 Hz");
    EXPECT_EQ(harmonic(1).first, 0.707);
}

// Esc while selecting shows no result; the result window moves by its step with 4, 6, 8 and 2, "+" and "-"
// change the step (10 at first, then 5 and 1), and the next DISTORTION opens where it was left.
TEST_F(Distortion, EscCancelsAndTheResultWindowMovesByItsStepAndKeepsItsPlace)
{
    kv::linearSpectrum(1).fill(0);
    kv::linearSpectrum(1)[50] = 4095;
    spectrum().crosshairColumn = 50;
    keys.push_back({27, 0x01});
    texts.clear();
    kv::distortion();
    EXPECT_EQ(line(" Fundamental frequency"), "");
    EXPECT_NE(line("Select fundamental frequency (use : -> or <-  and Enter)"), "");
    EXPECT_EQ(kv::windowState.bytesHeld, 0u);

    enter();
    for (char c : {'6', '-', '2', '-', '4', '+', '2', '+', '+', '6'}) type(c);
    enter();
    kv::distortion();
    EXPECT_TRUE(keys.empty());
    // x: +10, −1, +10; y: +5, +5.
    EXPECT_EQ(kv::distortionState.resultAt.x, 140 + 10 - 1 + 10);
    EXPECT_EQ(kv::distortionState.resultAt.y, 20 + 5 + 5);

    int firstX = -1;
    pc.machine.video->textObserver = [&](int x, int, int, int, int, std::string_view t) {
        if (t.rfind(" Fundamental", 0) == 0) firstX = x;
    };
    enter();
    enter();
    kv::distortion();
    EXPECT_EQ(firstX, 159 + 3 + 8) << "the frame at x = 159, its first field 3 + 8 pixels in";
}

} // namespace
