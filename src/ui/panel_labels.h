// The texts of the key panel for every device, state and key layout.
#pragma once

namespace kv {

struct DeviceRecord;

// Advanced-menu labels are 10 characters, simple-menu labels 17, padded with blanks so that a new label
// covers the old one.
inline constexpr int kAdvancedLabelWidth = 10;
inline constexpr int kSimpleLabelWidth = 17;

// The labels that follow the record's state (freeze, slope, auto disk, frequency axis, reference, number of
// displays), for the record's layout. Called after every command that changes one of them.
void updateStateLabels(const DeviceRecord& record);
// The fixed labels of the current device, for the record's layout. Together with updateStateLabels every
// key of the panel gets a label, so nothing of the previous device's panel remains.
void updateStaticLabels(const DeviceRecord& record);

} // namespace kv
