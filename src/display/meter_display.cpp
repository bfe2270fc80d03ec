// The VOLT meter screen: panels, seven-segment digits drawn segment by segment as they change, headings.
#include "display/meter_display.h"

#include <algorithm>

#include "model/device_record.h"
#include "screen/mouse_areas.h"
#include "model/record_access.h"
#include "screen/graphics_setup.h"
#include "screen/screen_layout.h"
#include "screen/video_draw.h"
#include "display/volt_measurements.h"
#include "instrument/configuration.h"
#include "instrument/instrument_tables.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "platform/timer.h"
#include "screen/mouse_cursor.h"

namespace kv {

// The single drawing state shared by all code here; segmentLit and pointLit mirror the screen, so
// it must be forgotten whenever the meter area is cleared.
MeterState meter;

namespace {

// Segment bits: a top, b upper right, c lower right, d bottom, e lower left, f upper left, g middle.
enum Segment : int { segA, segB, segC, segD, segE, segF, segG };
// segA maps to bit 0 and segG to bit 6, so kAll, with all seven low bits set, lights the whole
// digit.
constexpr uint8_t bit(Segment s) { return uint8_t(1u << s); }
constexpr uint8_t kAll = 0x7F;

// The segments a character lights; characters the font lacks light every segment.
uint8_t litSegments(char ch)
{
    // Letters reuse the pattern of a look-alike digit ('O' as '0', 'I' as '1', 'S' as '5'); a
    // character without a case shows as an '8'.
    switch (ch) {
    case ' ': return 0;
    case '-': return bit(segG);
    case '0':
    case 'O': return bit(segA) | bit(segB) | bit(segC) | bit(segD) | bit(segE) | bit(segF);
    case '1':
    case 'I': return bit(segB) | bit(segC);
    case '2': return bit(segA) | bit(segB) | bit(segD) | bit(segE) | bit(segG);
    case '3': return bit(segA) | bit(segB) | bit(segC) | bit(segD) | bit(segG);
    case '4': return bit(segB) | bit(segC) | bit(segF) | bit(segG);
    case '5':
    case 'S': return bit(segA) | bit(segC) | bit(segD) | bit(segF) | bit(segG);
    case '6': return bit(segA) | bit(segC) | bit(segD) | bit(segE) | bit(segF) | bit(segG);
    case '7': return bit(segA) | bit(segB) | bit(segC);
    case '8': return kAll;
    case '9': return bit(segA) | bit(segB) | bit(segC) | bit(segD) | bit(segF) | bit(segG);
    case 'A': return bit(segA) | bit(segB) | bit(segC) | bit(segE) | bit(segF) | bit(segG);
    case 'F': return bit(segA) | bit(segE) | bit(segF) | bit(segG);
    case 'H': return bit(segB) | bit(segC) | bit(segE) | bit(segF) | bit(segG);
    case 'L': return bit(segD) | bit(segE) | bit(segF);
    case 'P': return bit(segA) | bit(segB) | bit(segE) | bit(segF) | bit(segG);
    default: return kAll;
    }
}

// The order in which a character's segments are visited.
constexpr std::array<Segment, kSegments> kDrawOrder = {segD, segC, segB, segA, segF, segE, segG};

// Column bounds: the frames of the left and right column.
constexpr int kLeftColumnFirst = 38, kLeftColumnLast = 319, kRightColumnFirst = 321, kRightColumnLast = 602;

// The standard PC speaker gate port and the programmable interval timer's control port and channel
// 2 data port, used by sound().
constexpr uint16_t kSpeakerPort = 0x61, kTimerControl = 0x43, kTimerChannel2 = 0x42;
// Tones by sound choice 2 … 8; choice 1 is silence.
constexpr std::array<int, 9> kToneHz = {0, 0, 100, 200, 500, 1000, 2000, 5000, 10000};

// Odd displays sit in the left column; rowOf pairs them, displays 1 and 2 giving row 1, 3 and 4
// row 2, 5 and 6 row 3.
bool leftColumn(int display) { return display % 2 == 1; }
int rowOf(int display) { return (display + 1) / 2; }

// In colour a lit segment takes index 1 on the left and 2 on the right; in black and white lit and
// unlit swap to the background and foreground indices, as the panels are inverted.
int litColour(int display)
{
    const GraphicsState& g = graphicsState;
    if (g.colourDisplay) return leftColumn(display) ? 1 : 2;
    return g.backgroundIndex;
}
int unlitColour() { return graphicsState.foregroundIndex; }

void segmentPixel(int x, int y, int colour) { pc::putPixel(x, y, colour); }

// One segment of the digit with right edge X and base line Y as a bar with pointed ends.
void drawSegment(Segment s, int X, int Y, int colour)
{
    // The digit cell runs from X − 40 to X; Xl is the right edge of the left vertical segments and
    // Yu the base of the upper half. With T = 6 and H = 72: t2 = 3, h2 = 36, Yu = Y − 38, Xl = X −
    // 34.
    const int T = meter.digitThickness, H = meter.layout.digitHeight;
    const int t2 = T / 2, h2 = H / 2;
    const int Yu = Y - h2 - 2;
    const int Xl = X + T - 40;
    auto horizontal = [&](int line) {
        // A full-thickness bar between the ends, then at each end a right triangle of pixels, one
        // pixel tall at the outer column (X − 1 and X − 39) and T + 1 tall where it meets the bar;
        // the bar itself takes the fill colour set by the caller.
        pc::bar(X - T - 1, line, X + T - 39, line - T);
        for (int i = 0; i <= T; ++i)
            for (int j = 0; j <= i; ++j) {
                segmentPixel(X - i - 1, line - j, colour);
                segmentPixel(X + i - 39, line - j, colour);
            }
    };
    // A vertical bar flush with the right edge X, tapering at its foot yb and its head yb − h2:
    // the row i pixels from either tip is i + 1 pixels wide.
    auto right = [&](int low, int high, int yb) {
        pc::bar(X, low, X - T, high);
        for (int i = 0; i <= T; ++i)
            for (int j = 0; j <= i; ++j) {
                segmentPixel(X - j, yb - i, colour);
                segmentPixel(X - j, yb + i - h2, colour);
            }
    };
    // The same shape as right, flush with the left edge Xl − T instead.
    auto left = [&](int low, int high, int yb) {
        pc::bar(Xl, low, Xl - T, high);
        for (int i = 0; i <= T; ++i)
            for (int j = 0; j <= i; ++j) {
                segmentPixel(Xl + j - T, yb - i, colour);
                segmentPixel(Xl + j - T, yb + i - h2, colour);
            }
    };
    switch (s) {
    case segD: horizontal(Y + 1); break;
    // With T = 6 and H = 72 the top bar's line is Y − 69; the bottom bar's is Y + 1.
    case segA: horizontal(Y + T - H - 3); break;
    case segG: {
        const int ym = Y + t2 - h2 - 1;
        pc::bar(X - t2 - 1, ym, X + T - t2 - 39, ym - T);
        // The middle bar is thinner at the ends: half-thickness tapers spread both up and down
        // from ym − t2, so both its ends come to a symmetric point.
        for (int i = 0; i <= t2; ++i)
            for (int j = 0; j <= i; ++j)
                for (int sign : {-1, 1}) {
                    segmentPixel(X - i - 1, ym + sign * j - t2, colour);
                    segmentPixel(X + i - 39, ym + sign * j - t2, colour);
                }
        break;
    }
    case segC: right(Y - T - 1, Y + t2 - h2 + 1, Y); break;
    // With T = 6 and H = 72 the upper right segment spans rows Y − 41 to Y − 68, with its foot at
    // Yu = Y − 38.
    case segB: right(Yu - t2 - 1, Yu + T - h2, Yu); break;
    case segE: left(Y - T - 1, Y + t2 - h2 + 1, Y); break;
    case segF: left(Yu - t2 - 1, Yu + T - h2, Yu); break;
    }
}

// The row count is clamped to 1 … 3, so displays 1 and 2 always exist and display 5 exists only
// with three rows (rowOf(5) = 3).
bool displayExists(int display, int displayCount) { return rowOf(display) <= std::clamp(displayCount, 1, 3); }

// Starts the tone of a sound choice (1 … 8) or silences the speaker.
void sound(int16_t choice)
{
    // Choices 0 and 1 must be turned away before the division, as their kToneHz entries are zero;
    // silence clears the two low bits of the speaker port, the timer gate and speaker data.
    const uint8_t port = pc::portIn(kSpeakerPort);
    if (choice < 2 || choice > 8) {
        pc::portOut(kSpeakerPort, uint8_t(port & 0xFC));
        return;
    }
    // The timer divisor is rounded to the nearest integer: for choice 5 (1000 Hz) it is (kPitHz +
    // 500) / 1000.
    const uint32_t divisor = (pc::kPitHz + uint32_t(kToneHz[size_t(choice)]) / 2) / uint32_t(kToneHz[size_t(choice)]);
    pc::portOut(kTimerControl, 0xB6); // channel 2, low then high byte, square wave
    pc::portOut(kTimerChannel2, uint8_t(divisor & 0xFF));
    pc::portOut(kTimerChannel2, uint8_t(divisor >> 8));
    pc::portOut(kSpeakerPort, uint8_t(port | 0x03));
}

// A four-letter word at positions 5 … 1 (position 5 takes the first character), points unlit, with its tone.
void showWord(int display, std::string_view fiveChars, std::string_view word, int16_t tone)
{
    // For "   LO" positions 5, 4 and 3 are blanked, 'L' goes to position 2 and 'O' to position 1.
    for (int k = 0; k < 5; ++k) drawChar(fiveChars[size_t(k)], 5 - k, display);
    blankPoints(display);
    // compareWord keeps the four-letter form of the word, which can differ from the displayed one
    // ("LOW " for "LO").
    meter.compareWord[size_t(display)] = std::string(word);
    sound(tone);
}

// A text in inverse video (light on the dark frames, dark on the light panels).
void writeInverse(int horizontal, int vertical, int x, int y, std::string_view text)
{
    // Labels written here sit on the area inverted by xorBar, so they are drawn in the background
    // index; the foreground index is left set afterwards.
    pc::setColor(graphicsState.backgroundIndex);
    writeLabel(horizontal, vertical, x, y, text);
    pc::setColor(graphicsState.foregroundIndex);
}

std::string trimmedRight(std::string_view text)
{
    // All blanks or an empty text give an empty string.
    const size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

// The unit text as the headings show it: the ohm units written out.
std::string shownUnit(const std::string& unit)
{
    if (unit == "hm") return "Ohm";
    if (unit == "KO") return "KOhm";
    return unit;
}

std::string rangeHeadingText(const DeviceRecord& r, int channel)
{
    // The label tables are indexed from 1; an index outside a table's range gives an empty name
    // but still the coupling sign, e.g. volts range 3 with AC coupling gives rangeLabel[3]
    // followed by "~".
    const int16_t index = r.range[channel];
    std::string name;
    switch (rangeKindOf(channel, r.ch2InputMode)) {
    case RangeKind::volts: name = index >= 1 && index <= 12 ? tables.rangeLabel[size_t(index)] : ""; break;
    case RangeKind::ohm: name = index >= 1 && index <= 10 ? tables.ohmLabel[size_t(index)] : ""; break;
    case RangeKind::current: name = index >= 1 && index <= 4 ? tables.currentLabel[size_t(index)] : ""; break;
    }
    return name + (r.couplingAc[channel] ? "~" : "=");
}

void setArea(int area, const LabelBox& b)
{
    setMouseArea(area, int16_t(b.left), int16_t(b.right), int16_t(b.top), int16_t(b.bottom));
}

} // namespace

void resetMeterDisplay()
{
    // The default layout has no base lines or heading rows (all zero); layoutMeter(1) fills them
    // in.
    meter = MeterState{};
    layoutMeter(1);
}

int16_t digitThickness() { return meter.digitThickness; }

void setDigitThickness(int16_t pixels)
{
    // Even widths 2 … 10 only: a wider stroke would leave the digit's 40-pixel cell.
    const int even = (std::clamp<int>(pixels, 2, 10) + 1) / 2 * 2;
    // Odd widths round up: 3 gives 4, 5 gives 6, 9 gives 10; 0 or 1 gives 2 and 12 gives 10.
    meter.digitThickness = int16_t(std::min(even, 10));
}

void layoutMeter(int displayCount)
{
    MeterLayout& m = meter.layout;
    const bool large = screenLayout.screenClass == ScreenClass::large;
    const int u = screenLayout.textUnit;
    // Row counts outside 1 … 3 are clamped, and all three baseLine and headingRow entries are
    // computed whatever the count, so each row's position is always defined.
    const int rows = std::clamp(displayCount, 1, 3);
    m.rows = int16_t(rows);
    m.top = int16_t(large ? 10 : 8);
    m.titleBottom = int16_t(large ? m.top + 3 * u : m.top + u + 1);
    switch (rows) {
    case 1: m.digitHeight = int16_t(large ? 12 * u : 6 * u); break;
    case 2: m.digitHeight = int16_t(large ? 10 * u : 5 * u); break;
    default: m.digitHeight = int16_t(large ? 8 * u : 3 * u - 3); break;
    }
    const int t = m.top, H = m.digitHeight;
    // With a text unit of 8 on a large screen and one row: top 10, titleBottom 34, H 96, bottom 10
    // + 64 + 128 = 202, baseLine[1] 10 + 88 + 96 = 194, headingRow[1] 10 + 64 = 74.
    m.bottom = int16_t(t + 8 * u + rows * (4 * u + H));
    for (int k = 1; k <= 3; ++k) {
        m.baseLine[size_t(k)] = int16_t(t + (7 + 4 * k) * u + k * H);
        m.headingRow[size_t(k)] = int16_t(t + (4 + 4 * k) * u + (k - 1) * H);
    }
}

MeterPanelBounds meterPanelBounds()
{
    const MeterLayout& m = meter.layout;
    // Left and right are fixed; top and bottom come from the last layout, so the bounds are only
    // right once the meter has been laid out for the displays shown.
    return {int16_t(kMeterLeft), int16_t(kMeterRight), m.top, m.bottom};
}

int digitRight(int display, int position)
{
    const int T = meter.digitThickness;
    // Positions step 54 pixels leftward from the column's right end. With T = 6, display 1
    // position 1 gives 305 and position 5 gives 89; display 2 position 1 gives 588.
    return leftColumn(display) ? kMeterMiddle - T - 54 * (position - 1) - 9
                               : kMeterRight - T - 54 * (position - 1) - 10;
}

int digitBaseLine(int display) { return meter.layout.baseLine[size_t(std::clamp(rowOf(display), 1, 3))]; }

void drawChar(char ch, int position, int display)
{
    // Out-of-range displays or positions draw nothing and leave the cache untouched.
    if (display < 1 || display > kMeterDisplays || position < 1 || position > kDigitPositions) return;
    const uint8_t lit = litSegments(ch);
    auto& cached = meter.segmentLit[size_t(display)][size_t(position)];
    const int X = digitRight(display, position), Y = digitBaseLine(display);
    for (Segment s : kDrawOrder) {
        const bool on = (lit & bit(s)) != 0;
        // A segment whose cached state already matches is skipped; an unlit one is drawn over in
        // the foreground index, which erases it.
        if (cached[size_t(s)] == on) continue;
        const int colour = on ? litColour(display) : unlitColour();
        pc::setColor(colour);
        pc::setFillStyle(pc::solidFill, colour);
        drawSegment(s, X, Y, colour);
        cached[size_t(s)] = on;
    }
    // Afterwards the colour is the foreground index and the fill the display's lit colour,
    // whatever they were before.
    pc::setColor(graphicsState.foregroundIndex);
    pc::setFillStyle(pc::solidFill, litColour(display));
}

void drawPoint(int position, int display, bool lit)
{
    if (display < 1 || display > kMeterDisplays || position < 1 || position > kDigitPositions) return;
    bool& cached = meter.pointLit[size_t(display)][size_t(position)];
    if (cached == lit) return;
    const int T = meter.digitThickness;
    // The point is a square of T + 1 pixels, standing on the base line in the 14-pixel gap right
    // of its digit, whose cell ends at X; with T = 6 its right edge is X + 10.
    const int right = digitRight(display, position) + (T + 14) / 2;
    const int bottom = digitBaseLine(display) + 1;
    // Unlike drawChar, the fill setting in force is restored after the square.
    const pc::FillSettings fill = pc::getFillSettings();
    pc::setFillStyle(pc::solidFill, lit ? litColour(display) : unlitColour());
    pc::bar(right - T, bottom - T, right, bottom);
    pc::setFillStyle(fill.pattern, fill.colour);
    cached = lit;
}

void drawNumber(double value, int display, int decimals)
{
    // If fixedText gives "12.50", it is padded to " 12.50" and drawn from the right: '0' at
    // position 1, '5' at 2, the '.' lights point 3, '2' goes to position 3, '1' to 4, the blank to
    // 5.
    value = std::clamp(value, -9999.0, 99999.0);
    std::string text = fixedText(value, 4, std::clamp(decimals, 0, 10));
    text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
    if (text.size() > 6) text.resize(6);
    text.insert(0, 6 - text.size(), ' ');
    int position = 1;
    for (int index = 1; index <= 6; ++index) {
        const char c = text[size_t(6 - index)];
        if (c == '.') {
            // A point is numbered by its text index, which equals the position of the digit to its
            // left once the '.' has been skipped; that is why position does not advance here.
            drawPoint(index, display, true);
            continue;
        }
        drawChar(c, position, display);
        drawPoint(index, display, false);
        ++position;
    }
}

void drawDashes(int display)
{
    for (int k = 1; k <= 5; ++k) drawChar('-', k, display);
    blankPoints(display);
}

void blankPoints(int display)
{
    for (int k = 1; k <= 5; ++k) drawPoint(k, display, false);
}

void blankAllDisplays()
{
    for (int n = 1; n <= kMeterDisplays; ++n) {
        if (!displayExists(n, meter.layout.rows)) continue;
        // A blank lights nothing, so every lit segment of each existing display is drawn unlit;
        // displays beyond the current rows are not touched.
        for (int k = 1; k <= 5; ++k) drawChar(' ', k, n);
        blankPoints(n);
    }
}

// Each word's tone comes from the VOLT record's sound choice; a choice outside 2 … 8 silences the
// speaker.
void showPass(int display) { showWord(display, " PASS", "PASS", recordOf(DeviceKind::Volt).passSound); }
void showLow(int display) { showWord(display, "   LO", "LOW ", recordOf(DeviceKind::Volt).lowSound); }
void showHigh(int display) { showWord(display, "   HI", "HIGH", recordOf(DeviceKind::Volt).highSound); }
void showFail(int display) { showWord(display, " FAIL", "FAIL", recordOf(DeviceKind::Volt).failSound); }

void forgetSegments()
{
    // Only the cache is changed: used on a screen that still shows segments, the next drawChar
    // would skip segments the cache calls unlit.
    for (auto& display : meter.segmentLit)
        for (auto& position : display) position.fill(false);
    for (auto& display : meter.pointLit) display.fill(false);
}

void forceRangeHeadings()
{
    // An empty string never equals a heading text, which always ends in "~" or "=", so both
    // channels are rewritten next time.
    for (std::string& heading : meter.rangeHeading) heading.clear();
}

void drawMeterScreen()
{
    const DeviceRecord& r = recordOf(DeviceKind::Volt);
    // The layout must come first: frames, heading rows and the later digit drawing all read it.
    layoutMeter(r.displayCount);
    const MeterLayout& m = meter.layout;
    const int u = screenLayout.textUnit, t = m.top;
    const int maxX = pc::getMaxX(), maxY = pc::getMaxY();
    const bool cursorTaken = takeMouseCursorOff(0, 0, maxX, maxY - kMenuBarRows);

    pc::setViewPort(0, 0, maxX, maxY - kMenuBarRows, true);
    pc::clearViewPort();
    pc::setViewPort(0, 0, maxX, maxY, true);
    pc::setColor(graphicsState.foregroundIndex);
    pc::setWriteMode(pc::copyPut);

    writeLabel(pc::centreText, 1, kMeterMiddle, t, "Digital multimeter");
    pc::rectangle(kMeterLeft, t - u - 2, kMeterRight, t + u);
    pc::rectangle(kMeterLeft, m.titleBottom, kMeterRight, m.bottom);
    pc::rectangle(kLeftColumnFirst, m.titleBottom + 2, kLeftColumnLast, m.bottom - 2);
    pc::rectangle(kRightColumnFirst, m.titleBottom + 2, kRightColumnLast, m.bottom - 2);
    for (int k = 1; k <= m.rows; ++k) {
        const int y = m.headingRow[size_t(k)];
        for (int x1 : {kLeftColumnFirst, kRightColumnFirst}) {
            const int x2 = x1 == kLeftColumnFirst ? kLeftColumnLast : kRightColumnLast;
            pc::line(x1, y - 1, x2, y - 1);
            pc::line(x1, y + 8, x2, y + 8);
        }
    }
    // xorBar inverts the whole panel area, frames and heading lines included, which is why every
    // label after it is written with writeInverse.
    xorBar(kMeterLeft - 2, m.titleBottom - 2, kMeterRight + 2, m.bottom + 2);

    writeInverse(pc::leftText, pc::topText, kMeterLeft + 8, t + 5 * u, "CHANNEL 1");
    writeInverse(pc::leftText, pc::topText, kMeterMiddle + 8, t + 5 * u, "CHANNEL 2");
    writeInverse(pc::rightText, pc::topText, 225, t + 5 * u, "input range:");
    writeInverse(pc::rightText, pc::topText, 509, t + 5 * u, "input range:");
    putMouseCursorBack(cursorTaken);

    // The clear took the range headings and every digit with it.
    forceRangeHeadings();
    forgetSegments();
    for (int n = 1; n <= 2; ++n) restartDisplay(n);
}

void drawRangeHeadings()
{
    const DeviceRecord& r = recordOf(DeviceKind::Volt);
    // The range headings share the row of the "input range:" labels and end at x 308 and 592 in
    // the two columns.
    const int y = meter.layout.top + 5 * screenLayout.textUnit;
    for (int channel = 1; channel <= 2; ++channel) {
        std::string text = rangeHeadingText(r, channel);
        std::string& drawn = meter.rangeHeading[size_t(channel)];
        if (text == drawn) continue;
        // A shorter heading covers the longer one it replaces.
        if (text.size() < drawn.size()) text.insert(0, drawn.size() - text.size(), ' ');
        writeInverse(pc::rightText, pc::topText, channel == 1 ? 308 : 592, y, text);
        drawn = text;
    }
}

void drawMeterHeadings()
{
    const DeviceRecord& r = recordOf(DeviceKind::Volt);
    const MeterLayout& m = meter.layout;
    for (int n = 1; n <= kMeterDisplays; ++n) {
        if (!displayExists(n, m.rows)) continue;
        const int y = m.headingRow[size_t(rowOf(n))];
        const int first = leftColumn(n) ? kLeftColumnFirst : kRightColumnFirst;
        const int last = leftColumn(n) ? kLeftColumnLast : kRightColumnLast;
        // The heading row is wiped by writing a blank every 8 pixels across the column before the
        // new texts go in.
        for (int x = first + 8; x <= last - 8; x += 8) writeInverse(pc::leftText, pc::topText, x, y, " ");

        const int type = r.measureType[n];
        // Measure types 1 … 10 index kMeasureLabels from 0; any other type leaves the name empty.
        const std::string name = type >= 1 && type <= 10 ? trimmedRight(kMeasureLabels[size_t(type - 1)]) : "";
        writeInverse(pc::leftText, pc::topText, first + 16, y, name);
        // Each text's mouse area is the box of the label as written, so clicks follow the text's
        // actual length.
        setArea(mouseArea::kFirstMeasure + n - 1, labelBox(pc::leftText, pc::topText, first + 16, y, int(name.size())));

        const std::string unit = shownUnit(r.unitText[n].text());
        writeInverse(pc::rightText, pc::topText, last - 16, y, unit);
        const LabelBox unitBox = labelBox(pc::rightText, pc::topText, last - 16, y, int(unit.size()));
        setArea(mouseArea::kFirstUnit + n - 1, unitBox);

        if (n <= 2) {
            const int source = r.displayFunction[n];
            const std::string sourceName =
                source >= 1 && source <= 16 ? std::string(kDisplayFunctionLabels[size_t(source - 1)]) : "";
            // The source name is right-aligned 8 pixels left of the unit text's box, so its place
            // depends on the unit's length.
            const int x = unitBox.left - 8;
            writeInverse(pc::rightText, pc::topText, x, y, sourceName);
            setArea(mouseArea::kFirstSource + n - 1, labelBox(pc::rightText, pc::topText, x, y, int(sourceName.size())));
        }
    }
    // The headings of displays that no longer exist are out of reach.
    for (int n = 1; n <= kMeterDisplays; ++n) {
        // Source areas are never moved here: displays 1 and 2, the only ones that have one, exist
        // for every row count.
        if (displayExists(n, m.rows)) continue;
        setMouseArea(mouseArea::kFirstMeasure + n - 1, kOutOfReach, kOutOfReach, kOutOfReach, kOutOfReach);
        setMouseArea(mouseArea::kFirstUnit + n - 1, kOutOfReach, kOutOfReach, kOutOfReach, kOutOfReach);
    }
}

} // namespace kv
