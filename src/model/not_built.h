// Entry points of parts still to be built live in the folder that will own them, with their final
// header, and report each call here, so that what is missing stays visible and tests see them called.
#pragma once
#include <string_view>

namespace kv {

struct NotBuiltState {
    void (*observer)(std::string_view entryPoint) = nullptr; // null in the program; tests watch the calls
};
extern NotBuiltState notBuilt;

// Called by every entry point not built yet, with its name and, after a blank, its arguments.
void reportNotBuilt(std::string_view entryPoint);

} // namespace kv
