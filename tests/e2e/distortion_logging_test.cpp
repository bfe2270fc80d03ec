// DISTORTION of SPECTRUM and ACQUIRE TO of VOLT as a user reaches them in the running program: keys,
// the mouse on the crosshair, the result window, and the log file on the disk.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "host/png.h"
#include "support/host/run_program.h"

namespace {

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    return lines;
}

// The text of the last line of the text log that contains part, from part on; "" when none does.
std::string lastDrawn(const std::string& log, const std::string& part)
{
    const size_t at = log.rfind(part);
    if (at == std::string::npos) return "";
    return log.substr(at, log.find('\n', at) - at);
}

// A 15.625 Hz square wave of 1.4 V and 50 % duty on channel 1, analysed at the 1 kHz range (128 samples a
// period, bin 8): the mouse puts the crosshair on the fundamental and the window lists the odd harmonics at
// 1/3, 1/5, 1/7, 1/9 of it and a THD of −7.4 dB. Channel 2 sees 0 V: no fundamental, dashes.
TEST(DistortionProgram, TheMouseSelectsTheFundamentalOfASquareWaveAndTheWindowShowsItsHarmonics)
{
    // SPECTRUM from the device menu; Esc stops the analysis, F4 steps the range from 50 MHz down to 1 kHz,
    // d makes channel 1 DC coupled, Enter on LIVE runs it again while the range settles, Esc freezes it.
    std::string script = "wait 1 s\nkey esc\nwait 50 ms\nkey down\nkey down\nkey enter\nwait 1 s\nkey esc\nwait 50 ms\n";
    for (int i = 0; i < 14; ++i) script += "key f4\n";
    script += "key d\nkey enter\nwait 6 s\nkey esc\nwait 100 ms\n";
    // DISTORTION is the fifth key of the second row; the mouse moves the crosshair to column 8: the
    // cursor's cross, 5 pixels right of and below the pointer's corner, at x = 78.
    script += "key down\nkey right\nkey right\nkey right\nkey right\nkey enter\nwait 100 ms\n"
              "mouse move 73 115\nwait 100 ms\nkey enter\nwait 100 ms\n"
              "screenshot $DIR/distortion.png\nkey enter\nwait 100 ms\nquit\n";
    const auto run = kvtest::runProgram(script, {"--ch1", "square:15.625:1.4", "--text-log", "$DIR/text.log"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string log = run.file("text.log");
    EXPECT_NE(log.find("Select fundamental frequency (use : -> or <-  and Enter)"), std::string::npos);
    EXPECT_EQ(lastDrawn(log, " Fundamental frequency"), " Fundamental frequency     :  15.625 Hz");
    const auto rms = [&](int k) {
        const std::string line = lastDrawn(log, (k < 10 ? " " : "") + std::to_string(k) + " *      ");
        return line.empty() ? -1.0 : std::stod(line.substr(10, 8));
    };
    const double fundamental = rms(1);
    EXPECT_NEAR(fundamental, 4 / std::numbers::pi * 1.4 / std::sqrt(2.0), 0.015);
    for (int k : {3, 5, 7, 9}) EXPECT_NEAR(rms(k) / fundamental, 1.0 / k, 0.015 / k) << k;
    for (int k : {2, 4, 6, 8, 10}) EXPECT_LE(rms(k), 0.003) << k;
    const std::string thd1 = lastDrawn(log, " Total harmonic distortion CH1:");
    ASSERT_FALSE(thd1.empty());
    EXPECT_NEAR(std::stod(thd1.substr(31, 8)), -7.4, 0.1) << thd1;
    EXPECT_EQ(lastDrawn(log, " Total harmonic distortion CH2:"), " Total harmonic distortion CH2:   ----- dB");

    const auto frame = host::readPng(run.dir + "/distortion.png");
    ASSERT_TRUE(frame);
}

// The generator's 2000 Hz sine of 1 V on channel 1 at the 25 kHz range with the HANNING window (2000 Hz lies
// 0.04 of a bin below bin 41, and HANNING keeps the skirts of the line out of the harmonics' bins). What is
// left is the rounding of the 8-bit converter: steps of 1/128 of the 2 V range, an RMS error of 4.5 mV,
// 0.64 % of the sine's 0.707 V (−43.9 dB). An ideal 2000 Hz sine, sampled 25 times a period, puts that
// error on its harmonics: −44.2 dB on the model. The generator's sine is not locked to the sampling, so
// the error spreads over all bins as a floor of about 2 counts, and each harmonic reads the highest bin of
// its 37-bin search window: every harmonic stays within a few millivolts and the THD comes out near −41 dB.
// A distorted waveform would stand out above that floor.
TEST(DistortionProgram, TheGeneratorsSineShowsNoMoreDistortionThanTheConvertersRounding)
{
    std::string script = "wait 1 s\nkey esc\nwait 50 ms\nkey down\nkey down\nkey enter\nwait 1 s\nkey esc\nwait 50 ms\n";
    for (int i = 0; i < 10; ++i) script += "key f4\n";
    // FFT OPTION (third key of the second row): WINDOW TYPE, HANNING.
    script += "key down\nkey right\nkey right\nkey enter\nkey enter\nkey down\nkey enter\nkey esc\n"
              "key up\nkey left\nkey left\nkey enter\nwait 4 s\nkey esc\nwait 100 ms\n";
    script += "key down\nkey right\nkey right\nkey right\nkey right\nkey enter\nwait 100 ms\n"
              "mouse move 106 115\nwait 100 ms\nkey enter\nwait 100 ms\nkey enter\nwait 100 ms\nquit\n";
    const auto run = kvtest::runProgram(script, {"--text-log", "$DIR/text.log"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string log = run.file("text.log");
    EXPECT_NE(lastDrawn(log, " Fundamental frequency"), "");
    const std::string fundamental = lastDrawn(log, " 1 *      ");
    ASSERT_FALSE(fundamental.empty());
    EXPECT_NEAR(std::stod(fundamental.substr(10, 8)), 0.707, 0.03) << fundamental;
    const std::string thd = lastDrawn(log, " Total harmonic distortion CH1:");
    ASSERT_FALSE(thd.empty());
    const double db = std::stod(thd.substr(31, 8));
    EXPECT_LT(db, -38) << thd;
    EXPECT_GT(db, -48) << thd;
    for (int k = 2; k <= 10; ++k) {
        const std::string h = lastDrawn(log, (k < 10 ? " " : "") + std::to_string(k) + " *      ");
        ASSERT_FALSE(h.empty()) << k;
        EXPECT_LE(std::stod(h.substr(10, 8)), 0.004) << h;
    }
}

// VOLT: TIME 1 s, then ACQUIRE TO DISK into C:\VOLT.LOG for a little over 20 s of the virtual clock while
// channel 1 sees a 1 kHz sine of 0.5 V RMS. The file has its header and a reading each second, all 0.5 V.
TEST(VoltLoggingProgram, AcquireToDiskWritesAReadingEverySecondUntilEsc)
{
    std::string script = "wait 300 ms\nkey esc\nwait 50 ms\nkey down\nkey down\nkey down\nkey enter\nwait 1 s\n";
    // TIME is the second key of the third row, ACQUIRE TO the first.
    script += "key down\nkey down\nkey right\nkey enter\ntype 1\nkey enter\nwait 100 ms\n"
              "key left\nkey enter\nkey enter\ntype C:\\VOLT.LOG\nkey enter\nwait 20500 ms\nkey esc\nwait 200 ms\nquit\n";
    const auto run = kvtest::runProgram(script, {"--ch1", "sine:1000:0.70711"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = linesOf(run.file("C/VOLT.LOG"));
    ASSERT_GE(lines.size(), 11u);
    EXPECT_EQ(lines[0].substr(0, 25), "DISPLAY CHANNEL 1   : CH1");
    EXPECT_EQ(lines[10], "DATE     TIME     DISPLAY 1     DISPLAY 2    ");
    const size_t readings = lines.size() - 11;
    EXPECT_GE(readings, 20u);
    EXPECT_LE(readings, 21u);
    int previous = -1;
    for (size_t i = 11; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_NEAR(std::stod(lines[i].substr(18, 8)), 0.5, 0.01);
        const int second = std::stoi(lines[i].substr(9, 2)) * 3600 + std::stoi(lines[i].substr(12, 2)) * 60 +
                           std::stoi(lines[i].substr(15, 2));
        if (previous >= 0) {
            EXPECT_EQ(second - previous, 1);
        }
        previous = second;
    }
}

} // namespace
