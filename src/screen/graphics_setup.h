// Entering and leaving graphics mode, the colour table and palette, and colour or black-and-white display.
#pragma once
#include <array>
#include <cstdint>

namespace kv {

// The roles of the colour table, in the order the table and the settings files keep them.
enum class ColourRole : uint8_t { background = 0, foreground = 1, channel1 = 2, channel2 = 3, cursor = 4 };
inline constexpr int kColourRoles = 5;

// One role: a colour number of the colour menu (0 BLACK … 15 WHITE) and the offset added to it to give the
// value of the role's palette register.
struct ColourSetting {
    int16_t colour = 0;
    int16_t paletteOffset = 0;
    bool operator==(const ColourSetting&) const = default;
};
using ColourTable = std::array<ColourSetting, kColourRoles>;

// Palette register driven by each role: the background (pixel 0), the foreground (pixel 15, text and
// frames), plane 0 (channel 1), plane 1 (channel 2) and plane 3 (the crosshair).
inline constexpr std::array<int, kColourRoles> kRolePaletteRegister = {0, 15, 1, 2, 8};

// Library driver numbers the program tells apart.
inline constexpr int kDriverCga = 1, kDriverMcga = 2, kDriverEga = 3, kDriverEga64 = 4, kDriverEgaMono = 5,
                     kDriverIbm8514 = 6, kDriverHercules = 7, kDriverAtt400 = 8, kDriverVga = 9, kDriverPc3270 = 10;

struct GraphicsState {
    bool active = false;             // graphics mode is on; the exit procedure leaves it
    int16_t driver = 0;              // library driver number in use
    int16_t mode = 0;                // library mode number in use
    bool colourAvailable = false;    // a 16-colour EGA or VGA screen: the plane-per-layer scheme is possible
    bool colourDisplay = false;      // the plane-per-layer scheme is in use
    int16_t backgroundIndex = 0;     // colour index of the background
    int16_t foregroundIndex = 15;    // colour index of text, frames and graticule (the largest colour number)
    ColourTable colourTable{};       // the colours in force
    ColourTable savedColourTable{};  // the colour settings kept while black and white is shown
    uint8_t selectedPlanes = 0x0F;   // planes written, as last selected (sequencer map mask)
    uint8_t readPlane = 0;           // plane read, as last selected (graphics-controller read map)
};

extern GraphicsState graphicsState;

// Start-up (called once by the start-up before anything is drawn): registers the drivers and fonts,
// detects the adapter, sets the mode and the screen layout, the colour indices and the colour table. On
// failure it sets the exit message (3 driver error, 2 no usable adapter) and halts the program with
// exit code 1. Returns true when the screen is ready.
bool initGraphics();
// Graphics mode is on (the exit procedure asks before it leaves it).
bool graphicsActive();
// Leaves graphics for the text screen; called by the exit procedure.
void closeGraphics();
// Graticule height in pixels (256 on large screens, 120 on small ones).
int16_t graticuleHeight();
// Sets the viewport to the whole screen and clears it.
void clearWholeScreen();

// The start-up colour table: with colour, a light-green background with black text and blue, red and
// yellow layers; without, everything in the foreground index on the background index.
ColourTable startupColourTable(bool colourAvailable);
// The table black and white shows: the background index and, for every other role, the foreground index.
ColourTable blackAndWhiteTable();
// Writes every role's palette register; called after settings are loaded or colours are chosen.
void applyPalette();

} // namespace kv
