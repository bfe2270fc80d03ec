// The spectrum analyser's transform: window weights, the bit-reversal permutation, the radix-2 transform
// (on an array of complex elements, or on split real and imaginary parts as the analyser keeps them) and
// the conversion of linear magnitudes to the decibel scale of the display.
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

// The weights applyWindow uses at kTransformLength, computed once per type: index j − 1 holds the weight
// of element j (the last is 1). All 1 for the rectangle and for an unknown type.
using WindowWeights = std::array<double, kTransformLength>;
const WindowWeights& windowWeights(int16_t type);

// Reorders elements 1 … n (n a power of two) so that element i + 1 holds input element (bit-reversed i) + 1.
void bitReversePermute(int n, TransformArray& x);

// A transform array in split form, counted from 0: element k holds bin k after fftStages.
struct SplitTransform {
    std::array<double, kTransformLength> re{};
    std::array<double, kTransformLength> im{};
};

// The stages of the transform of fftInPlace on elements 0 … n − 1 of the permuted split array, with the
// same questions to stopRequested and the same result.
bool fftStages(int n, SplitTransform& x, const std::function<bool()>& stopRequested = {});

// The analyser's samples are real. Their transform is that of half as many complex elements, sample 2m as
// the real and sample 2m + 1 as the imaginary part of element m, followed by a stage that separates the
// spectra of the even and the odd samples and joins them: half the work of the full complex transform.
inline constexpr int kHalfLength = kTransformLength / 2;

// Where element m (samples 2m and 2m + 1, counted from 0) goes under the bit-reversal permutation of
// kHalfLength elements (a table computed once).
using PairOrder = std::array<uint16_t, kHalfLength>;
const PairOrder& pairOrder();

// The transform of kTransformLength real samples packed into elements 0 … kHalfLength − 1 of x as above,
// each at its pairOrder place. stopRequested is asked before each stage, as often as fftInPlace asks for
// kTransformLength elements, with the same meaning. When it ran to the end (true), element k holds bin k
// of the samples (k = 0 … kHalfLength − 1) as fftInPlace gives it.
bool fftRealStages(SplitTransform& x, const std::function<bool()>& stopRequested = {});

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
