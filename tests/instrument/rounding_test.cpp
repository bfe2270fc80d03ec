// The rounding and the fixed-point text every table label and readout is built from, for any double.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "instrument/instrument_tables.h"

namespace {

// The int64 result for 1e30 and infinity is INT64_MAX - 1023, that is 2^63 - 1024, the largest
// double below 2^63; beyond int32 the narrow result clamps, and NaN gives 0 in both.
TEST(Rounding, HalvesAwayFromZeroAndTheNearestWholeNumberBeyondTheRange)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double v;
        int32_t narrow;
        int64_t wide;
    } cases[] = {
        {2.5, 3, 3},
        {-2.5, -3, -3},
        {0.49, 0, 0},
        {3e9, INT32_MAX, 3'000'000'000},
        {-3e9, INT32_MIN, -3'000'000'000},
        {1e30, INT32_MAX, INT64_MAX - 1023},
        {-1e30, INT32_MIN, -INT64_MAX + 1023},
        {inf, INT32_MAX, INT64_MAX - 1023},
        {-inf, INT32_MIN, -INT64_MAX + 1023},
        {nan, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kv::roundHalfAway(c.v), c.narrow) << c.v;
        EXPECT_EQ(kv::roundHalfAwayWide(c.v), c.wide) << c.v;
    }
}

// Halves are rounded away from zero (-1.5 with no decimals gives -2, padded on the left to width
// 6), a result that rounds to zero loses its sign, and values beyond 64-bit integers still print
// every digit.
TEST(Rounding, FixedTextOfEveryDouble)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double v;
        int width, decimals;
        std::string text;
    } cases[] = {
        {0.0025, 0, 3, "0.003"},
        {-1.5, 6, 0, "    -2"},
        {0.02 / 8, 0, 4, "0.0025"},
        {1e15, 0, 0, "1000000000000000"},
        {123456789.4, 0, 0, "123456789"},
        {-0.004, 0, 2, "0.00"},
        {9.5e15, 0, 0, "9500000000000000"},
        {-1e19, 0, 0, "-10000000000000000000"},
        {1e22, 0, 2, "10000000000000000000000.00"},
        {std::ldexp(1.0, 80), 0, 3, "1208925819614629174706176.000"},
        {std::numeric_limits<double>::quiet_NaN(), 5, 2, "  NAN"},
        {inf, 0, 3, "INF"},
        {-inf, 0, 3, "-INF"},
    };
    for (const Case& c : cases) EXPECT_EQ(kv::fixedText(c.v, c.width, c.decimals), c.text) << c.v;
    // Finite, though its units are not.
    const std::string largest = kv::fixedText(-1e308, 0, 3);
    // -1e308 is 1 followed by 308 zeros: a sign, 309 digits and ".000" make 314 characters.
    EXPECT_EQ(largest.size(), 1 + 309 + 4u);
    EXPECT_EQ(largest.substr(0, 8), "-1000000");
    EXPECT_EQ(largest.substr(largest.size() - 4), ".000");
}

} // namespace
