// The texts of a printed page, from the current device's record and the screen's scales.
#include "print/page_texts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "display/axis_labels.h"
#include "display/trace_render.h"
#include "display/trace_sources.h"
#include "instrument/instrument_tables.h"
#include "model/preferences.h"
#include "model/record_access.h"
#include "model/shared_state.h"
#include "print/printer_port.h"

namespace kv {

// The texts of the page being printed: preparePageTexts fills all but date and time, which
// takePrintDateTime sets; renderBand draws them.
PageTextState pageTexts;

namespace {

constexpr char kMicro = char(230); // µ in the PC character set

std::string blanks(size_t n) { return std::string(n, ' '); }

// v with d decimals in a field of width, leading blanks removed.
std::string trimmedValue(double v, int width, int decimals)
{
    std::string t = fixedText(v, width, decimals);
    // A text of only blanks becomes empty, since find_first_not_of gives npos and erase then
    // removes everything.
    t.erase(0, t.find_first_not_of(' '));
    return t;
}

std::string twoDigits(int a, int b, int c, char separator)
{
    char text[16];
    // Each part keeps its last two digits, zero-padded: 5, 12 and 1994 with '-' give "05-12-94".
    std::snprintf(text, sizeof text, "%02d%c%02d%c%02d", a % 100, separator, b % 100, separator, c % 100);
    return text;
}

const char* deviceTitle(DeviceKind device)
{
    switch (device) {
    // The trailing blank separates the title from the channel mode text appended to it.
    case DeviceKind::Live: return "OSCILLOSCOPE LIVE ";
    case DeviceKind::Hold: return "OSCILLOSCOPE HOLD ";
    case DeviceKind::Spectrum: return "SPECTRUM ANALYZER ";
    case DeviceKind::Trans: return "TRANSIENT RECORDER ";
    case DeviceKind::Volt: return "";
    }
    return "";
}

const char* channelModeText(int16_t channelMode)
{
    switch (ChannelMode(channelMode)) {
    case ChannelMode::ch1: return "CH 1";
    case ChannelMode::ch2: return "CH 2";
    case ChannelMode::chop: return "CHOP";
    case ChannelMode::add: return "ADD";
    case ChannelMode::compare: return "COMPARE";
    case ChannelMode::xyPlot: return "X-Y PLOT";
    case ChannelMode::alternate: return "ALTERNATE";
    }
    return "";
}

// Line 1: five values at the start, the quarter points and the end of the axis, the last followed by the
// unit and ending at position 70.
void placeAxisValues(std::string& line, const std::array<double, 5>& values, int decimals, double scale,
                     const std::string& unit)
{
    std::array<std::string, 5> t;
    for (size_t k = 0; k < 5; ++k) {
        // Fewer decimals get a wider field: width 4 with 2 decimals, 6 with none; any text over 8
        // characters is cut to 8.
        t[k] = trimmedValue(values[k] * scale, 6 - decimals, decimals);
        if (t[k].size() > 8) t[k].resize(8);
    }
    const auto n = [&](size_t k) { return int(t[k].size()); };
    // Positions are 1-based; with four-character texts the values start at 3, 17, 33 and 47 (0.75
    // * 66 rounds to 50, less 3), and the last with its unit ends at position 70.
    insertText(line, 3, t[0]);
    insertText(line, size_t((70 - n(1)) / 4 + 1), t[1]);
    insertText(line, size_t(std::max(1, (70 - n(2)) / 2)), t[2]);
    insertText(line, size_t(std::max(1L, std::lround(0.75 * (70 - n(3))) - 3)), t[3]);
    const std::string last = t[4] + unit;
    insertText(line, size_t(std::max<int>(1, 71 - int(last.size()))), last);
}

void fillAxisLine(const DeviceRecord& r, DeviceKind device, std::string& line)
{
    const auto& h = labelState.horizontal;
    switch (device) {
    case DeviceKind::Live:
    case DeviceKind::Hold: {
        if (device == DeviceKind::Live && ChannelMode(r.channelMode) == ChannelMode::xyPlot) {
            const ChannelLabels x = channelLabels(r, 1);
            std::array<double, 5> v{};
            // The X axis uses channel 1's scale, at -4, -2, 0, 2 and 4 divisions from its centre:
            // centre 0 and 0.5 per division give -2, -1, 0, 1, 2.
            for (int k = 0; k < 5; ++k) v[size_t(k)] = x.centre + (2 * k - 4) * x.perDivision;
            placeAxisValues(line, v, 2, 1, " " + x.unit + " " + (x.ac ? "AC" : "DC"));
            return;
        }
        // This fills labelState.horizontal, which h refers to; the largest magnitude picks the
        // unit: below 0.0009 microseconds, below 0.9 milliseconds, so 0.005 prints as 5 in msec.
        computeHorizontalValues(r.timeBase, r.magnification, r.magnifiedStart, r.viewPosition, r.channelMode);
        double largest = 0;
        for (double v : h) largest = std::max(largest, std::abs(v));
        if (largest < 0.0009) placeAxisValues(line, h, 2, 1e6, std::string("(") + kMicro + "sec)");
        else if (largest < 0.9) placeAxisValues(line, h, 2, 1000, "(msec)");
        else placeAxisValues(line, h, 2, 1, "(sec)");
        return;
    }
    case DeviceKind::Spectrum:
        computeSpectrumValues(r);
        placeAxisValues(line, h, frequencyDecimalsAt(r.timeBase), 1, "Hz");
        return;
    case DeviceKind::Trans: {
        // The recorder's screen shows samples: 500 columns of the magnified window from the view's start.
        const int m = std::max<int>(r.magnification, 1);
        const double first = 125.0 * r.viewPosition + magnificationWindowStart(r);
        std::array<double, 5> v{};
        for (int k = 0; k < 5; ++k) v[size_t(k)] = first + 125.0 * k / m;
        placeAxisValues(line, v, 0, 1, " SAMPLE");
        return;
    }
    case DeviceKind::Volt: return;
    }
}

void fillChannel(const DeviceRecord& r, int channel, PageTexts& t)
{
    const size_t c = size_t(channel - 1);
    t.captions[c] = std::string(channel == 1 ? "CH1 " : "CH2 ");
    t.couplings[c] = "  ";
    // A hidden channel keeps blank labels, caption and coupling, so the page shows nothing for it.
    if (!channelShown(r.channelMode, channel)) {
        t.labels[c].fill(blanks(kPageLabelLength));
        t.captions[c] = blanks(10);
        return;
    }
    const ChannelLabels l = channelLabels(r, channel);
    double largest = 0;
    for (int k = -4; k <= 4; ++k) largest = std::max(largest, std::abs(l.centre + k * l.perDivision));
    // Labels switch to thousandths when all nine lie below 0.9 in magnitude: centre 0 and 0.1 per
    // division give -400 ... 400 and an "m" before the unit.
    const double scale = largest < 0.9 ? 1000 : 1;
    for (int k = -4; k <= 4; ++k) {
        const double v = (l.centre + k * l.perDivision) * scale;
        std::string text = trimmedValue(v, 6, 3);
        // Non-negative labels get a leading blank so their digits line up with those after a minus
        // sign.
        if (!text.empty() && text[0] != '-') text.insert(0, " ");
        if (text.size() > kPageLabelLength) text.resize(kPageLabelLength);
        t.labels[c][size_t(k + 4)] = text;
    }
    t.captions[c] += (scale == 1000 ? "m" : "") + l.unit;
    // Padded or cut to 10 characters, the width of the blank caption.
    t.captions[c].resize(10, ' ');
    t.couplings[c] = l.ac ? "AC" : "DC";
}

} // namespace

void insertText(std::string& line, size_t position, std::string_view text)
{
    // The line is first brought to exactly kPageLineLength, padded or cut; a position outside 1
    // ... kPageLineLength changes nothing more, and text past the line's end is dropped.
    line.resize(kPageLineLength, ' ');
    if (position < 1 || position > kPageLineLength) return;
    const size_t at = position - 1;
    const size_t n = std::min(text.size(), kPageLineLength - at);
    line.replace(at, n, text.substr(0, n));
}

bool channelShown(int channelMode, int channel)
{
    // ADD shows only channel 1, the slot where page_render prints the summed trace.
    switch (ChannelMode(channelMode)) {
    case ChannelMode::ch1:
    case ChannelMode::add: return channel == 1;
    case ChannelMode::ch2: return channel == 2;
    case ChannelMode::chop:
    case ChannelMode::compare:
    case ChannelMode::xyPlot:
    case ChannelMode::alternate: return true;
    }
    return false;
}

void takePrintDateTime()
{
    // preparePageTexts leaves date and time alone, so they change only here.
    pageTexts.texts.date = currentDateText();
    pageTexts.texts.time = currentTimeText();
}

void preparePageTexts()
{
    PageTexts& t = pageTexts.texts;
    const DeviceKind device = DeviceKind(shared.currentDevice);
    const DeviceRecord& r = currentRecord();
    // Every field is reset first, so nothing of an earlier page remains whatever the device.
    t.title = blanks(kPageLineLength);
    for (std::string& line : t.lines) line = blanks(kPageLineLength);
    for (size_t i = 0; i < 3; ++i) {
        t.userTexts[i] = preferences.userTexts[i].substr(0, kPageLineLength);
        t.userTexts[i].resize(kPageLineLength, ' ');
    }
    for (int ch = 1; ch <= 2; ++ch) {
        t.labels[size_t(ch - 1)].fill(blanks(kPageLabelLength));
        t.captions[size_t(ch - 1)] = blanks(10);
        t.couplings[size_t(ch - 1)] = "  ";
    }

    // A nonzero dateFormat puts the month first, otherwise the day; element 1 of the date always
    // comes last.
    const bool mmdd = preferences.dateFormat != 0;
    const int month = r.measuredDate[2], day = r.measuredDate[3];
    insertText(t.lines[2], 3, "START SAMPLE DATE : " + twoDigits(mmdd ? month : day, mmdd ? day : month, r.measuredDate[1], '-'));
    insertText(t.lines[3], 3, "START SAMPLE TIME : " + twoDigits(r.measuredTime[1], r.measuredTime[2], r.measuredTime[3], ':'));
    // A Volt page gets only these two lines, the user texts and blank channel texts: no title,
    // axis or file name.
    if (device == DeviceKind::Volt) return;

    insertText(t.title, 1, std::string(deviceTitle(device)) + channelModeText(r.channelMode));
    fillAxisLine(r, device, t.lines[0]);
    if (device == DeviceKind::Trans) {
        insertText(t.lines[1], 3, "FILENAME : " + r.dataFileName.text() + ".DAT");
        insertText(t.lines[2], 35, "SAMPLING TIME : " + trimmedValue(r.sampleTime, 6, 2) + " sec.");
        insertText(t.lines[3], 35, "NO. OF SAMPLES: " + trimmedValue(r.recordLength, 6, 0));
    } else if (!r.shownFileName.empty()) {
        insertText(t.lines[4], 3, "FILENAME=> " + r.shownFileName.text());
    }
    for (int ch = 1; ch <= 2; ++ch) fillChannel(r, ch, t);
}

} // namespace kv
