// Storage of the shared globals and the preferences.
#include "model/preferences.h"
#include "model/shared_state.h"

namespace kv {

SharedState shared;
Preferences preferences;

} // namespace kv
