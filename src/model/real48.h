// The 6-byte Real in which records and files keep every real value, and its conversion to and from double.
#pragma once
#include <array>
#include <cstdint>

namespace kv {

// Byte 0: exponent e with bias 129 (e = 0 is the value 0); bytes 1..5: the 39-bit fraction f, least
// significant byte first; bit 7 of byte 5: the sign. Value = (-1)^sign x 2^(e-129) x (1 + f/2^39).
using Real48Bytes = std::array<uint8_t, 6>;

// Any exponent 0 reads as 0 whatever the other bytes hold. Every real48 is exactly representable as a double.
double decodeReal48(const Real48Bytes& bytes);

// Rounds to the nearest 39-bit fraction, halves away from zero. Zero, NaN and magnitudes that round below
// 2^-128 (the smallest real48) become all-zero bytes; magnitudes that round above the largest real48
// (about 1.7e38), infinities included, saturate to the largest real48 of the same sign.
Real48Bytes encodeReal48(double value);

// A real field of a record: holds the stored bytes and reads and writes as a double, so that fields are
// used in arithmetic like doubles while a record written back reproduces the bytes it was read from.
// Assigning a double rounds it to the stored precision at once, as storing it into the record did.
struct Real48 {
    Real48Bytes bytes{};

    constexpr Real48() = default;
    Real48(double value) : bytes(encodeReal48(value)) {}
    Real48& operator=(double value)
    {
        bytes = encodeReal48(value);
        return *this;
    }
    operator double() const { return decodeReal48(bytes); }
    Real48& operator+=(double v) { return *this = double(*this) + v; }
    Real48& operator-=(double v) { return *this = double(*this) - v; }
    Real48& operator*=(double v) { return *this = double(*this) * v; }
    Real48& operator/=(double v) { return *this = double(*this) / v; }
};

} // namespace kv
