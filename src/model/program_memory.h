// The blocks allocated once at start-up and freed by the exit procedure: device records, sample records,
// settings images and trace buffers.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "model/device_record.h"

namespace kv {

// One channel's long record of 12-bit counts (0..4095, 2048 = zero), samples k = -7520..7520; negative
// k lie before the trigger point. As bytes (data files), sample k sits at byte 15040 + 2k, little-endian.
struct SampleRecord {
    static constexpr int kFirst = -7520;
    static constexpr int kLast = 7520;
    std::array<int16_t, kLast - kFirst + 1> samples{};
    int16_t& operator[](int k) { return samples[size_t(k - kFirst)]; }
    const int16_t& operator[](int k) const { return samples[size_t(k - kFirst)]; }
};
static_assert(2 * (SampleRecord::kLast - SampleRecord::kFirst + 1) == 30082, "a sample record is 30082 bytes");

// 506 two-byte trace entries used by the data files and the reference traces.
using TraceBuffer = std::array<int16_t, 506>;

struct ProgramMemory {
    std::array<std::unique_ptr<DeviceRecord>, 5> deviceRecords;   // LIVE, HOLD, SPECTRUM, VOLT, TRANS; reached through recordOf
    std::array<std::unique_ptr<SampleRecord>, 4> sampleRecords;   // HOLD channel 1, 2, then TRANS channel 1, 2
    std::array<std::unique_ptr<DeviceRecord>, 6> settingsImages;  // records of a settings file: image 0, then the five devices
    std::array<std::unique_ptr<TraceBuffer>, 4> traceBuffers;     // trace arrays of the data files and reference traces
};

extern ProgramMemory memory;

// Allocates every block in the order above and points shared.recordOf at the device records; sample
// records start at the mid value 2048. False when memory ran out (what was allocated stays, for the
// exit procedure to free).
bool allocateProgramMemory();
// Frees every block and clears shared.recordOf.
void freeProgramMemory();

// The sample record of a channel (1, 2) of HOLD or TRANS.
SampleRecord& holdSamples(int channel);
SampleRecord& transSamples(int channel);

} // namespace kv
