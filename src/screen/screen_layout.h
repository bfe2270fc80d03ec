// The screen geometry every display part draws against, and the address tables of direct drawing.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace kv {

// The two screen classes: 640×350 and larger screens, and the 200-line screens of the CGA and MCGA.
enum class ScreenClass : uint8_t { large, small };

// How a row of pixels is found in video memory.
enum class AddressScheme : uint8_t {
    egaVga,   // 80 bytes a row, one plane after the other (A000h)
    hercules, // four banks of 8 KiB, 90 bytes a row (B000h)
    cga,      // two banks of 8 KiB, 80 bytes a row (B800h)
};

// The horizontal geometry is the same on every screen.
inline constexpr int kGraticuleLeft = 70;   // x of the graticule's left edge
inline constexpr int kGraticuleRight = 570; // x of its right edge; trace column c lies at x = 70 + c
inline constexpr int kGraticuleColumns = 500;
inline constexpr int kMenuBarRows = 54;     // the lowest rows of the screen belong to the key panel
inline constexpr int kAddressTableSize = 721; // rows and columns 0 … 720 (the largest index of any class)
inline constexpr int kRowFlagsSize = 481;     // graticule row flags for y = 0 … 480

// Graticule flag bits, by row and by column (see isGraticulePixel).
inline constexpr uint8_t kDivisionRow = 0x01;    // row flags: a horizontal division line
inline constexpr uint8_t kSubDivisionRow = 0x02; // row flags: a row of dots of the vertical division lines
inline constexpr uint8_t kMinorColumn = 0x01;    // column flags: a dot of the horizontal division lines
inline constexpr uint8_t kDivisionColumn = 0x02; // column flags: a vertical division line

// Filled once by initGraphics (or buildScreenLayout in tests) and read-only afterwards.
struct ScreenLayout {
    ScreenClass screenClass = ScreenClass::large;      // which column of the geometry applies
    int16_t top = 20;                                  // graticule top row
    int16_t height = 256;                              // graticule height in pixels
    int16_t centre = 148;                              // centre line: top + height / 2
    int16_t bottom = 276;                              // graticule bottom row: top + height
    int16_t firstTraceRow = 21;                        // first row a trace may use: top + 1
    int16_t lastTraceRow = 275;                        // last row a trace may use: bottom − 1
    int16_t division = 32;                             // vertical division: height / 8
    int16_t subDivision = 8;                           // vertical sub-division: height / 32
    int16_t textUnit = 6;                              // vertical spacing step of the meter and dialogs
    int16_t upperLabelRow = 18;                        // crosshair readouts and page labels: top − 2
    int16_t lowerLabelRow = 291;                       // axis labels and time readout: bottom + 9 + textUnit
    int16_t statusRow = 110;                           // the instrument detection message
    AddressScheme addressing = AddressScheme::egaVga;  // layout of video memory
    uint16_t videoSegment = 0xA000;                    // segment of video memory
    int16_t lastAddressIndex = 648;                    // largest y (and x) the row and column tables cover
    std::array<uint16_t, kAddressTableSize> rowOffset{};  // by y: offset of the row's first byte
    std::array<uint16_t, kAddressTableSize> columnByte{}; // by x: byte of the pixel within its row
    std::array<uint8_t, kAddressTableSize> setMask{};     // by x: the pixel's bit
    std::array<uint8_t, kAddressTableSize> clearMask{};   // by x: every bit but the pixel's
    std::array<uint8_t, kRowFlagsSize> rowFlags{};        // by y: kDivisionRow, kSubDivisionRow
    std::array<uint8_t, kAddressTableSize> columnFlags{}; // by c = x − 70 (or x + 30): kMinorColumn, kDivisionColumn
};

extern ScreenLayout screenLayout;

// Fills screenLayout for a screen class, an address scheme and a video segment. Called by initGraphics;
// tests call it to lay out a screen without the start-up.
void buildScreenLayout(ScreenClass screenClass, AddressScheme addressing, uint16_t videoSegment);

// True when pixel (x, y) belongs to the graticule and must survive a trace erase. The trace eraser calls
// it for pixels inside the graticule (0 ≤ x − 70 ≤ 720, 0 ≤ y ≤ 480).
inline bool isGraticulePixel(int x, int y)
{
    return (screenLayout.columnFlags[size_t(x - kGraticuleLeft)] & screenLayout.rowFlags[size_t(y)]) != 0;
}

// Offset in video memory of the byte holding pixel (x, y).
inline uint16_t pixelOffset(int x, int y)
{
    return uint16_t(screenLayout.rowOffset[size_t(y)] + screenLayout.columnByte[size_t(x)]);
}

} // namespace kv
