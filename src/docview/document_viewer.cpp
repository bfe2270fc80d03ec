// The document viewer: the window, the drawing of the document at the current zoom and pan, and its keys.
#include "docview/document_viewer.h"

#include <algorithm>
#include <cmath>

#include "docview/plotter_language.h"
#include "model/preferences.h"
#include "platform/graph.h"
#include "screen/graphics_setup.h"
#include "screen/input.h"
#include "screen/screen_layout.h"
#include "ui/dialogs.h"
#include "ui/dos_reader.h"
#include "ui/window.h"

namespace kv {

// Shared by drawDocument and the key handlers below; showDocument sets it back to its start values
// each time the viewer opens, so an earlier zoom or pan never carries over.
DocumentViewerState documentViewer;

namespace {

constexpr uint8_t kKeyF2 = 0x3C, kKeyF3 = 0x3D, kKeyF5 = 0x3F, kKeyF6 = 0x40, kKeyF7 = 0x41, kKeyF8 = 0x42;
constexpr int kScreenMargin = 4;                   // pixels left free beside and below the frame
constexpr WindowStyle kDrawingStyle{0, 0, 1, 0};   // one text line a grid row, so the interior fits tightly
constexpr int kFrame = 3;                          // the frame's rings around the interior
constexpr std::string_view kCommandsCutText = "Commands longer than 255 characters were cut: parts may be missing.";

// zoomIn doubles the pan, which can leave the 16-bit range: 20000 doubled is 40000, kept as 32767.
int16_t clampPan(int32_t v) { return int16_t(std::clamp<int32_t>(v, -32768, 32767)); }

// The window fills the screen below the title line, key panel included.
void layOut(Window& w)
{
    const int maxX = pc::getMaxX(), maxY = pc::getMaxY();
    // Whole character columns across the screen less both margins and frame rings, less 2;
    // frameWidth adds those 2 columns back, and the window is centred by what is left over.
    const int fieldWidth = (maxX + 1 - 2 * kScreenMargin - 2 * kFrame) / kCharWidth - 2;
    const int interiorTop = screenLayout.top + kFrame + areaHeight(1, kDefaultAreaStyle.rowSpacing);
    // Text lines that fit from the interior's top down to the bottom margin and frame, less one.
    const int rows = (maxY - kScreenMargin - kFrame - interiorTop + 1) / kLineHeight - 1;
    const int frameWidth = (fieldWidth + 2) * kCharWidth + 2 * kFrame;
    layoutWindow(w, (maxX + 1 - frameWidth) / 2, interiorTop - kFrame, rows, 1, fieldWidth, kDrawingStyle);
    addTitleArea(w, 1, kDefaultAreaStyle);
}

// The document in the current directory, else in the program directory; "" when neither has it.
std::string findDocument()
{
    const std::string here(kDocumentFile);
    if (DosReader r; r.open(here) == 0) return here;
    const std::string installed = preferences.programDirectory + here;
    // With no program directory, installed would be the bare name again, so the same lookup is not
    // repeated.
    if (DosReader r; !preferences.programDirectory.empty() && r.open(installed) == 0) return installed;
    return "";
}

void zoomIn()
{
    DocumentViewerState& v = documentViewer;
    // The limits pass through Real48 as the stored zoom does, so the equality test can match once
    // a limit is reached.
    const double largestX = Real48(kLargestZoomX), largestY = Real48(kLargestZoomY);
    if (v.zoomX == largestX && v.zoomY == largestY) return;
    // From the start zoom, X goes 1.2936, 2.5872, 5.1744, then 10.3488 held at 7.7616; the third
    // press reaches the largest zoom.
    v.zoomX = std::min(v.zoomX * 2, largestX);
    v.zoomY = std::min(v.zoomY * 2, largestY);
    // Drawing positions double with the zoom, so doubling the pan keeps the same page point at the
    // window's corner.
    v.panX = clampPan(int32_t(v.panX) * 2);
    v.panY = clampPan(int32_t(v.panY) * 2);
    drawDocument();
}

void zoomOut()
{
    DocumentViewerState& v = documentViewer;
    const double allX = Real48(kZoomAllX), allY = Real48(kZoomAllY);
    if (v.zoomX == allX && v.zoomY == allY) return;
    // From 7.7616, X halves to 3.8808, 1.9404, then 0.9702 held at 1.2936.
    v.zoomX = std::max(v.zoomX / 2, allX);
    v.zoomY = std::max(v.zoomY / 2, allY);
    v.panX = int16_t(v.panX / 2);
    v.panY = int16_t(v.panY / 2);
    drawDocument();
}

void zoomAll()
{
    DocumentViewerState& v = documentViewer;
    const double allX = Real48(kZoomAllX), allY = Real48(kZoomAllY);
    if (v.zoomX == allX && v.zoomY == allY && v.panX == 0 && v.panY == 0) return;
    v.zoomX = allX;
    v.zoomY = allY;
    v.panX = v.panY = 0;
    drawDocument();
}

void panTo(int x, int y)
{
    documentViewer.panX = int16_t(x);
    documentViewer.panY = int16_t(y);
    drawDocument();
}

// A cursor key: one step, never below 0 nor beyond the zoomed drawing less 10 pixels; redrawn when moved.
void panBy(int dx, int dy)
{
    DocumentViewerState& v = documentViewer;
    // The zoomed drawing's size in pixels less 10: a 600-pixel-wide interior at the start zoom
    // gives 590, at the largest zoom 3590.
    const int mostX = int(std::lround(v.width * v.zoomX / kZoomAllX)) - 10;
    const int mostY = int(std::lround(v.height * v.zoomY / kZoomAllY)) - 10;
    int x = v.panX, y = v.panY;
    if (dx > 0) x = std::min(x + dx, mostX);
    if (dx < 0) x = std::max(x + dx, 0);
    if (dy > 0) y = std::min(y + dy, mostY);
    if (dy < 0) y = std::max(y + dy, 0);
    if (x != v.panX || y != v.panY) panTo(x, y);
}

// Runs one key; false when it closes the viewer.
bool viewerKey()
{
    const InputState& in = inputState;
    const DocumentViewerState& v = documentViewer;
    // A plain key other than Enter, Esc or Space does nothing and keeps the viewer open.
    if (!in.extended) return !(in.key == kKeyEnter || in.key == kKeyEsc || in.key == kKeySpace);
    switch (in.key) {
    case kKeyF2: zoomIn(); break;
    case kKeyF3: zoomOut(); break;
    case kKeyF10: zoomAll(); break;
    case kKeyF5: panTo(0, 0); break;
    case kKeyF6: panTo(v.width, 0); break;
    case kKeyF7: panTo(0, v.height); break;
    case kKeyF8: panTo(v.width, v.height); break;
    // Up raises panY; the plot's y grows upward from the viewport's bottom row, so the drawing
    // moves down and higher parts of the page come into view.
    case kKeyUp: panBy(0, kPanStepY); break;
    case kKeyDown: panBy(0, -kPanStepY); break;
    case kKeyRight: panBy(kPanStepX, 0); break;
    case kKeyLeft: panBy(-kPanStepX, 0); break;
    default: break;
    }
    return true;
}

} // namespace

void drawDocument()
{
    const DocumentViewerState& v = documentViewer;
    const int x2 = v.left + v.width - 1, y2 = v.top + v.height - 1;
    // Clipping to the interior keeps the clear and every stroke inside the frame; the full-screen
    // viewport is restored afterwards so later drawing is not clipped.
    pc::setViewPort(v.left, v.top, x2, y2, true);
    pc::clearViewPort();
    if (!v.path.empty()) {
        DosReader in;
        // The document is read again from its start on every redraw, and beginPlot starts the
        // plotter afresh, so each drawing begins with the pen at the origin.
        if (in.open(v.path) == 0) {
            beginPlot(PlotArea{v.left, v.top, v.width, v.height, v.zoomX, v.zoomY, v.panX, v.panY});
            pc::setColor(graphicsState.foregroundIndex);
            pc::setWriteMode(pc::copyPut);
            plotDocument(in);
        }
    }
    pc::setViewPort(0, 0, pc::getMaxX(), pc::getMaxY(), true);
}

void showDocument()
{
    DocumentViewerState& v = documentViewer;
    v = DocumentViewerState{};
    Window w;
    layOut(w);
    openWindowInHalves(w);
    drawWindow(w);
    writeTitle(w, 1, kJustifyLeft, kDocumentKeysText);
    // drawDocument reads the interior from the state, so it is stored before the first drawing.
    v.left = w.clientX;
    v.top = w.clientY;
    v.width = w.clientWidth;
    v.height = w.clientHeight;
    v.path = findDocument();
    drawDocument();
    // beginPlot clears the plotter record, so this counts only the commands cut during this
    // drawing.
    if (plotter.commandsCut > 0) messageBox(kDialogAt30x30, kCommandsCutText);
    if (v.path.empty()) {
        const std::string where = preferences.programDirectory.empty() ? "" : " or " + preferences.programDirectory;
        messageBox(kDialogAt30x30, "Document " + std::string(kDocumentFile) + " not found in the current directory" + where + ".");
    }
    do waitKey();
    while (viewerKey());
    // Input still pending after the closing key is dropped, so it does not reach the screen
    // beneath.
    discardInput();
    closeWindow(w);
}

} // namespace kv
