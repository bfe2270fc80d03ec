// The dialog window: geometry, saved screen, frame, fields, selection bar and moving.
#include "ui/window.h"

#include <algorithm>
#include <new>
#include <string>

#include "screen/graphics_setup.h"
#include "model/shared_state.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "screen/input.h"
#include "screen/mouse_cursor.h"

namespace kv {

// Holds heapLimit and bytesHeld. Every screen image taken by takeImage or freed by giveImage is
// counted here.
WindowState windowState;

namespace {

// Each ring is a one-pixel rectangle. The client area starts 3 pixels in, and the frame is 6
// pixels wider and taller than the client.
constexpr int kFrameRings = 3; // outer, middle and inner rectangle; the client starts inside them
constexpr int kExitOutOfMemory = 1;

int background() { return graphicsState.backgroundIndex; }
int foreground() { return graphicsState.foregroundIndex; }

// Drawing of the toolkit happens in screen coordinates with its own colours and justification; whatever
// the caller had set comes back afterwards.
class ScreenDrawing {
public:
    // Saves the viewport, colour, fill and text justification, then sets a full-screen viewport
    // with clipping. Window coordinates are then screen coordinates.
    ScreenDrawing()
        : view_(pc::getViewSettings()), colour_(pc::getColor()), fill_(pc::getFillSettings()),
          justify_(pc::getTextSettings())
    {
        pc::setViewPort(0, 0, pc::getMaxX(), pc::getMaxY(), true);
    }
    ~ScreenDrawing()
    {
        // The write mode is not saved; it always goes back to copyPut, so invertField's xorPut
        // never outlasts its drawing.
        pc::setWriteMode(pc::copyPut);
        pc::setViewPort(view_.x1, view_.y1, view_.x2, view_.y2, view_.clip);
        pc::setColor(colour_);
        pc::setFillStyle(fill_.pattern, fill_.colour);
        pc::setTextJustify(justify_.horizontal, justify_.vertical);
    }
    ScreenDrawing(const ScreenDrawing&) = delete;
    ScreenDrawing& operator=(const ScreenDrawing&) = delete;

private:
    pc::ViewPortSettings view_;
    int colour_;
    pc::FillSettings fill_;
    pc::TextSettings justify_;
};

// An area filled with the foreground colour is written in the background colour, and the other way round.
int paperOf(uint8_t inverse) { return inverse ? foreground() : background(); }
int inkOf(uint8_t inverse) { return inverse ? background() : foreground(); }

// The program cannot go on without the window's image: the start-up's out-of-memory exit.
[[noreturn]] void outOfMemory()
{
    // Sets the exit message before halting, so the message and the exit code both report the
    // failure.
    shared.exitMessage = 1;
    pc::halt(kExitOutOfMemory);
}

std::unique_ptr<uint8_t[]> takeImage(uint32_t bytes)
{
    // The min keeps the subtraction from wrapping when bytesHeld already exceeds heapLimit; the
    // room is then 0. For example, a limit of 64000 with 60000 held leaves 4000 bytes, so a
    // request for 5000 ends the program. No caller ever gets a null image.
    if (bytes > windowState.heapLimit - std::min(windowState.bytesHeld, windowState.heapLimit)) outOfMemory();
    std::unique_ptr<uint8_t[]> image(new (std::nothrow) uint8_t[bytes]);
    if (!image) outOfMemory();
    windowState.bytesHeld += bytes;
    return image;
}

void giveImage(std::unique_ptr<uint8_t[]>& image, uint32_t bytes)
{
    if (!image) return;
    image.reset();
    // Clamped at zero so that accounting that is off never wraps bytesHeld. closeWindow passes
    // sizes recomputed from the current geometry, which a move does not change.
    windowState.bytesHeld -= std::min(windowState.bytesHeld, bytes);
}

int right(const Window& w) { return w.x + w.frameWidth - 1; }
int bottom(const Window& w) { return w.y + w.frameHeight - 1; }
// The upper image takes the smaller half when the height is odd: a frame 101 rows high splits into
// 50 rows above and 51 below.
int upperHalfRows(const Window& w) { return w.frameHeight / 2; }

// Title and footer keep only a top edge, so they shift by dy alone. Widths and heights are
// untouched.
void shiftBy(Window& w, int dx, int dy)
{
    w.x = int16_t(w.x + dx);
    w.y = int16_t(w.y + dy);
    w.clientX = int16_t(w.clientX + dx);
    w.clientY = int16_t(w.clientY + dy);
    w.title.top = int16_t(w.title.top + dy);
    w.footer.top = int16_t(w.footer.top + dy);
}

// Saves the screen under the frame into the window's image or images.
void saveUnder(Window& w)
{
    // A window opened in halves keeps two images, split at the row upperHalfRows below the top.
    // restoreUnder puts the lower one back at that same row.
    if (!w.halves) {
        pc::getImage(w.x, w.y, right(w), bottom(w), w.image.get());
        return;
    }
    const int split = w.y + upperHalfRows(w);
    pc::getImage(w.x, w.y, right(w), split - 1, w.image.get());
    pc::getImage(w.x, split, right(w), bottom(w), w.lowerImage.get());
}

void restoreUnder(const Window& w)
{
    pc::putImage(w.x, w.y, w.image.get(), pc::copyPut);
    if (w.halves) pc::putImage(w.x, w.y + upperHalfRows(w), w.lowerImage.get(), pc::copyPut);
}

uint32_t upperBytes(const Window& w)
{
    if (!w.halves) return pc::imageSize(w.x, w.y, right(w), bottom(w));
    return pc::imageSize(w.x, w.y, right(w), w.y + upperHalfRows(w) - 1);
}
uint32_t lowerBytes(const Window& w)
{
    return w.halves ? pc::imageSize(w.x, w.y + upperHalfRows(w), right(w), bottom(w)) : 0;
}

// A stored position may come from an old settings file or a larger screen: the frame is put on the screen.
void keepOnScreen(Window& w)
{
    const int maxX = pc::getMaxX(), maxY = pc::getMaxY();
    // The frame is pulled back so that it ends at the screen's last column or row. With getMaxX
    // 639 and a frame 200 wide, x 500 becomes 440. A negative x, or a frame wider than the screen,
    // gives 0.
    const int x = std::max(0, std::min<int>(w.x, maxX + 1 - w.frameWidth));
    const int y = std::max(0, std::min<int>(w.y, maxY + 1 - w.frameHeight));
    shiftBy(w, x - w.x, y - w.y);
}

// Keeps the mouse fields in the window and hides a drawn cursor. It then parks the pointer at the
// dialog point; drag in the popup code measures each move from there.
void takeMouse(Window& w)
{
    MouseState& m = mouseState;
    w.mouse = SavedMouse{m.current, m.drawn, m.cursorHidden, false};
    if (mouseCursorOnScreen()) {
        hideMouseCursor();
        w.mouse.cursorShown = true;
    }
    m.cursorHidden = true;
    m.current.x = m.drawn.x = kDialogMouseX;
    m.current.y = m.drawn.y = kDialogMouseY;
    setMousePosition(m.current);
}

// Puts back every mouse field that takeMouse saved.
void giveMouseBack(const Window& w)
{
    MouseState& m = mouseState;
    m.current = w.mouse.current;
    m.drawn = w.mouse.drawn;
    m.cursorHidden = w.mouse.cursorHidden;
    if (w.mouse.cursorShown) {
        // The cursor goes back where it was drawn, over the same background it was taken from.
        const MouseSample current = m.current;
        m.current.x = w.mouse.drawn.x;
        m.current.y = w.mouse.drawn.y;
        showMouseCursor();
        m.current = current;
    }
    // Without this the next poll would find the pointer where the dialog left it and jump the cursor there.
    setMousePosition(m.current);
}

void open(Window& w, bool halves)
{
    // Fixes the place first, so that the image sizes and the saved pixels belong to where the
    // frame will really be.
    keepOnScreen(w);
    w.halves = halves;
    const uint32_t upper = upperBytes(w), lower = lowerBytes(w);
    w.image = takeImage(upper);
    if (halves) w.lowerImage = takeImage(lower);
    w.imageBytes = upper + lower;
    const ScreenDrawing drawing;
    // The cursor is hidden before saveUnder, so its pixels do not end up in the saved background.
    takeMouse(w);
    saveUnder(w);
    w.open = true;
}

// The box a field's text and background fill: half a character of margin left and right, the text line
// with a pixel row above and below.
struct Box {
    int x1, y1, x2, y2;
};
// The box reaches half a character past each side of the field. Vertically it spans one pixel
// above the text line's top edge down to its bottom edge, around the centre f.y.
Box fieldBox(const FieldPlace& f)
{
    return {f.x - kCharWidth / 2, f.y - kLineHeight / 2 - 1, f.x + f.width + kCharWidth / 2 - 1, f.y + kLineHeight / 2};
}

// Fills the box with the paper colour, then cuts the text to whole characters of the field's
// width; a field 20 characters wide shows at most 20. The anchor x is the left edge, middle or
// right edge by justification, and the text is centred vertically on f.y.
void writeAt(const FieldPlace& f, uint8_t inverse, int justification, std::string_view text)
{
    const ScreenDrawing drawing;
    const Box b = fieldBox(f);
    pc::setFillStyle(pc::solidFill, paperOf(inverse));
    pc::bar(b.x1, b.y1, b.x2, b.y2);
    const size_t fits = size_t(std::max(0, f.width / kCharWidth));
    if (text.size() > fits) text = text.substr(0, fits);
    pc::setColor(inkOf(inverse));
    int x = f.x;
    if (justification == kJustifyCentre) x = f.x + f.width / 2;
    if (justification == kJustifyRight) x = f.x + f.width;
    const int h = justification == kJustifyCentre ? pc::centreText : justification == kJustifyRight ? pc::rightText : pc::leftText;
    pc::setTextJustify(h, pc::centreText);
    pc::outTextXY(x, f.y, text);
}

FieldPlace areaLine(const Window& w, const WindowArea& a, int line)
{
    // Uses the same row formula as fieldPlace, but measured from the area's top. The line spans
    // the client width less one character on each side.
    const int y = a.top + kLineHeight + (line - 1) * (a.style.rowSpacing + 1) * kLineHeight;
    return {w.clientX + kCharWidth, y, w.clientWidth - 2 * kCharWidth};
}

} // namespace

// Lines lie (rowSpacing + 1) line heights apart, with one line height above the first and below
// the last. One line gives 2 line heights; three lines with spacing 1 give 6.
int areaHeight(int lines, int rowSpacing) { return kLineHeight * ((rowSpacing + 1) * (lines - 1) + 2); }

// Resets the title, footer and mark, so a reused Window starts bare. It has to come before
// addTitleArea, addFooterArea and openWindow. Each column is fieldWidth + 2 characters wide.
void layoutWindow(Window& w, int x, int y, int rows, int cols, int fieldWidth, const WindowStyle& style)
{
    w.x = int16_t(x);
    w.y = int16_t(y);
    w.rows = int16_t(rows);
    w.cols = int16_t(cols);
    w.fieldWidth = int16_t(fieldWidth);
    w.style = style;
    w.clientX = int16_t(x + kFrameRings);
    w.clientY = int16_t(y + kFrameRings);
    w.clientWidth = int16_t(cols * (fieldWidth + 2) * kCharWidth);
    w.clientHeight = int16_t(areaHeight(rows, style.rowSpacing));
    w.frameWidth = int16_t(w.clientWidth + 2 * kFrameRings);
    w.frameHeight = int16_t(w.clientHeight + 2 * kFrameRings);
    w.title = WindowArea{};
    w.footer = WindowArea{};
    w.markedField = 0;
}

void addTitleArea(Window& w, int lines, const AreaStyle& style)
{
    // A second call, or a count below 1, changes nothing.
    if (w.title.present || lines < 1) return;
    const int h = areaHeight(lines, style.rowSpacing);
    // The title grows the frame upward: y moves up by h while clientY stays, so the field grid
    // keeps the place layoutWindow gave it.
    w.title = WindowArea{true, int16_t(lines), style, int16_t(w.clientY - h), int16_t(h)};
    w.y = int16_t(w.y - h);
    w.frameHeight = int16_t(w.frameHeight + h);
}

void addFooterArea(Window& w, int lines, const AreaStyle& style)
{
    if (w.footer.present || lines < 1) return;
    const int h = areaHeight(lines, style.rowSpacing);
    // The footer starts right under the client area and grows the frame downward only.
    w.footer = WindowArea{true, int16_t(lines), style, int16_t(w.clientY + w.clientHeight), int16_t(h)};
    w.frameHeight = int16_t(w.frameHeight + h);
}

void openWindow(Window& w) { open(w, false); }
void openWindowInHalves(Window& w) { open(w, true); }

void closeWindow(Window& w)
{
    // The screen is put back while the images still exist; they are freed after.
    if (!w.open) return;
    {
        const ScreenDrawing drawing;
        restoreUnder(w);
    }
    giveImage(w.image, upperBytes(w));
    giveImage(w.lowerImage, lowerBytes(w));
    w.imageBytes = 0;
    w.open = false;
    w.markedField = 0;
    giveMouseBack(w);
}

void drawWindow(Window& w)
{
    const ScreenDrawing drawing;
    // Inverse 1 with colour choice 1, or inverse 0 with colour choice 0: the outer ring is dark.
    const bool outerDark = (w.style.inverse == 1) == (w.style.colourChoice == 1);
    const int first = outerDark ? background() : foreground();
    const int second = outerDark ? foreground() : background();
    const int ring[kFrameRings] = {first, second, first};
    for (int i = 0; i < kFrameRings; ++i) {
        pc::setColor(ring[i]);
        pc::rectangle(w.x + i, w.y + i, right(w) - i, bottom(w) - i);
    }
    const int x2 = w.clientX + w.clientWidth - 1;
    if (w.title.present) {
        pc::setFillStyle(pc::solidFill, paperOf(w.title.style.inverse));
        pc::bar(w.clientX, w.title.top, x2, w.title.top + w.title.height - 1);
    }
    pc::setFillStyle(pc::solidFill, paperOf(w.style.inverse));
    pc::bar(w.clientX, w.clientY, x2, w.clientY + w.clientHeight - 1);
    if (w.footer.present) {
        pc::setFillStyle(pc::solidFill, paperOf(w.footer.style.inverse));
        pc::bar(w.clientX, w.footer.top, x2, w.footer.top + w.footer.height - 1);
    }
    // An area that looks like the grid needs a line to tell it from the grid.
    if (w.title.present && w.title.style.inverse == w.style.inverse) {
        pc::setColor(inkOf(w.style.inverse));
        const int y = w.title.top + w.title.height - 1;
        pc::line(w.clientX, y, x2, y);
    }
    if (w.footer.present && w.footer.style.inverse == w.style.inverse) {
        pc::setColor(inkOf(w.style.inverse));
        pc::line(w.clientX, w.footer.top, x2, w.footer.top);
    }
}

// Fields count row by row. With 3 columns, index 5 is row 2, column 2. A cols of 0 or less counts
// as 1.
FieldPlace fieldPlace(const Window& w, int index)
{
    const int cols = std::max<int>(1, w.cols);
    const int r = (index - 1) / cols + 1, c = (index - 1) % cols + 1;
    const int x = w.clientX + kCharWidth + (c - 1) * (w.fieldWidth + 2) * kCharWidth;
    const int y = w.clientY + kLineHeight + (r - 1) * (w.style.rowSpacing + 1) * kLineHeight;
    return {x, y, w.fieldWidth * kCharWidth};
}

FieldPlace titlePlace(const Window& w, int line) { return areaLine(w, w.title, line); }
FieldPlace footerPlace(const Window& w, int line) { return areaLine(w, w.footer, line); }

void writeField(Window& w, int index, int justification, std::string_view text)
{
    // An index outside 1 … rows × cols is ignored.
    if (index < 1 || index > w.rows * w.cols) return;
    writeAt(fieldPlace(w, index), w.style.inverse, justification, text);
    // The fill took the selection bar away with the old text.
    if (w.markedField == index) w.markedField = 0;
}

void writeTitle(Window& w, int line, int justification, std::string_view text)
{
    if (!w.title.present || line < 1 || line > w.title.lines) return;
    writeAt(titlePlace(w, line), w.title.style.inverse, justification, text);
}

void writeFooter(Window& w, int line, int justification, std::string_view text)
{
    if (!w.footer.present || line < 1 || line > w.footer.lines) return;
    writeAt(footerPlace(w, line), w.footer.style.inverse, justification, text);
}

// XOR with background ^ foreground swaps the two colours inside the box, and a second call undoes
// it. Only one marked field is tracked, so a caller unmarks the old field before marking another.
void invertField(Window& w, int index)
{
    if (index < 1 || index > w.rows * w.cols) return;
    const ScreenDrawing drawing;
    const Box b = fieldBox(fieldPlace(w, index));
    pc::setWriteMode(pc::xorPut);
    pc::setColor(background() ^ foreground());
    for (int y = b.y1; y <= b.y2; ++y) pc::line(b.x1, y, b.x2, y);
    w.markedField = int16_t(w.markedField == index ? 0 : index);
}

void moveWindow(Window& w, WindowPosition& position, int amount, int direction)
{
    if (!w.open) return;
    int dx = 0, dy = 0;
    switch (direction) {
    case kMoveLeft: dx = -amount; break;
    case kMoveRight: dx = amount; break;
    case kMoveUp: dy = -amount; break;
    case kMoveDown: dy = amount; break;
    default: return;
    }
    // The move is clamped to the screen like keepOnScreen. At the screen's left edge a move left
    // does nothing, and returns before any image is taken.
    const int newX = std::max(0, std::min(w.x + dx, pc::getMaxX() + 1 - w.frameWidth));
    const int newY = std::max(0, std::min(w.y + dy, pc::getMaxY() + 1 - w.frameHeight));
    dx = newX - w.x;
    dy = newY - w.y;
    if (dx == 0 && dy == 0) return;

    // The window's own pixels are lifted into a temporary image that also counts against
    // heapLimit. A move close to the limit therefore ends the program through outOfMemory.
    const uint32_t contentBytes = pc::imageSize(w.x, w.y, right(w), bottom(w));
    std::unique_ptr<uint8_t[]> content = takeImage(contentBytes);
    {
        const ScreenDrawing drawing;
        pc::getImage(w.x, w.y, right(w), bottom(w), content.get());
        restoreUnder(w);
        shiftBy(w, dx, dy);
        saveUnder(w);
        pc::putImage(w.x, w.y, content.get(), pc::copyPut);
    }
    giveImage(content, contentBytes);
    // The slot moves by the clamped distance, not by amount, so it always matches where the frame
    // is drawn.
    position.x = int16_t(position.x + dx);
    position.y = int16_t(position.y + dy);
}

} // namespace kv
