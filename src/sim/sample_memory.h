// The instrument's two sample memories, their address counter and the byte presented during a bulk read.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace sim {

inline constexpr int kSampleMemorySize = 65536;

// Each channel has its own ring of 8-bit conversions; one address counter serves both. The acquisition
// engine writes at the counter while it runs; the bulk read takes samples from it.
struct SampleMemory {
    std::array<std::vector<uint8_t>, 2> ring; // [0] channel 1, [1] channel 2; kSampleMemorySize bytes each
    uint16_t address = 0;                     // the address counter, read back through registers 3 and 4
    bool wrapped = false;                     // the counter has run past 65535 during the last run
    uint8_t output = 0x80;                    // the sample latched for the nibble lines of the bulk read
};

// Memories as they come up before any run: channel 1 holds a rising ramp, channel 2 a falling one, so that a
// read that skips or repeats a sample shows it.
SampleMemory powerUpSampleMemory();

// One read clock of the bulk read: moves the counter on and latches the sample at the new address of the
// selected channel (0 = channel 1). So a counter left at FFFFh by the read preparation reads address 0 first.
inline void clockSampleRead(SampleMemory& memory, int channel)
{
    ++memory.address;
    memory.output = memory.ring[channel][memory.address];
}

} // namespace sim
