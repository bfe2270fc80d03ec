// Trace positions, markers, paging, zoom and the mouse on the measuring screen of LIVE, HOLD, SPECTRUM
// and TRANS.
#pragma once
#include <cstdint>

#include "model/device_record.h"
#include "model/shared_state.h"

namespace kv {

// Module state that outlives one command.
struct PositionsState {
    int16_t selectedItem = 2; // item the position keys move: 1 level CH1, 2 position CH1, 3 position CH2, 4 level CH2
    int zoomItem = 2;         // the ZOOM popup's last choice: 1 FULL, 2 WINDOW
};
extern PositionsState positions;

// What the hit test asks of the program above it; set at start-up, may be null.
struct PositionHooks {
    bool (*runMouseArea)(int area) = nullptr; // runs the command of a mouse area of the labels
};
inline PositionHooks positionHooks;

// Start-up: item 2 selected, WINDOW offered first.
void resetPositions();

// The hit test of a left press on the measuring screen, called by the key dispatch for a mouse Enter: a
// marker (dragLevel), the view bar under the graticule (dragView), the X-Y position mark (dragXYPosition),
// the crosshair (dragCrosshair), else the mouse area of the labels under the pointer.
void mouseClick();
// "+" and "-": the vertical and horizontal steps (shared with the crosshair) and the page step of the record.
void stepSizeKey(int key);
// Keypad digits with the crosshair keys off: "2", "3", "8", "9", "7" move the selected item, "4" and "6"
// select another item (LIVE in X-Y PLOT: move the plot sideways).
void positionKey(int key);
// Home, End, PgUp, PgDn (scan codes): the view start and the page over a long record.
void pagingKey(int key);
// Keeps the selected marker item within low … high; the device switch and the channel settings call it.
void limitMarkerItem(int low, int high);
// ZOOM: FULL, or WINDOW with two points picked on the trace area.
void chooseZoom();

// The mouse drags; each runs while the left button stays held.
void dragLevel(int item);
void dragXYPosition();
void dragView();
void dragCrosshair();

// The record changes behind the commands, without drawing. pageBack and pageForward move the view of a
// device by step columns (PgDn and PgUp); the view position stays within the device's pages.
void pageBack(DeviceKind device, DeviceRecord& record, int step);
void pageForward(DeviceKind device, DeviceRecord& record, int step);
// The view position of TRANS's last page: two quarter pages before the record's end, at least 0.
int32_t transLastPage(const DeviceRecord& record);
// ZOOM WINDOW between column c1, row y1 and column c2, row y2 (columns 0 … 500, rows in screen pixels):
// equal rows change no gain, equal columns no magnification. With xyPlot the plot's gains and positions
// change instead of the magnification.
void zoomWindow(DeviceRecord& record, bool xyPlot, int c1, int y1, int c2, int y2);
// ZOOM FULL: magnification 1 from the start, positions 0 and gains 1.
void zoomFull(DeviceRecord& record, bool xyPlot);

} // namespace kv
