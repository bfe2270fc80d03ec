// Settings files (.SET): loaded as at start-up, then every device shown in turn with its crosshair moved.
#include "files/settings_files.h"
#include "program_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvfuzz::FuzzMachine& m = kvfuzz::machine();
    m.writeFile("FUZZ.SET", data, size);
    kv::restoreSettingsFile("C:\\FUZZ.SET");
    m.showEveryDevice();
    return 0;
}
