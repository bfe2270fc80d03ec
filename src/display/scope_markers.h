// The small markers around the graticule: trace positions, trigger levels, the X-Y position and the
// magnified window.
#pragma once
#include <cstdint>

#include "model/shared_state.h"

namespace kv {

struct DeviceRecord;

// Columns of the four markers at the graticule's sides, one per movable item (1 … 4).
inline constexpr int kLevelMarker1X = 59;    // item 1: level of channel 1, points right
inline constexpr int kPositionMarker1X = 64; // item 2: position of channel 1 (X-Y PLOT: Y position), points right
inline constexpr int kPositionMarker2X = 573; // item 3: position of channel 2, points left
inline constexpr int kLevelMarker2X = 578;   // item 4: level of channel 2, points left
inline constexpr int16_t kChannelModeXyPlot = 6;

enum class MarkerShape : uint8_t {
    pointsRight, // columns x … x + 3 of heights 7, 5, 3, 1 centred on row y
    pointsLeft,  // columns x … x + 3 of heights 1, 3, 5, 7 centred on row y
    pointsUp,    // rows y … y + 3 of widths 1, 3, 5, 7 centred on column x
};

// Draws one marker in the foreground colour, or erases it by clearing its bounding block.
void drawMarker(MarkerShape shape, int x, int y, bool erase);

// The row (side markers) of an item of a record: the graticule centre plus the item's position.
int markerRow(const DeviceRecord& record, int item);

// The position markers of a record as the device shows them: the inner two always, the outer two (trigger
// levels) for LIVE and HOLD, the X position under the graticule in X-Y PLOT. Nothing for VOLT. Called by
// the device switch and by whatever moves a position.
void drawPositionMarkers(DeviceKind device, const DeviceRecord& record);
void erasePositionMarkers(DeviceKind device, const DeviceRecord& record);
// Inverts the marker of item 1 … 4 (the one being moved); a second call removes the highlight.
void highlightMarker(const DeviceRecord& record, int item);

// The window marker under the graticule: where the magnified part lies in the record's page (two small
// triangles joined by a line). Not shown in X-Y PLOT.
void drawWindowMarker(const DeviceRecord& record);
void eraseWindowMarker(const DeviceRecord& record);

} // namespace kv
