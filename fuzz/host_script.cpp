// The headless host's script: parsed as the host parses it.
#include <string>

#include "host/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const host::Script s = host::parseScript(std::string(reinterpret_cast<const char*>(data), size));
    if (!s.error.empty() && s.error.compare(0, 5, "line ") != 0) __builtin_trap(); // a message names its line
    return 0;
}
