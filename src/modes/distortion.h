// Harmonic distortion of both channels from the spectra (not built yet).
#pragma once

namespace kv {

// DISTORTION of SPECTRUM.
void distortion();

} // namespace kv
