// The keyboard read, the mouse polls of the main loop, the dialogs and the drags, and the abort key.
#include "screen/input.h"

#include "model/shared_state.h"
#include "platform/machine.h"
#include "platform/mouse.h"
#include "screen/mouse_cursor.h"

namespace kv {

namespace {

constexpr uint8_t kPrintScreenInterrupt = 0x05;
constexpr uint8_t kShiftKeys = pc::kRightShift | pc::kLeftShift;
constexpr int kArrowStep = 6; // pixels of mouse movement per arrow key in a dialog

// The request is withdrawn before the print runs: the print asks its question through these same polls,
// which must not start it again.
void servePrintScreen()
{
    if (!printScreenState.requested) return;
    printScreenState.requested = false;
    if (inputHooks.printScreen) inputHooks.printScreen();
}

// With Shift, the keypad's cursor codes are the digits printed on its keys; 4Ah, 4Ch and 4Eh have none.
uint8_t keypadCharacter(uint8_t scanCode)
{
    switch (scanCode) {
    case 0x47: return '7';
    case 0x48: return '8';
    case 0x49: return '9';
    case 0x4B: return '4';
    case 0x4D: return '6';
    case 0x4F: return '1';
    case 0x50: return '2';
    case 0x51: return '3';
    case 0x52: return '0';
    case 0x53: return '.';
    default: return scanCode;
    }
}

} // namespace

void printScreenHandler()
{
    if (printScreenState.enabled) printScreenState.requested = true;
}

void readKeyboard()
{
    servePrintScreen();
    InputState& in = inputState;
    in = InputState{};
    if (!pc::dosCharReady()) return;
    uint8_t c = pc::dosReadChar();
    if (c == 0) {
        in.extended = true;
        c = pc::dosReadChar();
    }
    in.key = c;
    const uint8_t flags = pc::biosShiftFlags();
    if (flags & kShiftKeys) {
        in.shift = true;
        if (in.extended && in.key >= kKeyHome && in.key <= kKeyDel) {
            in.key = keypadCharacter(in.key);
            in.extended = false;
        }
    }
    if (flags & pc::kCtrl) in.ctrl = true;
    if (flags & pc::kAlt) in.alt = true;
    if (in.alt && c == kKeyAltP) pc::raiseInterrupt(kPrintScreenInterrupt);
}

void pollInput()
{
    readKeyboard();
    MouseState& m = mouseState;
    InputState& in = inputState;
    if (in.key != kNoKey || !m.present) return;
    readMouseButtons();
    if (m.current.x != m.drawn.x || m.current.y != m.drawn.y) {
        if (!m.pointerOn) m.cursorHidden = true; // nothing of the cursor is on the screen yet
        m.pointerOn = true;
        trackMouseCursor(true);
        m.drawn.x = m.current.x;
        m.drawn.y = m.current.y;
    }
    if (m.current.buttons == kLeftButton || m.current.buttons == kRightButton) {
        in.fromMouse = true;
        in.extended = false;
        in.key = m.current.buttons == kLeftButton ? kKeyEnter : kKeyEsc;
    }
    if (in.key == kKeyEnter && inputHooks.leftPress) inputHooks.leftPress(m.current);
}

void pollKeyOrButton()
{
    readKeyboard();
    if (!mouseState.present) return;
    readMouseButtons();
    const int16_t b = mouseState.current.buttons;
    // The middle button means nothing here; letting it clear `extended` would turn a function key of the
    // same poll into a plain character.
    if (b != kLeftButton && b != kRightButton) return;
    InputState& in = inputState;
    in.fromMouse = true;
    in.extended = false;
    in.key = b == kLeftButton ? kKeyEnter : kKeyEsc;
}

void pollKeyOrMouseMove()
{
    readKeyboard();
    MouseState& m = mouseState;
    InputState& in = inputState;
    if (in.key != kNoKey || !m.present) return;
    readMouseButtons();
    switch (m.current.buttons) {
    case kLeftButton: in.key = kKeyEnter; break;
    case kRightButton: in.key = kKeyEsc; break;
    case kMiddleButton: in.key = kKeyMiddleButton; break;
    default: break;
    }
    in.extended = false;
    if (in.key != kNoKey || !m.cursorHidden) return;
    if (m.current.y - m.drawn.y > kArrowStep) {
        in.key = kKeyDown;
        m.drawn.y = int16_t(m.drawn.y + kArrowStep);
    } else if (m.drawn.y - m.current.y > kArrowStep) {
        in.key = kKeyUp;
        m.drawn.y = int16_t(m.drawn.y - kArrowStep);
    } else if (m.current.x - m.drawn.x > kArrowStep) {
        in.key = kKeyRight;
        m.drawn.x = int16_t(m.drawn.x + kArrowStep);
    } else if (m.drawn.x - m.current.x > kArrowStep) {
        in.key = kKeyLeft;
        m.drawn.x = int16_t(m.drawn.x - kArrowStep);
    } else {
        return;
    }
    in.extended = true;
    // The rest of this movement is dropped: the pointer goes back onto the new reference point.
    setMousePosition(m.drawn);
}

void pollButtonsHeld()
{
    servePrintScreen();
    MouseState& m = mouseState;
    if (!m.present) return;
    InputState& in = inputState;
    in.key = kNoKey;
    in.extended = false;
    const int u = mouseUnitsPerPixel();
    const pc::MouseStatus status = pc::mouseStatus();
    m.current = {int16_t(status.buttons), int16_t(status.x / u), int16_t(status.y / u)};
    switch (status.buttons) {
    case pc::leftHeld: in.key = kKeyEnter; break;
    case pc::rightHeld: in.key = kKeyEsc; break;
    case pc::middleHeld: in.key = kKeyMiddleButton; break;
    default: break; // none, or two together
    }
}

void waitKey()
{
    do {
        pollKeyOrMouseMove();
    } while (inputState.key == kNoKey);
}

void discardInput()
{
    inputState.key = kNoKey;
    inputState.extended = false;
    if (!mouseState.present) return;
    for (int button : {pc::leftButton, pc::rightButton, pc::middleButton}) pc::mousePresses(button);
}

void pollAbortKey()
{
    InputState& in = inputState;
    in.key = kNoKey;
    in.extended = false;
    if (pc::biosKeyBufferEmpty()) return;
    const pc::KeyStroke k = pc::biosReadKey();
    if (k.character == 0 || k.character == 0xE0) {
        in.extended = true;
        in.key = k.scanCode;
    } else {
        in.key = k.character;
    }
}

} // namespace kv
