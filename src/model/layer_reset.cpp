// The reset of this layer's records.
#include "model/layer_reset.h"

#include "model/not_built.h"
#include "model/preferences.h"
#include "model/shared_state.h"

namespace kv {

void resetModelLayer()
{
    notBuilt = NotBuiltState{};
    preferences = Preferences{};
    shared = SharedState{};
}

} // namespace kv
