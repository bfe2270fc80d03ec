// The reset of this layer's records.
#include "screen/layer_reset.h"

#include "screen/graphics_setup.h"
#include "screen/input.h"
#include "screen/mouse_areas.h"
#include "screen/screen_layout.h"

namespace kv {

// Puts every record of the screen layer back to its default-constructed value, so the graphics,
// layout, input, mouse, print-screen, hook and mouse-area state all start afresh.
void resetScreenLayer()
{
    graphicsState = GraphicsState{};
    screenLayout = ScreenLayout{};
    inputState = InputState{};
    mouseState = MouseState{};
    printScreenState = PrintScreenState{};
    inputHooks = InputHooks{};
    mouseAreas = MouseAreaState{};
}

} // namespace kv
