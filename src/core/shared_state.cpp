// Storage of the shared globals.
#include "core/shared_state.h"

namespace kv {

SharedState shared;

} // namespace kv
