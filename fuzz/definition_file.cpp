// KV520.DEF: the definition file's text as the program reads it at start-up, over the values a missing
// file gives; then every device shown, and the device menu opened at the place the file gives its popup
// and left with Esc.
#include "files/settings_files.h"
#include "program_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvfuzz::FuzzMachine& m = kvfuzz::machine();
    kv::graphicsState = m.startGraphics;
    kv::applyDefinitionDefaults();
    kv::readDefinitionFileText(std::string_view(reinterpret_cast<const char*>(data), size));
    m.showEveryDevice();
    m.fallback = {27, 0x01};
    kv::deviceMenu(0);
    return 0;
}
