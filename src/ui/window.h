// The dialog window: a framed box over a saved screen area, with a grid of text fields and optional title
// and footer areas. Every dialog, popup, menu window and the help viewer is built on it.
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

#include "screen/input.h"

namespace kv {

// The look of a window's grid: grid rows are (rowSpacing + 1) text lines apart; colourChoice and inverse
// pick the frame colours and whether the area is light on dark or dark on light.
struct WindowStyle {
    int16_t rowSpacing = 1;  // s: text lines between two grid rows, minus one
    int16_t reserved = 0;    // kept with the style, not used by the toolkit
    uint8_t colourChoice = 1; // 1 or 0: which colour the outer frame takes (see drawWindow)
    uint8_t inverse = 0;     // 1: the area is filled with the foreground colour and written in the background
};

// The look of a title or footer area: the same kind of values.
struct AreaStyle {
    int16_t rowSpacing = 1;   // text lines between two area lines, minus one
    uint8_t colourChoice = 1; // as WindowStyle
    uint8_t inverse = 1;      // as WindowStyle; titles and footers stand out by default
};

inline constexpr WindowStyle kDefaultWindowStyle{1, 0, 1, 0}; // popups, entries, menus
inline constexpr WindowStyle kMessageWindowStyle{2, 0, 0, 1}; // message and question boxes
inline constexpr AreaStyle kDefaultAreaStyle{1, 1, 1};

// A place on the screen in pixels: the top-left corner of a window's frame. Popup call sites keep one each.
struct WindowPosition {
    int16_t x = 20;
    int16_t y = 20;
};

// A title (above the grid) or footer (below it) of one or more text lines.
struct WindowArea {
    bool present = false;
    int16_t lines = 0;  // text lines of the area
    AreaStyle style;    // its look
    int16_t top = 0;    // first pixel row of the area inside the frame
    int16_t height = 0; // pixel rows of the area
};

// The mouse as it was when the window opened; the window gives it back when it closes.
struct SavedMouse {
    MouseSample current;       // mouseState.current at opening
    MouseSample drawn;         // mouseState.drawn at opening
    bool cursorHidden = false; // mouseState.cursorHidden at opening
    bool cursorShown = false;  // the cursor was on the screen and was taken away for the window
};

// One dialog window, owned by the caller (usually on its stack) from layoutWindow to closeWindow.
struct Window {
    int16_t x = 0, y = 0;                       // top-left corner of the frame
    int16_t frameWidth = 0, frameHeight = 0;    // client size + 6
    int16_t clientX = 0, clientY = 0;           // top-left of the grid's area: frame corner + 3
    int16_t clientWidth = 0, clientHeight = 0;  // the grid's area
    int16_t rows = 0, cols = 0, fieldWidth = 0; // rows x cols fields of fieldWidth characters
    WindowStyle style;                          // the grid's look
    WindowArea title;                           // above the grid
    WindowArea footer;                          // below the grid
    bool open = false;                          // the screen under the frame is saved
    bool halves = false;                        // saved as two images, upper and lower half
    std::unique_ptr<uint8_t[]> image;           // the screen under the frame (the upper half with halves)
    std::unique_ptr<uint8_t[]> lowerImage;      // the lower half with halves
    uint32_t imageBytes = 0;                    // bytes held by both images
    SavedMouse mouse;                           // the mouse at opening
    int16_t markedField = 0;                    // field under the selection bar of a menu (0 none)
};

// Module state: the images windows hold at one moment, against the heap that the program has left.
struct WindowState {
    uint32_t heapLimit = 0xFFFFFFFFu; // bytes the open windows' images may take together; tests lower it
    uint32_t bytesHeld = 0;           // bytes held by the open windows' images
};
extern WindowState windowState;

// Text line height of the 8 x 8 font and the width of one character.
inline constexpr int kLineHeight = 8;
inline constexpr int kCharWidth = 8;
// The mouse sits here while a window has the screen; its movement away from here becomes arrow keys.
inline constexpr int16_t kDialogMouseX = 104, kDialogMouseY = 104;

// Fills the geometry of a window whose frame's top-left corner is (x, y), with rows x cols fields of
// fieldWidth characters. Draws nothing.
void layoutWindow(Window& w, int x, int y, int rows, int cols, int fieldWidth, const WindowStyle& style);
// Adds a title area of `lines` lines above the grid (the frame grows upwards, the grid stays) or a footer
// area below it (the frame grows downwards). Each once, after layoutWindow and before openWindow.
void addTitleArea(Window& w, int lines, const AreaStyle& style);
void addFooterArea(Window& w, int lines, const AreaStyle& style);
// How many pixel rows a title or footer of `lines` lines with row spacing s adds.
int areaHeight(int lines, int rowSpacing);

// Saves the screen under the frame and takes the mouse: a cursor on the screen is taken away, both mouse
// positions and the driver's pointer go to (104, 104), and mouse movement becomes arrow keys. A frame
// that would reach beyond the screen is first moved onto it. When the heap cannot hold the image the
// program ends with the out-of-memory exit. openWindowInHalves saves the area as two images (the upper
// and the lower half) for windows too large for one.
void openWindow(Window& w);
void openWindowInHalves(Window& w);
// Puts the saved screen back, frees the image and gives the mouse back as it was at opening: its samples,
// its hidden flag, the cursor where it was, the driver's pointer on the restored position.
void closeWindow(Window& w);

// The frame's three rectangles and the backgrounds of the title, grid and footer.
void drawWindow(Window& w);

// Text justification inside a field.
inline constexpr int kJustifyLeft = 0, kJustifyCentre = 1, kJustifyRight = 2;

// Where a field's text goes: x of its first character and y of the text line's middle, its width.
struct FieldPlace {
    int x = 0;
    int y = 0;
    int width = 0;
};
// Grid field index (1-based, row-major), title line or footer line (1-based).
FieldPlace fieldPlace(const Window& w, int index);
FieldPlace titlePlace(const Window& w, int line);
FieldPlace footerPlace(const Window& w, int line);

// Write a text into a grid field, a title line or a footer line after filling the field's box with the
// area's background: justified left at the field's x, centred at its middle or right at its right edge.
void writeField(Window& w, int index, int justification, std::string_view text);
void writeTitle(Window& w, int line, int justification, std::string_view text);
void writeFooter(Window& w, int line, int justification, std::string_view text);

// XORs a bar over a grid field: the selection mark of menus. Twice removes it.
void invertField(Window& w, int index);

// Directions of moveWindow.
inline constexpr int kMoveLeft = 1, kMoveRight = 2, kMoveUp = 3, kMoveDown = 4;
// Moves an open window by amount pixels in a direction, never beyond the screen's edges: the screen under
// the old place comes back, the content moves along and position follows by the same distance.
void moveWindow(Window& w, WindowPosition& position, int amount, int direction);

} // namespace kv
