// The graphics library: mode set-up, drawing state and primitives on the installed adapter's memory.
#include "platform/graph.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "platform/font8x8.h"
#include "platform/machine.h"
#include "platform/video.h"

namespace pc {

namespace {

// Used both for the screen bounds and for the clip region; inside() and span() compare with <= at
// both ends, so a 640-pixel-wide screen is x1 0, x2 639.
struct Rect {
    int x1, y1, x2, y2; // inclusive; empty when x1 > x2 or y1 > y2
};

// Null when no machine is installed, and also when the installed machine has no video, so every
// public call can return early without touching any state.
Video* video()
{
    if (!installed()) return nullptr;
    return machine().video.get();
}

// The video for a call that needs graphics mode; notes the result code when there is none.
Video* open()
{
    Video* v = video();
    if (!v) return nullptr;
    // Only this case records grNoInitGraph, since with no video there is no state to record it in;
    // graphResult reports grNoInitGraph itself in that case.
    if (!v->graph.open) {
        v->graph.result = grNoInitGraph;
        return nullptr;
    }
    return v;
}

// The same for a call that draws.
Video* drawing()
{
    Video* v = open();
    // Counting each drawing call as activity changes workDone(), so the keyboard polling in
    // machine.cpp does not treat a program that is still drawing as idle.
    if (v) noteActivity();
    return v;
}

// The whole screen of the current mode, for example {0, 0, 639, 479} for a 640×480 mode.
Rect screenOf(const Video& v) { return {0, 0, v.mode().width - 1, v.mode().height - 1}; }

// Where drawing may land, in screen coordinates.
Rect clipOf(const Video& v)
{
    Rect r = screenOf(v);
    const ViewPort& vp = v.graph.view;
    // With clipping on, this is the viewport intersected with the screen. A viewport of x 100…199
    // gives x1 100 and x2 199. With clipping off it is the screen alone, so drawing may leave the
    // viewport but not the screen.
    if (vp.clip) r = {std::max(r.x1, vp.left), std::max(r.y1, vp.top), std::min(r.x2, vp.right), std::min(r.y2, vp.bottom)};
    return r;
}

bool inside(const Rect& r, int x, int y) { return x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2; }

// The number of bit planes an image stores for each row. Planar memory uses the set bits of the
// mode's plane mask, so a mask of 0x0F gives 4; interleaved memory uses 1.
int planeCount(const VideoMode& m)
{
    switch (m.memory) {
    case VideoMemory::planar: return std::popcount(unsigned(m.planes));
    case VideoMemory::interleaved: return 1;
    }
    return 1;
}

// Library state as a mode starts it.
void resetState(Video& v, int driver)
{
    // refuseRegistration survives the reset, so a setting made before entering graphics still
    // holds while everything else returns to its defaults.
    const bool refuse = v.graph.refuseRegistration;
    v.graph = GraphState{};
    v.graph.refuseRegistration = refuse;
    v.graph.open = true;
    v.graph.driver = driver;
    // The drawing and fill colours start at the mode's highest colour number, for example 15 in a
    // 16-colour mode.
    v.graph.colour = v.mode().maxColour;
    v.graph.fillColour = v.mode().maxColour;
    // The viewport starts as the full screen with clipping on.
    v.graph.view = {0, 0, v.mode().width - 1, v.mode().height - 1, true};
}

// A run of pixels on row y (screen coordinates), clipped.
void span(Video& v, const Rect& clip, int y, int x1, int x2, int colour, PutOp op)
{
    // A row outside the clip is dropped whole. The rest is cut to the clip's columns and skipped
    // when nothing is left; for example, x 630…700 against a clip ending at 639 becomes 630…639.
    if (y < clip.y1 || y > clip.y2) return;
    x1 = std::max(x1, clip.x1);
    x2 = std::min(x2, clip.x2);
    if (x1 <= x2) v.fillSpan(y, x1, x2, colour, op);
}

void column(Video& v, const Rect& clip, int x, int y1, int y2, int colour, PutOp op)
{
    if (x < clip.x1 || x > clip.x2) return;
    // Plots one pixel at a time between the clipped bounds; when the clipped range is empty the
    // loop runs zero times.
    for (int y = std::max(y1, clip.y1); y <= std::min(y2, clip.y2); ++y) v.plot(x, y, colour, op);
}

// A line in screen coordinates, every pixel once (so that an exclusive-or line drawn twice vanishes).
void drawLine(Video& v, const Rect& clip, int x1, int y1, int x2, int y2, int colour, PutOp op)
{
    // Horizontal and vertical lines go through span and column, which clip the whole run once
    // instead of testing each pixel.
    if (y1 == y2) {
        span(v, clip, y1, std::min(x1, x2), std::max(x1, x2), colour, op);
        return;
    }
    if (x1 == x2) {
        column(v, clip, x1, std::min(y1, y2), std::max(y1, y2), colour, op);
        return;
    }
    // Bresenham's method with a single error term, where dy is kept negative so that one test for
    // each axis decides the step. For (0,0) to (3,1): dx is 3, dy is −1 and err starts at 2. The
    // pixels (0,0), (1,0), (2,1) and (3,1) are each plotted once.
    const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        // Each point is clipped on its own, so a line that is partly outside the clip still walks
        // every point up to its endpoint.
        if (inside(clip, x1, y1)) v.plot(x1, y1, colour, op);
        if (x1 == x2 && y1 == y2) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x1 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y1 += sy;
        }
    }
}

// Reads 16 bits with the least significant byte first, as the image header stores them.
uint16_t readWord(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Stores the low 16 bits of value, least significant byte first; any higher bits are dropped.
void writeWord(uint8_t* p, int value)
{
    p[0] = uint8_t(value & 0xFF);
    p[1] = uint8_t((value >> 8) & 0xFF);
}

} // namespace

// Returns the number unchanged unless registration has been set to be refused, which gives
// grInvalidDriver; with no machine installed the number is also returned unchanged.
int registerDriver(int driver)
{
    Video* v = video();
    if (v && v->graph.refuseRegistration) return grInvalidDriver;
    return driver;
}

int registerFont(int font)
{
    Video* v = video();
    if (v && v->graph.refuseRegistration) return grInvalidDriver;
    return font;
}

// When there is no video, or no mode is detected for the adapter, the outputs become grNotDetected
// and 0. The result code is noted only when a video exists to hold it.
void detectGraph(int& driver, int& mode)
{
    Video* v = video();
    const VideoMode* m = v ? detectedVideoMode(v->adapter()) : nullptr;
    if (!m) {
        driver = grNotDetected;
        mode = 0;
        if (v) v->graph.result = grNotDetected;
        return;
    }
    driver = int(v->adapter());
    mode = m->number;
}

void initGraph(int& driver, int& mode, std::string_view)
{
    Video* v = video();
    if (!v) {
        driver = grNotDetected;
        return;
    }
    // Detection rewrites both driver and mode; a negative driver means nothing was found, and the
    // result code is already set.
    if (driver == detectDriver) {
        detectGraph(driver, mode);
        if (driver < 0) return;
    } else if (driver != int(v->adapter()) || v->adapter() == Adapter::none) {
        v->graph.result = grNotDetected;
        driver = grNotDetected;
        return;
    }
    // The library state is reset only after a successful mode switch; a refused mode records
    // grInvalidMode and also returns it in driver.
    if (!v->setMode(mode)) {
        v->graph.result = grInvalidMode;
        driver = grInvalidMode;
        return;
    }
    resetState(*v, driver);
    noteActivity();
}

// Acts only while graphics mode is open. It leaves the state at its defaults with open false, so
// later calls report grNoInitGraph, and like resetState it keeps refuseRegistration.
void closeGraph()
{
    Video* v = open();
    if (!v) return;
    v->setTextMode();
    const bool refuse = v->graph.refuseRegistration;
    v->graph = GraphState{};
    v->graph.refuseRegistration = refuse;
    noteActivity();
}

// The driver number carries over the reset; a refused mode leaves the current state alone and
// records grInvalidMode.
void setGraphMode(int mode)
{
    Video* v = drawing();
    if (!v) return;
    if (!v->setMode(mode)) {
        v->graph.result = grInvalidMode;
        return;
    }
    resetState(*v, v->graph.driver);
}

int getGraphMode()
{
    Video* v = open();
    return v ? v->mode().number : 0;
}

// Reads and clears the code: a second call returns grOk until another call fails. Without a video
// it reports grNoInitGraph and has nothing to clear.
int graphResult()
{
    Video* v = video();
    if (!v) return grNoInitGraph;
    const int r = v->graph.result;
    v->graph.result = grOk;
    return r;
}

const char* graphErrorMsg(int code)
{
    switch (code) {
    case grOk: return "No error";
    case grNoInitGraph: return "Graphics not initialised";
    case grNotDetected: return "Graphics hardware not detected";
    case grFileNotFound: return "Device driver file not found";
    case grInvalidDriver: return "Invalid device driver";
    case grInvalidMode: return "Invalid graphics mode for the selected driver";
    case grError: return "Graphics error";
    }
    // Any code that is not listed, including grError, gets the generic message.
    return "Graphics error";
}

// Needs only a video, not open graphics, so the screen size of the current mode is available
// before initGraph.
int getMaxX()
{
    Video* v = video();
    return v ? v->mode().width - 1 : 0;
}

int getMaxY()
{
    Video* v = video();
    return v ? v->mode().height - 1 : 0;
}

int getMaxColor()
{
    Video* v = video();
    return v ? v->mode().maxColour : 0;
}

// Masks with the highest colour number, so in a 16-colour mode (maxColour 15) colour 17 becomes 1.
void setColor(int colour)
{
    if (Video* v = open()) v->graph.colour = colour & v->mode().maxColour;
}

int getColor()
{
    Video* v = open();
    return v ? v->graph.colour : 0;
}

void setBkColor(int colour)
{
    Video* v = open();
    if (!v) return;
    v->graph.bkColour = colour & v->mode().maxColour;
    // Only 16-colour modes reprogram palette entry 0, loading it with the default palette's code
    // for the chosen colour; other modes just record the number.
    if (v->mode().maxColour == 15) v->setPaletteEntry(0, v->defaultPalette()[v->graph.bkColour]);
}

int getBkColor()
{
    Video* v = open();
    return v ? v->graph.bkColour : 0;
}

void setFillStyle(int pattern, int colour)
{
    Video* v = open();
    if (!v) return;
    // A refused pattern leaves both the pattern and the colour unchanged.
    if (pattern != emptyFill && pattern != solidFill && pattern != userFill) {
        v->graph.result = grError;
        return;
    }
    v->graph.fillPattern = pattern;
    v->graph.fillColour = colour & v->mode().maxColour;
}

void setFillPattern(const std::array<uint8_t, 8>& pattern, int colour)
{
    Video* v = open();
    if (!v) return;
    // Stores the pattern and selects it at once; a later setFillStyle(userFill, …) reuses the
    // stored pattern.
    v->graph.userFill = pattern;
    v->graph.fillPattern = userFill;
    v->graph.fillColour = colour & v->mode().maxColour;
}

FillSettings getFillSettings()
{
    Video* v = open();
    return v ? FillSettings{v->graph.fillPattern, v->graph.fillColour} : FillSettings{0, 0};
}

void setWriteMode(int mode)
{
    Video* v = open();
    if (!v) return;
    // orPut, andPut and notPut are valid for putImage but are refused here.
    if (mode != copyPut && mode != xorPut) {
        v->graph.result = grError;
        return;
    }
    v->graph.writeMode = PutOp(mode);
}

void putPixel(int x, int y, int colour)
{
    Video* v = drawing();
    if (!v) return;
    // Coordinates are relative to the viewport. The pixel is always written with copy whatever the
    // write mode is, and its colour is masked as setColor masks it.
    const int sx = v->graph.view.left + x, sy = v->graph.view.top + y;
    if (inside(clipOf(*v), sx, sy)) v->plot(sx, sy, colour & v->mode().maxColour, PutOp::copy);
}

int getPixel(int x, int y)
{
    Video* v = open();
    if (!v) return 0;
    const int sx = v->graph.view.left + x, sy = v->graph.view.top + y;
    // Tested against the screen, not the clip, so pixels outside a clipping viewport can still be
    // read; off the screen the result is 0.
    return inside(screenOf(*v), sx, sy) ? v->pixel(sx, sy) : 0;
}

void line(int x1, int y1, int x2, int y2)
{
    Video* v = drawing();
    if (!v) return;
    const ViewPort& vp = v->graph.view;
    drawLine(*v, clipOf(*v), vp.left + x1, vp.top + y1, vp.left + x2, vp.top + y2, v->graph.colour, v->graph.writeMode);
}

void rectangle(int x1, int y1, int x2, int y2)
{
    Video* v = drawing();
    if (!v) return;
    const ViewPort& vp = v->graph.view;
    // Corners are normalised so that they may be given in any order.
    const int left = vp.left + std::min(x1, x2), right = vp.left + std::max(x1, x2);
    const int top = vp.top + std::min(y1, y2), bottom = vp.top + std::max(y1, y2);
    const Rect clip = clipOf(*v);
    const int c = v->graph.colour;
    const PutOp op = v->graph.writeMode;
    // Each edge pixel is drawn once so that an exclusive-or rectangle drawn twice vanishes. The
    // order is top row, bottom row when it differs, then the side columns strictly between them.
    // With top 10 and bottom 11 no columns are drawn, and a rectangle of zero width gets a single
    // column.
    span(*v, clip, top, left, right, c, op);
    if (bottom != top) span(*v, clip, bottom, left, right, c, op);
    if (bottom - top > 1) {
        column(*v, clip, left, top + 1, bottom - 1, c, op);
        if (right != left) column(*v, clip, right, top + 1, bottom - 1, c, op);
    }
}

void bar(int x1, int y1, int x2, int y2)
{
    Video* v = drawing();
    if (!v) return;
    const ViewPort& vp = v->graph.view;
    const Rect clip = clipOf(*v);
    // Clipped before the loop, so only visible pixels are visited. left > right means there is
    // nothing to fill, and top > bottom makes the row loop run zero times.
    const int left = std::max(clip.x1, vp.left + std::min(x1, x2)), right = std::min(clip.x2, vp.left + std::max(x1, x2));
    const int top = std::max(clip.y1, vp.top + std::min(y1, y2)), bottom = std::min(clip.y2, vp.top + std::max(y1, y2));
    if (left > right) return;
    const GraphState& g = v->graph;
    for (int y = top; y <= bottom; ++y) {
        switch (g.fillPattern) {
        // An empty fill paints colour 0, not the fill colour.
        case emptyFill: v->fillSpan(y, left, right, 0, PutOp::copy); break;
        case solidFill: v->fillSpan(y, left, right, g.fillColour, PutOp::copy); break;
        // Any other pattern number uses the user pattern, anchored to screen coordinates: row y &
        // 7, bit 0x80 >> (x & 7). Clear bits are painted colour 0, so the pattern hides what was
        // beneath it. For example, x 10 and y 3 test row 3 with mask 0x20.
        default:
            for (int x = left; x <= right; ++x) {
                const bool on = g.userFill[y & 7] & (0x80 >> (x & 7));
                v->plot(x, y, on ? g.fillColour : 0, PutOp::copy);
            }
            break;
        }
    }
}

void outTextXY(int x, int y, std::string_view cp437)
{
    Video* v = drawing();
    if (!v) return;
    const GraphState& g = v->graph;
    // When set, the observer gets the unjustified screen position and the raw bytes before any
    // drawing or clipping.
    if (v->textObserver) v->textObserver(g.view.left + x, g.view.top + y, g.justifyH, g.justifyV, g.colour, cp437);
    const int n = int(cp437.size());
    int left = g.view.left + x, top = g.view.top + y;
    // Justification shifts the 8n×8 box; three characters centred at x 100 start at x 88.
    if (g.justifyH == centreText) left -= 4 * n;
    if (g.justifyH == rightText) left -= 8 * n;
    if (g.justifyV == centreText) top -= 4;
    if (g.justifyV == bottomText) top -= 8;
    const Rect clip = clipOf(*v);
    for (int i = 0; i < n; ++i) {
        // The uint8_t cast keeps bytes above 127 from indexing with a negative value, so every
        // byte reaches one of the 256 glyphs.
        const auto& glyph = font8x8[uint8_t(cp437[i])];
        for (int r = 0; r < 8; ++r) {
            const uint8_t bits = glyph[r];
            // A glyph row with no set bits skips the column loop. Only set bits are plotted, so
            // the background shows through.
            for (int k = 0; bits && k < 8; ++k)
                if ((bits & (0x80 >> k)) && inside(clip, left + 8 * i + k, top + r))
                    v->plot(left + 8 * i + k, top + r, g.colour, PutOp::copy);
        }
    }
}

void setTextJustify(int horizontal, int vertical)
{
    Video* v = open();
    if (!v) return;
    // Horizontal must be 0…2 and vertical 0…2, where vertical 1 is centreText; a refused call
    // keeps the old justification.
    if (horizontal < leftText || horizontal > rightText || vertical < bottomText || vertical > topText) {
        v->graph.result = grError;
        return;
    }
    v->graph.justifyH = horizontal;
    v->graph.justifyV = vertical;
}

TextSettings getTextSettings()
{
    Video* v = open();
    return v ? TextSettings{v->graph.justifyH, v->graph.justifyV} : TextSettings{leftText, topText};
}

// Every byte is 8 pixels wide, whatever the graphics state.
int textWidth(std::string_view cp437) { return 8 * int(cp437.size()); }

int textHeight(std::string_view) { return 8; }

void setViewPort(int x1, int y1, int x2, int y2, bool clip)
{
    Video* v = open();
    if (!v) return;
    // Bounds come from the current mode. An inverted or off-screen viewport is refused and the old
    // one is kept.
    if (x1 < 0 || y1 < 0 || x2 > getMaxX() || y2 > getMaxY() || x1 > x2 || y1 > y2) {
        v->graph.result = grError;
        return;
    }
    v->graph.view = {x1, y1, x2, y2, clip};
}

ViewPortSettings getViewSettings()
{
    Video* v = open();
    // Outside graphics mode it reports an all-zero viewport with clipping on.
    if (!v) return {0, 0, 0, 0, true};
    const ViewPort& vp = v->graph.view;
    return {vp.left, vp.top, vp.right, vp.bottom, vp.clip};
}

void clearViewPort()
{
    Video* v = drawing();
    if (!v) return;
    const ViewPort& vp = v->graph.view;
    // Fills the stored viewport without clipping. setViewPort and resetState only store rectangles
    // that lie within the screen of the mode that was current when they were stored.
    for (int y = vp.top; y <= vp.bottom; ++y) v->fillSpan(y, vp.left, vp.right, 0, PutOp::copy);
}

void clearDevice()
{
    Video* v = drawing();
    if (!v) return;
    // Resets the viewport to the whole screen but keeps its clip flag, then clears it through
    // clearViewPort.
    v->graph.view = {0, 0, v->mode().width - 1, v->mode().height - 1, v->graph.view.clip};
    clearViewPort();
}

// The 4-byte header plus height × planes × whole bytes per row. A 10×3 area in a 4-plane mode
// takes 4 + 3·4·2 = 28 bytes. Without a video one plane is assumed.
uint32_t imageSize(int x1, int y1, int x2, int y2)
{
    Video* v = video();
    const int planes = v ? planeCount(v->mode()) : 1;
    const uint32_t w = uint32_t(std::abs(x2 - x1) + 1), h = uint32_t(std::abs(y2 - y1) + 1);
    return image::rows + h * uint32_t(planes) * ((w + 7) / 8);
}

void getImage(int x1, int y1, int x2, int y2, uint8_t* out)
{
    Video* v = open();
    if (!v) return;
    const ViewPort& vp = v->graph.view;
    const int left = vp.left + std::min(x1, x2), top = vp.top + std::min(y1, y2);
    const int w = std::abs(x2 - x1) + 1, h = std::abs(y2 - y1) + 1;
    const int planes = planeCount(v->mode()), rowBytes = (w + 7) / 8;
    writeWord(out + image::widthMinusOne, w - 1);
    writeWord(out + image::heightMinusOne, h - 1);
    uint8_t* p = out + image::rows;
    // The data is zeroed first, so only set bits need OR-ing in, and pixels off the screen stay 0.
    std::fill(p, p + size_t(h) * planes * rowBytes, 0);
    const Rect screen = screenOf(*v);
    // Bit pl of each pixel goes to plane pl of its row, at byte (r·planes + pl)·rowBytes + i/8
    // with mask 0x80 >> (i & 7).
    for (int r = 0; r < h; ++r)
        for (int i = 0; i < w; ++i) {
            if (!inside(screen, left + i, top + r)) continue;
            const int value = v->pixel(left + i, top + r);
            for (int pl = 0; pl < planes; ++pl)
                if ((value >> pl) & 1) p[(size_t(r) * planes + pl) * rowBytes + i / 8] |= uint8_t(0x80 >> (i & 7));
        }
}

void putImage(int x, int y, const uint8_t* in, int operation)
{
    Video* v = drawing();
    if (!v) return;
    // The operation must be one of the five put codes, copyPut through notPut.
    if (operation < copyPut || operation > notPut) {
        v->graph.result = grError;
        return;
    }
    const ViewPort& vp = v->graph.view;
    // Width and height are read from the header as unsigned 16-bit values plus one.
    const int w = readWord(in + image::widthMinusOne) + 1, h = readWord(in + image::heightMinusOne) + 1;
    const int planes = planeCount(v->mode()), rowBytes = (w + 7) / 8;
    const uint8_t* p = in + image::rows;
    const Rect clip = clipOf(*v);
    // Each pixel's colour number is rebuilt from the planes, one bit per plane in the current
    // mode's plane count. The pixel is clipped on its own and combined with the screen through the
    // operation.
    for (int r = 0; r < h; ++r)
        for (int i = 0; i < w; ++i) {
            const int sx = vp.left + x + i, sy = vp.top + y + r;
            if (!inside(clip, sx, sy)) continue;
            int value = 0;
            for (int pl = 0; pl < planes; ++pl)
                if (p[(size_t(r) * planes + pl) * rowBytes + i / 8] & (0x80 >> (i & 7))) value |= 1 << pl;
            v->plot(sx, sy, value, PutOp(operation));
        }
}

void setPalette(int index, int value)
{
    Video* v = open();
    if (!v) return;
    // Two-colour modes refuse. A negative value passes the checks and changes no register, but
    // still counts as activity; other values are masked to 6 bits.
    if (v->mode().maxColour == 1 || index < 0 || index > 15) {
        v->graph.result = grError;
        return;
    }
    if (value >= 0) v->setPaletteEntry(index, uint8_t(value & 0x3F));
    noteActivity();
}

PaletteSettings getPalette()
{
    PaletteSettings s{0, {}};
    Video* v = open();
    if (!v) return s;
    // The size is 2 for two-colour modes and 16 otherwise, but all 16 entries are filled either
    // way.
    s.size = v->mode().maxColour == 1 ? 2 : 16;
    for (int i = 0; i < 16; ++i) s.colours[i] = int8_t(v->paletteEntry(i));
    return s;
}

PaletteSettings getDefaultPalette()
{
    PaletteSettings s{0, {}};
    Video* v = open();
    if (!v) return s;
    s.size = v->mode().maxColour == 1 ? 2 : 16;
    const auto d = v->defaultPalette();
    for (int i = 0; i < 16; ++i) s.colours[i] = int8_t(d[i]);
    return s;
}

} // namespace pc
