// STAND-IN, deleted when the input module lands: the least of the dialogs' polls and of the self-drawn
// mouse cursor that lets the dialogs run.
#include "ui/input_standin.h"

#include "core/pending.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/mouse.h"

namespace kv {

namespace {
// Sets the position and takes the first button, in the order left, right, middle, that was pressed
// since the driver's last count; buttons stays 0 when none was.
void readButtons()
{
    MouseState& m = mouseState;
    const pc::MouseStatus s = pc::mouseStatus();
    m.current.x = int16_t(s.x);
    m.current.y = int16_t(s.y);
    m.current.buttons = 0;
    const int16_t values[] = {kLeftButton, kRightButton, kMiddleButton};
    for (int b = 0; b < 3; ++b) {
        if (pc::mousePresses(b).count > 0) {
            m.current.buttons = values[b];
            break;
        }
    }
}
// The cursor is drawn only with a driver, after a first movement, and with a buffer for the area
// under it.
bool cursorInUse() { return mouseState.present && mouseState.pointerOn && !mouseState.background.empty(); }
} // namespace

void readKeyboard()
{
    InputState& in = inputState;
    in = InputState{};
    if (!pc::dosCharReady()) return;
    uint8_t c = pc::dosReadChar();
    // A 0 marks an extended key, and its scan code is read as the second character.
    if (c == 0) {
        in.extended = true;
        c = pc::dosReadChar();
    }
    in.key = c;
    const uint8_t flags = pc::biosShiftFlags();
    in.shift = (flags & (pc::kLeftShift | pc::kRightShift)) != 0;
    in.ctrl = (flags & pc::kCtrl) != 0;
    in.alt = (flags & pc::kAlt) != 0;
}

void pollKeyOrMouseMove()
{
    readKeyboard();
    MouseState& m = mouseState;
    InputState& in = inputState;
    if (in.key != kNoKey || !m.present) return;
    readButtons();
    if (m.current.buttons == kLeftButton) in.key = kKeyEnter;
    if (m.current.buttons == kRightButton) in.key = kKeyEsc;
    if (m.current.buttons == kMiddleButton) in.key = kKeyMiddleButton;
    in.extended = false;
    // Movement becomes arrow keys only while the cursor is hidden, one key per poll, vertical
    // before horizontal; e.g. a pointer 20 pixels below drawn gives Down, moves drawn 6 down and
    // puts the pointer there, so the rest of the movement is dropped.
    if (in.key != kNoKey || !m.cursorHidden) return;
    if (m.current.y - m.drawn.y > 6) {
        in.key = kKeyDown;
        m.drawn.y = int16_t(m.drawn.y + 6);
    } else if (m.drawn.y - m.current.y > 6) {
        in.key = kKeyUp;
        m.drawn.y = int16_t(m.drawn.y - 6);
    } else if (m.current.x - m.drawn.x > 6) {
        in.key = kKeyRight;
        m.drawn.x = int16_t(m.drawn.x + 6);
    } else if (m.drawn.x - m.current.x > 6) {
        in.key = kKeyLeft;
        m.drawn.x = int16_t(m.drawn.x - 6);
    } else {
        return;
    }
    in.extended = true;
    setMousePosition(m.drawn);
}

void pollButtonsHeld()
{
    MouseState& m = mouseState;
    if (!m.present) return;
    InputState& in = inputState;
    // This reads the buttons held now rather than presses, so a held button gives its key on every
    // call; a value that matches none of the three held values gives no key.
    in.key = kNoKey;
    in.extended = false;
    const pc::MouseStatus s = pc::mouseStatus();
    m.current = {int16_t(s.buttons), int16_t(s.x), int16_t(s.y)};
    if (s.buttons == pc::leftHeld) in.key = kKeyEnter;
    if (s.buttons == pc::rightHeld) in.key = kKeyEsc;
    if (s.buttons == pc::middleHeld) in.key = kKeyMiddleButton;
}

void waitKey()
{
    do pollKeyOrMouseMove();
    while (inputState.key == kNoKey);
}

void discardInput()
{
    inputState.key = kNoKey;
    inputState.extended = false;
    if (!mouseState.present) return;
    // The results are dropped, so each call only reads that button's press count.
    for (int b = 0; b < 3; ++b) pc::mousePresses(b);
}

void showMouseCursor()
{
    MouseState& m = mouseState;
    if (!cursorInUse()) return;
    const int x = m.current.x, y = m.current.y;
    const int colour = pc::getColor();
    // The 11 x 11 area under the cursor is saved before the XOR drawing, so hideMouseCursor can
    // put it back at drawn.
    pc::getImage(x, y, x + 10, y + 10, m.background.data());
    pc::setWriteMode(pc::xorPut);
    pc::setColor(pc::getMaxColor());
    pc::rectangle(x, y, x + 10, y + 10);
    pc::line(x + 1, y + 5, x + 9, y + 5);
    pc::line(x + 5, y + 1, x + 5, y + 9);
    pc::setWriteMode(pc::copyPut);
    pc::setColor(colour);
    m.drawn.x = m.current.x;
    m.drawn.y = m.current.y;
}

void hideMouseCursor()
{
    if (!cursorInUse()) return;
    pc::putImage(mouseState.drawn.x, mouseState.drawn.y, mouseState.background.data(), pc::copyPut);
}

void setMousePosition(const MouseSample& sample) { pc::mouseSetPosition(sample.x, sample.y); }

bool mouseCursorOnScreen() { return cursorInUse() && !mouseState.cursorHidden; }

} // namespace kv
