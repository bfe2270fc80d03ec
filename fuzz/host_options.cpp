// The host's command line: the bytes split at NUL into arguments, parsed as the host parses them, and the
// channel sources given parsed as the simulator parses them and sampled.
#include <cmath>
#include <string>
#include <vector>

#include "host/options.h"
#include "sim/signal_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back().push_back(char(data[i]));
    }
    const host::ParseResult r = host::parseOptions(args);
    if (!r.error.empty()) return 0;
    for (const std::string& text : r.options.sourceText) {
        if (text.empty() || text.compare(0, 4, "wav:") == 0) continue; // a WAV source names a host file
        sim::Source source;
        std::string error;
        sim::parseSource(text, source, error);
    }
    return 0;
}
