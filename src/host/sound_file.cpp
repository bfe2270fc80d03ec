// Sound files read with libsndfile for the model's wav: inputs.
#include "host/sound_file.h"

#include <sndfile.h>

#include <memory>
#include <vector>

namespace host {

bool readSoundFile(const std::string& path, sim::WavData& data, std::string& error)
{
    // The kind check from sim runs before libsndfile opens anything.
    if (!sim::isSoundFileKind(path, error)) return false;
    SF_INFO info{};
    // The deleter is sf_close, so the file is closed on every return path.
    std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> file(sf_open(path.c_str(), SFM_READ, &info), sf_close);
    if (!file) {
        // The null handle asks libsndfile for the error of the failed open.
        error = "cannot read sound file '" + path + "': " + sf_strerror(nullptr);
        return false;
    }
    if (info.channels < 1 || info.samplerate <= 0) {
        error = "'" + path + "': no channels or no sample rate";
        return false;
    }
    // Integer samples scaled to -1..1; float samples are taken as they are (1 is full scale there too).
    sf_command(file.get(), SFC_SET_NORM_DOUBLE, nullptr, SF_TRUE);
    const size_t channels = size_t(info.channels);
    std::vector<double> block(4096 * channels);
    std::vector<float> samples;
    // Up to 4096 frames are read at a time. Each frame's channels are averaged into one mono
    // sample; for example, stereo 0.5 and −0.1 give 0.2.
    for (sf_count_t got; (got = sf_readf_double(file.get(), block.data(), 4096)) > 0;)
        for (sf_count_t f = 0; f < got; ++f) {
            double v = 0;
            for (size_t c = 0; c < channels; ++c) v += block[size_t(f) * channels + c];
            samples.push_back(static_cast<float>(v / double(channels)));
        }
    // A read error after partial reading discards everything read, and data is left untouched.
    if (sf_error(file.get()) != SF_ERR_NO_ERROR) {
        error = "'" + path + "': " + sf_strerror(file.get());
        return false;
    }
    if (samples.empty()) {
        error = "'" + path + "': the sound file holds no samples";
        return false;
    }
    data.rateHz = info.samplerate;
    data.samples = std::move(samples);
    sim::completeWavData(data);
    return true;
}

} // namespace host
