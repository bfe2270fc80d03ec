// The reset of this layer's records.
#include "model/layer_reset.h"

#include "model/preferences.h"
#include "model/shared_state.h"

namespace kv {

void resetModelLayer()
{
    preferences = Preferences{};
    shared = SharedState{};
}

} // namespace kv
