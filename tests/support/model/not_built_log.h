// Lets a test watch the calls of entry points not built yet with a function of its own (a lambda that
// keeps a log, or acts at the moment of the call).
#pragma once
#include <functional>
#include <string_view>

#include "model/not_built.h"

namespace kvtest {

inline std::function<void(std::string_view)>& notBuiltWatcher()
{
    static std::function<void(std::string_view)> watcher;
    return watcher;
}

// Installs watcher (an empty one stops watching).
inline void observeNotBuilt(std::function<void(std::string_view)> watcher)
{
    notBuiltWatcher() = std::move(watcher);
    kv::notBuilt.observer = nullptr;
    if (notBuiltWatcher()) kv::notBuilt.observer = [](std::string_view name) { notBuiltWatcher()(name); };
}

} // namespace kvtest
