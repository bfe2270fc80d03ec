// Access to the current device's record, range limits and the auto-range bookkeeping.
#include "model/record_access.h"

#include <cassert>


namespace kv {

namespace {
// Guards every lookup: recordOf has six entries and [0] is unused, so only 1..5 name a record.
bool currentDeviceValid() { return shared.currentDevice >= 1 && shared.currentDevice <= 5; }
} // namespace

DeviceRecord& recordOf(DeviceKind kind)
{
    // The enum value is the index, e.g. Volt (4) reads recordOf[4]; the assert catches use before
    // allocation or after freeing.
    DeviceRecord* r = shared.recordOf[size_t(kind)];
    assert(r != nullptr);
    return *r;
}

DeviceRecord* currentRecordIfAny()
{
    if (!currentDeviceValid()) return nullptr;
    // Yields nullptr too while recordOf is cleared, before allocation or after freeProgramMemory.
    return shared.recordOf[size_t(shared.currentDevice)];
}

DeviceRecord& currentRecord()
{
    DeviceRecord* r = currentRecordIfAny();
    assert(r != nullptr);
    return *r;
}

bool copyCurrentRecord(DeviceRecord& copy)
{
    DeviceRecord* r = currentRecordIfAny();
    if (!r) return false;
    copy = *r;
    return true;
}

void storeCurrentRecord(const DeviceRecord& copy)
{
    if (DeviceRecord* r = currentRecordIfAny()) *r = copy;
}

int16_t clampRange(int16_t inputKind, int16_t rangeIndex)
{
    // Kinds other than 3 and 4 keep the voltage ladder 3..12.
    int16_t low = 3, high = 12; // voltage; also for a kind a damaged record may carry
    if (inputKind == 3) {
        low = 1;
        high = 9;
    } else if (inputKind == 4) {
        low = 1;
        high = 3;
    }
    // Example: ohm with 10 gives 9, and voltage with 2 gives 3.
    if (rangeIndex < low) rangeIndex = low;
    if (rangeIndex > high) rangeIndex = high;
    return rangeIndex;
}

int16_t inputKindOf(const DeviceRecord& record, int channel) { return channel == 1 ? int16_t(1) : record.ch2InputMode; }

void autoRangeStep(DeviceRecord& record)
{
    for (int c = 1; c <= 2; ++c) {
        // Channel mode 1 uses only channel 1, mode 2 only channel 2, and any other mode uses both.
        bool inUse = c == 1 ? record.channelMode != 2 : record.channelMode != 1;
        if (!inUse || !record.autoRange[c]) continue;
        int16_t r = record.range[c];
        // With both flags set the steps cancel and the range stays.
        if (record.overRange[c]) ++r;
        if (record.underRange[c]) --r;
        record.range[c] = clampRange(inputKindOf(record, c), r);
    }
}

ShownChanges changesSinceShown(const DeviceRecord& record)
{
    ShownChanges c;
    c.range1 = record.range[1] != record.lastRange[1];
    c.range2 = record.range[2] != record.lastRange[2];
    c.timeBase = record.timeBase != record.lastTimeBase;
    return c;
}

bool channelStillRanging(const DeviceRecord& record, int channel)
{
    if (!record.autoRange[channel]) return false;
    int16_t range = record.range[channel];
    // Example: voltage at 12 with overRange gives 13, which is clamped back to 12, so the channel
    // is done.
    auto next = int16_t(range + (record.overRange[channel] ? 1 : 0) - (record.underRange[channel] ? 1 : 0));
    return clampRange(inputKindOf(record, channel), next) != range;
}

} // namespace kv
