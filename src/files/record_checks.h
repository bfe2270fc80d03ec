// The check of a device record read from a settings file or a device settings file: every field the
// program relies on is brought within what its users can take before the record replaces one in use.
#pragma once

#include "model/device_record.h"
#include "model/shared_state.h"

namespace kv {

// Brings every field of a record meant for a device within its values: a number outside its range
// becomes the nearest value inside, an index the nearest index of its table, a flag other than 0 becomes
// 1. False when the record cannot be the device's at all (its storedKind names another device); it is
// then left partly brought within and must not be used. A record the program keeps itself is left as it is.
bool checkDeviceRecord(DeviceKind device, DeviceRecord& record);

// The largest graticule height of the screens the program lays out; vertical places of a record are
// kept within it whatever screen the file was written on.
inline constexpr int kTallestGraticule = 256;

} // namespace kv
