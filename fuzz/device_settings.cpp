// Device settings files (.GEG): the first byte picks the device that reads the file (LIVE ... TRANS), the
// rest is the file; the device is then shown with its crosshair moved, and so is every other.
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
    m.showEveryDevice();
    return 0;
}
