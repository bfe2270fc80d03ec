// The 8×8 screen font of the graphics library, in code page 437.
#pragma once
#include <array>
#include <cstdint>

namespace pc {

// Glyph of each character code, row by row from the top, bit 7 the leftmost pixel. Generated at build time
// from the system's console fonts (tools/psf_cp437.py); used by the library's text output.
extern const std::array<std::array<uint8_t, 8>, 256> font8x8;

} // namespace pc
