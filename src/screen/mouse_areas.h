// The table of mouse areas over the screen's labels: which area a click falls in.
#pragma once
#include <array>
#include <cstdint>

namespace kv {

inline constexpr int kMouseAreaCount = 27;
inline constexpr int16_t kOutOfReach = -10;

// Inclusive screen pixels; all four at kOutOfReach: no click reaches the area.
struct MouseArea {
    int16_t x1 = kOutOfReach, x2 = kOutOfReach, y1 = kOutOfReach, y2 = kOutOfReach;
    bool operator==(const MouseArea&) const = default;
};

struct MouseAreaState {
    std::array<MouseArea, kMouseAreaCount + 1> areas{}; // [1 … 27]; [0] unused
};

extern MouseAreaState mouseAreas;

// Area numbers with a meaning of their own.
namespace mouseArea {
inline constexpr int kCoupling1 = 1, kCoupling2 = 2;   // coupling texts of the channel labels
inline constexpr int kFirstUnit = 3, kLastUnit = 8;    // unit texts (VOLT: of displays 1 … 6)
inline constexpr int kRange1 = 9, kRange2 = 10;        // channel labels: input range
inline constexpr int kTimeBase = 11;                   // horizontal labels (X-Y PLOT: channel 1's range)
inline constexpr int kTitle = 12, kChannelMode = 13;   // title line: device, channel mode
inline constexpr int kFirstMeasure = 14, kLastMeasure = 19; // VOLT measurement names of displays 1 … 6
inline constexpr int kFirstSource = 20, kLastSource = 21;   // VOLT source names of displays 1, 2
inline constexpr int kXyCoupling = 26, kXyUnit = 27;   // X-Y PLOT: channel 1's coupling and unit below
} // namespace mouseArea

// Sets the areas of the current device; those of the VOLT meter headings (3 … 8, 14 … 21) are left to
// the meter screen, which sets them with setMouseArea. Called at the end of every device switch.
void setMouseAreas();
void setMouseArea(int area, int16_t x1, int16_t x2, int16_t y1, int16_t y2);

// The first area (in area order) holding (x, y), or 0.
int mouseAreaAt(int x, int y);

} // namespace kv
