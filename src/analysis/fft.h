// The spectrum analyser's transform: window weights, the bit-reversal permutation, the radix-2 transform
// and the conversion of linear magnitudes to the decibel scale of the display.
#pragma once
#include <array>
#include <cstdint>
#include <functional>

namespace kv {

// The analyser always transforms this many samples per channel.
inline constexpr int kTransformLength = 1024;

struct Complex {
    double re = 0;
    double im = 0;
};

// The transform array, indexed 1 … kTransformLength as the analyser counts; element k holds bin k − 1
// after the transform.
struct TransformArray {
    std::array<Complex, kTransformLength> element{};
    Complex& operator[](int k) { return element[size_t(k - 1)]; }
    const Complex& operator[](int k) const { return element[size_t(k - 1)]; }
};

// Window types of the analyser, as stored in the SPECTRUM record.
inline constexpr int16_t kWindowRectangle = 1, kWindowHanning = 2, kWindowHamming = 3, kWindowBlackman = 4,
                         kWindowBartlett = 5;

// Weights the real parts of elements 1 … n − 1 with the window (element n keeps its sample). The weights
// carry their own gain (HANNING is 1 − cos, not half of it), so that a sine on a bin keeps about its height
// under every window. An unknown type leaves the data as the rectangle does. n is at least 2.
void applyWindow(int n, int16_t type, TransformArray& x);

// Reorders elements 1 … n (n a power of two) so that element i + 1 holds input element (bit-reversed i) + 1.
void bitReversePermute(int n, TransformArray& x);

// The decimation-in-time transform of the permuted array in place. Before each stage it asks
// stopRequested (when given); a true answer ends the transform at once, leaving the array incomplete, and
// the result is false. True when the transform ran to the end.
bool fftInPlace(int n, TransformArray& x, const std::function<bool()>& stopRequested = {});

// The display's integer spectra, entries 0 … 502.
inline constexpr int kSpectrumLast = 502;
using SpectrumArray = std::array<int16_t, kSpectrumLast + 1>;

// Linear magnitudes (4095 = a sine of full-scale amplitude) to decibels for entries 0 … 502: 102.4 counts
// per decibel, 0 at −40 dB and 4096 at full scale, floor −2047; a linear 0 or 1 gives −2040. Called by the
// analyser and by the data-file reader.
void toDecibelScale(const SpectrumArray& linear, SpectrumArray& decibel);

} // namespace kv
