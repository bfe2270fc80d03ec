// Keyboard and mouse input: the single result of the polls, the mouse state, and the polls themselves.
//
// Input is polled, never queued: a poll leaves at most one key in inputState, which the caller acts on
// before it polls again. Mouse buttons become keys (left Enter, right Esc, middle 2 in dialogs); mouse
// movement moves the self-drawn cursor on the main screen or becomes arrow keys in dialogs.
#pragma once
#include <cstdint>
#include <vector>

namespace kv {

// Key codes the polls produce besides plain characters; all but Enter, Esc, Space and the middle button
// come with `extended` set.
inline constexpr uint8_t kNoKey = 255;
inline constexpr uint8_t kKeyEnter = 13, kKeyEsc = 27, kKeyMiddleButton = 2, kKeySpace = 32;
inline constexpr uint8_t kKeyF1 = 0x3B, kKeyF10 = 0x44;
inline constexpr uint8_t kKeyHome = 0x47, kKeyUp = 0x48, kKeyPgUp = 0x49, kKeyLeft = 0x4B, kKeyRight = 0x4D;
inline constexpr uint8_t kKeyEnd = 0x4F, kKeyDown = 0x50, kKeyPgDn = 0x51, kKeyIns = 0x52, kKeyDel = 0x53;
inline constexpr uint8_t kKeyAltP = 0x19;

// The key of the last poll; reset by every keyboard read.
struct InputState {
    uint8_t key = kNoKey;   // the key of this poll; 255 = no key
    bool extended = false;  // the key came as 0 then a scan code; key holds the scan code
    bool shift = false;     // a Shift key was down when the key was read
    bool ctrl = false;      // Ctrl was down when the key was read
    bool alt = false;       // Alt was down when the key was read
    bool fromMouse = false; // the key was produced by a mouse button press
};

// Mouse button values of a sample.
inline constexpr int16_t kLeftButton = 1, kRightButton = 2, kMiddleButton = 4;

// A position and button value read from the mouse driver.
struct MouseSample {
    int16_t buttons = 0; // 1 left, 2 right, 4 middle (a press, or the buttons held for pollButtonsHeld)
    int16_t x = 0;       // screen pixels
    int16_t y = 0;       // screen pixels
};

struct MouseState {
    bool present = false;            // a mouse driver answered at start-up
    bool pointerOn = false;          // the mouse cursor is in use (after the first movement)
    bool cursorHidden = false;       // the cursor is not on the screen at this moment
    MouseSample current;             // last position and button value read from the driver
    MouseSample drawn;               // where the cursor was last drawn; reference for arrow-key movement
    std::vector<uint8_t> background; // the saved 11 x 11 screen area under the drawn cursor
};

// The print-screen request: filed by the print-screen interrupt, served by the next input poll.
struct PrintScreenState {
    bool enabled = true;    // a request may be filed (not while a print runs)
    bool requested = false; // filed and not yet served
};
inline InputState inputState; // the single result of the input polls
inline MouseState mouseState; // the single mouse state
inline PrintScreenState printScreenState; // the print-screen request

// Held while a print runs (a page, a screen copy, a VOLT log to the printer): print-screen requests are
// dropped, since the print's own polls would start a screen copy into its output and close its channel;
// so is one filed as the print began. The state before is put back when the hold ends, so holds may nest.
struct PrintScreenHold {
    PrintScreenHold() : wasEnabled(printScreenState.enabled)
    {
        printScreenState.enabled = false;
        printScreenState.requested = false;
    }
    ~PrintScreenHold() { printScreenState.enabled = wasEnabled; }
    PrintScreenHold(const PrintScreenHold&) = delete;
    PrintScreenHold& operator=(const PrintScreenHold&) = delete;
    bool wasEnabled;
};

// Interrupt 05h: files a print-screen request for the next input poll when printing screens is enabled;
// hooked at start-up.
void printScreenHandler();

// What the polls ask of the layers above them; set by the program at start-up, each may be null.
struct InputHooks {
    void (*printScreen)() = nullptr;                    // serves a filed print-screen request
    void (*leftPress)(const MouseSample& at) = nullptr; // the main loop's poll saw a left press (a key of the panel?)
};
inline InputHooks inputHooks;

// Serves a pending print-screen request, then reads at most one key from DOS into inputState, with the
// shift flags of that moment; Shift turns the keypad's cursor codes into digits. Alt+P raises the
// print-screen interrupt. Never waits. Every poll below starts with it, except pollButtonsHeld and
// pollAbortKey.
void readKeyboard();
// The main loop's poll: a key, or else the mouse: the cursor follows it, a button press is Enter or Esc,
// and a left press on the key panel selects that key.
void pollInput();
// Keys and mouse buttons, no cursor tracking; a button press replaces a key of the same poll.
void pollKeyOrButton();
// The dialogs' poll: a key, a button (Enter, Esc, 2), or while the cursor is away, mouse movement of
// more than six pixels as one arrow key.
void pollKeyOrMouseMove();
// For mouse drags: serves a pending print-screen request and reports the button held down now as
// Enter, Esc or 2 (two buttons held give no key). Without a mouse inputState stays as it is.
void pollButtonsHeld();
// Polls the dialogs' way until a key arrives.
void waitKey();
// Forgets the key and every button press the mouse driver still holds.
void discardInput();
// For print loops: a key from the BIOS keyboard buffer, if any, into key and extended only.
void pollAbortKey();

} // namespace kv
