// The crosshair of the trace devices, its reference point and the readouts of what it points at.
#include "display/crosshair.h"

#include <algorithm>
#include <cmath>

#include "model/record_access.h"
#include "model/shared_state.h"
#include "display/axis_labels.h"
#include "screen/graphics_setup.h"
#include "screen/mouse_cursor.h"
#include "screen/screen_layout.h"
#include "display/trace_render.h"
#include "display/trace_sources.h"
#include "screen/video_draw.h"
#include "instrument/instrument_tables.h"
#include "platform/graph.h"
#include "model/preferences.h"

namespace kv {

// The step sizes start at 50 columns and 32 pixels; resetCrosshairSteps replaces the vertical one
// with a value that depends on the screen height.
CrosshairState crosshair;

namespace {

// Readout places: left-justified at x with the text's bottom on the label row.
constexpr int kChannel1X = 320, kChannel2X = 400, kHorizontalX = 568, kSampleDateX = 554;
// Nine blanks cover the widest readout: six value characters, a prefix and a two-character unit
// such as "dB" or "Hz".
constexpr const char* kBlankReadout = "         ";
// The trace area is 500 columns wide at magnification 1. Window starts, the X-Y half width of 250
// and the log frequency axis are all measured against this width.
constexpr int kColumns = 500;

// Modes in which both channels share the converters, so that the fastest time base (and frequency range)
// runs one step slower. ALTERNATE takes the channels one after the other at full rate.
bool sharedConverterMode(int mode)
{
    // A value outside the enum falls through to the final false.
    switch (ChannelMode(mode)) {
    case ChannelMode::ch2:
    case ChannelMode::chop:
    case ChannelMode::add: return true;
    case ChannelMode::ch1:
    case ChannelMode::compare:
    case ChannelMode::xyPlot:
    case ChannelMode::alternate: return false;
    }
    return false;
}

// Trigger sources 7 through 11 inclusive. For these, refreshReadouts blanks LIVE's readouts
// instead of computing them.
bool isTvTrigger(int source) { return source >= 7 && source <= 11; }

// Codes that concern every readout: the jumps to the corners and the reference keys.
bool concernsAll(int code)
{
    switch (code) {
    case kCrosshairHome:
    case kCrosshairPgUp:
    case kCrosshairEnd:
    case kCrosshairPgDn:
    case kSetReferenceR:
    case kSetReferenceS:
    case kSetReferenceLowerR: return true;
    default: return false;
    }
}

// Left and Right move only the column, so they need only the time, frequency or sample readout. In
// X-Y PLOT they also need the X value.
bool concernsHorizontal(int code) { return concernsAll(code) || code == kCrosshairLeft || code == kCrosshairRight; }
bool concernsChannels(int code) { return concernsAll(code) || code == kCrosshairUp || code == kCrosshairDown; }

// The offsets are stored as 6-byte reals while the readouts are computed in full precision: at the point
// where the reference was taken the two differ by that rounding only, which reads 0 rather than a few µ.
double relative(double absolute, double offset)
{
    const double d = absolute - offset;
    // The tolerance is relative to the larger magnitude. For example, absolute 1.0 and offset
    // 1.0000000001 differ by 1e-10, which is at most 1e-9, so the readout shows 0. Two zeros also
    // give 0.
    return std::abs(d) <= 1e-9 * std::max(std::abs(absolute), std::abs(offset)) ? 0.0 : d;
}

// Returned as a double, so an odd height keeps its half pixel in the scale.
double halfHeight() { return screenLayout.height / 2.0; }
// The centre line measured from the trace area's top edge: this is the reference row that Home
// restores.
int16_t homeRow() { return int16_t(screenLayout.centre - screenLayout.top); }

// The values of one channel's settings that the readouts use.
struct Channel {
    // R is the full scale, U units per volt, G the gain, O the units offset, D the DC level, p the
    // trace position in pixels and K the position factor.
    double R, U, G, O, D, p, K;
};

Channel channelOf(const DeviceRecord& r, int k, double position)
{
    Channel c{};
    c.R = channelFullScale(r, k);
    c.U = r.unitsPerVolt[k];
    c.G = r.gain[k];
    c.O = r.unitsOffset[k];
    c.D = r.dcLevel[k];
    c.p = position;
    // The trace base multiplies the position by |G| only where G magnifies.
    c.K = std::abs(c.G) < 1 ? 1 / c.G : (c.G < 0 ? -1.0 : 1.0);
    return c;
}

// The absolute value at the reference row of a scope channel scaled over `half` pixels.
double scopeBase(const Channel& c, double half) { return c.p * c.R * c.U * c.K / half + c.O + c.D; }

double log20(double v) { return v > 0 ? 20 * std::log10(v) : 0.0; } // a non-positive factor reads as 0 dB

double spectrumBase(const DeviceRecord& r, const Channel& c, int k)
{
    const double h = screenLayout.height;
    // In decibels, the full height spans 40 dB. The terms log20(U) and log20(R) move the scale
    // with the units and the range.
    if (r.spectrumDecibel[k]) return 40 * c.p * c.K / h + log20(c.U) + log20(c.R) - 20 + c.O;
    // In linear form, the reference row sits half a screen above the bottom, so p / h is shifted
    // by 0.5 before it is scaled to R·U.
    return c.R * c.U * (c.p / h + 0.5) * c.K + c.O;
}

// A stored magnification below 1 counts as 1, so the divisions by it never divide by zero.
int magnificationOf(const DeviceRecord& r) { return std::max<int>(r.magnification, 1); }

// The window start, kept inside the screen block.
int windowStart(const DeviceRecord& r)
{
    const int m = magnificationOf(r);
    // The window must leave 500 / m columns visible. For example, m = 4 allows a start of at most
    // 375.
    return std::min<int>(r.magnifiedStart, kColumns - kColumns / m);
}

double screenTime(const DeviceRecord& r)
{
    // In a shared-converter mode, the fastest time base index 1 is read as index 2, matching the
    // slower rate actually used.
    const int tb = r.timeBase == 1 && sharedConverterMode(r.channelMode) ? 2 : r.timeBase;
    return screenTimeAt(tb);
}

double leftEdgeTime(const DeviceRecord& r)
{
    const double T = screenTime(r);
    // viewPosition counts quarter screens of T / 4, and magnifiedStart counts columns of T / 500.
    // For example, T = 1 ms, position 2 and start 100 give 0.7 ms.
    return r.viewPosition * T / 4 + r.magnifiedStart * T / kColumns;
}

// Hertz per column at magnification 1.
double frequencyStep(const DeviceRecord& spectrum)
{
    if (spectrum.spectrumFromHold) {
        const DeviceRecord& hold = recordOf(DeviceKind::Hold);
        // A spectrum made from HOLD uses the time base that HOLD had, together with HOLD's current
        // channel mode.
        const int tb = spectrum.holdTimeBase == 1 && sharedConverterMode(hold.channelMode) ? 2 : spectrum.holdTimeBase;
        // The bin width is 500 / (T · 1024), where T is the screen time of that time base.
        return kColumns / (screenTimeAt(tb) * 1024);
    }
    // The fastest frequency range (index 18) steps back to 17 in shared-converter modes.
    const int index = spectrum.timeBase == 18 && sharedConverterMode(spectrum.channelMode) ? 17 : spectrum.timeBase;
    return frequencyStepAt(index);
}

int64_t sampleNumber(const DeviceRecord& r)
{
    // 125 samples per quarter page, plus the window start, plus the crosshair column scaled down
    // by the magnification. For example, position 3, start 0, column 250 and m = 2 give 500.
    return 125 * int64_t(r.viewPosition) + windowStart(r) + r.crosshairColumn / magnificationOf(r);
}

std::string withBlankSign(double v, int decimals)
{
    std::string s = fixedText(v, 0, decimals);
    // A value that is not negative gets a leading blank, so texts line up with negative ones. A
    // text already starting with '-' gets none.
    if (v >= 0 && s.front() != '-') s.insert(s.begin(), ' ');
    return s;
}

// The SPECTRUM text form: three decimals, a blank for a sign that is not negative, six characters.
std::string spectrumText(double v, char prefix, const char* unit)
{
    std::string s = withBlankSign(v, 3);
    // Longer texts are cut to six characters, dropping decimals. For example, " 12.345" becomes "
    // 12.34".
    s.resize(std::min<size_t>(s.size(), 6));
    return s + prefix + unit;
}

std::string scopeText(double v, const char* unit)
{
    const Readout r = formatReadout(v);
    return r.text + r.prefix + unit;
}

std::string channelScopeReadout(const DeviceRecord& r, int k)
{
    const Channel c = channelOf(r, k, r.tracePosition[k]);
    const double half = halfHeight();
    const double row0 = r.cursorCoordinates[3];
    // Rows grow downward, so the reference row minus the crosshair row is the height above the
    // reference. That height is scaled by R·U / (half·G) and added to the base. The channel's
    // offset sits in readoutOffsets[k + 1].
    const double v = relative((row0 - r.crosshairRow) * c.R * c.U / (half * c.G) + scopeBase(c, half), r.readoutOffsets[k + 1]);
    return scopeText(v, "");
}

std::string channelSpectrumReadout(const DeviceRecord& r, int k)
{
    const Channel c = channelOf(r, k, r.tracePosition[k]);
    const double h = screenLayout.height;
    const double dr = double(r.cursorCoordinates[3]) - r.crosshairRow;
    if (r.spectrumDecibel[k]) {
        // 40 dB span the height, divided by the gain, on top of the decibel base.
        const double v = relative(40 * dr / (h * c.G) + spectrumBase(r, c, k), r.readoutOffsets[k + 1]);
        return spectrumText(v, ' ', "dB");
    }
    double v = relative(dr * c.R * c.U / (h * c.G) + spectrumBase(r, c, k), r.readoutOffsets[k + 1]);
    char prefix = ' ';
    // Small linear values switch to milli. For example, 0.0421 becomes 42.1 with 'm', giving "
    // 42.10m V".
    if (v != 0 && std::abs(v) < 0.1) v *= 1000, prefix = 'm';
    return spectrumText(v, prefix, " V");
}

std::string xReadout(const DeviceRecord& r)
{
    const Channel c = channelOf(r, 1, r.xyHorizontalPosition);
    // Columns from the X reference (cursorCoordinates[4]) to the crosshair (cursorCoordinates[1])
    // are scaled over 250 columns, half of the 500. The X offset is readoutOffsets[4].
    const double v = relative((double(r.cursorCoordinates[1]) - r.cursorCoordinates[4]) * c.R * c.U / (250 * c.G) +
                                  scopeBase(c, 250),
                              r.readoutOffsets[4]);
    return scopeText(v, "");
}

std::string yReadout(const DeviceRecord& r)
{
    const Channel c = channelOf(r, 2, r.xyVerticalPosition);
    const double half = halfHeight();
    // The Y value is channel 2 at the X-Y vertical position. Its offset is readoutOffsets[3].
    const double v = relative((double(r.cursorCoordinates[3]) - r.crosshairRow) * c.R * c.U / (half * c.G) +
                                  scopeBase(c, half),
                              r.readoutOffsets[3]);
    return scopeText(v, "");
}

std::string timeReadout(const DeviceRecord& r)
{
    const double T = screenTime(r);
    // Each column from the reference column is T / (500·m) at magnification m. The sum is added to
    // the time of the screen's left edge.
    const double t = relative((double(r.crosshairColumn) - r.cursorCoordinates[2]) * T / (kColumns * magnificationOf(r)) +
                                  leftEdgeTime(r),
                              r.readoutOffsets[1]);
    return scopeText(t, "s");
}

std::string frequencyReadout(const DeviceRecord& r)
{
    const double F = frequencyStep(r);
    const int m = magnificationOf(r);
    const double left = windowStart(r) * F;
    // On the log axis the frequency is 500^(column/500)·F/m, so column 0 gives F/m and column 500
    // gives 500·F/m. The reference column plays no part here.
    const double at = r.spectrumLogAxis ? std::pow(500.0, r.crosshairColumn / 500.0) * F / m
                                        : (double(r.crosshairColumn) - r.cursorCoordinates[2]) * F / m;
    double f = relative(at + left, r.readoutOffsets[1]);
    char prefix = ' ';
    if (f != 0 && std::abs(f) < 0.1) f *= 1000, prefix = 'm';
    else if (std::abs(f) > 1000) f /= 1000, prefix = 'k';
    return spectrumText(f, prefix, "Hz");
}

// "no." and a sample number right-aligned in 6 places (its first 6 characters when longer).
std::string sampleNumberText(int64_t n)
{
    std::string digits = std::to_string(n);
    // For example, 42 becomes "no.    42", while 1234567 keeps its first six digits, "no.123456".
    if (digits.size() < 6) digits.insert(0, 6 - digits.size(), ' ');
    return "no." + digits.substr(0, 6);
}

std::string sampleReadout(const DeviceRecord& r)
{
    // Both are sample numbers well inside a double's whole numbers, unless a file put a wild reference in.
    return sampleNumberText(roundHalfAwayWide(double(sampleNumber(r)) - std::round(double(r.readoutOffsets[1]))));
}

std::string padded(int v, int width)
{
    std::string s = std::to_string(v);
    // A number longer than the width is kept whole, not cut.
    if (int(s.size()) < width) s.insert(0, size_t(width - int(s.size())), ' ');
    return s;
}

std::string sampleDateReadout(const DeviceRecord& r)
{
    DateTime t;
    t.year = r.measuredDate[1], t.month = r.measuredDate[2], t.day = r.measuredDate[3];
    t.hour = r.measuredTime[1], t.minute = r.measuredTime[2], t.second = r.measuredTime[3];
    t.hundredths = r.measuredTime[4];
    // The sample number times the sample interval in seconds, times 100, gives the hundredths to
    // add. For example, 300 samples at 0.5 s add 15000, which is 150 s.
    t = addHundredths(t, roundHalfAwayWide(double(sampleNumber(r)) * 100.0 * double(r.sampleInterval)));
    // Date format 1 puts the month first; any other value puts the day first.
    const std::string first = preferences.dateFormat == 1 ? padded(t.month, 2) : padded(t.day, 2);
    const std::string second = preferences.dateFormat == 1 ? padded(t.day, 2) : padded(t.month, 2);
    return first + "-" + second + "-" + padded(t.year, 4) + "  " + padded(t.hour, 2) + ":" + padded(t.minute, 2) +
           ":" + padded(t.second, 2) + ":" + padded(t.hundredths, 2);
}

// A readout in inverted style; an empty text clears the place with blanks in the normal style.
void writeReadout(int justification, int x, int row, const std::string& text)
{
    // The kept marker leaves whatever is already at the place.
    if (text == kReadoutKept) return;
    if (text.empty()) {
        writeLabel(justification, pc::bottomText, x, row, kBlankReadout);
        return;
    }
    // The text is drawn in the background colour, which gives the inverted style. The foreground
    // is set back afterwards because later drawing relies on it.
    pc::setColor(graphicsState.backgroundIndex);
    writeLabel(justification, pc::bottomText, x, row, text);
    pc::setColor(graphicsState.foregroundIndex);
}

// Inverts a line of the crosshair; the mouse cursor, itself drawn over a saved background, is taken off
// around it, or putting that background back would cut the line.
void invertLine(int x1, int y1, int x2, int y2)
{
    const bool cursorTaken = takeMouseCursorOff(x1, y1, x2, y2);
    invertCursorArea(x1, y1, x2, y2);
    // The cursor goes back only if it was taken off.
    putMouseCursorBack(cursorTaken);
}

void drawVertical(int c)
{
    const int x = kGraticuleLeft + c;
    // Only columns strictly inside the frame, more than one pixel from each edge, are inverted, so
    // the graticule frame is never cut.
    if (x > kGraticuleLeft + 1 && x < kGraticuleRight - 1)
        invertLine(x, screenLayout.top + 1, x, screenLayout.bottom - 1);
}

void drawHorizontal(int r)
{
    const int y = screenLayout.top + r;
    // The same margin keeps the line off the top and bottom frame rows.
    if (y > screenLayout.top + 1 && y < screenLayout.top + screenLayout.height - 1)
        invertLine(kGraticuleLeft + 1, y, kGraticuleRight - 1, y);
}

} // namespace

void resetCrosshairSteps()
{
    crosshair.horizontalStep = 50;
    // For example, a height of 254 gives (254 + 2) / 8 = 32 pixels.
    crosshair.verticalStep = int16_t((screenLayout.height + 2) / 8);
}

void toggleCrosshair()
{
    const DeviceRecord* r = currentRecordIfAny();
    if (r == nullptr || !isTraceDevice(DeviceKind(shared.currentDevice))) return;
    drawVertical(r->crosshairColumn);
    drawHorizontal(r->crosshairRow);
}

void setReference(DeviceKind device, DeviceRecord& r)
{
    // The reference takes the crosshair's column and row, and the X reference takes the X column.
    r.cursorCoordinates[2] = r.crosshairColumn;
    r.cursorCoordinates[3] = r.crosshairRow;
    r.cursorCoordinates[4] = r.cursorCoordinates[1];
    const double half = halfHeight();
    auto scopeChannels = [&] {
        if (device == DeviceKind::Live && ChannelMode(r.channelMode) == ChannelMode::xyPlot) {
            // Each offset is the absolute value at the new reference. With the crosshair on the
            // reference, each readout is that value minus itself, which relative turns into 0.
            r.readoutOffsets[4] = scopeBase(channelOf(r, 1, r.xyHorizontalPosition), 250);
            r.readoutOffsets[3] = scopeBase(channelOf(r, 2, r.xyVerticalPosition), half);
            return;
        }
        for (int k = 1; k <= 2; ++k) r.readoutOffsets[k + 1] = scopeBase(channelOf(r, k, r.tracePosition[k]), half);
    };
    switch (device) {
    case DeviceKind::Live:
    case DeviceKind::Hold:
        // HOLD's X-Y mode is not checked here, so HOLD always takes the two channel offsets.
        r.readoutOffsets[1] = leftEdgeTime(r);
        scopeChannels();
        break;
    case DeviceKind::Spectrum:
        // At the reference, frequencyReadout on the linear axis reduces to windowStart·F, so this
        // offset makes it read 0.
        r.readoutOffsets[1] = windowStart(r) * frequencyStep(r);
        for (int k = 1; k <= 2; ++k) r.readoutOffsets[k + 1] = spectrumBase(r, channelOf(r, k, r.tracePosition[k]), k);
        break;
    case DeviceKind::Trans:
        // TRANS references a sample number, not a time.
        r.readoutOffsets[1] = double(sampleNumber(r));
        scopeChannels();
        break;
    case DeviceKind::Volt: break;
    }
}

void crosshairKey(int code)
{
    const auto device = DeviceKind(shared.currentDevice);
    DeviceRecord* record = currentRecordIfAny();
    if (record == nullptr || !isTraceDevice(device)) return;
    DeviceRecord& rec = *record;
    const int h = screenLayout.height;
    // The work is done on copies; both are written back after the switch for every handled code.
    int c = rec.crosshairColumn, r = rec.crosshairRow;
    const int c0 = rec.cursorCoordinates[2], r0 = rec.cursorCoordinates[3];
    auto moveRow = [&](int to) {
        drawHorizontal(r);
        // Each move erases the line at its old place before clamping and drawing it at the new
        // one. The row is kept within 0 … height, and the column below within 0 … 500.
        r = std::clamp(to, 0, h);
        drawHorizontal(r);
    };
    auto moveColumn = [&](int to) {
        drawVertical(c);
        c = std::clamp(to, 0, kColumns);
        drawVertical(c);
        // cursorCoordinates[1] follows the crosshair column for the X-Y readout.
        rec.cursorCoordinates[1] = int16_t(c);
    };
    switch (code) {
    case kCrosshairUp: moveRow(r - crosshair.verticalStep); break;
    case kCrosshairDown: moveRow(r + crosshair.verticalStep); break;
    case kCrosshairLeft: moveColumn(c - crosshair.horizontalStep); break;
    case kCrosshairRight: moveColumn(c + crosshair.horizontalStep); break;
    // PgUp mirrors the row about the reference. For example, reference 100 and row 60 give 140.
    case kCrosshairPgUp: moveRow(2 * r0 - r); break;
    // PgDn mirrors the column. For example, reference 250 and column 400 give 100.
    case kCrosshairPgDn: moveColumn(2 * c0 - c); break;
    case kCrosshairEnd:
        drawVertical(c);
        drawHorizontal(r);
        c = c0, r = r0;
        // End returns the crosshair and the X column to their references.
        rec.cursorCoordinates[1] = rec.cursorCoordinates[4];
        drawVertical(c);
        drawHorizontal(r);
        break;
    case kCrosshairHome:
        // Home clears all five offsets and moves the reference to column 0, the centre row and X
        // column 250. The crosshair lines themselves stay where they are.
        for (int k = 1; k <= 5; ++k) rec.readoutOffsets[k] = 0.0;
        rec.cursorCoordinates[2] = 0;
        rec.cursorCoordinates[3] = homeRow();
        rec.cursorCoordinates[4] = 250;
        break;
    case kSetReferenceR:
    case kSetReferenceS:
    case kSetReferenceLowerR: setReference(device, rec); break;
    // Unknown codes return before the write-back and the refresh.
    default: return;
    }
    rec.crosshairColumn = int16_t(c);
    rec.crosshairRow = int16_t(r);
    refreshReadouts(code);
}

ReadoutTexts readoutTexts(DeviceKind device, const DeviceRecord& r)
{
    ReadoutTexts t;
    const bool xy = ChannelMode(r.channelMode) == ChannelMode::xyPlot;
    switch (device) {
    case DeviceKind::Live:
    case DeviceKind::Hold:
    case DeviceKind::Trans:
        if (device == DeviceKind::Live && xy) {
            t.channel1 = xReadout(r);
            t.channel2 = yReadout(r);
            // In LIVE's X-Y mode, the channel places hold X and Y, and the time place is left
            // alone.
            t.horizontal = kReadoutKept;
            break;
        }
        if (device == DeviceKind::Trans) {
            t.horizontal = sampleReadout(r);
            t.sampleDate = sampleDateReadout(r);
        } else {
            t.horizontal = timeReadout(r);
        }
        break;
    case DeviceKind::Spectrum: t.horizontal = frequencyReadout(r); break;
    // VOLT has no crosshair readouts, so every place is left as it is.
    case DeviceKind::Volt: return {kReadoutKept, kReadoutKept, kReadoutKept, kReadoutKept};
    }
    // Only TRANS writes a date; elsewhere the date place is left alone.
    if (device != DeviceKind::Trans) t.sampleDate = kReadoutKept;
    if (xy && device == DeviceKind::Live) return t;
    auto channel = [&](int k) {
        return device == DeviceKind::Spectrum ? channelSpectrumReadout(r, k) : channelScopeReadout(r, k);
    };
    switch (ChannelMode(r.channelMode)) {
    // A channel left out by the mode keeps "", which clears its place.
    case ChannelMode::ch1: t.channel1 = channel(1); break;
    case ChannelMode::ch2: t.channel2 = channel(2); break;
    case ChannelMode::chop:
    case ChannelMode::add:
    case ChannelMode::compare:
    case ChannelMode::alternate:
        t.channel1 = channel(1);
        t.channel2 = channel(2);
        break;
    // X-Y PLOT outside LIVE leaves both channel places alone.
    case ChannelMode::xyPlot: t.channel1 = t.channel2 = kReadoutKept; break;
    }
    return t;
}

void refreshReadouts(int code)
{
    const auto device = DeviceKind(shared.currentDevice);
    const DeviceRecord* record = currentRecordIfAny();
    if (record == nullptr || !isTraceDevice(device)) return;
    const int upper = screenLayout.upperLabelRow, lower = screenLayout.lowerLabelRow;
    // On LIVE with a trigger source from 7 to 11, only the time place and the two channel places
    // are blanked. The date place is untouched.
    if (device == DeviceKind::Live && isTvTrigger(record->triggerSource)) {
        writeReadout(pc::leftText, kHorizontalX, lower, "");
        writeReadout(pc::leftText, kChannel1X, upper, "");
        writeReadout(pc::leftText, kChannel2X, upper, "");
        return;
    }
    const ReadoutTexts t = readoutTexts(device, *record);
    const bool xy = device == DeviceKind::Live && ChannelMode(record->channelMode) == ChannelMode::xyPlot;
    if (concernsHorizontal(code)) {
        writeReadout(pc::leftText, kHorizontalX, lower, t.horizontal);
        writeReadout(pc::rightText, kSampleDateX, lower, t.sampleDate);
        // X-Y PLOT's X value follows the crosshair's column.
        if (xy) writeReadout(pc::leftText, kChannel1X, upper, t.channel1);
    }
    if (concernsChannels(code)) {
        // In X-Y mode, the Up and Down keys leave channel 1's place (the X value) alone.
        if (!xy) writeReadout(pc::leftText, kChannel1X, upper, t.channel1);
        writeReadout(pc::leftText, kChannel2X, upper, t.channel2);
    }
}

void showSampleValue(int channel, int count)
{
    const DeviceRecord& r = recordOf(DeviceKind::Trans);
    // Any channel other than 2 is taken as channel 1.
    const int k = channel == 2 ? 2 : 1;
    // A count of 2048 reads as the units offset. For example, 3072 gives half of R·U plus the
    // offset.
    const double v = (count - 2048) * channelFullScale(r, k) * double(r.unitsPerVolt[k]) / 2048 + r.unitsOffset[k];
    const Readout out = formatReadout(v);
    writeReadout(pc::leftText, k == 1 ? kChannel1X : kChannel2X, screenLayout.upperLabelRow,
                 out.text + out.prefix + r.unitText[k].text());
}

void showSampleNumber(int64_t number)
{
    writeReadout(pc::leftText, kHorizontalX, screenLayout.lowerLabelRow, sampleNumberText(number));
}

void blankSampleValues()
{
    writeReadout(pc::leftText, kChannel1X, screenLayout.upperLabelRow, "");
    writeReadout(pc::leftText, kChannel2X, screenLayout.upperLabelRow, "");
}

namespace {
bool leapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int daysIn(int month, int64_t year)
{
    static constexpr std::array<int, 13> days = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && leapYear(year)) return 29;
    // Months outside 1 … 12 are clamped before indexing the table.
    return days[size_t(std::clamp(month, 1, 12))];
}

// Rounds toward negative infinity. For example, floorDiv(-1, 400) is -1, where plain division
// gives 0.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0); }

// Days from 1 March of year 0 of the proleptic Gregorian calendar, whose 400-year cycles of 146097 days
// repeat exactly; with the year begun in March the leap day is the cycle's last day of a year.
constexpr int64_t kDaysPerEra = 146097;
int64_t dayNumber(int64_t year, int month, int day)
{
    // January and February count as months 11 and 12 of the previous year.
    const int64_t y = month <= 2 ? year - 1 : year;
    const int64_t era = floorDiv(y, 400);
    const int64_t yearOfEra = y - era * 400;
    // March gives 0, April 31 and February 337, the days before each month in a year that starts
    // in March.
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * kDaysPerEra + dayOfEra;
}

void fromDayNumber(int64_t n, int64_t& year, int& month, int& day)
{
    const int64_t era = floorDiv(n, kDaysPerEra);
    const int64_t dayOfEra = n - era * kDaysPerEra;
    // The three divisions remove the leap days before dividing by 365, so the last day of a leap
    // year does not spill into the next year.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // This inverts the month formula in dayNumber. The day and month below then undo the March
    // start.
    const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153; // 0 = March
    day = int(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    month = int(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}
} // namespace

DateTime addHundredths(DateTime t, int64_t hundredths)
{
    constexpr int64_t kPerDay = 24LL * 60 * 60 * 100;
    // Whole days apart first, so that no sum comes near the 64-bit limit.
    int64_t days = hundredths / kPerDay;
    // The time of day in hundredths plus the remainder of the shift. floorDiv then moves any
    // overflow or negative part into whole days.
    int64_t of = ((int64_t(t.hour) * 60 + t.minute) * 60 + t.second) * 100 + t.hundredths + hundredths % kPerDay;
    days += floorDiv(of, kPerDay);
    // For example, 23:59:59.99 plus 2 gives 8640001, which becomes one more day and 00:00:00.01.
    of -= floorDiv(of, kPerDay) * kPerDay;
    t.hundredths = int(of % 100);
    t.second = int(of / 100 % 60);
    t.minute = int(of / 6000 % 60);
    t.hour = int(of / 360000);
    t.month = std::clamp(t.month, 1, 12);
    // An impossible stored date is clamped first, so 31 April counts as 30 April.
    t.day = std::clamp(t.day, 1, daysIn(t.month, t.year));
    // Years stay within an int: the day count is held within some five million centuries either way.
    constexpr int64_t kFarthest = 5'000'000LL * 100 * 365;
    // 1.825e11 days is about five hundred million years, so the year fits in an int.
    const int64_t n = std::clamp(dayNumber(t.year, t.month, t.day) + days, -kFarthest, kFarthest);
    int64_t year = 0;
    fromDayNumber(n, year, t.month, t.day);
    t.year = int(year);
    return t;
}

// Gives external callers the day numbering used by addHundredths.
int64_t calendarDayNumber(int year, int month, int day) { return dayNumber(year, month, day); }

// The same bin width that the frequency readout and setReference use.
double spectrumBinHz(const DeviceRecord& spectrum) { return frequencyStep(spectrum); }

// The clamped window start, as the readouts take it.
int spectrumViewStart(const DeviceRecord& spectrum) { return windowStart(spectrum); }

} // namespace kv
