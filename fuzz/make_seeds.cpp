// Writes the seed corpora from files the program itself writes: the definition file's text, a settings
// file, each device's settings file, each device's data file in both types with its companion, and the
// shipped help files, print font and guide in the forms the targets take them. Usage: fuzz_make_seeds DIR
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "files/data_files.h"
#include "files/settings_files.h"
#include "model/preferences.h"
#include "program_fuzz.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A file that cannot be opened gives an empty result.
Bytes readHost(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void writeSeed(const fs::path& dir, const std::string& name, const Bytes& b)
{
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Two bytes, low byte first, as the targets read data[0] | data[1] << 8; for example 300 gives
// 2Ch, 01h.
Bytes lengthOf(size_t n) { return {uint8_t(n & 0xFF), uint8_t(n >> 8 & 0xFF)}; }

} // namespace

int main(int argc, char** argv)
{
    // Takes three arguments: output directory, shipped assets and built files.
    if (argc != 4) return 2;
    const fs::path out = argv[1], assets = argv[2], built = argv[3];
    kvfuzz::FuzzMachine& m = kvfuzz::machine();
    const fs::path c = m.pc.driveC;

    const std::string def = kv::definitionFileText();
    writeSeed(out / "definition_file", "written.def", Bytes(def.begin(), def.end()));

    std::array<const kv::DeviceRecord*, 5> records{};
    for (int16_t d = 1; d <= 5; ++d) records[size_t(d - 1)] = &kv::recordOf(kv::DeviceKind(d));
    const auto set = kv::settingsFileImage(records, 3);
    writeSeed(out / "settings_file", "written.set", Bytes(set.begin(), set.end()));

    for (int16_t d = 1; d <= 5; ++d) {
        // Shown first, so the files written next are the ones this device writes.
        m.showDevice(kv::DeviceKind(d));
        kv::writeDeviceSettings("C:\\SEED");
        // Leading byte d - 1: the device settings target's 1 + (d - 1) % 5 picks device d again.
        writeSeed(out / "device_settings", "device" + std::to_string(d) + ".geg", Bytes{uint8_t(d - 1)} + readHost(c / "SEED.GEG"));
        for (int16_t format : {kv::kByteData, kv::kAsciiData}) {
            kv::preferences.dataFileFormat = format;
            // Removed so a device that writes no data file leaves an empty seed, not the previous
            // device's file.
            fs::remove(c / "SEED.DAT");
            kv::writeDataFile("C:\\SEED");
            const Bytes dat = fs::exists(c / "SEED.DAT") ? readHost(c / "SEED.DAT") : Bytes{};
            const Bytes geg = readHost(c / "SEED.GEG");
            // Bits as the data file target reads them: device, bit 3 ASCII, bit 4 companion
            // present, bit 5 settings read; device 3 in ASCII gives 2|8|16|32 = 58.
            const uint8_t pick = uint8_t((d - 1) | (format == kv::kAsciiData ? 8 : 0) | 16 | 32);
            writeSeed(out / "data_file", "device" + std::to_string(d) + (format == kv::kAsciiData ? "_ascii" : "_byte"),
                      Bytes{pick} + lengthOf(dat.size()) + dat + geg);
        }
    }

    const Bytes inf = readHost(assets / "KV520ENG.INF"), hlp = readHost(assets / "KV520ENG.HLP");
    // Index length, index, then text: the split the help target makes.
    writeSeed(out / "help_files", "shipped", lengthOf(inf.size()) + inf + hlp);
    writeSeed(out / "print_font", "shipped", Bytes{0} + readHost(built / "KV520.FNT"));
    writeSeed(out / "plotter_document", "guide.doc", readHost(built / "KV520.DOC"));
    return 0;
}
