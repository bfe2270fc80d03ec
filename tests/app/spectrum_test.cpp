// The spectrum analyser driven through its keys: HOLD->FFT from t=0 and from the crosshair, a running
// analysis stopped with Esc, FFT OPTION and the F-AXIS toggle.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "dispatch_fixture.h"
#include "model/program_memory.h"
#include "modes/spectrum.h"
#include "ui/window.h"

namespace {

constexpr uint8_t kScanDown = 0x50, kScanUp = 0x48;

struct SpectrumTest : kvtest::DispatchFixture {
    void SetUp() override
    {
        kvtest::DispatchFixture::SetUp();
        kv::resetSpectra();
    }
    void typeDown() { thenType(0, kScanDown); }
    void typeEnter() { thenType(13, 0x1C); }
    void typeEsc() { thenType(27, 0x01); }

    // HOLD samples of a channel: a sine of 2047/2048 of full scale on `bin` of the transform for samples
    // first … first + 1023, and the top of the range everywhere else, so that a single sample from outside
    // would raise every bin by several counts.
    static void fillHold(int channel, int first, int bin)
    {
        kv::SampleRecord& s = kv::holdSamples(channel);
        for (int k = kv::SampleRecord::kFirst; k <= kv::SampleRecord::kLast; ++k) {
            const bool inside = k >= first && k < first + 1024;
            s[k] = inside ? int16_t(2048 + std::lround(2047 * std::sin(2 * std::numbers::pi * bin * (k - first) / 1024)))
                          : int16_t(4095);
        }
    }
    static int largestBesides(int channel, int k)
    {
        int m = 0;
        for (int i = 0; i <= kv::kSpectrumLast; ++i)
            if (i != k) m = std::max<int>(m, kv::linearSpectrum(channel)[size_t(i)]);
        return m;
    }
};

TEST_F(SpectrumTest, HoldToFftAnalysesTheSamplesAfterTheChosenPointAndTakesTheHoldRecordsScale)
{
    kv::DeviceRecord& hold = record(2);
    hold.viewPosition = 4; // one page on: the view starts at sample 500
    hold.crosshairColumn = 100;
    hold.lastRange[1] = 5;
    hold.lastRange[2] = 9;
    hold.lastTimeBase = 11;
    hold.measuredDate[1] = 1996;
    hold.measuredTime[1] = 14;
    kv::DeviceRecord& r = show(3);
    r.frozen = 1;
    r.channelMode = 3; // CHOP: both channels
    r.shownFileName.assign("OLD.DAT");
    struct Case {
        const char* what;
        uint8_t move;  // scan code of the key pressed in the popup before Enter; 0 keeps the last choice
        int first;     // first HOLD sample analysed
    } cases[] = {
        {"HOLD crosshair", kScanDown, 601},
        {"the popup offers the last choice first", 0, 601},
        {"HOLD t=0", kScanUp, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fillHold(1, c.first, 64);
        fillHold(2, c.first, 32);
        if (c.move) thenType(0, c.move);
        typeEnter();
        pressEnterOn(12);
        EXPECT_TRUE(following.empty());
        EXPECT_TRUE(drewContaining("FFT-HOLD POINT"));
        EXPECT_TRUE(drew("CALCULATING SPECTRUM  FROM HOLD "));
        // Exactly the 1024 samples from the chosen point: one clean line per channel.
        EXPECT_NEAR(kv::linearSpectrum(1)[64], 4093, 1);
        EXPECT_LE(largestBesides(1, 64), 2);
        EXPECT_NEAR(kv::linearSpectrum(2)[32], 4093, 1);
        EXPECT_LE(largestBesides(2, 32), 2);
        EXPECT_EQ(kv::decibelSpectrum(1)[64], 4095);
        EXPECT_EQ(r.frozen, 1);
    }
    EXPECT_EQ(r.spectrumFromHold, 1);
    EXPECT_TRUE(r.shownFileName.empty());
    EXPECT_EQ(r.range[1], 5);
    EXPECT_EQ(r.range[2], 9);
    EXPECT_EQ(r.lastRange[1], 5);
    EXPECT_EQ(r.lastRange[2], 9);
    EXPECT_EQ(r.holdTimeBase, 11);
    EXPECT_EQ(r.measuredDate[1], 1996);
    EXPECT_EQ(r.measuredTime[1], 14);
    EXPECT_EQ(kv::windowState.bytesHeld, 0u) << "the status box is closed";
}

TEST_F(SpectrumTest, ARunningAnalysisRepeatsUntilEscWhichFreezesIt)
{
    kv::DeviceRecord& r = show(3);
    r.frozen = 0;
    r.channelMode = 1;
    fillHold(1, 1, 40);
    kv::linearSpectrum(2).fill(777); // channel 2 is not analysed in CH 1
    // Once the first spectrum is there the user types a key, which is dropped, and then Esc.
    int typed = 0;
    pc.host.onPump = [&] {
        if (kv::linearSpectrum(1)[40] == 0 || pc.machine.keyboard.pending() != 0 || typed == 2) return;
        pc.machine.keyboard.push(typed++ == 0 ? pc::KeyStroke{'+', 0x4E} : pc::KeyStroke{27, 0x01});
    };
    clearLog();
    kv::runSpectrum(kv::kSpectrumFromHold);
    EXPECT_EQ(typed, 2);
    EXPECT_EQ(pc.machine.keyboard.pending(), 0u);
    EXPECT_TRUE(calls.empty()) << "no command ran";
    EXPECT_EQ(r.frozen, 1);
    EXPECT_EQ(kv::linearSpectrum(1)[40], 4093);
    EXPECT_EQ(kv::linearSpectrum(2)[40], 777);
    EXPECT_TRUE(drew(" (Esc: Exit)"));
    EXPECT_EQ(kv::windowState.bytesHeld, 0u);
}

TEST_F(SpectrumTest, EscBeforeTheFirstTransformLeavesTheSpectraAndFreezes)
{
    kv::DeviceRecord& r = show(3);
    r.frozen = 0;
    r.channelMode = 3;
    fillHold(1, 1, 40);
    fillHold(2, 1, 40);
    for (int c = 1; c <= 2; ++c) {
        kv::linearSpectrum(c).fill(123);
        kv::decibelSpectrum(c).fill(-5);
    }
    pc.machine.keyboard.push({27, 0x01});
    kv::runSpectrum(kv::kSpectrumFromHold);
    EXPECT_EQ(r.frozen, 1);
    for (int c = 1; c <= 2; ++c) {
        EXPECT_EQ(kv::linearSpectrum(c)[40], 123);
        EXPECT_EQ(kv::decibelSpectrum(c)[40], -5);
    }
    EXPECT_EQ(kv::windowState.bytesHeld, 0u);
}

TEST_F(SpectrumTest, TheChannelModeNamesTheChannelsAnalysed)
{
    kv::DeviceRecord& r = show(3);
    r.frozen = 1;
    fillHold(1, 1, 40);
    fillHold(2, 1, 40);
    struct Case {
        int16_t mode;
        bool ch1, ch2;
    } cases[] = {
        {1, true, false}, {2, false, true}, {3, true, true}, {4, true, true},
        {5, true, false}, // COMPARE: channel 1 only
        {6, false, false}, {7, true, true}, {0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        r.channelMode = c.mode;
        kv::linearSpectrum(1).fill(7);
        kv::linearSpectrum(2).fill(7);
        kv::runSpectrum(kv::kSpectrumFromHold);
        EXPECT_EQ(kv::linearSpectrum(1)[40], c.ch1 ? 4093 : 7);
        EXPECT_EQ(kv::linearSpectrum(2)[40], c.ch2 ? 4093 : 7);
    }
}

TEST_F(SpectrumTest, FftOptionSetsWindowAveragesAndMaxModeAndRemembersItsLine)
{
    kv::DeviceRecord& r = show(3);
    ASSERT_EQ(r.fftWindow, 1);
    ASSERT_EQ(r.averagesIndex, 1);
    typeEnter(); // WINDOW TYPE
    typeDown();
    typeDown();
    typeEnter(); // HAMMING
    typeDown();
    typeEnter(); // NUMBER OF AVERAGE
    typeDown();
    typeDown();
    typeEnter(); // 5
    typeDown();
    typeEnter(); // CH1 NORMAL MODE becomes CH1 MAX MODE
    typeEsc();
    pressEnterOn(9);
    EXPECT_TRUE(following.empty());
    EXPECT_TRUE(drewContaining("FFT OPTIONS"));
    EXPECT_TRUE(drewContaining("WINDOW"));
    EXPECT_TRUE(drewContaining("AVERAGE SPECTRUM"));
    EXPECT_TRUE(drew("CH1 NORMAL MODE"));
    EXPECT_TRUE(drew("CH1 MAX MODE "));
    EXPECT_EQ(r.fftWindow, 3);
    EXPECT_EQ(r.averagesIndex, 3);
    EXPECT_EQ(r.spectrumMaxMode[1], 1);
    EXPECT_EQ(r.spectrumMaxMode[2], 0);

    // Opened again on the line used last: Enter toggles channel 1 back.
    typeEnter();
    typeEsc();
    pressEnterOn(9);
    EXPECT_EQ(r.spectrumMaxMode[1], 0);
    EXPECT_EQ(kv::windowState.bytesHeld, 0u);
}

TEST_F(SpectrumTest, FrequencyAxisToggleRelabelsTheAxisAndThePanel)
{
    kv::DeviceRecord& r = show(3);
    r.magnification = 4;
    pressEnterOn(10);
    EXPECT_EQ(r.spectrumLogAxis, 1);
    EXPECT_EQ(r.magnification, 1);
    EXPECT_TRUE(drewContaining("(Hz-Log)"));
    EXPECT_TRUE(drew("F-AXIS LOG"));
    EXPECT_FALSE(drew("FREQ-MAG. ")) << "magnification is offered only on the linear axis";
    pressEnterOn(10);
    EXPECT_EQ(r.spectrumLogAxis, 0);
    EXPECT_TRUE(drewContaining("(Hz-Lin)"));
    EXPECT_TRUE(drew("F-AXIS LIN"));
    EXPECT_TRUE(drew("FREQ-MAG. "));
}

} // namespace
