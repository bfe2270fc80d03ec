// Axis labels: nine values per channel up the sides, five along the bottom, and the readout formatter.
#include "display/axis_labels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "display/crosshair.h"
#include "display/meter_display.h"
#include "model/record_access.h"
#include "model/shared_state.h"
#include "screen/graphics_setup.h"
#include "screen/screen_layout.h"
#include "display/trace_render.h"
#include "display/trace_sources.h"
#include "screen/video_draw.h"
#include "platform/graph.h"

namespace kv {

// This holds the last drawn channel labels and channel mode, which drawVerticalLabels compares
// against, and the five horizontal values that the bottom row prints from.
LabelState labelState;

namespace {

constexpr char kMicro = '\xE6';
// The left column holds the single or first channel, and the right column holds channel 2 in modes
// that show both.
constexpr int kLeftColumn = 1, kRightColumn = 586;
constexpr int kPageTextX = 474; // the page text on the upper label row

char microSign() { return graphicsState.driver == kDriverHercules ? 'u' : kMicro; }

// v with d decimals, right-aligned in a field of width (never cut); halves round away from zero and a
// value that rounds to zero loses its sign.
std::string fixed(double v, int width, int decimals)
{
    const double unit = std::pow(10.0, decimals);
    double r = std::round(v * unit) / unit;
    // -0.0 compares equal to 0, so this assignment drops the negative zero. For example, -0.004
    // with 2 decimals rounds to -0 and then prints "0.00", not "-0.00".
    if (r == 0) r = 0;
    char text[64];
    std::snprintf(text, sizeof text, "%*.*f", width, decimals, r);
    return text;
}

std::string trimmed(double v, int width, int decimals)
{
    std::string t = fixed(v, width, decimals);
    // The min keeps substr in range should the text hold no character but spaces.
    return t.substr(std::min(t.find_first_not_of(' '), t.size()));
}

// Gains of magnitude below 1 count as 1 in the position terms.
double magnifier(double g) { return std::abs(g) >= 1 ? std::abs(g) : 1.0; }

// One channel's nine values, unit and coupling sign in the left (x = 1) or right (x = 586) column.
void drawChannelColumn(const ChannelLabels& labels, int x, bool decibel)
{
    const ScreenLayout& s = screenLayout;
    double largest = 0;
    // The largest magnitude of the nine labels decides both the milli prefix and the field width.
    for (int k = -4; k <= 4; ++k) largest = std::max(largest, std::abs(labels.centre + k * labels.perDivision));
    char prefix = ' ';
    double scale = 1;
    std::string unit = labels.unit;
    // "KO" is shown as "KOhm" and never takes the milli prefix, and decibel labels are never
    // scaled. For example, a largest value of 0.5 V gives prefix 'm' and labels multiplied by
    // 1000.
    if (unit == "KO") {
        unit = "KOhm";
    } else if (!decibel && largest < 0.9) {
        prefix = 'm';
        scale = 1000;
    }
    // When the labels reach past ten divisions from zero (centre 20, 1 per division gives 24 / 1 >
    // 10), width 6 is used. Width-5 text gets a leading space instead, so both come to at most six
    // characters.
    const int width = std::abs(largest / labels.perDivision) > 10 ? 6 : 5;
    for (int k = -4; k <= 4; ++k) {
        const double v = (labels.centre + k * labels.perDivision) * scale;
        // Non-negative values get a space where a minus sign would stand. For example, 1.5 becomes
        // "1.500", then " 1.500", is cut to " 1.50", and at width 5 becomes "  1.50".
        std::string text = trimmed(v, 0, 3);
        if (v >= 0) text.insert(text.begin(), ' ');
        text.resize(std::min<size_t>(text.size(), size_t(width)));
        if (width == 5) text.insert(text.begin(), ' ');
        // Label k sits k divisions above the centre row, so k = 4 is the top line.
        writeLabel(pc::leftText, pc::centreText, x, s.centre - s.division * k, text);
    }
    unit.resize(5, ' ');
    writeLabel(pc::leftText, pc::centreText, x + 1, s.top + 2 * s.textUnit, std::string(1, prefix) + unit);
    // The coupling sign stands 48 pixels right of the left column, but at the column's own x on
    // the right.
    const int signX = x == kLeftColumn ? x + 48 : x;
    writeLabel(pc::leftText, pc::centreText, signX, s.top, labels.ac ? "~" : "=");
}

void clearRightColumn()
{
    const ScreenLayout& s = screenLayout;
    // Seven spaces are written over each value row and the unit row when a mode shows only one
    // channel.
    for (int k = -4; k <= 4; ++k) writeLabel(pc::leftText, pc::centreText, kRightColumn, s.centre - s.division * k, "       ");
    writeLabel(pc::leftText, pc::centreText, kRightColumn + 1, s.top + 2 * s.textUnit, "       ");
}

void clearLowerLabelRow()
{
    // One blank per 8 pixels of width, e.g. 80 for getMaxX() = 639.
    writeLabel(pc::leftText, pc::bottomText, 0, screenLayout.lowerLabelRow, std::string(size_t(pc::getMaxX() + 1) / 8, ' '));
}

// The three visible values along the bottom: left + unit, centre, right.
void writeBottomValues(const std::string& unit, int decimals, double scale)
{
    const int row = screenLayout.lowerLabelRow;
    auto text = [&](double v) {
        // The field holds 7 - decimals characters before the decimal point rounding, cut to 8.
        // Only h[0], h[2] and h[4] are printed, and the unit follows the left value.
        std::string t = trimmed(v * scale, 7 - decimals, decimals);
        t.resize(std::min<size_t>(t.size(), 8));
        return t;
    };
    const auto& h = labelState.horizontal;
    writeLabel(pc::leftText, pc::bottomText, 54, row, text(h[0]) + unit);
    writeLabel(pc::rightText, pc::bottomText, 340, row, text(h[2]));
    writeLabel(pc::rightText, pc::bottomText, 566, row, text(h[4]));
}

// X-Y PLOT: channel 1 is the horizontal axis, its values from the left edge to the right edge.
void drawXAxis(const ChannelLabels& x)
{
    const int row = screenLayout.lowerLabelRow;
    double largest = 0;
    // The X axis picks its prefix like a vertical column but without a decibel case.
    for (int k = -4; k <= 4; ++k) largest = std::max(largest, std::abs(x.centre + k * x.perDivision));
    std::string unit = x.unit;
    double scale = 1;
    std::string prefix;
    if (unit == "KO") {
        unit = "KOhm";
    } else if (largest < 0.9) {
        prefix = "m";
        scale = 1000;
    }
    auto text = [&](double v) {
        std::string t = trimmed(v * scale, 5, 2);
        t.resize(std::min<size_t>(t.size(), 8));
        return t;
    };
    clearLowerLabelRow();
    // The left edge is four divisions below the centre and the right edge four above, with the
    // unit after the right value.
    writeLabel(pc::leftText, pc::bottomText, 54, row, text(x.centre - 4 * x.perDivision));
    writeLabel(pc::rightText, pc::bottomText, 340, row, text(x.centre));
    writeLabel(pc::leftText, pc::bottomText, 522, row, text(x.centre + 4 * x.perDivision) + " " + prefix + unit);
    writeLabel(pc::rightText, pc::bottomText, 372, row, x.ac ? "~" : "=");
}

// Channel modes that read time base 1 (and frequency range 18) one step slower.
bool dualChannelRate(int mode)
{
    // Any value outside the enum's named modes falls through to false.
    switch (ChannelMode(mode)) {
    case ChannelMode::ch2:
    case ChannelMode::chop:
    case ChannelMode::add:
    case ChannelMode::alternate: return true;
    case ChannelMode::ch1:
    case ChannelMode::compare:
    case ChannelMode::xyPlot: return false;
    }
    return false;
}

} // namespace

void resetLabelState() { labelState = LabelState{}; }

Readout formatReadout(double value)
{
    // Zero gets a blank prefix; values below 0.0001 in magnitude are shown in micro and below 0.1
    // in milli. For example, 0.00005 becomes 50 with the micro sign and then " 50.00" after the
    // sign space and the cut to 6; values of 0.1 or more keep Readout's default prefix.
    Readout r;
    double v = value;
    if (v == 0) {
        r.prefix = ' ';
    } else if (std::abs(v) < 0.0001) {
        v *= 1'000'000;
        r.prefix = microSign();
    } else if (std::abs(v) < 0.1) {
        v *= 1000;
        r.prefix = 'm';
    }
    r.text = trimmed(v, 4, 3);
    if (v >= 0) r.text.insert(r.text.begin(), ' ');
    r.text.resize(std::min<size_t>(r.text.size(), 6));
    return r;
}

ChannelLabels channelLabels(const DeviceRecord& record, int channel)
{
    const ScreenLayout& s = screenLayout;
    const double g = record.gain[channel];
    const double u = record.unitsPerVolt[channel];
    const double o = record.unitsOffset[channel];
    const double d = record.dcLevel[channel];
    const double R = channelFullScale(record, channel);
    const bool xy = ChannelMode(record.channelMode) == ChannelMode::xyPlot;
    double p = record.tracePosition[channel];
    // half is the pixel distance from the centre to the edge; channel 1 in X-Y uses 250 instead.
    double half = s.height / 2.0;
    if (xy) {
        p = channel == 1 ? record.xyHorizontalPosition : record.xyVerticalPosition;
        if (channel == 1) half = 250;
    }
    ChannelLabels l;
    l.ac = record.couplingAc[channel] != 0;
    l.unit = record.unitText[channel].text();
    if (DeviceKind(shared.currentDevice) == DeviceKind::Spectrum) {
        if (record.spectrumDecibel[channel]) {
            l.unit.assign("dB");
            // In dB the scale is 5 dB per division divided by the gain.
            l.perDivision = 5 / g;
            // The logarithm needs a positive UNITS/VOLT; zero or a negative factor reads as 1 (0 dB).
            const double unitsDb = u > 0 ? 20 * std::log10(u) : 0.0;
            const double rangeDb = R > 0 ? 20 * std::log10(R) : 0.0;
            // For example, u = 1 (0 dB), o = 0, R = 10 (20 dB) and p = 0 put the centre at 0 dB.
            l.centre = unitsDb + o + rangeDb - 20 + (p / half) * 4 * l.perDivision * magnifier(g);
        } else {
            l.unit.assign(1, 'V');
            // The linear spectrum uses an eighth of the full scale per division. The centre is
            // raised by four divisions, so with p = 0 and |g| ≤ 1 the bottom label reads o.
            l.perDivision = u * (R / 8) / g;
            l.centre = o + (p / half) * 4 * l.perDivision * magnifier(g) + 4 * l.perDivision * magnifier(g);
        }
        return l;
    }
    // In the time domain a quarter of the full scale goes per division. For example, u = 1, R = 8
    // and g = 1 give 2 per division, and with p = 0 the labels read o + d ± 8 at the edges.
    l.perDivision = u * (R / 4) / g;
    l.centre = o + (p / half) * 4 * l.perDivision * magnifier(g) + d;
    return l;
}

void drawVerticalLabels(const DeviceRecord& record)
{
    const DeviceKind device = DeviceKind(shared.currentDevice);
    switch (device) {
    case DeviceKind::Live:
    case DeviceKind::Hold:
    case DeviceKind::Spectrum:
    case DeviceKind::Trans: break;
    case DeviceKind::Volt: return;
    }
    LabelState& st = labelState;
    // Both channels are computed every time, and only the columns that differ from the last drawn
    // ones are redrawn.
    const std::array<ChannelLabels, 2> now = {channelLabels(record, 1), channelLabels(record, 2)};
    const int16_t mode = record.channelMode;
    // A mode change redraws every shown column and clears the right column in single-column modes.
    const bool modeChanged = mode != st.drawnMode;
    auto changed = [&](int channel) { return modeChanged || !(now[size_t(channel - 1)] == st.drawn[size_t(channel - 1)]); };
    auto decibel = [&](int channel) { return device == DeviceKind::Spectrum && record.spectrumDecibel[channel] != 0; };
    switch (ChannelMode(mode)) {
    case ChannelMode::ch1:
        if (changed(1)) drawChannelColumn(now[0], kLeftColumn, decibel(1));
        if (modeChanged) clearRightColumn();
        break;
    case ChannelMode::ch2:
        if (changed(2)) drawChannelColumn(now[1], kLeftColumn, decibel(2));
        if (modeChanged) clearRightColumn();
        break;
    case ChannelMode::chop:
    case ChannelMode::add:
    case ChannelMode::compare:
    case ChannelMode::alternate:
        if (changed(1)) drawChannelColumn(now[0], kLeftColumn, decibel(1));
        if (changed(2)) drawChannelColumn(now[1], kRightColumn, decibel(2));
        break;
    case ChannelMode::xyPlot:
        // In X-Y, channel 2 takes the left column and channel 1 the bottom row.
        if (changed(2)) drawChannelColumn(now[1], kLeftColumn, decibel(2));
        if (modeChanged) clearRightColumn();
        if (changed(1)) drawXAxis(now[0]);
        break;
    }
    // The new labels are stored only after drawing, so the next call compares against what is on
    // screen.
    st.drawn = now;
    st.drawnMode = mode;
}

void computeHorizontalValues(int timeBase, int magnification, int windowStart, int32_t position, int channelMode)
{
    // Time base 1 is read as time base 2 in dual-channel modes.
    const int tb = timeBase == 1 && dualChannelRate(channelMode) ? 2 : timeBase;
    const double T = screenTimeAt(tb);
    const int m = std::max(magnification, 1);
    // The window start is clamped so the magnified view stays inside 500 points; for example, m =
    // 4 allows at most 375.
    const int w = std::clamp(windowStart, 0, int(std::lround(500.0 - 500.0 / m)));
    // Each unit of position moves the view by a quarter screen time.
    const double left = T / 500 * w + position * 0.25 * T;
    // The five values are T / (4m) apart; for example, T = 1 ms, m = 1, w = 0 and position 0 give
    // 0, 0.25, 0.5, 0.75 and 1 ms.
    for (int k = 0; k <= 4; ++k) labelState.horizontal[size_t(k)] = left + T * 125 * k / (m * 500.0);
}

void computeSpectrumValues(const DeviceRecord& spectrum)
{
    double span = 0;
    if (spectrum.spectrumFromHold) {
        const DeviceRecord& hold = recordOf(DeviceKind::Hold);
        // A spectrum of HOLD data applies the time base 1 step to chop, CH2 and ADD, but not to
        // alternate.
        const int tb = spectrum.holdTimeBase == 1 && dualChannelRate(hold.channelMode) &&
                               ChannelMode(hold.channelMode) != ChannelMode::alternate
                           ? 2
                           : spectrum.holdTimeBase;
        // For example, T = 0.5 s gives 0.001 s per point, times 1024 = 1.024, so span ≈ 488.3 Hz.
        span = 500 / (screenTimeAt(tb) / 500 * 1024);
    } else {
        // Frequency range 18 is read as 17 in dual-channel modes.
        const int index = spectrum.timeBase == 18 && dualChannelRate(spectrum.channelMode) ? 17 : spectrum.timeBase;
        span = frequencyStepAt(index) * 500;
    }
    const int m = std::max<int>(spectrum.magnification, 1);
    if (spectrum.spectrumLogAxis) {
        // The log axis runs from span/(500m) to span/m in equal ratios; for example, span 1000 and
        // m = 1 give 2, 9.46, 44.7, 211 and 1000.
        for (int k = 0; k <= 4; ++k) labelState.horizontal[size_t(k)] = std::pow(500.0, k / 4.0) * span / (m * 500.0);
    } else {
        const int w = std::clamp<int>(spectrum.magnifiedStart, 0, int(std::lround(500.0 - 500.0 / m)));
        const double left = span / 500 * w;
        for (int k = 0; k <= 4; ++k) labelState.horizontal[size_t(k)] = left + span * 125 * k / (m * 500.0);
    }
}

void updateLabels()
{
    // With no current record nothing is drawn.
    const DeviceRecord* record = currentRecordIfAny();
    if (record == nullptr) return;
    switch (DeviceKind(shared.currentDevice)) {
    case DeviceKind::Live:
    case DeviceKind::Hold:
    case DeviceKind::Spectrum:
    case DeviceKind::Trans: drawVerticalLabels(*record); return;
    case DeviceKind::Volt: drawRangeHeadings(); return;
    }
}

void drawHorizontalLabels()
{
    const DeviceKind device = DeviceKind(shared.currentDevice);
    const DeviceRecord* found = currentRecordIfAny();
    if (!found) return;
    const DeviceRecord& r = *found;
    const int row = screenLayout.lowerLabelRow;
    switch (device) {
    case DeviceKind::Live:
    case DeviceKind::Hold: {
        computeHorizontalValues(r.timeBase, r.magnification, r.magnifiedStart, r.viewPosition, r.channelMode);
        if (ChannelMode(r.channelMode) == ChannelMode::xyPlot) {
            drawXAxis(channelLabels(r, 1));
            break;
        }
        const auto& h = labelState.horizontal;
        // The unit comes from the largest of the three printed values. Below 0.0009 the values are
        // shown in µsec, times 1e6; below 0.9 they are shown in msec, times 1000. For example,
        // 0.001 prints as 1.00 msec.
        const double largest = std::max({std::abs(h[0]), std::abs(h[2]), std::abs(h[4])});
        std::string unit = "(sec)";
        double scale = 1;
        if (largest < 0.0009) {
            unit = std::string("(") + microSign() + "sec)";
            scale = 1'000'000;
        } else if (largest < 0.9) {
            unit = "(msec)";
            scale = 1000;
        }
        clearLowerLabelRow();
        writeBottomValues(unit, 2, scale);
        break;
    }
    case DeviceKind::Spectrum:
        computeSpectrumValues(r);
        clearLowerLabelRow();
        writeBottomValues(r.spectrumLogAxis ? "(Hz-Log)" : "(Hz-Lin)", frequencyDecimalsAt(r.timeBase), 1);
        break;
    case DeviceKind::Trans:
        computeHorizontalValues(r.timeBase, r.magnification, r.magnifiedStart, r.viewPosition, r.channelMode);
        clearLowerLabelRow();
        // TRANS prints the sample time and record length in place of the bottom values; the
        // horizontal values are still computed for other users.
        writeLabel(pc::leftText, pc::bottomText, 232, row, trimmed(r.sampleTime, 7, 2) + "/");
        writeLabel(pc::leftText, pc::bottomText, 296, row, fixed(r.recordLength, 5, 0));
        break;
    case DeviceKind::Volt: return;
    }
    // X-Y and every trace device reach the readout refresh; VOLT and a missing record return
    // before it.
    refreshReadouts(79);
}

void drawPageText(int32_t viewPosition)
{
    char text[24];
    // Positions count quarter pages; for example, 6 prints "Page   1.50".
    std::snprintf(text, sizeof text, "Page %6.2f", double(viewPosition) / 4.0);
    writeLabel(pc::leftText, pc::bottomText, kPageTextX, screenLayout.upperLabelRow, text);
}

// Eleven blanks, the length of the "Page %6.2f" text.
void blankPageText() { writeLabel(pc::leftText, pc::bottomText, kPageTextX, screenLayout.upperLabelRow, "           "); }

} // namespace kv
