// The voltmeter as a user meets it: VOLT chosen in the device menu, six displays set up through the
// DISPLAYS menu, and the readings of the instrument model's default generator read off the screen.
#include <gtest/gtest.h>

#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "host/png.h"
#include "support/host/meter_reader.h"
#include "support/host/run_program.h"

namespace {

using kvtest::MeterReader;
using kvtest::meterNumber;

TEST(Voltmeter, ShowsRmsPeakToPeakAndFrequencyOfTheGenerator)
{
    const std::string script =
        "wait 300 ms\n"
        // Esc opens the device menu on LIVE; VOLT is three items down.
        "key esc\nwait 50 ms\nkey down\nkey down\nkey down\nkey enter\nwait 500 ms\n"
        // DISPLAYS (two keys right of MEASURE): six displays, display 3 PEAK-PEAK, display 5 FREQUENCY.
        "key right\nkey right\nkey enter\n"
        "key enter\nkey end\nkey enter\n"
        "key down\nkey down\nkey down\nkey enter\nkey enter\nkey down\nkey enter\nkey esc\n"
        "key down\nkey down\nkey enter\nkey enter\n"
        "key down\nkey down\nkey down\nkey down\nkey down\nkey down\nkey down\nkey down\nkey enter\nkey esc\n"
        "key esc\n"
        "wait 8 s\n"
        "screenshot $DIR/six.png\n"
        "quit\n";
    const auto run = kvtest::runProgram(script, {"--text-log", "$DIR/text.log"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string log = run.file("text.log");
    EXPECT_NE(log.find("Digital multimeter"), std::string::npos);
    for (const char* heading : {"PEAK-PEAK", "FREQUENCY", " 2.0  V~"})
        EXPECT_NE(log.find(heading), std::string::npos) << heading;

    const auto frame = host::readPng(run.dir + "/six.png");
    ASSERT_TRUE(frame.has_value());
    const MeterReader meter{*frame};
    const std::string rms = meter.display(1), peakToPeak = meter.display(3), frequency = meter.display(5);
    EXPECT_NEAR(meterNumber(rms), 0.707, 0.015) << rms;
    EXPECT_NEAR(meterNumber(peakToPeak), 2.0, 0.05) << peakToPeak;
    EXPECT_NEAR(meterNumber(frequency), 2000, 10) << frequency;
    EXPECT_EQ(rms.size(), 6u) << rms << ": four decimals in the 2 V range";
    EXPECT_NEAR(meterNumber(meter.display(2)), 0, 0.001) << "channel 2 sees 0 V";
}

// The sound files a user records with other tools, played into channel 1 by the model and measured by the
// standard VOLT setting (six displays: RMS, peak-peak and frequency of channel 1): a 32-bit float WAV and a
// 24-bit stereo FLAC file, each one second of a sine, written here with libsndfile.
TEST(Voltmeter, MeasuresAFloatWavAndAFlacFilePlayedIntoTheInput)
{
    char tmpl[] = "/tmp/kv_e2e_sound_XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    struct Case {
        const char* name;
        int format, channels;
        double hz, fullScale, volts; // the file's frequency and peak (of full scale); volts at full scale
    } cases[] = {
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 1000, 0.5, 2.0},
        {"stereo.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, 3000, 0.8, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + c.name;
        SF_INFO info{};
        info.samplerate = 48000;
        info.channels = c.channels;
        info.format = c.format;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
        std::vector<double> frames;
        for (int i = 0; i < 48000; ++i)
            for (int ch = 0; ch < c.channels; ++ch) frames.push_back(c.fullScale * std::sin(2 * std::numbers::pi * c.hz * i / 48000));
        ASSERT_EQ(sf_writef_double(f, frames.data(), 48000), 48000);
        ASSERT_EQ(sf_close(f), 0);

        const auto run = kvtest::runProgram("wait 8 s\nscreenshot $DIR/volt.png\nquit\n",
                                            {"--ch1", "wav:" + path + ":" + std::to_string(c.volts), "--", "GENVOLT.SET", "VOLT"});
        ASSERT_EQ(run.status, 0) << run.err;
        const auto frame = host::readPng(run.dir + "/volt.png");
        ASSERT_TRUE(frame.has_value());
        const MeterReader meter{*frame};
        const double peak = c.fullScale * c.volts;
        EXPECT_NEAR(meterNumber(meter.display(1)), peak / std::sqrt(2.0), 0.015) << meter.display(1);
        EXPECT_NEAR(meterNumber(meter.display(3)), 2 * peak, 0.05) << meter.display(3);
        EXPECT_NEAR(meterNumber(meter.display(5)), c.hz, c.hz * 0.005) << meter.display(5);
    }
    std::filesystem::remove_all(dir);
}

} // namespace
