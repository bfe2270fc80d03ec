// The spectrum analyser's transform and its decibel scale.
#include "analysis/fft.h"

#include <cmath>
#include <memory>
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

// The weights of every window type at the analyser's length, computed once on first use: a pass then
// multiplies instead of taking a thousand cosines.
struct WindowTables {
    std::array<WindowWeights, kWindowBartlett> weights{}; // by type − 1
    WindowWeights ones{};                                  // the rectangle, and any unknown type
};

const WindowTables& windowTables()
{
    static const WindowTables tables = [] {
        WindowTables t;
        for (int16_t type = kWindowRectangle; type <= kWindowBartlett; ++type) {
            WindowWeights& w = t.weights[size_t(type - 1)];
            for (int j = 1; j <= kTransformLength - 1; ++j) w[size_t(j - 1)] = windowWeight(type, j, kTransformLength);
            w[kTransformLength - 1] = 1; // the last element keeps its sample
        }
        t.ones.fill(1);
        return t;
    }();
    return tables;
}

// The rotation factors of every stage, each stage's run contiguous so that its butterflies read them in
// order: the stage of span 2h uses e^(iπj/h), j = 0 … h − 1, from index h − 1 on (1 + 2 + … + h/2 = h − 1
// entries come before it).
struct Twiddles {
    std::array<double, kTransformLength - 1> re{};
    std::array<double, kTransformLength - 1> im{};
};

const Twiddles& twiddles()
{
    static const Twiddles table = [] {
        Twiddles t;
        for (int half = 1; half < kTransformLength; half *= 2)
            for (int j = 0; j < half; ++j) {
                const double angle = std::numbers::pi * j / half;
                t.re[size_t(half - 1 + j)] = std::cos(angle);
                t.im[size_t(half - 1 + j)] = std::sin(angle);
            }
        return t;
    }();
    return table;
}

// The decibel value of one linear value, as the display's scale defines it.
int16_t decibelOf(int16_t linear)
{
    const double v = linear / 4096.0;
    if (!(v > 1.0 / 4096)) return -2040;
    double y = (20 * std::log10(v) + 40) * 102.4;
    if (y < -2047) y = -2047;
    return int16_t(std::lround(y));
}

// The decibel values of the linear values a spectrum holds (0 … 4096), computed once; values outside
// (only a data file can bring them) are computed as they come.
constexpr int kDecibelTableLast = 4096;
const std::array<int16_t, kDecibelTableLast + 1>& decibelTable()
{
    static const auto table = [] {
        std::array<int16_t, kDecibelTableLast + 1> t{};
        for (int l = 0; l <= kDecibelTableLast; ++l) t[size_t(l)] = decibelOf(int16_t(l));
        return t;
    }();
    return table;
}

// One stage of span 2·half over n split elements. The butterflies of a group run over consecutive
// elements with consecutive factors, a loop the compiler keeps in registers and vector lanes.
void butterflyStage(int n, int half, double* __restrict__ re, double* __restrict__ im)
{
    if (half == 1) {
        // The factor is 1: sums and differences of neighbours.
        for (int i = 0; i < n; i += 2) {
            const double tr = re[i + 1], ti = im[i + 1];
            re[i + 1] = re[i] - tr;
            im[i + 1] = im[i] - ti;
            re[i] += tr;
            im[i] += ti;
        }
        return;
    }
    if (half == 2) {
        // The factors are 1 and i, e^(iπ/2): the second butterfly of a group swaps and negates instead of
        // multiplying.
        for (int i = 0; i < n; i += 4) {
            const double r0 = re[i + 2], i0 = im[i + 2];
            const double r1 = -im[i + 3], i1 = re[i + 3];
            re[i + 2] = re[i] - r0;
            im[i + 2] = im[i] - i0;
            re[i] += r0;
            im[i] += i0;
            re[i + 3] = re[i + 1] - r1;
            im[i + 3] = im[i + 1] - i1;
            re[i + 1] += r1;
            im[i + 1] += i1;
        }
        return;
    }
    const double* __restrict__ wr = twiddles().re.data() + (half - 1);
    const double* __restrict__ wi = twiddles().im.data() + (half - 1);
    // A stage's factors depend on its span only, so a shorter transform shares the table.
    for (int start = 0; start < n; start += 2 * half) {
        double* __restrict__ ar = re + start;
        double* __restrict__ ai = im + start;
        double* __restrict__ br = ar + half;
        double* __restrict__ bi = ai + half;
        for (int j = 0; j < half; ++j) {
            const double tr = wr[j] * br[j] - wi[j] * bi[j];
            const double ti = wr[j] * bi[j] + wi[j] * br[j];
            br[j] = ar[j] - tr;
            bi[j] = ai[j] - ti;
            ar[j] += tr;
            ai[j] += ti;
        }
    }
}

} // namespace

const WindowWeights& windowWeights(int16_t type)
{
    const WindowTables& t = windowTables();
    return type >= kWindowRectangle && type <= kWindowBartlett ? t.weights[size_t(type - 1)] : t.ones;
}

void applyWindow(int n, int16_t type, TransformArray& x)
{
    if (type == kWindowRectangle || n < 2) return;
    if (n == kTransformLength) {
        const WindowWeights& w = windowWeights(type);
        for (int j = 1; j <= n - 1; ++j) x[j].re *= w[size_t(j - 1)];
        return;
    }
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

const PairOrder& pairOrder()
{
    static const PairOrder table = [] {
        PairOrder t{};
        for (int i = 0; i < kHalfLength; ++i) {
            int r = 0;
            for (int bit = 1, mirror = kHalfLength / 2; bit < kHalfLength; bit *= 2, mirror /= 2)
                if (i & bit) r |= mirror;
            t[size_t(i)] = uint16_t(r);
        }
        return t;
    }();
    return table;
}

bool fftStages(int n, SplitTransform& x, const std::function<bool()>& stopRequested)
{
    for (int half = 1; half < n; half *= 2) {
        if (stopRequested && stopRequested()) return false;
        butterflyStage(n, half, x.re.data(), x.im.data());
    }
    return true;
}

bool fftRealStages(SplitTransform& x, const std::function<bool()>& stopRequested)
{
    if (!fftStages(kHalfLength, x, stopRequested)) return false;
    if (stopRequested && stopRequested()) return false;
    // Z = E + iO, E and O the transforms of the even and the odd samples. Both are real sequences' spectra,
    // so E(k) = (Z(k) + conj Z(M − k)) / 2 and O(k) = (Z(k) − conj Z(M − k)) / 2i, M = kHalfLength; then
    // X(k) = E(k) + W^k O(k) and X(M − k) = conj(E(k) − W^k O(k)), W = e^(2πi/N): the full transform's
    // last stage, whose factors W^k are the table's run for span N.
    double* re = x.re.data();
    double* im = x.im.data();
    const double* wr = twiddles().re.data() + (kHalfLength - 1);
    const double* wi = twiddles().im.data() + (kHalfLength - 1);
    for (int k = 1; k <= kHalfLength / 2; ++k) {
        const int j = kHalfLength - k;
        const double er = (re[k] + re[j]) / 2, ei = (im[k] - im[j]) / 2;
        const double oddRe = (im[k] + im[j]) / 2, oddIm = (re[j] - re[k]) / 2;
        const double tr = wr[k] * oddRe - wi[k] * oddIm;
        const double ti = wr[k] * oddIm + wi[k] * oddRe;
        re[k] = er + tr;
        im[k] = ei + ti;
        re[j] = er - tr;
        im[j] = ti - ei;
    }
    // Bin 0: the sum of the even and the odd samples' sums.
    re[0] += im[0];
    im[0] = 0;
    return true;
}

bool fftInPlace(int n, TransformArray& x, const std::function<bool()>& stopRequested)
{
    auto split = std::make_unique<SplitTransform>();
    for (int i = 0; i < n; ++i) {
        split->re[size_t(i)] = x[i + 1].re;
        split->im[size_t(i)] = x[i + 1].im;
    }
    const bool done = fftStages(n, *split, stopRequested);
    for (int i = 0; i < n; ++i) x[i + 1] = {split->re[size_t(i)], split->im[size_t(i)]};
    return done;
}

void toDecibelScale(const SpectrumArray& linear, SpectrumArray& decibel)
{
    const auto& table = decibelTable();
    for (size_t k = 0; k < linear.size(); ++k) {
        const int16_t l = linear[k];
        decibel[k] = l >= 0 && l <= kDecibelTableLast ? table[size_t(l)] : decibelOf(l);
    }
}

} // namespace kv
