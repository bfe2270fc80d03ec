// The 6-byte Real: known encodings, rounding, zero, range limits and exact round trips.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/real48.h"

namespace {

using kv::Real48Bytes;

TEST(Real48, KnownEncodingsBothWays)
{
    struct Case { double value; Real48Bytes bytes; } cases[] = {
        {1.0, {0x81, 0, 0, 0, 0, 0}},
        {-2.5, {0x82, 0, 0, 0, 0, 0xA0}},
        {0.5, {0x80, 0, 0, 0, 0, 0}},
        {600.0, {0x8A, 0, 0, 0, 0, 0x16}},
        {2000.0, {0x8B, 0, 0, 0, 0, 0x7A}},
        {-20.0, {0x85, 0, 0, 0, 0, 0xA0}},
        {50.0, {0x86, 0, 0, 0, 0, 0x48}},
        {3.0, {0x82, 0, 0, 0, 0, 0x40}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kv::encodeReal48(c.value), c.bytes) << c.value;
        EXPECT_EQ(kv::decodeReal48(c.bytes), c.value) << c.value;
    }
}

TEST(Real48, ValuesThatNeedRoundingTakeTheNearestFraction)
{
    // 0.05 = 1.6 x 2^-5; 0.6 x 2^39 = 329853488332.8 rounds up to 4C CCCC CCCD.
    EXPECT_EQ(kv::encodeReal48(0.05), (Real48Bytes{0x7C, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}));
    EXPECT_EQ(kv::encodeReal48(-0.05), (Real48Bytes{0x7C, 0xCD, 0xCC, 0xCC, 0xCC, 0xCC}));
    for (double v : {0.1, -1.0 / 3.0, 3.14159265358979, 1234567.891, 1e-30, -7.5e35}) {
        double back = kv::decodeReal48(kv::encodeReal48(v));
        EXPECT_LE(std::fabs(back - v), std::fabs(v) * std::ldexp(1.0, -40)) << v;
    }
}

TEST(Real48, HalvesRoundAwayFromZeroAndCarryIntoTheExponent)
{
    const double ulp = std::ldexp(1.0, -39); // fraction step at exponent 0
    struct Case { double value; Real48Bytes bytes; } cases[] = {
        {1.0 + ulp / 2, {0x81, 1, 0, 0, 0, 0}},                 // tie: up
        {-(1.0 + ulp / 2), {0x81, 1, 0, 0, 0, 0x80}},           // tie: away from zero
        {1.0 + 1.5 * ulp, {0x81, 2, 0, 0, 0, 0}},               // tie above an odd fraction: up, not to even
        {1.0 + ulp / 2 - std::ldexp(1.0, -52), {0x81, 0, 0, 0, 0, 0}}, // just below the tie: down
        {2.0 - ulp / 2, {0x82, 0, 0, 0, 0, 0}},                 // rounds to a full fraction: next exponent
    };
    for (const auto& c : cases) EXPECT_EQ(kv::encodeReal48(c.value), c.bytes) << std::hexfloat << c.value;
}

TEST(Real48, ZeroIsAnyExponentZeroAndEncodesAsZeroBytes)
{
    const Real48Bytes zero{};
    EXPECT_EQ(kv::encodeReal48(0.0), zero);
    EXPECT_EQ(kv::encodeReal48(-0.0), zero);
    EXPECT_EQ(kv::encodeReal48(std::numeric_limits<double>::quiet_NaN()), zero);
    EXPECT_EQ(kv::decodeReal48(Real48Bytes{0, 0x12, 0x34, 0x56, 0x78, 0x9A}), 0.0);
}

TEST(Real48, VerySmallValuesUnderflowToZeroOrRoundUpToTheSmallest)
{
    const Real48Bytes smallest{0x01, 0, 0, 0, 0, 0};
    EXPECT_EQ(kv::decodeReal48(smallest), std::ldexp(1.0, -128));
    EXPECT_EQ(kv::encodeReal48(std::ldexp(1.0, -128)), smallest);
    EXPECT_EQ(kv::encodeReal48(std::ldexp(1.0, -129)), Real48Bytes{}) << "half the smallest is below the range";
    EXPECT_EQ(kv::encodeReal48(-std::ldexp(1.0, -200)), Real48Bytes{});
    EXPECT_EQ(kv::encodeReal48(std::numeric_limits<double>::denorm_min()), Real48Bytes{});
    // Just below the smallest, within half a step: rounds up into range.
    EXPECT_EQ(kv::encodeReal48(std::ldexp(1.0, -128) * (1.0 - std::ldexp(1.0, -41))), smallest);
}

TEST(Real48, VeryLargeValuesSaturateAtTheLargest)
{
    const Real48Bytes largest{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    const Real48Bytes mostNegative{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const double largestValue = std::ldexp(2.0 - std::ldexp(1.0, -39), 126);
    EXPECT_EQ(kv::decodeReal48(largest), largestValue);
    EXPECT_EQ(kv::encodeReal48(largestValue), largest);
    EXPECT_EQ(kv::encodeReal48(1e39), largest);
    EXPECT_EQ(kv::encodeReal48(std::numeric_limits<double>::infinity()), largest);
    EXPECT_EQ(kv::encodeReal48(-1e300), mostNegative);
    EXPECT_EQ(kv::encodeReal48(-std::numeric_limits<double>::infinity()), mostNegative);
    // 1e38 is inside the range and keeps its value to the format's precision.
    EXPECT_NEAR(kv::decodeReal48(kv::encodeReal48(1e38)) / 1e38, 1.0, 1e-12);
}

TEST(Real48, EveryNonZeroEncodingSurvivesDecodeAndEncode)
{
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < 20000; ++i) {
        Real48Bytes b;
        for (auto& x : b) x = uint8_t(next() >> 24);
        if (b[0] == 0) b[0] = 1;
        EXPECT_EQ(kv::encodeReal48(kv::decodeReal48(b)), b);
    }
}

TEST(Real48, FieldArithmeticRoundsToTheStoredPrecision)
{
    kv::Real48 r = 1.0;
    r += std::ldexp(1.0, -45); // below half a step: lost, as when stored in a record
    EXPECT_EQ(double(r), 1.0);
    r *= -2.5;
    EXPECT_EQ(r.bytes, (Real48Bytes{0x82, 0, 0, 0, 0, 0xA0}));
    EXPECT_LT(r, 0.0);
}

} // namespace
