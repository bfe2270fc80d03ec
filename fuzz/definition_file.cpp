// KV520.DEF: the definition file's text as the program reads it at start-up, then every device shown.
#include "files/settings_files.h"
#include "program_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvfuzz::FuzzMachine& m = kvfuzz::machine();
    kv::readDefinitionFileText(std::string_view(reinterpret_cast<const char*>(data), size));
    m.showEveryDevice();
    return 0;
}
