// The graphics library of the virtual PC: a driver-style 2-D library drawing into the installed video memory.
//
// Called by the program's display, dialog and viewer code. Coordinates of drawing calls are relative to
// the current viewport; with clipping on, nothing is drawn outside it, otherwise nothing outside the
// screen. Every drawing call counts as activity for the machine's idle detection. The library keeps its
// state in machine().video->graph; with no video installed every call does nothing and reports
// grNoInitGraph.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace pc {

// Result codes of graphResult.
inline constexpr int grOk = 0;
inline constexpr int grNoInitGraph = -1;  // no graphics mode (or no adapter) to draw on
inline constexpr int grNotDetected = -2;  // no adapter the library can drive
inline constexpr int grFileNotFound = -3; // driver file not found
inline constexpr int grInvalidDriver = -4;
inline constexpr int grInvalidMode = -10;
inline constexpr int grError = -11;       // a call with arguments the library refuses

// Driver numbers (those of pc::Adapter) and the number that asks initGraph to detect.
inline constexpr int detectDriver = 0;

// Justification codes of setTextJustify.
inline constexpr int leftText = 0, centreText = 1, rightText = 2;
inline constexpr int bottomText = 0, topText = 2;

// Fill patterns offered: nothing (background colour), solid, and the pattern of setFillPattern.
inline constexpr int emptyFill = 0, solidFill = 1, userFill = 12;

// Write modes of setWriteMode (lines and rectangles) and operations of putImage.
inline constexpr int copyPut = 0, xorPut = 1, orPut = 2, andPut = 3, notPut = 4;

// Registration of the linked drivers and fonts (driver numbers as Adapter, fonts 1 … 4). Returns the number
// registered, or a negative result code.
int registerDriver(int driver);
int registerFont(int font);

// Reports the installed adapter's driver number and the mode detection would choose (driver −2 when none).
void detectGraph(int& driver, int& mode);
// Enters graphics: driver 0 detects (and returns the driver and its highest mode in driver and mode);
// otherwise driver must be the installed adapter and mode one of its modes. The driver path is not used:
// every driver is linked in. An IBM 8514 is detected and initialised; the program refuses it itself.
// Sets graphResult: grOk, grNotDetected (no adapter or another one), grInvalidMode.
void initGraph(int& driver, int& mode, std::string_view driverPath);
// Back to text mode; the library's state returns to its defaults.
void closeGraph();
// Switches to another mode of the same driver, clearing the screen and resetting the library's state.
void setGraphMode(int mode);
int getGraphMode();
// The last result code; reading it resets it to grOk.
int graphResult();
// A short English description of a result code.
const char* graphErrorMsg(int code);

int getMaxX();
int getMaxY();
int getMaxColor();

void setColor(int colour);
int getColor();
// The background colour number; on EGA/VGA screens palette register 0 takes that colour's standard code.
void setBkColor(int colour);
int getBkColor();
// Pattern emptyFill, solidFill or userFill, in colour; others are refused with grError.
void setFillStyle(int pattern, int colour);
// Makes pattern (8 rows, bit 7 leftmost) the user-defined pattern and selects it with colour.
void setFillPattern(const std::array<uint8_t, 8>& pattern, int colour);
struct FillSettings {
    int pattern;
    int colour;
};
FillSettings getFillSettings();
// copyPut or xorPut; applies to line and rectangle.
void setWriteMode(int mode);

void putPixel(int x, int y, int colour);
// Colour number of a pixel (0 outside the screen).
int getPixel(int x, int y);
void line(int x1, int y1, int x2, int y2);
// The outline of the rectangle, in the drawing colour and write mode.
void rectangle(int x1, int y1, int x2, int y2);
// Fills the rectangle (corners in any order) with the fill pattern, without an outline.
void bar(int x1, int y1, int x2, int y2);

// Text in the 8×8 font, drawn in the drawing colour; only the set pixels of each glyph are drawn. The
// text's box: horizontally from x (left), x − 4n (centre) or x − 8n (right) for n characters, 8n wide;
// vertically from y (top), y − 4 (centre) or y − 8 (bottom), 8 high.
void outTextXY(int x, int y, std::string_view cp437);
void setTextJustify(int horizontal, int vertical);
struct TextSettings {
    int horizontal;
    int vertical;
};
TextSettings getTextSettings();
int textWidth(std::string_view cp437);
int textHeight(std::string_view cp437);

// Viewport in screen coordinates (inclusive); refused with grError when not on the screen or inverted.
void setViewPort(int x1, int y1, int x2, int y2, bool clip);
struct ViewPortSettings {
    int x1, y1, x2, y2;
    bool clip;
};
ViewPortSettings getViewSettings();
// Fills the viewport with colour 0.
void clearViewPort();
// Clears the whole screen and resets the viewport to it.
void clearDevice();

// Saved screen areas. An image holds its width − 1 and height − 1, then each row as one bit a pixel per
// plane of the mode (planes in order 0 up, each row of a plane padded to whole bytes, bit 7 leftmost).
namespace image {
inline constexpr int widthMinusOne = 0;  // 16-bit, least significant byte first
inline constexpr int heightMinusOne = 2; // 16-bit, least significant byte first
inline constexpr int rows = 4;           // first row, plane 0
} // namespace image
// Bytes getImage needs for the rectangle (corners in any order).
uint32_t imageSize(int x1, int y1, int x2, int y2);
void getImage(int x1, int y1, int x2, int y2, uint8_t* image);
// Puts image with its top-left corner at (x, y), combining as operation says (copyPut … notPut).
void putImage(int x, int y, const uint8_t* image, int operation);

// Palette register index (0 … 15) := value (6-bit colour code). Refused with grError on screens that
// show one colour on black.
void setPalette(int index, int value);
struct PaletteSettings {
    int size;
    std::array<int8_t, 16> colours;
};
PaletteSettings getPalette();
PaletteSettings getDefaultPalette();

} // namespace pc
