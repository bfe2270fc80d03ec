// Mouse driver set-up, the self-drawn XOR cursor over its saved background, and pointer moves.
#include "screen/mouse_cursor.h"

#include "screen/graphics_setup.h"
#include "platform/graph.h"
#include "platform/mouse.h"

namespace kv {

namespace {

constexpr int kCursorRange = 629;      // largest x of the cursor's corner: the square ends at 639
constexpr int kMickeyRatio = 8;        // mickeys per 8 pixels, both ways
constexpr int kHerculesMickeyRatio = 2;
constexpr int kInterruptRate = 3;
constexpr int kCursorCornerOffset = kMouseCursorSize - 1;

bool cursorInUse() { return mouseState.present && mouseState.pointerOn; }

// The cursor lives in screen coordinates, whatever viewport the drawing code around it has set.
struct WholeScreen {
    WholeScreen() : saved(pc::getViewSettings()) { pc::setViewPort(0, 0, pc::getMaxX(), pc::getMaxY(), true); }
    ~WholeScreen() { pc::setViewPort(saved.x1, saved.y1, saved.x2, saved.y2, saved.clip); }
    WholeScreen(const WholeScreen&) = delete;
    WholeScreen& operator=(const WholeScreen&) = delete;
    pc::ViewPortSettings saved;
};

} // namespace

int mouseUnitsPerPixel() { return graphicsState.driver == kDriverHercules ? 8 : 1; }

void setMousePosition(const MouseSample& sample)
{
    const int u = mouseUnitsPerPixel();
    pc::mouseSetPosition(sample.x * u, sample.y * u);
}

void initMouse()
{
    MouseState& m = mouseState;
    m.background.assign(pc::imageSize(0, 0, kCursorCornerOffset, kCursorCornerOffset), 0);
    int buttons = 0;
    if (!pc::mouseReset(buttons)) {
        m.present = false;
        m.current = {0, 10, 10};
        return;
    }
    m.present = true;
    pc::mouseReset(buttons);
    const int u = mouseUnitsPerPixel();
    const int ratio = u == 8 ? kHerculesMickeyRatio : kMickeyRatio;
    pc::mouseMickeyRatio(ratio, ratio);
    const int maxY = pc::getMaxY();
    pc::mouseHorizontalRange(0, kCursorRange * u);
    pc::mouseVerticalRange(0, (maxY - kCursorCornerOffset) * u);
    m.current = {0, 10, int16_t(maxY - 44)};
    m.cursorHidden = true;
    m.drawn = m.current;
    setMousePosition(m.current);
    pc::mouseRate(kInterruptRate);
}

void resetMouse()
{
    int buttons = 0;
    pc::mouseReset(buttons);
    mouseState.background.clear();
    mouseState.background.shrink_to_fit();
}

void showMouseCursor()
{
    MouseState& m = mouseState;
    if (!cursorInUse() || m.background.empty()) return;
    const WholeScreen screen;
    const int x = m.current.x, y = m.current.y;
    const int colour = pc::getColor();
    pc::getImage(x, y, x + kCursorCornerOffset, y + kCursorCornerOffset, m.background.data());
    pc::setWriteMode(pc::xorPut);
    pc::setColor(graphicsState.foregroundIndex);
    pc::rectangle(x, y, x + 10, y + 10);
    pc::line(x + 1, y + 5, x + 9, y + 5);
    pc::line(x + 5, y + 1, x + 5, y + 9);
    pc::setWriteMode(pc::copyPut);
    pc::setColor(colour);
    // The saved background belongs to this place: hiding must put it back here.
    m.drawn.x = m.current.x;
    m.drawn.y = m.current.y;
}

void hideMouseCursor()
{
    MouseState& m = mouseState;
    if (!cursorInUse() || m.background.empty()) return;
    const WholeScreen screen;
    pc::putImage(m.drawn.x, m.drawn.y, m.background.data(), pc::copyPut);
}

void trackMouseCursor(bool on)
{
    MouseState& m = mouseState;
    if (on) {
        if (!m.cursorHidden && m.drawn.x == m.current.x && m.drawn.y == m.current.y) return;
        if (!m.cursorHidden) hideMouseCursor();
        showMouseCursor();
        m.cursorHidden = false;
    } else if (!m.cursorHidden) {
        hideMouseCursor();
        m.cursorHidden = true;
    }
}

bool mouseCursorOnScreen() { return cursorInUse() && !mouseState.cursorHidden; }

bool takeMouseCursorOff(int x1, int y1, int x2, int y2)
{
    if (!mouseCursorOnScreen()) return false;
    const int mx = mouseState.drawn.x, my = mouseState.drawn.y;
    if (!(x1 < mx + 13 && x2 > mx - 3 && y1 < my + 13 && y2 > my - 3)) return false;
    trackMouseCursor(false);
    return true;
}

void putMouseCursorBack(bool taken)
{
    if (taken) trackMouseCursor(true);
}

void readMouseButtons()
{
    MouseState& m = mouseState;
    const int u = mouseUnitsPerPixel();
    const pc::MouseStatus status = pc::mouseStatus();
    m.current.x = int16_t(status.x / u);
    m.current.y = int16_t(status.y / u);
    m.current.buttons = 0;
    const struct {
        int button;
        int16_t value;
    } order[] = {{pc::leftButton, kLeftButton}, {pc::rightButton, kRightButton}, {pc::middleButton, kMiddleButton}};
    // A press is taken at the place the driver noted with it: the host may have moved the pointer and
    // pressed between the two reads, and a click belongs to what was under the pointer when it came.
    for (const auto& b : order) {
        const pc::MousePresses p = pc::mousePresses(b.button);
        if (p.count > 0) {
            m.current.buttons = b.value;
            m.current.x = int16_t(p.x / u);
            m.current.y = int16_t(p.y / u);
            break;
        }
    }
}

} // namespace kv
