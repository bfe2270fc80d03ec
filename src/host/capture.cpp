// kv520 capture: the headless program measuring HOLD records or a VOLT log into a scratch drive, handed
// out as CSV or as the log.
#include "host/capture.h"

#include <stdlib.h>

#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "files/settings_files.h"
#include "host/export.h"
#include "host/options.h"
#include "host/run.h"
#include "model/record_defaults.h"
#include "platform/video.h"

namespace host {

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: kv520 capture HOLD|VOLT|SETTINGS.SET [--records N | --duration SECONDS] [--every SECONDS]\n"
    "                     [-o OUT] [--keep DIR] [host options: --instrument, --ch1, --ch2, ...]\n";
// A capture of records ends at the latest after a day of virtual time, or when no new record has come for
// ten minutes (the slowest time base takes a minute a record).
constexpr long kLongestCaptureSeconds = 24 * 3600;
constexpr uint64_t kPatienceUs = 600'000'000;

std::string fileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool positiveNumber(const std::string& text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == 0 && std::isfinite(value) && value > 0;
}

// The readings of a VOLT log: the lines after its column line.
int readingsOf(const std::string& log)
{
    const size_t columns = log.find("DATE     TIME");
    if (columns == std::string::npos) return 0;
    int lines = 0;
    for (size_t at = log.find('\n', columns); at != std::string::npos && at + 1 < log.size(); at = log.find('\n', at + 1))
        ++lines;
    return lines;
}

} // namespace

int runCapture(const std::vector<std::string>& args)
{
    if (args.empty() || args[0].rfind("-", 0) == 0) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string what = args[0];
    long records = 0;
    double durationS = 0, everyS = 0;
    std::string output = "-", keep;
    std::vector<std::string> hostArgs;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        double number = 0;
        if (a == "--records") {
            if (!hasValue || !positiveNumber(args[i + 1], number) || number != std::floor(number) || number > 999) {
                std::cerr << "kv520: capture: --records needs a number from 1 to 999\n";
                return 2;
            }
            records = long(number);
            ++i;
        } else if (a == "--duration" || a == "--every") {
            if (!hasValue || !positiveNumber(args[i + 1], number)) {
                std::cerr << "kv520: capture: " << a << " needs a number of seconds\n";
                return 2;
            }
            (a == "--duration" ? durationS : everyS) = number;
            ++i;
        } else if (a == "-o" || a == "--keep") {
            if (!hasValue) {
                std::cerr << "kv520: capture: " << a << " needs a path\n";
                return 2;
            }
            (a == "-o" ? output : keep) = args[++i];
        } else {
            hostArgs.push_back(a);
        }
    }
    ParseResult parsed = parseOptions(hostArgs);
    if (!parsed.error.empty()) {
        std::cerr << "kv520: capture: " << parsed.error << "\n";
        return 2;
    }
    Options o = parsed.options;
    if (o.headless || !o.scriptPath.empty() || !o.monkey.empty() || !o.programParameters.empty() || o.showHelp || o.showVersion) {
        std::cerr << "kv520: capture: runs headless with a script of its own; give host options only\n" << kUsage;
        return 2;
    }
    if (records > 0 && durationS > 0) {
        std::cerr << "kv520: capture: --records or --duration, not both\n";
        return 2;
    }

    // The device and the records it starts with: the settings file's, or the devices' defaults. The program
    // loads the records from parameter 1 and starts the device parameter 2 names.
    std::string device = what;
    for (char& c : device) c = char(std::toupper(static_cast<unsigned char>(c)));
    const pc::VideoMode* mode = pc::detectedVideoMode(pc::Adapter::vga);
    const int16_t centreRow = mode && mode->height < 300 ? 60 : 128;
    std::array<kv::DeviceRecord, 5> recordSet;
    for (int d = 1; d <= 5; ++d) kv::applyDeviceDefaults(kv::DeviceKind(d), recordSet[size_t(d - 1)], centreRow, "C:\\KV520\\");
    if (device != "HOLD" && device != "VOLT") {
        const std::string image = fileText(what);
        if (image.size() != kv::kSettingsFileSize) {
            std::cerr << "kv520: capture: " << what << " is neither HOLD, VOLT nor a settings file\n";
            return 2;
        }
        for (size_t d = 0; d < 5; ++d) {
            kv::RecordImage bytes;
            std::copy(image.begin() + long(d * kv::kRecordSize), image.begin() + long((d + 1) * kv::kRecordSize), bytes.begin());
            recordSet[d] = kv::readRecordImage(bytes);
        }
        const int16_t current = recordSet[0].savedCurrentDevice;
        device = current == int16_t(kv::DeviceKind::Hold) ? "HOLD" : current == int16_t(kv::DeviceKind::Volt) ? "VOLT" : "";
        if (device.empty()) {
            std::cerr << "kv520: capture: " << what << " is a settings file of another device; capture measures HOLD records and VOLT logs\n";
            return 2;
        }
    }
    const bool hold = device == "HOLD";
    if (!hold && durationS <= 0) {
        std::cerr << "kv520: capture: a VOLT log needs --duration SECONDS\n";
        return 2;
    }
    if (hold && records == 0 && durationS <= 0) records = 1;

    // What the program writes goes to a scratch drive of its own, not into the data home.
    char tmpl[] = "/tmp/kv520-capture-XXXXXX";
    if (!mkdtemp(tmpl)) {
        std::cerr << "kv520: capture: no scratch directory\n";
        return 5;
    }
    const fs::path scratch = tmpl;
    char letter = 'Z';
    while (letter > 'D' && o.drives.count(letter)) --letter;
    o.drives[letter] = scratch.string();
    const std::string drive = std::string(1, letter) + ":\\";
    recordSet[size_t(int(kv::DeviceKind::Hold) - 1)].autoDiskWriting = 1;
    const auto image = kv::settingsFileImage({&recordSet[0], &recordSet[1], &recordSet[2], &recordSet[3], &recordSet[4]},
                                             int16_t(hold ? kv::DeviceKind::Hold : kv::DeviceKind::Volt));
    std::ofstream(scratch / "CAPTURE.SET", std::ios::binary).write(reinterpret_cast<const char*>(image.data()), long(image.size()));

    const long waitS = durationS > 0 ? long(std::ceil(durationS)) : kLongestCaptureSeconds;
    std::string script;
    if (hold) {
        // START with a file name: the automatic disk writing runs at once and numbers its records REC0, REC1 ...
        o.programParameters = {drive + "CAPTURE.SET", "HOLD", "START", drive + "REC"};
        script = "wait " + std::to_string(waitS) + " s\nkey esc\nwait 200 ms\nquit\n";
    } else {
        // VOLT in the advanced menu: the third key row holds ACQUIRE TO (first) and TIME (second), whose
        // entry takes the acquire time; ACQUIRE TO's first item logs to the file typed.
        o.programParameters = {drive + "CAPTURE.SET", "VOLT"};
        script = "wait 4 s\n";
        if (everyS > 0) {
            char every[32];
            std::snprintf(every, sizeof every, "%g", everyS);
            script += "key down\nkey down\nkey right\nkey enter\ntype " + std::string(every) + "\nkey enter\nwait 100 ms\nkey left\n";
        } else {
            script += "key down\nkey down\n";
        }
        script += "key enter\nkey enter\ntype " + drive + "VOLT.LOG\nkey enter\n";
        script += "wait " + std::to_string(waitS) + " s\nkey esc\nwait 200 ms\nquit\n";
    }
    const fs::path scriptPath = scratch / "capture.script";
    std::ofstream(scriptPath) << script;
    o.headless = true;
    o.scriptPath = scriptPath.string();

    // The last record's companion is written after its data: with it the capture has what it asked for.
    // Records that stop coming (no instrument, no trigger) end it after a while without a new one.
    unsigned calls = 0;
    long seen = 0;
    uint64_t lastNewUs = 0;
    std::function<bool(uint64_t)> enough;
    if (hold && records > 0)
        enough = [&](uint64_t nowUs) {
            if (++calls % 64 != 0) return false;
            while (seen < records && fs::exists(scratch / ("REC" + std::to_string(seen) + ".GEG"))) {
                ++seen;
                lastNewUs = nowUs;
            }
            return seen == records || nowUs - lastNewUs > kPatienceUs;
        };
    const int status = runProgram(o, enough);

    // The records written, in order, as one table; or the log.
    std::string table;
    int measured = 0;
    if (hold) {
        for (long k = 0; k < 999 && (records == 0 || k < records); ++k) {
            const fs::path pairPath = scratch / ("REC" + std::to_string(k));
            if (!fs::exists(pairPath.string() + ".GEG")) break;
            const kv::StoredPair pair = readPairFile(pairPath.string());
            if (!pair.error.empty()) {
                std::cerr << "kv520: capture: record " << k << ": " << pair.error << "\n";
                break;
            }
            table += csvOf(pair, "HOLD record " + std::to_string(k), int(k), k == 0);
            ++measured;
        }
    } else {
        table = fileText(scratch / "VOLT.LOG");
        measured = readingsOf(table);
    }
    bool written = true;
    if (output == "-") {
        std::cout << table << std::flush;
        written = bool(std::cout);
    } else if (measured > 0) {
        std::ofstream out(output, std::ios::binary | std::ios::trunc);
        out << table;
        out.close();
        written = bool(out);
    }
    if (!written) std::cerr << "kv520: capture: cannot write " << output << "\n";
    // The files behind what was handed out: the pairs of the records in the table, or the log.
    if (!keep.empty()) {
        std::error_code ec;
        fs::create_directories(keep, ec);
        std::vector<std::string> names;
        if (hold)
            for (int k = 0; k < measured; ++k)
                for (const char* ext : {".DAT", ".GEG"}) names.push_back("REC" + std::to_string(k) + ext);
        else if (measured > 0) names.push_back("VOLT.LOG");
        for (const std::string& name : names)
            if (!fs::copy_file(scratch / name, fs::path(keep) / name, fs::copy_options::overwrite_existing, ec)) {
                std::cerr << "kv520: capture: cannot keep " << name << " in " << keep << "\n";
                written = false;
                break;
            }
    }
    std::error_code ec;
    fs::remove_all(scratch, ec);
    if (!written) return 5;
    if (status != 0) return status;
    const bool complete = hold ? (records > 0 ? measured == records : measured > 0) : measured > 0;
    std::cerr << "kv520: capture: " << measured << (hold ? " HOLD record" : " VOLT reading") << (measured == 1 ? "" : "s")
              << (complete ? "" : ", not what was asked") << "\n";
    return complete ? 0 : kNothingMeasured;
}

} // namespace host
