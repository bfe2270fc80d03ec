// Measurement pairs out of the program's formats: the CSV table and the WAV file of "kv520 export".
#include "host/export.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "instrument/configuration.h"
#include "instrument/instrument_tables.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/textscreen.h"

namespace host {

namespace {

namespace fs = std::filesystem;

// Indexed directly by the numeric value of DeviceKind in the CSV header and the WAV comment; slot
// 0 holds no name.
constexpr const char* kDeviceNames[] = {"", "LIVE", "HOLD", "SPECTRUM", "VOLT", "TRANS"};
// Both mode tables are read only through labelOf, which answers "?" for index 0 and for anything
// past the end instead of reading it.
constexpr const char* kChannelModes[] = {"", "CH 1", "CH 2", "CHOP", "ADD", "COMPARE", "X-Y PLOT", "ALTERNATE"};
constexpr const char* kTransModes[] = {"", "MOMENTAL", "MEAN VALUE", "RMS VALUE", "MAX VALUE", "MIN VALUE"};

// The shortest decimal text that reads back as exactly this number.
std::string exact(double value)
{
    // std::to_chars without a format or precision picks the shortest text, fixed or scientific,
    // that parses back to the same double, so 0.1 comes out as "0.1" and 0.00001 as "1e-05"; 32
    // characters hold the longest such form.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

std::string trimmed(std::string text)
{
    // Strips only spaces, and only at both ends: "  5 ms " becomes "5 ms"; an empty text or one of
    // spaces alone gives "".
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

const char* unitOf(const kv::DeviceRecord& r, int channel)
{
    // For channel 2 the range kind also depends on its input mode; the return after the switch
    // covers a value outside the three named kinds.
    switch (kv::rangeKindOf(channel, r.ch2InputMode)) {
    case kv::RangeKind::volts: return "V";
    case kv::RangeKind::ohm: return "ohm";
    case kv::RangeKind::current: return "A";
    }
    return "V";
}

template <size_t N>
const char* labelOf(const char* const (&labels)[N], int index)
{
    // N comes from the array's type, so the valid indices are 1 to N-1.
    return index >= 1 && size_t(index) < N ? labels[index] : "?";
}

// Pads 0 to 9 to two digits ("07"); negatives and larger numbers come out unchanged, so 123 stays
// "123".
std::string twoDigits(int v) { return (v < 10 && v >= 0 ? "0" : "") + std::to_string(v); }

void putLe(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    // Least significant byte first: 0x12345678 with 4 bytes gives 78 56 34 12, and with 2 bytes
    // only 78 56.
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

void putTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

} // namespace

// Builds the whole text in one string, which runExport writes unchanged; recordColumn is "N," for
// record >= 0, so every data line starts with the record number.
std::string csvOf(const kv::StoredPair& p, const std::string& source, int record, bool header)
{
    const kv::DeviceRecord& r = p.record;
    const bool spectrum = p.device == kv::DeviceKind::Spectrum;
    const std::string recordColumn = record >= 0 ? std::to_string(record) + "," : "";
    std::string s;
    if (header) {
        // The names first: numpy's genfromtxt(names=True) and spreadsheets take them from the first line,
        // and readers that skip "#" lines skip the description after it.
        s += std::string(record >= 0 ? "record," : "") + "index," + (spectrum ? "frequency_Hz" : "time_s") + ",ch1_" + unitOf(r, 1) +
             ",ch2_" + unitOf(r, 2) + "\n";
        s += "# kv520 measurement " + source + "\n";
        s += std::string("# device: ") + kDeviceNames[int(p.device)] + "\n";
        s += std::string("# channels: 2; channel mode ") + labelOf(kChannelModes, r.channelMode) + "\n";
        s += std::string("# units: ") + (spectrum ? "Hz" : "s") + "," + unitOf(r, 1) + "," + unitOf(r, 2) + "\n";
        s += std::string(spectrum ? "# frequency step: " : "# sample interval: ") + exact(p.step) + (spectrum ? " Hz\n" : " s\n");
        // The last index is firstIndex plus the count minus 1, so 500 samples from index -100 run
        // to 399; for TRANS the note about index 0 is left off.
        s += "# samples: " + std::to_string(p.samples.size()) + ", index " + std::to_string(p.firstIndex) + " to " +
             std::to_string(p.firstIndex + int(p.samples.size()) - 1) + (p.device == kv::DeviceKind::Trans ? "" : ", index 0 the trigger point") + "\n";
        // fullScale and scale are indexed from 0, but couplingAc by the channel number itself,
        // hence c - 1 beside c.
        for (int c = 1; c <= 2; ++c)
            s += "# channel " + std::to_string(c) + ": range full scale " + exact(p.fullScale[c - 1]) + " " + unitOf(r, c) +
                 ", " + exact(p.scale[c - 1]) + " " + unitOf(r, c) + " per count, zero count " + std::to_string(p.zero) +
                 ", coupling " + (r.couplingAc[c] ? "AC" : "DC") + "\n";
        switch (p.device) {
        case kv::DeviceKind::Live:
        case kv::DeviceKind::Hold:
            // The time base is clamped to 1..18 before it indexes the label table; the label is
            // trimmed and converted from code page 437 to UTF-8.
            s += "# time base: " + pc::cp437ToUtf8(trimmed(kv::tables.timePerDivLabel[size_t(std::clamp<int>(r.lastTimeBase, 1, 18))])) + "/div\n";
            // slopeBoth wins over slopePositive.
            s += "# trigger source " + std::to_string(r.triggerSource) + ", slope " + (r.slopeBoth ? "both" : r.slopePositive ? "rising" : "falling") + "\n";
            break;
        case kv::DeviceKind::Spectrum:
            s += std::string("# spectrum of ") + (r.spectrumFromHold ? "the HOLD record" : "a measured record") +
                 ", linear amplitudes\n";
            break;
        case kv::DeviceKind::Trans:
            s += std::string("# recorder mode ") + labelOf(kTransModes, r.transMode) + ", sample time " +
                 exact(double(r.sampleTime)) + " s\n";
            break;
        case kv::DeviceKind::Volt: break;
        }
        s += "# measured " + twoDigits(r.measuredDate[1]) + "-" + twoDigits(r.measuredDate[2]) + "-" + twoDigits(r.measuredDate[3]) +
             " " + twoDigits(r.measuredTime[1]) + ":" + twoDigits(r.measuredTime[2]) + ":" + twoDigits(r.measuredTime[3]) + "\n";
    }
    for (size_t i = 0; i < p.samples.size(); ++i) {
        const int index = p.firstIndex + int(i);
        // The first value is index times step, and each channel value is (count - zero) times that
        // channel's units per count: with zero 128, scale 0.0625 and count 160, the value is 32 ×
        // 0.0625 = 2; at index -3 with step 0.001, the time is -0.003.
        s += recordColumn + std::to_string(index) + "," + exact(index * p.step) + "," + exact((p.samples[i].channel1 - p.zero) * p.scale[0]) +
             "," + exact((p.samples[i].channel2 - p.zero) * p.scale[1]) + "\n";
    }
    return s;
}

// An empty result means failure, with the reason in error; a success is never empty, because the
// headers are written even for a pair without samples.
std::vector<uint8_t> wavOf(const kv::StoredPair& p, const std::string& source, std::string& error)
{
    std::vector<uint8_t> out;
    if (p.device == kv::DeviceKind::Spectrum) {
        error = "a spectrum is no waveform: export it as CSV";
        return out;
    }
    // Written as !(step > 0) so that zero, negative and NaN intervals are all refused before 1 /
    // step is taken.
    if (!(p.step > 0)) {
        error = "the pair names no sample interval";
        return out;
    }
    // 1 / step rounded to the nearest hertz, at least 1: 0.0004 s gives 2500 Hz, while 3 s gives
    // 0.33, which rounds to 0 and is raised to 1.
    const uint32_t rate = uint32_t(std::clamp(std::lround(1 / p.step), 1L, long(UINT32_MAX)));
    std::string comment = "kv520 " + std::string(kDeviceNames[int(p.device)]) + " " + source + "; sample interval " +
                          exact(p.step) + " s; full scale (sample value 32768):";
    for (int c = 1; c <= 2; ++c)
        comment += " channel " + std::to_string(c) + " " + exact(p.fullScale[c - 1]) + " " + unitOf(p.record, c) + (c == 1 ? "," : "");
    // The comment is NUL-terminated and padded to an even length, as RIFF chunks are: 100
    // characters plus the NUL make 101 bytes, padded to 102.
    comment += '\0';
    if (comment.size() % 2) comment += '\0';
    // The LIST payload is the "INFO" tag (4 bytes), the ICMT tag and size (8 bytes) and the padded
    // comment.
    const uint32_t listSize = 4 + 8 + uint32_t(comment.size());
    const uint32_t dataSize = uint32_t(p.samples.size() * 4);
    putTag(out, "RIFF");
    // The RIFF size counts everything after its own 8 bytes: "WAVE" plus each chunk's 8-byte
    // header and payload.
    putLe(out, 4 + (8 + 16) + (8 + listSize) + (8 + dataSize), 4);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    // The fmt payload is 16 bytes: format 1, 2 channels, the rate, bytes per second (rate × 4),
    // block alignment 4 and 16 bits per sample.
    putLe(out, 16, 4);
    putLe(out, 1, 2); // PCM
    putLe(out, 2, 2);
    putLe(out, rate, 4);
    putLe(out, rate * 4, 4);
    putLe(out, 4, 2);
    putLe(out, 16, 2);
    putTag(out, "LIST");
    putLe(out, listSize, 4);
    putTag(out, "INFO");
    putTag(out, "ICMT");
    putLe(out, uint32_t(comment.size()), 4);
    out.insert(out.end(), comment.begin(), comment.end());
    putTag(out, "data");
    putLe(out, dataSize, 4);
    for (const kv::SamplePair& s : p.samples)
        for (int16_t count : {s.channel1, s.channel2}) putLe(out, uint16_t(int16_t((count - p.zero) * 16)), 2);
    return out;
}

// Each call builds its own clock, machine and DOS, installs that machine only for the read, and
// uninstalls it while it still exists; the pair is returned by value.
kv::StoredPair readPairFile(const std::string& pathWithoutExtension)
{
    const fs::path path(pathWithoutExtension);
    pc::VirtualClock clock;
    pc::Machine machine(clock);
    auto dos = std::make_shared<pc::Dos>(clock);
    dos->mapDrive('C', path.parent_path());
    dos->setCurrentDrive('C');
    machine.dos = dos;
    pc::install(&machine);
    // The label tables are built before the read; csvOf later takes its time-base label from
    // kv::tables.
    kv::buildLabelTables();
    kv::StoredPair pair = kv::readStoredPair("C:\\" + path.filename().string());
    pc::install(nullptr);
    return pair;
}

// Later options win, so "--wav --csv" writes CSV and a second -o replaces the first; a lone "-" is
// not an option, so it is taken as the input.
int runExport(const std::vector<std::string>& args)
{
    const std::string usage = "usage: kv520 export NAME.DAT [--csv|--wav] [-o OUT]";
    std::string input, output;
    bool wav = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--csv") wav = false;
        else if (a == "--wav") wav = true;
        else if (a == "-o" || a == "--output") {
            if (i + 1 >= args.size()) {
                std::cerr << "kv520: export: " << a << " needs a file\n" << usage << "\n";
                return 2;
            }
            output = args[++i];
        } else if (a.rfind("-", 0) == 0 && a != "-") {
            std::cerr << "kv520: export: unknown option '" << a << "'\n" << usage << "\n";
            return 2;
        } else if (input.empty()) {
            input = a;
        } else {
            std::cerr << "kv520: export: one pair at a time\n" << usage << "\n";
            return 2;
        }
    }
    if (input.empty()) {
        std::cerr << usage << "\n";
        return 2;
    }
    // The pair is read where it lies, through DOS as the program reads it: its directory becomes drive C:.
    fs::path path = fs::absolute(input);
    std::string ext = path.extension().string();
    // The comparison ignores case, so "run.dat" and "RUN.DAT" both lose their extension, while any
    // other extension stays part of the name.
    for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (ext == ".DAT") path.replace_extension();
    const kv::StoredPair pair = readPairFile(path.string());
    const std::string source = path.string() + ".DAT";
    if (!pair.error.empty()) {
        std::cerr << "kv520: export: " << source << ": " << pair.error << "\n";
        return 5;
    }
    std::string bytes;
    if (wav) {
        std::string error;
        const std::vector<uint8_t> file = wavOf(pair, path.filename().string() + ".DAT", error);
        if (file.empty()) {
            std::cerr << "kv520: export: " << source << ": " << error << "\n";
            return 5;
        }
        bytes.assign(file.begin(), file.end());
    } else {
        bytes = csvOf(pair, path.filename().string() + ".DAT");
    }
    if (output == "-") {
        std::cout << bytes << std::flush;
        return std::cout ? 0 : 5;
    }
    // By default the output lies beside the pair, with the same name plus .wav or .csv.
    if (output.empty()) output = path.string() + (wav ? ".wav" : ".csv");
    // Binary mode keeps the WAV bytes and the CSV line ends exactly as built; trunc replaces an
    // existing file.
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Closing before the check lets a failure in the final flush show in the stream state.
    out.close();
    if (!out) {
        std::cerr << "kv520: export: cannot write " << output << "\n";
        return 5;
    }
    return 0;
}

} // namespace host
