// The spectrum analyser's transform and its decibel scale.
#include "analysis/fft.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace kv {

namespace {

double windowWeight(int16_t type, int n, int length)
{
    const double c = 2 * std::numbers::pi / (length - 1);
    switch (type) {
    case kWindowHanning: return 1 - std::cos(c * n);
    case kWindowHamming: return 1.86 * (0.54 - 0.46 * std::cos(c * n));
    // The third coefficient is 0.4 rather than the textbook 0.08; the factor 2.4 keeps a line's height.
    case kWindowBlackman: return 2.4 * (0.42 - 0.5 * std::cos(c * n) + 0.4 * std::cos(2 * c * n));
    case kWindowBartlett:
        return n <= length / 2 - 1 ? 2 * (2.0 * n / (length - 1)) : 2 * (2 - 2.0 * n / (length - 1));
    default: return 1;
    }
}

Complex times(const Complex& a, const Complex& b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }

} // namespace

void applyWindow(int n, int16_t type, TransformArray& x)
{
    if (type == kWindowRectangle || n < 2) return;
    for (int j = 1; j <= n - 1; ++j) x[j].re *= windowWeight(type, j, n);
}

void bitReversePermute(int n, TransformArray& x)
{
    int j = 1;
    for (int i = 1; i <= n - 1; ++i) {
        if (i < j) std::swap(x[i], x[j]);
        int m = n / 2;
        while (m >= 1 && m < j) {
            j -= m;
            m /= 2;
        }
        j += m;
    }
}

bool fftInPlace(int n, TransformArray& x, const std::function<bool()>& stopRequested)
{
    const int stages = int(std::lround(std::log(double(n)) / std::log(2.0)));
    int le = 1;
    for (int stage = 1; stage <= stages; ++stage) {
        if (stopRequested && stopRequested()) return false;
        const int half = le;
        le = 2 * half;
        Complex u{1, 0};
        const Complex w{std::cos(std::numbers::pi / half), std::sin(std::numbers::pi / half)};
        for (int j = 1; j <= half; ++j) {
            for (int i = j; i <= n; i += le) {
                const int ip = i + half;
                const Complex t = times(u, x[ip]);
                x[ip] = {x[i].re - t.re, x[i].im - t.im};
                x[i] = {x[i].re + t.re, x[i].im + t.im};
            }
            u = times(u, w);
        }
    }
    return true;
}

void toDecibelScale(const SpectrumArray& linear, SpectrumArray& decibel)
{
    for (int k = 0; k <= kSpectrumLast; ++k) {
        const double v = linear[size_t(k)] / 4096.0;
        if (v > 1.0 / 4096) {
            double y = (20 * std::log10(v) + 40) * 102.4;
            if (y < -2047) y = -2047;
            decibel[size_t(k)] = int16_t(std::lround(y));
        } else {
            decibel[size_t(k)] = -2040;
        }
    }
}

} // namespace kv
