// Sound files as the model's inputs: what libsndfile reads of each kind, the same samples as the model's own
// PCM reader where both read a file, and the refusals.
#include <gtest/gtest.h>

#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "host/sound_file.h"
#include "sim/signal_source.h"

namespace {

// Each instance gets its own directory from mkdtemp, which fills in the XXXXXX. The destructor
// removes the directory with everything written into it, so cases cannot see each other's files.
struct ScratchDir {
    ScratchDir()
    {
        char tmpl[] = "/tmp/kv_sound_XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~ScratchDir() { std::filesystem::remove_all(path); }
    std::string path;
};

// Writes frames (interleaved, -1..1) in the given format; false when libsndfile cannot.
bool writeSound(const std::string& path, int format, int channels, int rate, const std::vector<double>& frames)
{
    // For writing, libsndfile takes the rate, channel count and format from this structure; the
    // other fields stay zero.
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    // frames holds one value per channel per frame, so dividing by channels gives the frame count
    // sf_writef_double expects: 882 stereo values make 441 frames.
    const sf_count_t n = sf_count_t(frames.size()) / channels;
    const bool ok = sf_writef_double(f, frames.data(), n) == n;
    // The file is closed even after a short write, so the handle is always released. The result is
    // true only when both the write and the close succeed.
    return sf_close(f) == 0 && ok;
}

// Gives n frames holding `cycles` whole periods, with the same value repeated on every channel of
// a frame. For n = 441 and 5 cycles, one period spans 88.2 samples.
std::vector<double> sine(int n, double cycles, double amplitude, int channels = 1)
{
    std::vector<double> out;
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) out.push_back(amplitude * std::sin(2 * std::numbers::pi * cycles * i / n));
    return out;
}

TEST(SoundFile, ReadsEveryKindAsMonoFullScaleSamples)
{
    ScratchDir dir;
    struct Case {
        const char* name;
        int format;
        int channels;
        double amplitude;
        double tolerance; // the kind's resolution
    } cases[] = {
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 0.5, 1e-7},
        {"double.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 2, 0.5, 1e-7},
        {"loud.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 1.5, 1e-7}, // floats beyond full scale stay as they are
        {"pcm24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 0.9, 2e-7},
        {"pcm32.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 2, 0.9, 1e-7},
        {"pcm24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, 0.75, 2e-7},
        {"pcm16.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 0.75, 4e-5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.path + "/" + c.name;
        // 441 frames at 44100 Hz are 10 ms, exactly five periods, which is why the mean below is
        // near zero.
        ASSERT_TRUE(writeSound(path, c.format, c.channels, 44100, sine(441, 5, c.amplitude, c.channels)));
        sim::WavData data;
        std::string error;
        ASSERT_TRUE(host::readSoundFile(path, data, error)) << error;
        EXPECT_EQ(data.rateHz, 44100);
        // Stereo files must also give 441 samples, one per frame. Both channels carry the same
        // sine, so the mono result is compared against the single-channel sine.
        ASSERT_EQ(data.samples.size(), 441u);
        const std::vector<double> expected = sine(441, 5, c.amplitude);
        double worst = 0;
        for (size_t i = 0; i < expected.size(); ++i) worst = std::max(worst, std::abs(data.samples[i] - expected[i]));
        EXPECT_LT(worst, c.tolerance);
        EXPECT_NEAR(data.mean, 0, 1e-6);
        // The largest step between neighbours falls at the zero crossings: amplitude × 2π × 5 /
        // 441. At 0.5 that is about 0.0356, and at 1.5 about 0.107.
        EXPECT_NEAR(data.maxStep, c.amplitude * 2 * std::numbers::pi * 5 / 441, 1e-3) << "the steepest step of the sine";
    }
}

TEST(SoundFile, APcmWavGivesTheSamplesOfTheModelsOwnReader)
{
    // What the model played from 8 and 16-bit WAV files before stays the same to the bit: mono and stereo.
    ScratchDir dir;
    for (int format : {SF_FORMAT_PCM_U8, SF_FORMAT_PCM_16})
        for (int channels : {1, 2}) {
            SCOPED_TRACE(std::to_string(format) + " " + std::to_string(channels));
            std::vector<double> frames = sine(1000, 7, 0.8, channels);
            // Scaling the odd values changes the second channel of a stereo file, so the channels
            // differ. In mono it scales every other sample, and both readers still have to agree.
            for (size_t i = 1; i < frames.size(); i += 2) frames[i] *= 0.3; // stereo: the channels differ
            const std::string path = dir.path + "/pcm.wav";
            ASSERT_TRUE(writeSound(path, SF_FORMAT_WAV | format, channels, 8000, frames));
            sim::WavData ours, theirs;
            std::string error;
            ASSERT_TRUE(sim::loadWav(path, ours, error)) << error;
            ASSERT_TRUE(host::readSoundFile(path, theirs, error)) << error;
            EXPECT_EQ(theirs.rateHz, ours.rateHz);
            // The comparisons are exact, with no tolerance: the samples and the derived mean and
            // step must match bit for bit.
            EXPECT_EQ(theirs.samples, ours.samples);
            EXPECT_EQ(theirs.mean, ours.mean);
            EXPECT_EQ(theirs.maxStep, ours.maxStep);
        }
}

TEST(SoundFile, RefusesWhatHoldsNoSoundNamingTheFile)
{
    ScratchDir dir;
    // The three cases are text under a .wav name, a valid WAV with zero frames, and a path that
    // does not exist.
    const std::string text = dir.path + "/notes.wav", empty = dir.path + "/empty.wav", missing = dir.path + "/missing.flac";
    std::ofstream(text) << "not a sound\n";
    // With no frames, writeSound writes 0 of 0 and still reports success, so the file exists and
    // is well formed.
    ASSERT_TRUE(writeSound(empty, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 8000, {}));
    for (const std::string& path : {text, empty, missing}) {
        sim::WavData data;
        std::string error;
        EXPECT_FALSE(host::readSoundFile(path, data, error)) << path;
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_TRUE(data.samples.empty());
    }
    sim::WavData data;
    std::string error;
    // The empty file is read again on its own, because its message must name the cause as well as
    // the path.
    host::readSoundFile(empty, data, error);
    EXPECT_NE(error.find("holds no samples"), std::string::npos) << error;
}

} // namespace
