// The mouse: driver set-up, the self-drawn cursor, and moving the driver's pointer.
#pragma once
#include "screen/input.h"

namespace kv {

inline constexpr int kMouseCursorSize = 11; // the cursor is an 11 × 11 square with a cross inside
// The cross's centre, right of and below the square's corner (the position the driver reports): what
// the user points with.
inline constexpr int kMouseHotSpot = kMouseCursorSize / 2;

// Start-up, after graphics mode is set: detects the driver, sets its ranges, ratio, rate and starting
// position near the bottom left, and allocates the cursor's background. Without a driver, present stays
// false and every other mouse step does nothing.
void initMouse();
// Exit: resets the driver once more and frees the cursor's background.
void resetMouse();
// Draws the cursor at current (saving what lies under it); drawn becomes current. Only when the mouse is
// present and the pointer in use.
void showMouseCursor();
// Puts back what lay under the cursor at drawn. Only when the mouse is present and the pointer in use.
void hideMouseCursor();
// On: makes the cursor appear at current (nothing when it is already shown there). Off: takes it away.
void trackMouseCursor(bool on);
// Moves the driver's pointer to the sample's position.
void setMousePosition(const MouseSample& sample);
// The cursor is on the screen now.
bool mouseCursorOnScreen();
// Drawing code that touches the box (x1, y1)–(x2, y2) (x1 ≤ x2, y1 ≤ y2) calls this first: when the cursor
// is on the screen and near the box, it is taken away and true returned; putMouseCursorBack (that value)
// afterwards shows it again.
bool takeMouseCursorOff(int x1, int y1, int x2, int y2);
void putMouseCursorBack(bool taken);
// Reads the position and the buttons into current: the buttons value is the first of left, right, middle
// with a press not yet reported (a press is reported once), or 0; with a press, the position is where the
// pointer was when that button was last pressed.
void readMouseButtons();
// Driver units per screen pixel: 8 on the Hercules card, else 1.
int mouseUnitsPerPixel();

} // namespace kv
