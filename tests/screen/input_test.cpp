// The polls driven through the machine's keyboard and mouse: keys and shift flags, print-screen
// requests, buttons as keys, the cursor, and movement as arrow keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/shared_state.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "support/screen/program_screen.h"
#include "screen/input.h"
#include "screen/mouse_cursor.h"
#include "support/stand_in_calls.h"

namespace {

using kvtest::ProgramScreen;
using pc::Adapter;

// One keyboard read: the stroke and shift flags fed to the machine, then the key and the four
// flags that readKeyboard must report.
struct KeyCase {
    const char* what;
    pc::KeyStroke stroke;
    uint8_t flags;
    uint8_t key;
    bool extended, shift, ctrl, alt;
};

TEST(ReadKeyboard, KeysWithTheirShiftFlags)
{
    const uint8_t numLock = pc::kNumLock;
    // Semicolon's ASCII code 0x3B equals F1's scan code, so only extended tells them apart. With
    // Shift, keypad keys turn into their digits or '.' and lose extended. Keypad minus keeps scan
    // 0x4A, not extended. Shift + F1 (scan 0x54) stays an extended key.
    const KeyCase cases[] = {
        {"F1", {0, 0x3B}, numLock, 0x3B, true, false, false, false},
        {"semicolon", {';', 0x27}, numLock, 0x3B, false, false, false, false},
        {"Shift + keypad 8 (Up with NumLock)", {0, 0x48}, numLock | pc::kLeftShift, '8', false, true, false, false},
        {"Shift + keypad Del", {0, 0x53}, pc::kRightShift, '.', false, true, false, false},
        {"Shift + keypad Home", {0, 0x47}, pc::kRightShift, '7', false, true, false, false},
        {"Shift + keypad Ins", {0, 0x52}, pc::kLeftShift, '0', false, true, false, false},
        {"Shift + keypad minus keeps its code", {0, 0x4A}, pc::kLeftShift, 0x4A, false, true, false, false},
        {"Shift + F1 stays a function key", {0, 0x54}, pc::kLeftShift, 0x54, true, true, false, false},
        {"Up without Shift", {0, 0x48}, 0, 0x48, true, false, false, false},
        {"Ctrl + Right", {0, 0x74}, pc::kCtrl, 0x74, true, false, true, false},
        {"Alt + X", {0, 0x2D}, pc::kAlt, 0x2D, true, false, false, true},
        {"Enter", {13, 0x1C}, 0, 13, false, false, false, false},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh screen per case, so no key, flag or pending state carries over from the case
        // before.
        ProgramScreen screen(Adapter::vga);
        screen.pc.machine.keyboard.push(c.stroke);
        screen.pc.machine.keyboard.setShiftFlags(c.flags);
        kv::readKeyboard();
        const kv::InputState& in = kv::inputState;
        EXPECT_EQ(in.key, c.key);
        EXPECT_EQ(in.extended, c.extended);
        EXPECT_EQ(in.shift, c.shift);
        EXPECT_EQ(in.ctrl, c.ctrl);
        EXPECT_EQ(in.alt, c.alt);
        EXPECT_FALSE(in.fromMouse);
    }
}

TEST(Polls, NoKeyLeaves255AndNoFlags)
{
    // Runs without a mouse (0 buttons) and with three buttons, so the mouse branches of each poll
    // are covered too.
    for (int buttons : {0, 3}) {
        SCOPED_TRACE(buttons);
        ProgramScreen screen(Adapter::vga, buttons);
        using Poll = void (*)();
        for (Poll poll : {Poll(kv::readKeyboard), Poll(kv::pollInput), Poll(kv::pollKeyOrButton),
                          Poll(kv::pollKeyOrMouseMove)}) {
            // A stale F1 with every flag set: each poll must overwrite all of it, not only when
            // something arrives.
            kv::inputState = {0x3B, true, true, true, true, true};
            poll();
            const kv::InputState& in = kv::inputState;
            EXPECT_EQ(in.key, kv::kNoKey);
            EXPECT_FALSE(in.extended || in.shift || in.ctrl || in.alt || in.fromMouse);
        }
    }
}

TEST(PrintScreen, AltPIsServedByTheNextPollUnlessAPrintRuns)
{
    ProgramScreen screen(Adapter::vga);
    // Routes interrupt 0x05 to the program's handler, so raiseInterrupt below reaches the same
    // request flag that Alt+P sets.
    pc::setVector(0x05, kv::printScreenHandler);
    pc::Keyboard& keyboard = screen.pc.machine.keyboard;

    keyboard.push({0, 0x19});
    keyboard.setShiftFlags(pc::kAlt);
    kv::readKeyboard();
    // Alt is released before the next poll; otherwise that poll would read Alt still held.
    keyboard.setShiftFlags(0);
    EXPECT_EQ(kv::inputState.key, 0x19);
    EXPECT_TRUE(kv::inputState.alt);
    EXPECT_TRUE(kv::printScreenState.requested);
    EXPECT_TRUE(screen.calls.empty()) << "the print waits for the next poll";
    kv::pollInput();
    EXPECT_EQ(screen.calls, std::vector<std::string>{"printScreen"});
    EXPECT_FALSE(kv::printScreenState.requested);

    // The print-screen key raises the interrupt itself; the drag poll serves it too.
    pc::raiseInterrupt(0x05);
    // A second print: the log grows from one call to two.
    kv::pollButtonsHeld();
    EXPECT_EQ(screen.calls.size(), 2u);

    // While a print runs, requests are dropped.
    kv::printScreenState.enabled = false;
    keyboard.push({0, 0x19});
    keyboard.setShiftFlags(pc::kAlt);
    kv::readKeyboard();
    keyboard.setShiftFlags(0);
    pc::raiseInterrupt(0x05);
    kv::printScreenState.enabled = true;
    kv::readKeyboard();
    EXPECT_EQ(screen.calls.size(), 2u);

    // The print asks its question through the dialogs' poll: that poll must not start it again.
    int prints = 0;
    // The observer runs inside the print and calls the dialogs' poll, as the print's question
    // would. If that poll served the still-set request, prints would reach 2 or recurse.
    kvtest::observeStandIns([&](std::string_view name) {
        if (name != "printScreen") return;
        ++prints;
        kv::pollKeyOrMouseMove();
    });
    pc::raiseInterrupt(0x05);
    kv::pollKeyOrButton();
    EXPECT_EQ(prints, 1);
    EXPECT_FALSE(kv::printScreenState.requested);

    // P without Alt is a letter.
    keyboard.push({'p', 0x19});
    kv::readKeyboard();
    EXPECT_FALSE(kv::printScreenState.requested);
}

TEST(PrintScreen, PollAbortKeyNeverServesAPrint)
{
    ProgramScreen screen(Adapter::vga);
    // A request is already pending, yet pollAbortKey must leave it unserved: the call log stays
    // empty.
    kv::printScreenState.requested = true;
    screen.pc.machine.keyboard.push({27, 0x01});
    // Preset so that leaving shift alone is visible; pollAbortKey writes only key and extended.
    kv::inputState.shift = true;
    kv::pollAbortKey();
    EXPECT_EQ(kv::inputState.key, 27);
    EXPECT_FALSE(kv::inputState.extended);
    EXPECT_TRUE(kv::inputState.shift) << "only key and extended are touched";
    EXPECT_TRUE(screen.calls.empty());
    // ASCII 0 with scan 0x3C (F2) gives the scan code as key and sets extended.
    screen.pc.machine.keyboard.push({0, 0x3C});
    kv::pollAbortKey();
    EXPECT_EQ(kv::inputState.key, 0x3C);
    EXPECT_TRUE(kv::inputState.extended);
}

TEST(Mouse, StartsNearTheBottomLeftWithItsRangesAndNothingDrawn)
{
    for (Adapter adapter : {Adapter::vga, Adapter::hercules}) {
        SCOPED_TRACE(int(adapter));
        ProgramScreen screen(adapter, 2);
        // Hercules mouse coordinates are eight units per pixel, so the pixel start (10, …) reads
        // back as 80 there.
        const int u = adapter == Adapter::hercules ? 8 : 1;
        const kv::MouseState& m = kv::mouseState;
        EXPECT_TRUE(m.present);
        EXPECT_TRUE(m.cursorHidden);
        EXPECT_EQ(m.current.x, 10);
        EXPECT_EQ(m.current.y, pc::getMaxY() - 44);
        EXPECT_EQ(m.drawn.y, m.current.y);
        const pc::MouseStatus s = pc::mouseStatus();
        EXPECT_EQ(s.x, 10 * u);
        EXPECT_EQ(s.y, (pc::getMaxY() - 44) * u);
        // The mickey ratio is 2 on Hercules and 8 otherwise; the rate is 3 on both.
        EXPECT_EQ(screen.mouse->mickeyRatioX(), u == 8 ? 2 : 8);
        EXPECT_EQ(screen.mouse->rate(), 3);
        // Far past every edge: x stops at 629 on both adapters, and y stops 10 rows above the
        // bottom, so the cursor's 11-row square ends on the last row.
        screen.mouse->moveTo(5000, 5000);
        kv::readMouseButtons();
        EXPECT_EQ(m.current.x, 629);
        EXPECT_EQ(m.current.y, pc::getMaxY() - 10);
    }
    // Without a mouse the position is (10, 10), not the bottom-left start.
    ProgramScreen none(Adapter::vga);
    EXPECT_FALSE(kv::mouseState.present);
    EXPECT_EQ(kv::mouseState.current.x, 10);
    EXPECT_EQ(kv::mouseState.current.y, 10);
}

TEST(Mouse, FirstMovementShowsTheCursorWithoutRestoringAnything)
{
    ProgramScreen screen(Adapter::vga, 2);
    // White screen with a black 21 × 21 square at 100…120, so the cursor's XOR shows as 15 on
    // black and 0 on white.
    pc::setFillStyle(pc::solidFill, 15);
    pc::bar(0, 0, 639, 349);
    pc::setFillStyle(pc::solidFill, 0);
    pc::bar(100, 100, 120, 120);
    kv::pollInput();
    EXPECT_FALSE(kv::mouseState.pointerOn) << "no movement, no cursor";
    // The square's corner is at (105, 103): its outline runs 105…115 by 103…113.
    screen.mouse->moveTo(105, 103);
    kv::pollInput();
    EXPECT_EQ(kv::inputState.key, kv::kNoKey);
    EXPECT_TRUE(kv::mouseState.pointerOn);
    EXPECT_FALSE(kv::mouseState.cursorHidden);
    // Only the cursor's strokes differ from the screen; the old place at the start (10, 305) is untouched.
    for (int y = 95; y <= 125; ++y) {
        for (int x = 95; x <= 125; ++x) {
            const bool in = x >= 100 && x <= 120 && y >= 100 && y <= 120;
            const int dx = x - 105, dy = y - 103;
            const bool square = dx >= 0 && dx <= 10 && dy >= 0 && dy <= 10 && (dx == 0 || dx == 10 || dy == 0 || dy == 10);
            // The two strokes of the cross are XORed over each other: their middle shows the screen.
            const bool cross = (dy == 5 && dx >= 1 && dx <= 9) != (dx == 5 && dy >= 1 && dy <= 9);
            // Example (105, 103): inside the black square and on the outline, so 0 ^ 15 = 15.
            const int expected = (in ? 0 : 15) ^ ((square || cross) ? 15 : 0);
            ASSERT_EQ(screen.pixel(x, y), expected) << x << "," << y;
        }
    }
    // The start place is (10, getMaxY() − 44), which is (10, 305) on this screen. It stays white,
    // so the first draw restored no saved background there.
    for (int y = 300; y <= 320; ++y)
        for (int x = 5; x <= 25; ++x) ASSERT_EQ(screen.pixel(x, y), 15);

    // Moving on restores what lay under it.
    screen.mouse->moveTo(300, 200);
    kv::pollInput();
    for (int y = 100; y <= 120; ++y)
        for (int x = 100; x <= 120; ++x) ASSERT_EQ(screen.pixel(x, y), 0) << x << "," << y;
}

TEST(Mouse, ButtonsAreKeysOnePressAtATime)
{
    ProgramScreen screen(Adapter::vga, 3);
    pc::Mouse& mouse = *screen.mouse;
    // Right is pressed first, yet the left button is served first. Each poll returns one press:
    // Enter, then Esc, then nothing.
    mouse.press(pc::rightButton);
    mouse.press(pc::leftButton);
    mouse.release(pc::leftButton);
    mouse.release(pc::rightButton);
    kv::pollInput();
    EXPECT_EQ(kv::inputState.key, kv::kKeyEnter);
    EXPECT_TRUE(kv::inputState.fromMouse);
    kv::pollInput();
    EXPECT_EQ(kv::inputState.key, kv::kKeyEsc);
    EXPECT_TRUE(kv::inputState.fromMouse);
    kv::pollInput();
    EXPECT_EQ(kv::inputState.key, kv::kNoKey);

    mouse.press(pc::middleButton);
    mouse.release(pc::middleButton);
    kv::pollInput();
    // pollInput ignores a middle click. The dialog poll maps it to kKeyMiddleButton with fromMouse
    // false.
    EXPECT_EQ(kv::inputState.key, kv::kNoKey) << "the middle button is no key on the main screen";
    mouse.press(pc::middleButton);
    mouse.release(pc::middleButton);
    kv::pollKeyOrMouseMove();
    EXPECT_EQ(kv::inputState.key, kv::kKeyMiddleButton);
    EXPECT_FALSE(kv::inputState.fromMouse);
}

TEST(Mouse, AKeyHidesAClickInTheMainPollAndAClickReplacesAKeyInTheButtonPoll)
{
    ProgramScreen screen(Adapter::vga, 2);
    pc::Keyboard& keyboard = screen.pc.machine.keyboard;
    keyboard.push({0, 0x3C});
    screen.mouse->press(pc::leftButton);
    screen.mouse->release(pc::leftButton);
    // In the main poll a waiting key wins. The click stays queued and comes back as Enter on the
    // next poll.
    kv::pollInput();
    EXPECT_EQ(kv::inputState.key, 0x3C);
    EXPECT_TRUE(kv::inputState.extended);
    EXPECT_FALSE(kv::inputState.fromMouse);
    kv::pollInput();
    EXPECT_EQ(kv::inputState.key, kv::kKeyEnter) << "the click stayed pending";
    EXPECT_TRUE(kv::inputState.fromMouse);

    keyboard.push({0, 0x3C});
    screen.mouse->press(pc::rightButton);
    screen.mouse->release(pc::rightButton);
    // In the button poll the click wins and the key it replaces is gone: the second poll finds
    // nothing.
    kv::pollKeyOrButton();
    EXPECT_EQ(kv::inputState.key, kv::kKeyEsc);
    EXPECT_FALSE(kv::inputState.extended);
    EXPECT_TRUE(kv::inputState.fromMouse);
    kv::pollKeyOrButton();
    EXPECT_EQ(kv::inputState.key, kv::kNoKey) << "the key was consumed";

    // The middle button has no meaning here and leaves a function key alone.
    ProgramScreen three(Adapter::vga, 3);
    three.pc.machine.keyboard.push({0, 0x3C});
    // A middle press is no button here, so the F2 key comes through untouched.
    three.mouse->press(pc::middleButton);
    kv::pollKeyOrButton();
    EXPECT_EQ(kv::inputState.key, 0x3C);
    EXPECT_TRUE(kv::inputState.extended);
}

// A dialog has the screen: the cursor is away and the reference point set, as a dialog window sets them.
void enterDialog(ProgramScreen& screen)
{
    kv::mouseState.cursorHidden = true;
    kv::mouseState.current = {0, 104, 104};
    kv::mouseState.drawn = {0, 104, 104};
    // Puts the pointer on the reference point (104, 104), so each test's moveTo is measured from
    // there.
    kv::setMousePosition(kv::mouseState.drawn);
}

TEST(Mouse, MovementInADialogIsOneArrowKeyPerSixPixels)
{
    struct Case {
        const char* what;
        int dx, dy;
        uint8_t key;
        int drawnX, drawnY;
    };
    // Only more than 6 pixels on an axis makes a key. Each key moves drawn by exactly 6, whatever
    // the distance. When both axes pass, the vertical one wins.
    const Case cases[] = {
        {"six down is nothing", 0, 6, kv::kNoKey, 104, 104},
        {"seven down", 0, 7, kv::kKeyDown, 104, 110},
        {"twenty down is one step", 0, 20, kv::kKeyDown, 104, 110},
        {"seven up", 0, -7, kv::kKeyUp, 104, 98},
        {"seven right", 7, 0, kv::kKeyRight, 110, 104},
        {"six left is nothing", -6, 0, kv::kNoKey, 104, 104},
        {"seven left", -7, 0, kv::kKeyLeft, 98, 104},
        {"down wins over right", 30, 7, kv::kKeyDown, 104, 110},
        {"up wins over left", -30, -8, kv::kKeyUp, 104, 98},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramScreen screen(Adapter::vga, 2);
        enterDialog(screen);
        screen.mouse->moveTo(104 + c.dx, 104 + c.dy);
        kv::pollKeyOrMouseMove();
        EXPECT_EQ(kv::inputState.key, c.key);
        EXPECT_EQ(kv::inputState.extended, c.key != kv::kNoKey);
        EXPECT_EQ(kv::mouseState.drawn.x, c.drawnX);
        EXPECT_EQ(kv::mouseState.drawn.y, c.drawnY);
        if (c.key != kv::kNoKey) {
            const pc::MouseStatus s = pc::mouseStatus();
            // Example "twenty down": drawn goes 104 → 110 and the pointer is reset to 110. The
            // other 14 pixels are dropped, so the next poll gives no key.
            EXPECT_EQ(s.x, c.drawnX) << "the pointer is put back on the reference point";
            EXPECT_EQ(s.y, c.drawnY);
            kv::pollKeyOrMouseMove();
            EXPECT_EQ(kv::inputState.key, kv::kNoKey) << "the rest of the movement is lost";
        }
    }
}

TEST(Mouse, SlowMovementGivesAnArrowKeyEveryPoll)
{
    ProgramScreen screen(Adapter::vga, 2);
    enterDialog(screen);
    for (int step = 1; step <= 4; ++step) {
        // Each 7-pixel move is measured from the reset point, so every poll gives Down and drawn.y
        // climbs by 6: 110, 116, 122, 128.
        screen.mouse->moveBy(0, 7);
        kv::pollKeyOrMouseMove();
        EXPECT_EQ(kv::inputState.key, kv::kKeyDown) << step;
        EXPECT_EQ(kv::mouseState.drawn.y, 104 + 6 * step);
    }
}

TEST(Mouse, MovementOnTheMainScreenIsNoKeyInTheDialogPoll)
{
    ProgramScreen screen(Adapter::vga, 2);
    screen.mouse->moveTo(200, 200);
    // Shows the cursor, so the state is the main screen's, not the hidden cursor that enterDialog
    // sets.
    kv::pollInput(); // cursor on the screen
    screen.mouse->moveTo(200, 240);
    kv::pollKeyOrMouseMove();
    EXPECT_EQ(kv::inputState.key, kv::kNoKey);
}

TEST(Mouse, ButtonsHeldForDrags)
{
    ProgramScreen screen(Adapter::vga, 3);
    pc::Mouse& mouse = *screen.mouse;
    struct Case {
        std::vector<int> held;
        uint8_t key;
    };
    // Buttons are read as held, not as presses. Left and right together give no key.
    const Case cases[] = {
        {{}, kv::kNoKey},
        {{pc::leftButton}, kv::kKeyEnter},
        {{pc::rightButton}, kv::kKeyEsc},
        {{pc::middleButton}, kv::kKeyMiddleButton},
        {{pc::leftButton, pc::rightButton}, kv::kNoKey},
    };
    mouse.moveTo(321, 123);
    for (const Case& c : cases) {
        for (int b : c.held) mouse.press(b);
        // Preset on each case so that clearing extended is checked every time.
        kv::inputState.extended = true;
        kv::pollButtonsHeld();
        EXPECT_EQ(kv::inputState.key, c.key);
        EXPECT_FALSE(kv::inputState.extended);
        // The drag poll also updates the position, here to (321, 123).
        EXPECT_EQ(kv::mouseState.current.x, 321);
        EXPECT_EQ(kv::mouseState.current.y, 123);
        for (int b : c.held) mouse.release(b);
    }

    ProgramScreen none(Adapter::vga);
    // Without a mouse the drag poll must leave key, extended and ctrl as they were.
    kv::inputState = {0x3B, true, false, true, false, false};
    kv::pollButtonsHeld();
    EXPECT_EQ(kv::inputState.key, 0x3B) << "without a mouse nothing changes";
    EXPECT_TRUE(kv::inputState.extended);
    EXPECT_TRUE(kv::inputState.ctrl);
}

TEST(Mouse, DiscardInputDropsPendingPresses)
{
    ProgramScreen screen(Adapter::vga, 3);
    screen.mouse->press(pc::leftButton);
    screen.mouse->press(pc::rightButton);
    // A stale Enter with extended and fromMouse set. Besides clearing it, discardInput must empty
    // the queued presses, so the next pollInput has nothing.
    kv::inputState = {13, true, false, false, false, true};
    kv::discardInput();
    EXPECT_EQ(kv::inputState.key, kv::kNoKey);
    EXPECT_FALSE(kv::inputState.extended);
    kv::pollInput();
    EXPECT_EQ(kv::inputState.key, kv::kNoKey);
}

TEST(Mouse, WaitKeyReturnsTheFirstKey)
{
    ProgramScreen screen(Adapter::vga, 2);
    screen.pc.machine.keyboard.push({'y', 0x15});
    kv::waitKey();
    EXPECT_EQ(kv::inputState.key, 'y');
}

TEST(Mouse, HerculesCoordinatesAreEightUnitsAPixel)
{
    ProgramScreen screen(Adapter::hercules, 2);
    // Pixel positions read back unchanged although the driver counts eight units per pixel.
    screen.mouse->moveTo(400, 200);
    kv::pollInput();
    EXPECT_EQ(kv::mouseState.current.x, 400);
    EXPECT_EQ(kv::mouseState.current.y, 200);
    kv::setMousePosition({0, 123, 45});
    // 123 × 8 = 984 and 45 × 8 = 360.
    EXPECT_EQ(pc::mouseStatus().x, 123 * 8);
    EXPECT_EQ(pc::mouseStatus().y, 45 * 8);
}

TEST(Mouse, TheCursorKeepsToTheScreenWhateverTheViewport)
{
    kvtest::ProgramScreen screen(pc::Adapter::vga, 2);
    // A clipping viewport at 100…300 must not shift or clip the cursor: it draws in whole-screen
    // coordinates.
    pc::setViewPort(100, 100, 300, 300, true);
    screen.mouse->moveTo(50, 60);
    kv::pollInput();
    EXPECT_EQ(screen.pixel(50, 60), 15) << "drawn at the pointer, outside the viewport";
    // (150, 160) is (50, 60) in viewport terms, and it stays 0.
    EXPECT_EQ(screen.pixel(150, 160), 0);
    screen.mouse->moveTo(400, 60);
    kv::pollInput();
    EXPECT_EQ(screen.pixel(50, 60), 0) << "and taken away from there";
    EXPECT_EQ(screen.pixel(400, 60), 15);
    // The viewport is restored after the cursor is drawn and removed.
    const pc::ViewPortSettings v = pc::getViewSettings();
    EXPECT_EQ(v.x1, 100);
    EXPECT_EQ(v.y2, 300);
}

} // namespace
