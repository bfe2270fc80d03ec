// Measurement data files (.DAT) in both types, with and without the companion (.GEG). The first byte
// picks the device (bits 0-2), the type (bit 3), whether a companion is there (bit 4) and whether the
// settings are read with the data (bit 5); the next two bytes the length of the data file; the rest is the
// data file and then the companion. A refused file must change no record nor the data type; a taken one
// has the reading device's screen built anew, and HOLD's, whose time base the read may set.
#include "files/data_files.h"
#include "model/preferences.h"
#include "program_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) return 0;
    kvfuzz::FuzzMachine& m = kvfuzz::machine();
    const uint8_t pick = data[0];
    const auto kind = kv::DeviceKind(1 + (pick & 7) % 5);
    const size_t rest = size - 3;
    const size_t dataSize = std::min<size_t>(rest, size_t(data[1]) | size_t(data[2]) << 8);
    m.keepShowing(kind);
    kv::preferences.dataFileFormat = pick & 8 ? kv::kAsciiData : kv::kByteData;
    m.writeFile("FUZZ.DAT", data + 3, dataSize);
    if (pick & 16)
        m.writeFile("FUZZ.GEG", data + 3 + dataSize, rest - dataSize);
    else
        m.removeFile("FUZZ.GEG");
    const kvfuzz::Records before = kvfuzz::takeRecords();
    const int16_t formatBefore = kv::preferences.dataFileFormat;
    if (kv::readDataFile("C:\\FUZZ", (pick & 32) != 0).accepted) {
        m.showDevice(kind);
        if (kind != kv::DeviceKind::Hold) m.showDevice(kv::DeviceKind::Hold);
    } else {
        kvfuzz::requireUnchanged(before, "the data file reader");
        if (kv::preferences.dataFileFormat != formatBefore) {
            std::fprintf(stderr, "the data file reader refused the file but changed the data type\n");
            std::abort();
        }
    }
    return 0;
}
