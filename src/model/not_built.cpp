// The report of entry points not built yet.
#include "model/not_built.h"

namespace kv {

NotBuiltState notBuilt;

void reportNotBuilt(std::string_view entryPoint)
{
    if (notBuilt.observer) notBuilt.observer(entryPoint);
}

} // namespace kv
