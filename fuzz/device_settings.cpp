// Device settings files (.GEG): the first byte picks the device that reads the file (LIVE ... TRANS), the
// rest is the file, which goes into that device's record alone. A refused file must change no record; a
// taken one has the device's screen built anew from the record, its crosshair moved.
#include "files/settings_files.h"
#include "program_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    kvfuzz::FuzzMachine& m = kvfuzz::machine();
    const auto kind = kv::DeviceKind(1 + data[0] % 5);
    m.keepShowing(kind);
    m.writeFile("FUZZ.GEG", data + 1, size - 1);
    const kvfuzz::Records before = kvfuzz::takeRecords();
    if (kv::readDeviceSettings("C:\\FUZZ").accepted)
        m.showDevice(kind);
    else
        kvfuzz::requireUnchanged(before, "the device settings reader");
    return 0;
}
