// Stand-ins the tests put behind the program's hooks report their calls here, so that a test can watch
// them with a function of its own (a lambda that keeps a log, or acts at the moment of the call).
#pragma once
#include <functional>
#include <string_view>

namespace kvtest {

inline std::function<void(std::string_view)>& standInWatcher()
{
    static std::function<void(std::string_view)> watcher;
    return watcher;
}

// Installs watcher (an empty one stops watching).
inline void observeStandIns(std::function<void(std::string_view)> watcher) { standInWatcher() = std::move(watcher); }

// Called by a stand-in with its name.
inline void standInCalled(std::string_view name)
{
    if (standInWatcher()) standInWatcher()(name);
}

} // namespace kvtest
