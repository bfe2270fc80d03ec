// The program's memory allocated with the five device records at their start-up defaults, as the
// start-up leaves them (with LIVE current unless a test says otherwise).
#pragma once
#include <gtest/gtest.h>

#include "model/program_memory.h"
#include "model/record_access.h"
#include "model/record_defaults.h"

namespace kvtest {

// centreRow is the graticule's centre row from its top (128 on the large screens); the data directories
// are the current one.
inline void allocateDefaultRecords(int16_t centreRow = 128)
{
    ASSERT_TRUE(kv::allocateProgramMemory());
    for (kv::DeviceKind kind : {kv::DeviceKind::Live, kv::DeviceKind::Hold, kv::DeviceKind::Spectrum,
                                kv::DeviceKind::Volt, kv::DeviceKind::Trans})
        kv::applyDeviceDefaults(kind, kv::recordOf(kind), centreRow, "");
}

} // namespace kvtest
