// The drawing primitives of the program: plane selection, direct pixel and area writes, and labels.
#pragma once
#include <string_view>

namespace kv {

// Plane selection for the plane-per-layer scheme; callers select a plane only while colourDisplay is
// set and select all planes again before they return, so that library drawing reaches every plane.
// None of them changes the graphics library's state.
void selectChannel1Plane(); // writes plane 0, reads plane 0
void selectChannel2Plane(); // writes plane 1, reads plane 1
void selectCursorPlane();   // writes plane 3, reads plane 3
void selectAllPlanes();     // writes every plane; the plane read stays as it was

// The library's put-pixel in the current drawing colour.
void plotPixel(int x, int y);

// Toggles every pixel of the rectangle directly in video memory, in the planes selected. Corners in any
// order; clipped to the screen. Each plane selected is toggled on its own, so a layer keeps its pixels
// where another layer's are inverted.
void invertArea(int x1, int y1, int x2, int y2);
// invertArea in the crosshair's plane when colourDisplay is set, else in all planes. The crosshair is
// drawn with it.
void invertCursorArea(int x1, int y1, int x2, int y2);
// XORs the rectangle with the foreground against the background (library lines, all planes), corners in
// any order, clipped to the screen; then copy mode and the foreground colour again. Selection highlights
// use it: doing it twice removes it.
void xorBar(int x1, int y1, int x2, int y2);

// Writes a text in the 8×8 font with the library's justification (horizontal 0 left, 1 centre, 2 right;
// vertical 0 bottom, 1 centre, 2 top) over its own box, which it clears first: left x … x + 8n − 1,
// centre x − 4n … x + 4n, right x − 8n − 2 … x − 1; bottom y − 8 … y − 1, centre y − 4 … y + 3, top
// y … y + 7. With the drawing colour equal to the background index the box is filled and the text drawn
// in the background colour (an inverted label); otherwise the text is drawn in the foreground colour on
// a cleared box. A cursor near the box is taken off and put back. The drawing colour and justification
// are left as they were. A shorter text over a longer one must be padded with blanks by the caller.
void writeLabel(int horizontal, int vertical, int x, int y, std::string_view text);

// The box writeLabel clears for a text of n characters (before clipping to the screen).
struct LabelBox {
    int left, top, right, bottom;
};
LabelBox labelBox(int horizontal, int vertical, int x, int y, int n);

} // namespace kv
