// The sample clock: range code (register 37), divider preload (38, 39, loaded by register 36) and routing (40).
#pragma once
#include <cstdint>

namespace sim {

inline constexpr double kConverterClockHz = 50e6;
// Prescalers of the divided range codes 33..47 (fast path) and 49..63 (slow path), index 1..15.
inline constexpr double kTimeBasePrescalers[15] = {5, 10, 20, 40, 80, 160, 320, 640, 1280, 5120, 20480, 81920,
                                                   1310720, 20971520, 335544320};
// Register 40 values.
inline constexpr uint8_t kRoutingNormal = 6;      // each converter samples its own channel
inline constexpr uint8_t kRoutingBothOn1 = 2;     // both converters sample channel 1, interleaved
inline constexpr uint8_t kRoutingBothOn2 = 4;     // both converters sample channel 2, interleaved
inline constexpr uint8_t kRoutingSlow = 15;       // slow rates: each converter on its own channel
inline constexpr uint8_t kRangeCodeReading = 0x40; // register 37 bit set while the memory is read

struct SampleClock {
    double rateHz = 0;     // samples per second of one converter; 0 when the code selects no clock
    bool slow = false;     // the slow path (codes 49..63): the trigger logic runs at its slower latency
    int interleavedOn = 0; // 1 or 2: both converters sample this channel, half a period apart; 0: normal
};

// Decodes the clock registers. divider is the count latched by the last load strobe: the preload P counts
// up to the overflow, so it divides by (1 - P) mod 65536, 0 standing for 65536.
SampleClock decodeSampleClock(uint8_t rangeCode, uint16_t preload, uint8_t routing);

} // namespace sim
