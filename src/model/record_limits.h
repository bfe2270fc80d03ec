// The values the fields of a device record may take: the limits of the entries that set them, which are
// also what a record read from a file is brought within.
#pragma once

namespace kv {

// Number limits of the entries: minimum, maximum and decimals.
struct NumberLimits {
    double minimum, maximum;
    int decimals;
};
inline constexpr NumberLimits kDcLevelLimits{-160, 160, 5};            // volts
inline constexpr NumberLimits kGainLimits{-5, 5, 3};
inline constexpr NumberLimits kChannelUnitsPerVoltLimits{-10000, 10000, 2};
inline constexpr NumberLimits kDisplayUnitsPerVoltLimits{-10000, 10000, 6};
inline constexpr NumberLimits kUnitsOffsetLimits{-99999, 99999, 2};
inline constexpr NumberLimits kImpedanceLimits{0.001, 20000, 3};       // ohms
inline constexpr NumberLimits kRelativeValueLimits{-99999, 99999, 3};
inline constexpr NumberLimits kCompareLimits{-99999, 99999, 3};
// A display gain closer to zero than this is raised to it, keeping its sign.
inline constexpr double kSmallestGain = 0.1;
// UNITS/VOLT closer to zero than this is raised to it, keeping its sign, so that it never divides by zero.
inline constexpr double kSmallestUnitsPerVolt = 0.0000001;

// TRANS: NUMBER OF SAMPLES and SAMPLETIME. The shortest sample time outside MOMENTAL depends on the
// CENTER FREQ.: a measuring record at 10 Hz takes longer than the other centre frequencies allow for.
inline constexpr int kMaxSampleCount = 30000;
inline constexpr double kMaxSampleTime = 300;
inline constexpr double kSampleTimeFastCentre = 1.5; // TRANS outside MOMENTAL at CENTER FREQ. index 1
inline constexpr double kSampleTimeOther = 0.5;      // TRANS outside MOMENTAL at the other indices
inline constexpr double kMomentalSampleTime = 0.01;  // TRANS in MOMENTAL, as the label tables set it
inline constexpr double kSlowIoMomentalSampleTime = 0.03; // TRANS in MOMENTAL over a link with SLOW IO
// The generator's frequency entry, in hertz.
inline constexpr double kLowestGeneratorEntry = 0.001;
inline constexpr double kHighestGeneratorEntry = 25'000'000.0;
// VOLT: the ACQUIRE TIME in seconds.
inline constexpr double kMaxAcquireTime = 300;

} // namespace kv
