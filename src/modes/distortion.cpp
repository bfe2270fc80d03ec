// Harmonic distortion of both channels from the spectra (not built yet).
#include "modes/distortion.h"

#include "model/not_built.h"

namespace kv {

void distortion() { reportNotBuilt("distortion"); }

} // namespace kv
