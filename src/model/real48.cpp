// Conversion between the 6-byte Real and double.
#include "model/real48.h"

#include <cmath>

namespace kv {

namespace {
constexpr int kBias = 129;
constexpr double kFractionScale = 549755813888.0; // 2^39
constexpr uint64_t kFractionLimit = uint64_t(1) << 39;
} // namespace

double decodeReal48(const Real48Bytes& b)
{
    if (b[0] == 0) return 0.0;
    uint64_t f = uint64_t(b[1]) | uint64_t(b[2]) << 8 | uint64_t(b[3]) << 16 | uint64_t(b[4]) << 24 |
                 uint64_t(b[5] & 0x7F) << 32;
    double magnitude = std::ldexp(1.0 + double(f) / kFractionScale, int(b[0]) - kBias);
    return (b[5] & 0x80) ? -magnitude : magnitude;
}

Real48Bytes encodeReal48(double value)
{
    Real48Bytes out{};
    if (value == 0.0 || std::isnan(value)) return out;
    bool negative = std::signbit(value);
    double magnitude = std::fabs(value);
    int e;
    uint64_t f;
    if (std::isinf(magnitude)) {
        e = 256; // saturates below
        f = 0;
    } else {
        int binaryExponent;
        double mantissa = std::frexp(magnitude, &binaryExponent); // magnitude = mantissa x 2^exp, 0.5 <= mantissa < 1
        e = binaryExponent - 1 + kBias;
        // (2 x mantissa - 1) x 2^39 has at most 13 bits after the point, so adding 0.5 is exact and floor
        // rounds halves away from zero.
        f = uint64_t(std::floor((2.0 * mantissa - 1.0) * kFractionScale + 0.5));
        if (f == kFractionLimit) {
            f = 0;
            ++e;
        }
    }
    if (e < 1) return out;
    if (e > 255) {
        e = 255;
        f = kFractionLimit - 1;
    }
    out[0] = uint8_t(e);
    for (int i = 1; i <= 5; ++i) out[i] = uint8_t(f >> (8 * (i - 1)));
    if (negative) out[5] |= 0x80;
    return out;
}

} // namespace kv
