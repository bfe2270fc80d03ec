// The key panel at the bottom of the measuring screen: its geometry in both layouts, the frames, labels,
// the highlight of the selected key, moving the selection and the mouse hit test.
#pragma once
#include <cstdint>
#include <string_view>

#include "model/device_record.h"
#include "screen/input.h"

namespace kv {

inline constexpr int16_t kSimpleMenu = 1;   // menuLayout: 8 keys in 2 rows of 4
inline constexpr int16_t kAdvancedMenu = 2; // menuLayout: 18 keys in 3 rows of 6
// moveKeySelection's code for a key chosen with the mouse (the key comes in as the current key).
inline constexpr int kPanelChoice = 'Q';

struct KeyPanelState {
    int16_t selectedItem = 1; // the key selected by the keys and the mouse, 1-based
    int16_t markedItem = 1; // the key that carries the highlight bar now
    int16_t savedItem = 1;  // the key run last (set by the command dispatch)
};
extern KeyPanelState keyPanel;

// Where key k (1-based) of a layout lies: left edge x0 and row base line b, the inner width and how far
// the frame top lies above the base line.
struct KeyGeometry {
    int x0 = 0;        // left edge; the inner area is x0 + 1 … x0 + width
    int base = 0;      // row base line b
    int width = 0;     // inner width: 95 or 150
    int frameRise = 0; // frame top at b − frameRise: 12 or 18
};
KeyGeometry keyGeometry(int16_t layout, int key);
// Keys of a layout (18 or 8) and keys per row (6 or 4).
int keyCount(int16_t layout);
int keysPerRow(int16_t layout);

// Called by the device switch: the frames of every key of the record's layout in the foreground colour.
void drawKeyPanel(const DeviceRecord& record);
// Writes a key's label (cut to 10 or 20 characters; callers pad it to the key's width); the selected key's
// label is written inverted so that it reads on the highlight bar.
void writeKeyLabel(const DeviceRecord& record, int key, std::string_view text);
// Limits key to the layout's keys (writing the limit back) and inverts its highlight; twice removes it.
void toggleKeyHighlight(const DeviceRecord& record, int& key);
// Arrow keys (extended codes) move the highlight from key; kPanelChoice moves it to key from markedItem.
// Returns the key selected afterwards.
int moveKeySelection(const DeviceRecord& record, int code, int key);
// The key under a left press at the mouse sample, or a value ≤ 0 above the panel.
int panelKeyAt(const DeviceRecord& record, const MouseSample& mouse);
// A left press of the main loop's poll (its input hook): a press on a key of the current device's panel
// selects that key.
void selectPanelKeyAt(const MouseSample& mouse);
// Called by the device switch before it draws the new device's panel: clears the panel area and carries
// the selection over to the new layout.
void switchKeyLayout(int16_t newLayout);

} // namespace kv
