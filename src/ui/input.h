// The result of an input poll and the state of the mouse: one global record each.
#pragma once
#include <cstdint>
#include <vector>

namespace kv {

// The key of the last poll; reset by every keyboard read.
struct InputState {
    uint8_t key = 255;      // the key of this poll; 255 = no key
    bool extended = false;  // the key came as 0 then a scan code; key holds the scan code
    bool shift = false;     // a Shift key was down when the key was read
    bool ctrl = false;      // Ctrl was down when the key was read
    bool alt = false;       // Alt was down when the key was read
    bool fromMouse = false; // the key was produced by a mouse button press
};

// A position and button value read from the mouse driver.
struct MouseSample {
    int16_t buttons = 0; // 1 left, 2 right, 4 middle
    int16_t x = 0;       // screen pixels
    int16_t y = 0;       // screen pixels
};

struct MouseState {
    bool present = false;            // a mouse driver answered at start-up
    bool pointerOn = false;          // the mouse cursor is in use (after the first movement)
    bool cursorHidden = false;       // the cursor is not on the screen at this moment
    MouseSample current;             // last position and button value read from the driver
    MouseSample drawn;               // where the cursor was last drawn; reference for arrow-key movement
    std::vector<uint8_t> background; // the saved 11 x 11 screen area under the drawn cursor
};

inline InputState inputState; // the single result of the input polls
inline MouseState mouseState; // the single mouse state

} // namespace kv
