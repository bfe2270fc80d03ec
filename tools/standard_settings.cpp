// Writes the standard settings files the program directory is seeded with: each a settings file as SAVE
// SETTINGS writes it (the program's own image of the five records), with the description and the three
// lines of text the settings list of SELECT SETTINGS shows. Every file starts from the devices' defaults
// and sets up all five devices so that the instrument's own generator (channel 1: a 2 kHz sine of 1 V
// peak) shows well; the typical set-ups then change what they are about. The first record's guard mark
// keeps SAVE SETTINGS from overwriting a standard file.
//
// usage: standard_settings DIRECTORY NAME...   (the names the build installs, each without .SET: they
// must be the files of the table below, so that the build and the table cannot part)
#include <algorithm>
#include <array>
#include <cstdio>
#include <set>
#include <string>

#include "files/settings_files.h"
#include "model/record_defaults.h"

namespace {

using Records = std::array<kv::DeviceRecord, kv::kDevices>;

kv::DeviceRecord& of(Records& r, kv::DeviceKind kind) { return r[size_t(int(kind) - 1)]; }

constexpr int16_t kRange2V = 7;           // 2 V full scale (0.5 V/div): the generator's 1 V peak fills half
constexpr int16_t kTime200us = 9;         // 0.2 ms/div: four periods of 2 kHz on the screen
constexpr int16_t kTime5ms = 13;          // 5 ms/div: two and a half periods of 50 Hz
constexpr int16_t kSpan10kHz = 7;         // SPECTRUM 0 .. 10 kHz: the 2 kHz line and its harmonics
constexpr int16_t kSpan25kHz = 8;         // SPECTRUM 0 .. 25 kHz: the audio band
constexpr int16_t kHanning = 2, kAverage5 = 3;
constexpr int16_t kTrueRms = 1, kPeakToPeak = 2, kMean = 3, kFrequency = 9;
constexpr int16_t kSixDisplays = 3;
constexpr int16_t kTransTrueRms = 2;
constexpr int16_t kSimpleLayout = 1;

// The five devices at their defaults, each set up for the generator's signal on channel 1.
Records generatorSetUp()
{
    Records r;
    for (int d = 1; d <= kv::kDevices; ++d) {
        kv::DeviceRecord& x = r[size_t(d - 1)];
        kv::applyDeviceDefaults(kv::DeviceKind(d), x, 128, "C:\\KV520\\");
        x.range[1] = x.range[2] = kRange2V;
        x.lastRange = x.range;
    }
    for (kv::DeviceKind scope : {kv::DeviceKind::Live, kv::DeviceKind::Hold}) {
        kv::DeviceRecord& x = of(r, scope);
        x.timeBase = x.lastTimeBase = kTime200us;
    }
    kv::DeviceRecord& spectrum = of(r, kv::DeviceKind::Spectrum);
    spectrum.timeBase = spectrum.lastTimeBase = kSpan10kHz;
    spectrum.spectrumDecibel[1] = spectrum.spectrumDecibel[2] = 1;
    spectrum.fftWindow = kHanning;
    kv::DeviceRecord& volt = of(r, kv::DeviceKind::Volt);
    volt.displayCount = kSixDisplays;
    const int16_t types[6] = {kTrueRms, kTrueRms, kPeakToPeak, kPeakToPeak, kFrequency, kMean};
    for (int i = 1; i <= 6; ++i) volt.measureType[i] = types[i - 1];
    // The rolling recorder of the simple layout: the recording runs on the screen at once.
    kv::DeviceRecord& trans = of(r, kv::DeviceKind::Trans);
    trans.menuLayout = kSimpleLayout;
    trans.transMode = kTransTrueRms;
    trans.recordLength = 500;
    trans.sampleTime = 0.5;
    return r;
}

struct StandardFile {
    const char* name;
    kv::DeviceKind current;
    const char* description;               // at most 25 characters
    std::array<const char*, 3> text;       // at most 60 characters each
    void (*adapt)(Records&);
};

void none(Records&) {}

void mains(Records& r)
{
    for (kv::DeviceRecord& x : r) x.generatorFrequency = 50.0;
    kv::DeviceRecord& live = of(r, kv::DeviceKind::Live);
    live.timeBase = live.lastTimeBase = kTime5ms;
}

void audio(Records& r)
{
    kv::DeviceRecord& spectrum = of(r, kv::DeviceKind::Spectrum);
    spectrum.timeBase = spectrum.lastTimeBase = kSpan25kHz;
    spectrum.averagesIndex = kAverage5;
}

void slowRecording(Records& r)
{
    kv::DeviceRecord& trans = of(r, kv::DeviceKind::Trans);
    trans.sampleTime = 1.0;
    trans.couplingAc[1] = trans.couplingAc[2] = 0;
}

const StandardFile kFiles[] = {
    {"GENLIVE", kv::DeviceKind::Live, "GENERATOR IN LIVE",
     {"The built-in generator's 2 kHz sine on channel 1:", "four periods at 0.2 ms/div, 0.5 V/div.", "F3/F4 step the time base, F5/F6 the range."},
     none},
    {"GENHOLD", kv::DeviceKind::Hold, "GENERATOR IN HOLD",
     {"The generator's 2 kHz sine captured on request:", "Enter (ONE SHOT) takes 7500 samples, 0.2 ms/div.", "The cursor keys page through the record."},
     none},
    {"GENSPEC", kv::DeviceKind::Spectrum, "GENERATOR IN SPECTRUM",
     {"The generator's 2 kHz line, with room for its harmonics:", "0 to 10 kHz in dB, Hanning window.", "Esc stops the analysis, Enter runs it again."},
     none},
    {"GENVOLT", kv::DeviceKind::Volt, "GENERATOR IN VOLT",
     {"The generator measured on six displays:", "RMS, peak-peak and frequency of channel 1,", "channel 2 beside them."},
     none},
    {"GENTRANS", kv::DeviceKind::Trans, "GENERATOR IN TRANS",
     {"The RMS value of the generator recorded on the screen,", "one sample every 0.5 s, 500 samples (about 4 minutes).", ""},
     none},
    {"MAINS50", kv::DeviceKind::Live, "MAINS 50 HZ IN LIVE",
     {"A 50 Hz signal at 5 ms/div: two and a half periods.", "The generator gives 50 Hz to show it.", ""},
     mains},
    {"AUDIO20K", kv::DeviceKind::Spectrum, "AUDIO SPECTRUM TO 20 KHZ",
     {"The audio band: 0 to 25 kHz in dB, Hanning window,", "five spectra averaged.", ""},
     audio},
    {"SLOWREC", kv::DeviceKind::Trans, "SLOW RECORDING IN TRANS",
     {"One RMS sample a second, DC coupled, rolling on the", "screen: 500 samples, about 8 minutes.", ""},
     slowRecording},
};

} // namespace

int main(int argc, char** argv)
{
    const std::set<std::string> asked(argv + std::min(argc, 2), argv + argc), made = [] {
        std::set<std::string> names;
        for (const StandardFile& f : kFiles) names.insert(f.name);
        return names;
    }();
    if (argc < 2 || asked != made) {
        std::fprintf(stderr, "usage: standard_settings DIRECTORY NAME... with the names:");
        for (const std::string& name : made) std::fprintf(stderr, " %s", name.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    for (const StandardFile& f : kFiles) {
        Records r = generatorSetUp();
        f.adapt(r);
        for (kv::DeviceRecord& x : r) {
            x.settingsComment.assign(f.description);
            for (int line = 1; line <= 3; ++line) x.settingsText[line].assign(f.text[size_t(line - 1)]);
        }
        // The guard: the last character of the first record's version text, a blank in every record the
        // program makes.
        r[0].versionText.chars.back() = 'S';
        const auto image = kv::settingsFileImage({&r[0], &r[1], &r[2], &r[3], &r[4]}, int16_t(f.current));
        const std::string path = std::string(argv[1]) + "/" + f.name + ".SET";
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (!out || std::fwrite(image.data(), 1, image.size(), out) != image.size() || std::fclose(out) != 0) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
