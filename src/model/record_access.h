// How operations reach the record of the current device, range limits and the auto-range bookkeeping.
#pragma once
#include <cstdint>

#include "model/device_record.h"
#include "model/shared_state.h"

namespace kv {

// The record of a device; the records are allocated at start-up and never move.
DeviceRecord& recordOf(DeviceKind kind);

// The record of currentDevice, or nullptr when currentDevice is not 1..5 or the records are not allocated.
// Callers that may run before start-up completes (the input poll) check it.
DeviceRecord* currentRecordIfAny();
// The record of currentDevice; only for callers that run while a device is current.
DeviceRecord& currentRecord();

// Copies the current record into copy; false (copy untouched) when currentDevice is not 1..5. Handlers
// that only read settings work on such a copy.
bool copyCurrentRecord(DeviceRecord& copy);
// Copies a record back into the current device's record; nothing when currentDevice is not 1..5.
void storeCurrentRecord(const DeviceRecord& copy);

// Input kinds for range limits: 1 scope and 2 voltmeter (voltage ranges 3..12), 3 ohm (1..9), 4 ampere
// (1..3). Channel 1 is always kind 1, channel 2 uses ch2InputMode.
int16_t clampRange(int16_t inputKind, int16_t rangeIndex);
// The input kind of a channel of a record.
int16_t inputKindOf(const DeviceRecord& record, int channel);

// Auto-ranging before an acquisition: each channel in use by the channel mode (channel 1 unless mode 2,
// channel 2 unless mode 1) whose autoRange is on moves one range up when its overRange flag is set and
// one down when its underRange flag is set, then is limited by clampRange.
void autoRangeStep(DeviceRecord& record);

// What differs between the record's settings and those the shown record was taken with; any change
// makes the axis labels and the trace area redraw.
struct ShownChanges {
    bool range1 = false;   // channel 1 range differs from lastRange[1]
    bool range2 = false;   // channel 2 range differs from lastRange[2]
    bool timeBase = false; // timeBase differs from lastTimeBase
    bool any() const { return range1 || range2 || timeBase; }
};
ShownChanges changesSinceShown(const DeviceRecord& record);

// A channel that the single-shot VOLT measurement keeps ranging: its autoRange is on and its over- or
// under-range flag would still move its range within the limits of its input kind. A channel at the end
// of its ladder (12 or 3 for voltage, 9 or 1 for ohm, 3 or 1 for current) or with both flags set is done.
bool channelStillRanging(const DeviceRecord& record, int channel);

} // namespace kv
