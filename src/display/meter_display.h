// The VOLT meter screen: panel geometry, the seven-segment digits with their segment cache, numbers,
// dashes, the compare words with their tones, and the panel and range headings.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

inline constexpr int kMeterDisplays = 6;   // displays 1 … 6: odd ones channel 1 (left), even ones channel 2
inline constexpr int kDigitPositions = 7;  // positions 1 … 7 counted from the right; 1 … 5 show digits
inline constexpr int kSegments = 7;        // a b c d e f g
inline constexpr int kMeterLeft = 36, kMeterMiddle = 320, kMeterRight = 604;
inline constexpr int kDefaultDigitThickness = 6;

// Geometry of the meter as the VOLT screen was last built (for the record's displayCount).
struct MeterLayout {
    int16_t top = 10;          // t: centre row of the title
    int16_t titleBottom = 28;  // upper edge of the panels
    int16_t digitHeight = 72;  // H
    int16_t bottom = 154;      // lower edge of the panels
    int16_t rows = 1;          // display pairs 1 … 3
    std::array<int16_t, 4> baseLine{};   // [1 … 3] base line of each digit row
    std::array<int16_t, 4> headingRow{}; // [1 … 3] top row of each row's headings
};

// Drawing state of the meter: what every digit position shows and the texts of the headings.
struct MeterState {
    MeterLayout layout{};
    int16_t digitThickness = kDefaultDigitThickness; // T: stroke width in pixels, 2 … 10
    // [display][position][segment a … g]: the segment is lit on the screen.
    std::array<std::array<std::array<bool, kSegments>, kDigitPositions + 1>, kMeterDisplays + 1> segmentLit{};
    std::array<std::array<bool, kDigitPositions + 1>, kMeterDisplays + 1> pointLit{}; // [display][position]
    std::array<std::string, kMeterDisplays + 1> compareWord{}; // [display]: "PASS", "LOW ", "HIGH", "FAIL" or 4 blanks
    std::array<std::string, 3> rangeHeading{}; // [channel]: the range heading drawn; empty forces a redraw
};
extern MeterState meter;

// Start-up: nothing drawn, the start thickness.
void resetMeterDisplay();

// Stroke width of the meter digits (2, 4, 6, 8 or 10 pixels); set by DIGIT SET and the definition file.
// Other values are taken to the nearest of those.
int16_t digitThickness();
void setDigitThickness(int16_t pixels);

// Lays the meter out for displayCount (1 … 3) on the current screen class; drawMeterScreen does it too.
void layoutMeter(int displayCount);

// Bounds of the meter panels as the VOLT screen last laid them out (the mouse cursor test uses them).
struct MeterPanelBounds {
    int16_t left = 0, right = 0, top = 0, bottom = 0;
};
MeterPanelBounds meterPanelBounds();

// Called by the device switch, the displays menu and the display-count key: clears the area above the key
// panel and builds the panels of the VOLT record's displayCount, forgets the segments and range headings, invalidates
// displays 1 and 2 and resets their holds.
void drawMeterScreen();
// Every segment and point taken as unlit, without drawing: the meter area was redrawn from scratch.
void forgetSegments();
// The next drawRangeHeadings rewrites both channels' headings.
void forceRangeHeadings();
// The input range name and coupling ("~" AC, "=" DC) of each channel above its panel; a heading whose
// text is as drawn is left alone. The VOLT labels (updateLabels).
void drawRangeHeadings();
// The headings of every existing display: measurement name, source name (displays 1, 2) and unit, with
// their mouse areas.
void drawMeterHeadings();

// Seven-segment drawing; each draws only the segments and points whose state changes.
void drawChar(char ch, int position, int display);
void drawPoint(int position, int display, bool lit);
// The value clamped to −9999 … 99999 in fixed point with the given decimals, right-aligned in the display.
void drawNumber(double value, int display, int decimals);
void drawDashes(int display);  // "-----", points unlit
void blankPoints(int display); // points 1 … 5 unlit
// Every existing display blank; used before the digit thickness or the number of displays changes.
void blankAllDisplays();
// The compare words with their tones (the VOLT record's passSound, lowSound, highSound, failSound).
void showPass(int display);
void showLow(int display);
void showHigh(int display);
void showFail(int display);

// The right edge x of digit position k of a display, and its base line.
int digitRight(int display, int position);
int digitBaseLine(int display);

} // namespace kv
