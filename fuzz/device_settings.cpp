// Device settings files (.GEG): the first byte picks the device that reads the file (LIVE ... TRANS), the
// rest is the file, which goes into that device's record alone; the device's screen is then built anew
// from the record with its crosshair moved.
#include "files/settings_files.h"
#include "program_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    kvfuzz::FuzzMachine& m = kvfuzz::machine();
    const auto kind = kv::DeviceKind(1 + data[0] % 5);
    m.showDevice(kind);
    m.writeFile("FUZZ.GEG", data + 1, size - 1);
    kv::readDeviceSettings("C:\\FUZZ");
    m.showDevice(kind);
    return 0;
}
