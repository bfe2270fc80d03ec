// The VOLT measurements: statistics over whole periods, display values, sources, compare words, redraws.
#include "display/volt_measurements.h"

#include <algorithm>
#include <cmath>

#include "model/record_access.h"
#include "display/meter_display.h"
#include "instrument/acquisition.h"
#include "instrument/configuration.h"
#include "platform/machine.h"

namespace kv {

VoltMeasurementState voltMeasurements;

namespace {

constexpr double kStartRms = 0.00001;       // rms and peak-to-peak before the first acquisition
constexpr double kSmallestRms = 0.000001;   // dBm and CREST never divide by a smaller rms
constexpr double kSmallestUnits = 0.0000001; // UNITS/VOLT of smaller magnitude is taken as this
constexpr double kSmallestImpedance = 0.001; // the smallest reference impedance the display menu accepts
constexpr double kRatioChange = 0.005;      // ratios and logarithms are redrawn on a larger change
constexpr double kSmallestDivisor = 0.00001;
constexpr double kSmallestLogOperand = 0.0001;
constexpr int kKeyCheckSamples = 32;        // the summation looks for a key this often

VoltMeasurementState& vm() { return voltMeasurements; }

// Odd displays belong to channel 1 and even displays to channel 2. For example, display 3 is
// channel 1 and display 4 is channel 2.
int channelOf(int display) { return display % 2 == 1 ? 1 : 2; }

// Displays pair into rows: 1–2, 3–4 and 5–6. Display 5 with a count of 2 is row 3, which is
// greater than 2, so it is hidden.
bool displayShown(int display, int displayCount) { return (display + 1) / 2 <= std::clamp(displayCount, 1, 3); }

double unitsPerVolt(const DeviceRecord& r, int n)
{
    const double u = r.unitsPerVolt[n];
    // The magnitude is floored but the sign is kept. For example, −1e−8 becomes −1e−7, and 0
    // becomes +1e−7. Thresholds and values divided or scaled by it stay finite.
    if (std::abs(u) < kSmallestUnits) return u < 0 ? -kSmallestUnits : kSmallestUnits;
    return u;
}

double relativeOf(const DeviceRecord& r, int n) { return r.relativeOn[n] ? double(r.relativeValue[n]) : 0.0; }

// Moves a statistic on by one acquisition: the average of the new value and the two before it.
void average(AveragedValue& a, double now)
{
    // history[0] holds the previous acquisition and history[1] the one before it. For example,
    // after a reset to 0, a new value of 3 gives 1.
    a.value = (now + a.history[0] + a.history[1]) / 3;
    a.history[1] = a.history[0];
    a.history[0] = now;
}

void resetStatistic(AveragedValue& a, double start)
{
    a.value = start;
    // Both history entries take the start value, so the first two averages are weighted by it.
    a.history = {Real48(start), Real48(start)};
}

// Draws a value on a display and makes it the display's last drawn value.
void draw(int n, double value, int decimals)
{
    drawNumber(value, n, decimals);
    // The recorded value is what the change tests compare against, so small changes are not
    // redrawn.
    vm().lastDrawn[n] = value;
}

void dashes(int n)
{
    drawDashes(n);
    // Invalidating forces the next valid value to be drawn whatever its change.
    invalidateDisplay(n);
}

// Compare sources 9 … 12: the word for x against the display's limits.
void compareWord(int n, int source, double x, const DeviceRecord& r)
{
    const double high = r.compareHigh[n], low = r.compareLow[n];
    // Source 9 passes above high. Source 10 passes below low. Source 11 reports low, high or pass.
    // Any other source passes outside the window and fails inside it.
    switch (source) {
    case 9:
        if (x > high) showPass(n);
        else showLow(n);
        break;
    case 10:
        if (x < low) showPass(n);
        else showHigh(n);
        break;
    case 11:
        if (x < low) showLow(n);
        else if (x > high) showHigh(n);
        else showPass(n);
        break;
    default:
        if (x < low || x > high) showPass(n);
        else showFail(n);
        break;
    }
}

// One column: the top display t of channel ch by its source, then the further displays of the column.
void drawColumn(int ch)
{
    const DeviceRecord& r = recordOf(DeviceKind::Volt);
    VoltMeasurementState& s = vm();
    // t is this channel's top display. o is the other channel, which is also the index of its top
    // display's value.
    const int t = ch, o = 3 - ch;
    const int rows = meter.layout.rows;
    const int16_t source = r.displayFunction[t];
    const int16_t otherChannel = ch == 1 ? kSourceCh2 : kSourceCh1;

    // An over-range channel dashes every shown display of its column. The exception is a top
    // display showing max, min or the other channel; those fall through and draw normally.
    if (r.overRange[ch] && source != kSourceMax && source != kSourceMin && source != otherChannel) {
        for (int n = ch; n <= kMeterDisplays; n += 2) {
            if (!displayShown(n, rows)) continue;
            drawDashes(n);
            invalidateDisplay(n);
        }
        return;
    }

    meter.compareWord[size_t(t)] = "    ";
    if (source == otherChannel) {
        // The value comes from the other channel, so it is tested against that channel's
        // threshold.
        const double x = s.value[o] - relativeOf(r, t);
        if (std::abs(x - s.lastDrawn[t]) > s.threshold[o]) {
            if (r.overRange[o] && r.measureType[o] != kMeasureFrequency) {
                // Both go whole again once the other channel is back in range.
                dashes(t);
                invalidateDisplay(o);
            } else {
                draw(t, x, s.decimals[size_t(o)]);
            }
        }
    } else {
        // Every other source, including this channel's own value, goes through
        // computeSourceDisplay.
        computeSourceDisplay(t);
    }

    // The lower displays of the column are drawn on every step, with no change test.
    for (int n = ch + 2; n <= kMeterDisplays; n += 2) {
        if (!displayShown(n, rows)) continue;
        draw(n, s.value[n] - relativeOf(r, n), s.decimals[size_t(n)]);
    }
}

// Whether display n shows a value of channel ch: the lower displays their own channel, the top ones by
// their source.
bool showsChannel(const DeviceRecord& r, int n, int ch)
{
    if (n > 2) return channelOf(n) == ch;
    switch (r.displayFunction[n]) {
    case kSourceCh1: return ch == 1;
    case kSourceCh2: return ch == 2;
    case 9:
    case 10:
    case 11:
    case 12:
    case kSourceMax:
    case kSourceMin: return channelOf(n) == ch;
    // Products, ratios, differences, sums and logarithms of ratios depend on both channels.
    default: return true; // combinations of both channels
    }
}

} // namespace

void resetVoltMeasurements()
{
    VoltMeasurementState& s = vm();
    s = VoltMeasurementState{};
    for (int ch = 1; ch <= 2; ++ch) {
        ChannelStatistics& c = s.statistics[ch];
        resetStatistic(c.mean, 0);
        // rms and peak-to-peak start at 0.00001 rather than zero.
        resetStatistic(c.rms, kStartRms);
        resetStatistic(c.peakToPeak, kStartRms);
        resetStatistic(c.maximum, 0);
        resetStatistic(c.minimum, 0);
    }
    // Every hold is reset and every display is forced to redraw.
    for (int n = 1; n <= kMeterDisplays; ++n) restartDisplay(n);
}

int rangeDecimals(RangeKind kind, int range)
{
    const double fullScale = rangeValueOf(kind, range);
    if (fullScale <= 0) return 0;
    // Twice the full scale (a peak-to-peak reading) keeps five digits at most.
    int decimals = 4;
    while (decimals > 0 && 2 * fullScale >= std::pow(10.0, 5 - decimals)) --decimals;
    return decimals;
}

bool computeChannelStatistics(int ch)
{
    const DeviceRecord& r = recordOf(DeviceKind::Volt);
    const VoltRecord& S = acquisition.voltRecord[ch];
    // The record length is clamped to at least 12 and at most the last index of the buffer.
    const int n = std::clamp<int>(r.recordLength, 12, int(S.size()) - 1);
    auto at = [&](int i) { return int(S[size_t(i)]); };

    int hi = at(1), lo = at(1);
    for (int i = 1; i <= n - 1; ++i) {
        hi = std::max(hi, at(i));
        lo = std::min(lo, at(i));
    }
    const int mid = lo + (hi - lo) / 2;
    // Example: lo 1000 and hi 3000 give mid 2000 and a hysteresis of 200. The hysteresis is never
    // below 2 codes.
    const int hys = std::max((hi - lo) / 10, 2);
    const int half = n / 2;

    // Forward scan: first pass samples above mid − hys, then pass samples below mid. start lands
    // on a rising crossing, kept within the first half of the record.
    int i = 2;
    while (at(i) > mid - hys && i < half - 2) ++i;
    while (at(i) < mid && i < half - 1) ++i;
    const int start = i;
    // Backward scan from n − 2: pass samples not above mid + hys, then pass samples at or above
    // mid. end lands just below mid, before a later rising crossing, so start … end spans whole
    // periods.
    i = n - 2;
    while (at(i) <= mid + hys && i > start) --i;
    while (at(i) >= mid && i > start) --i;
    int end = i;
    // If 10 samples or fewer lie between the crossings, the span runs from start to n − 1 instead.
    if (end - 10 <= start) end = n - 1; // too little signal for whole periods

    int vMax = at(2) - kSampleCentre, vMin = vMax;
    double sum = 0, squares = 0;
    for (i = start; i <= end; ++i) {
        // Every 32nd sample the BIOS key buffer is checked. A pending key returns false before any
        // statistic is touched.
        if ((i - start) % kKeyCheckSamples == kKeyCheckSamples - 1 && !pc::biosKeyBufferEmpty()) return false;
        const int v = at(i) - kSampleCentre;
        vMax = std::max(vMax, v);
        vMin = std::min(vMin, v);
        // A code difference divided by 2048 is a fraction of full scale. For example, a sample
        // 1024 above centre gives 0.5.
        const double x = v / 2048.0;
        sum += x;
        squares += x * x;
    }

    const double R = rangeValueOf(rangeKindOf(ch, r.ch2InputMode), r.range[ch]);
    const int count = end - start + 1;
    ChannelStatistics& c = vm().statistics[ch];
    // Fractions are scaled by the range's full scale R. A constant 0.5 with R = 2 gives a mean of
    // 1.0, an rms of 1.0 and a peak-to-peak of 0.
    average(c.mean, sum * R / count);
    average(c.rms, std::sqrt(squares * R * R / count));
    average(c.peakToPeak, (vMax - vMin) / 2048.0 * R);
    average(c.maximum, vMax / 2048.0 * R);
    average(c.minimum, vMin / 2048.0 * R);
    return true;
}

void computeThresholds(int ch)
{
    const DeviceRecord& r = recordOf(DeviceKind::Volt);
    const int d = rangeDecimals(rangeKindOf(ch, r.ch2InputMode), r.range[ch]);
    // The base is half a unit of the range's last decimal: d = 3 gives 0.0005. Each display of the
    // channel (ch, ch + 2, ch + 4) divides it by its own units per volt.
    const double base = 0.5 * std::pow(10.0, -d);
    for (int n = ch; n <= kMeterDisplays; n += 2) vm().threshold[n] = base / unitsPerVolt(r, n);
}

void computeDisplayValue(int n)
{
    const DeviceRecord& r = recordOf(DeviceKind::Volt);
    VoltMeasurementState& s = vm();
    const int ch = channelOf(n);
    ChannelStatistics& c = s.statistics[ch];
    const double U = unitsPerVolt(r, n);
    const int rangeDigits = rangeDecimals(rangeKindOf(ch, r.ch2InputMode), r.range[ch]);
    // The impedance is floored at 0.001 so the power and dBm divisions stay finite.
    const double impedance = std::max<double>(r.referenceImpedance[n], kSmallestImpedance);
    auto floorRms = [&] {
        // The floor is written into the rms statistic itself, so it persists into the next
        // averages.
        if (std::abs(double(c.rms.value)) < kSmallestRms) c.rms.value = kSmallestRms;
    };
    double value = 0;
    int decimals = rangeDigits;
    switch (r.measureType[n]) {
    case kMeasureRms: value = c.rms.value * U; break;
    case kMeasurePeakPeak: value = c.peakToPeak.value * U; break;
    case kMeasureMean: value = c.mean.value * U; break;
    case kMeasureMax: value = c.maximum.value * U; break;
    case kMeasureMin: value = c.minimum.value * U; break;
    case kMeasureDbm: {
        floorRms();
        const double v = c.rms.value * U;
        // Example: 1 V into 600 Ω gives 10·log10(1000/600), about 2.22 dBm.
        value = 10 * std::log10(1000 * v * v / impedance);
        decimals = 2;
        break;
    }
    case kMeasurePower: {
        const double v = c.rms.value * U;
        value = v * v / impedance;
        decimals = 2;
        break;
    }
    case kMeasureCrest:
        floorRms();
        // The crest factor is the larger of |maximum| and |minimum| divided by rms.
        value = std::max(std::abs(double(c.maximum.value)), std::abs(double(c.minimum.value))) / c.rms.value;
        decimals = 2;
        break;
    case kMeasureFrequency:
    case kMeasureFrequencyInternal:
        value = acquisition.voltFrequency[ch] * U;
        decimals = 2;
        break;
    case kMeasureDutyCycle:
        value = acquisition.voltDutyCycle[ch] * U;
        decimals = 0;
        break;
    default: value = 0; break;
    }
    s.value[n] = value;
    s.decimals[size_t(n)] = int16_t(decimals);
    // Entry 0 holds the larger of the two top displays' decimals. The combined sources use it.
    s.decimals[0] = std::max(s.decimals[1], s.decimals[2]);
}

void computeSourceDisplay(int n)
{
    const DeviceRecord& r = recordOf(DeviceKind::Volt);
    VoltMeasurementState& s = vm();
    const double A = s.value[1], B = s.value[2];
    const double rel = relativeOf(r, n), last = s.lastDrawn[n];
    const int own = s.decimals[size_t(n)], combined = s.decimals[0];
    // Combined sources redraw on a change larger than the finer threshold of the two channels.
    const double combinedThreshold = std::min(s.threshold[1], s.threshold[2]);
    const int16_t source = r.displayFunction[n];
    auto drawOnChange = [&](double x, double change, int decimals) {
        if (std::abs(x - last) > change) draw(n, x, decimals);
    };
    switch (source) {
    // Sources 1 and 2 draw on every call, without a change test.
    case 1: draw(n, A - rel, own); break;
    case 2: draw(n, B - rel, own); break;
    case 3: drawOnChange(A * B - rel, combinedThreshold, combined); break;
    case 4:
        if (std::abs(B) <= kSmallestDivisor) dashes(n);
        else drawOnChange(A / B - rel, kRatioChange, own);
        break;
    case 5:
        if (std::abs(A) <= kSmallestDivisor) dashes(n);
        else drawOnChange(B / A - rel, kRatioChange, own);
        break;
    case 6: drawOnChange(A - B - rel, combinedThreshold, combined); break;
    case 7: drawOnChange(B - A - rel, combinedThreshold, combined); break;
    case 8: drawOnChange(A + B - rel, combinedThreshold, combined); break;
    case 9:
    case 10:
    case 11:
    case 12: {
        const double x = s.value[n] - rel;
        // Compare sources draw no number: only the word is shown, and x is recorded as the last
        // drawn value.
        compareWord(n, source, x, r);
        s.lastDrawn[n] = x;
        break;
    }
    case kSourceMax:
    case kSourceMin: {
        const double x = s.value[n] - rel;
        double& hold = source == kSourceMax ? s.maxHold[n] : s.minHold[n];
        if (source == kSourceMax ? x > hold : x < hold) hold = x;
        // A held extreme is drawn once and is drawn again only when it moves or the display is
        // invalidated.
        if (hold != last) draw(n, hold, own);
        break;
    }
    case 15:
    case 16:
        if (std::abs(A) <= kSmallestLogOperand || std::abs(B) <= kSmallestLogOperand) {
            dashes(n);
        } else {
            const double ratio = source == 15 ? A / B : B / A;
            // Example: A = 10 and B = 1 with source 15 give 20 dB. Either operand at or below
            // 0.0001 in magnitude dashes the display instead.
            drawOnChange(20 * std::log10(std::abs(ratio)) - rel, kRatioChange, own);
        }
        break;
    default: break;
    }
}

void invalidateDisplay(int n) { vm().lastDrawn[n] = kNeverDrawn; }

void resetHolds(int n)
{
    vm().maxHold[n] = -kNeverDrawn;
    vm().minHold[n] = kNeverDrawn;
}

void restartDisplay(int n)
{
    resetHolds(n);
    invalidateDisplay(n);
}

void restartChangedDisplays(const DeviceRecord& before, const DeviceRecord& after)
{
    // An input mode turns channel 2's volts into ohms or amperes: a hold or a last value of the old
    // quantity means nothing in the new one.
    const bool channel2Changed = before.ch2InputMode != after.ch2InputMode;
    for (int n = 1; n <= kMeterDisplays; ++n) {
        const bool own = before.measureType[n] != after.measureType[n] ||
                         before.unitsPerVolt[n] != after.unitsPerVolt[n] ||
                         before.referenceImpedance[n] != after.referenceImpedance[n] ||
                         before.relativeOn[n] != after.relativeOn[n] ||
                         before.relativeValue[n] != after.relativeValue[n];
        const bool top = n <= 2 && (before.displayFunction[n] != after.displayFunction[n] ||
                                    before.compareLow[n] != after.compareLow[n] ||
                                    before.compareHigh[n] != after.compareHigh[n]);
        // A change of channel 2's input mode restarts every display that shows channel 2, under
        // either the old or the new settings.
        if (own || top || (channel2Changed && (showsChannel(before, n, 2) || showsChannel(after, n, 2))))
            restartDisplay(n);
    }
}

void refreshMeter()
{
    DeviceRecord& r = recordOf(DeviceKind::Volt);
    VoltMeasurementState& s = vm();
    // Statistics first for both channels: a key abandons the step before anything changes.
    ChannelStatistics saved = s.statistics[1];
    if (!computeChannelStatistics(1)) return;
    if (!computeChannelStatistics(2)) {
        s.statistics[1] = saved;
        return;
    }
    for (int ch = 1; ch <= 2; ++ch) {
        computeThresholds(ch);
        // A range change forces the channel's top display to redraw whatever the size of its
        // change.
        if (r.range[ch] != s.seenRange[ch]) invalidateDisplay(ch);
        s.seenRange[ch] = r.range[ch];
    }
    // All values are computed before either column is drawn, because top displays can combine both
    // channels.
    for (int n = 1; n <= kMeterDisplays; ++n) computeDisplayValue(n);
    drawColumn(1);
    drawColumn(2);
}

} // namespace kv
