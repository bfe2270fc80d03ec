// A channel's signal source as given with --ch1 and --ch2, parsed as the instrument model takes it.
#include <string>
#include <string_view>

#include "sim/signal_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (text.substr(0, 4) == "wav:") return 0; // a WAV source names a host file
    sim::Source source;
    std::string error;
    const bool accepted = sim::parseSource(text, source, error);
    if (accepted != error.empty()) __builtin_trap(); // refused exactly when there is a message
    return 0;
}
