// Settings files (.SET): restored as at start-up. A refused file must change no record; a restored one is
// shown device by device, each with its crosshair moved.
#include "files/settings_files.h"
#include "program_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvfuzz::FuzzMachine& m = kvfuzz::machine();
    m.writeFile("FUZZ.SET", data, size);
    const kvfuzz::Records before = kvfuzz::takeRecords();
    if (kv::restoreSettingsFile("C:\\FUZZ.SET"))
        m.showEveryDevice();
    else
        kvfuzz::requireUnchanged(before, "the settings file reader");
    return 0;
}
