// The document viewer of the simple menu: the plotter-language document KV520.DOC in a large window, with
// zoom and pan.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "model/real48.h"

namespace kv {

// The document's name; it is looked up in the current directory, then in the program directory.
inline constexpr std::string_view kDocumentFile = "KV520.DOC";
// The window's title line.
inline constexpr std::string_view kDocumentKeysText = "Use: cursor key's, F2=zoom +, F3=zoom -, F10=zoom all";
// Zoom factors: the start and "zoom all" values and the largest that F2's doubling reaches.
inline constexpr double kZoomAllX = 1.2936, kZoomAllY = 1.209;
inline constexpr double kLargestZoomX = 7.7616, kLargestZoomY = 7.254;
// Steps of the cursor keys in window pixels.
inline constexpr int16_t kPanStepX = 200, kPanStepY = 150;

// The viewer's state while it is open.
struct DocumentViewerState {
    Real48 zoomX = kZoomAllX, zoomY = kZoomAllY; // the page is drawn this many window widths and heights
    int16_t panX = 0, panY = 0;                 // pixels the drawing is shifted left and down
    int16_t left = 0, top = 0;                  // screen pixel of the window interior's top-left corner
    int16_t width = 0, height = 0;              // the interior's size in pixels
    std::string path;                           // the document found at opening ("" none)
};
extern DocumentViewerState documentViewer;

// F9 of the simple menu: opens the window over the measuring screen, draws the document, zooms and pans
// with the keys (F2, F3, F10, F5 to F8, the cursor keys; mouse movement pans as cursor keys) until Enter,
// Esc, Space or a mouse button, then drops pending input and gives the screen back as it was. A missing
// document is reported and leaves the window empty.
void showDocument();

// The document drawn again into the open window at the current zoom and pan; called by showDocument.
void drawDocument();

} // namespace kv
