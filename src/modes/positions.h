// Trace positions, markers, paging, zoom and the mouse on the measuring screen (not built yet).
#pragma once

namespace kv {

// The hit test of a left press on the measuring screen: markers, view bar, crosshair, then the mouse areas.
void mouseClick();
// "+" and "-": the vertical, horizontal and page steps.
void stepSizeKey(int key);
// Keypad digits with the crosshair off: trace positions and markers.
void positionKey(int key);
// Home, End, PgUp, PgDn: the view over a long record.
void pagingKey(int key);
// Keeps the selected marker item within low … high.
void limitMarkerItem(int low, int high);
// ZOOM.
void chooseZoom();

} // namespace kv
