// The start-up defaults of the five devices.
#pragma once
#include <cstdint>
#include <string_view>

#include "model/device_record.h"

namespace kv {

// Fills a record with the template and the device's own defaults. centreRow is the distance from the
// top of the graticule to its centre line; dataDirectory the device's default data directory.
void applyDeviceDefaults(DeviceKind kind, DeviceRecord& record, int16_t centreRow, std::string_view dataDirectory);

// Which default directory (of the preferences' defaultDirectories) holds the device's data files.
int defaultDataDirectoryOf(DeviceKind kind);

} // namespace kv
