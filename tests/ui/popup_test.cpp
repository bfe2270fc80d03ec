// Popup menus: choosing with keys, letters and the mouse, moving and remembering the place, cancelling,
// the colour preview and the menu window.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "ui/popup.h"

namespace {

using namespace kvtest;

// Four items, three of which start with L, so a letter key can cycle through several matches; the
// longest item has four characters, which sets the frame width used further down.
constexpr std::array<std::string_view, 4> kPorts{"PRN", "LPT1", "LPT2", "LPT3"};
constexpr std::array<std::string_view, 6> kDevices{"LIVE", "HOLD", "SPECTRUM", "VOLT", "TRANS", "QUIT"};

// One key to feed the dialog: a plain character code, or a scan code sent through the extended
// path when extended is set.
struct Key {
    uint8_t code;
    bool extended = false;
};
Key ext(uint8_t scanCode) { return {scanCode, true}; }
// Queues one step per key, in order; each step sends exactly one key while the dialog waits for
// input. The key is captured by value because the steps run later, inside s.run, after this loop
// has ended.
void play(DialogScreen& s, const std::vector<Key>& keys)
{
    for (const Key& k : keys)
        s.then([&s, k] { k.extended ? s.extended(k.code) : s.key(k.code); });
}
const Key enter{13}, esc{27}, space{' '};

// Queues the keys, then runs the printer-port popup centred, titled and without info text. The
// popup reads and writes the printer-port slot, so moves accepted in one call are where the next
// call opens on the same DialogScreen.
kv::PopupChoice portPopup(DialogScreen& s, int current, const std::vector<Key>& keys)
{
    play(s, keys);
    kv::PopupChoice c;
    EXPECT_TRUE(s.run([&] {
        c = kv::popupList(kv::popupPosition(kv::popupSlot::kPrinterPort), current, kv::kJustifyCentre, kPorts, "PRINTER PORT", "");
    }));
    return c;
}

// Item numbers are 1-based. Letters search forward from the current item and wrap: from PRN, l
// gives LPT1, LPT2, LPT3, then wraps past PRN back to LPT1 (item 2).
TEST(PopupList, SelectionKeys)
{
    struct Case {
        const char* what;
        int current;
        std::vector<Key> keys;
        int index;
    } cases[] = {
        {"Up on the first item stays", 1, {ext(kUp), enter}, 1},
        {"Down on the last item stays", 4, {ext(kDown), enter}, 4},
        {"Down, Down", 1, {ext(kDown), ext(kDown), enter}, 3},
        {"End", 2, {ext(kEnd), enter}, 4},
        {"PgDn", 1, {ext(kPgDn), enter}, 4},
        {"Home", 3, {ext(kHome), enter}, 1},
        {"PgUp", 4, {ext(kPgUp), enter}, 1},
        {"a current beyond the count opens on the last item", 9, {enter}, 4},
        {"a current below 1 opens on the first item", 0, {enter}, 1},
        {"l once", 1, {{'l'}, enter}, 2},
        {"l twice", 1, {{'l'}, {'l'}, enter}, 3},
        {"l three times", 1, {{'l'}, {'l'}, {'l'}, enter}, 4},
        {"l four times wraps round", 1, {{'l'}, {'l'}, {'l'}, {'l'}, enter}, 2},
        {"L in upper case", 1, {{'L'}, enter}, 2},
        {"a letter no item starts with", 3, {{'x'}, enter}, 3},
        {"P from the last item wraps to the first", 4, {{'p'}, enter}, 1},
        {"keys that mean nothing here", 2, {{'9'}, {'*'}, ext(kLeft), ext(kRight), ext(kF10), enter}, 2},
    };
    // A fresh DialogScreen per case, so no popup place or queued key carries over between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogScreen s;
        const kv::PopupChoice r = portPopup(s, c.current, c.keys);
        EXPECT_EQ(r.index, c.index);
        EXPECT_FALSE(r.cancelled);
    }
}

// On cancel the index is the current value exactly as passed, not clamped: 7 comes back as 7
// although the list has 4 items.
TEST(PopupList, CancellingReturnsTheCurrentValueAsPassed)
{
    struct Case {
        const char* what;
        int current;
        std::vector<Key> keys;
    } cases[] = {
        {"Esc", 2, {ext(kDown), esc}},
        {"Space", 2, {ext(kDown), space}},
        {"Esc with a current beyond the count", 7, {ext(kUp), esc}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogScreen s;
        const kv::PopupChoice r = portPopup(s, c.current, c.keys);
        EXPECT_EQ(r.index, c.current);
        EXPECT_TRUE(r.cancelled);
    }
}

// Mouse steps are measured against a threshold, so a single large move counts as one step and
// small moves in the opposite direction below it count for nothing.
TEST(PopupList, MouseButtonsAndMovement)
{
    DialogScreen s;
    pc::Mouse& mouse = *s.machine.mouse;
    // 20 pixels down at once: a single Down. Then 7 pixels, twice: one Down each. 6 pixels up: nothing.
    s.then([&] { mouse.moveBy(0, 20); });
    s.then([&] { mouse.moveBy(0, 7); });
    s.then([&] { mouse.moveBy(0, 7); });
    s.then([&] { mouse.moveBy(0, -6); });
    s.then([&] { mouse.press(pc::leftButton); });
    kv::PopupChoice c;
    ASSERT_TRUE(s.run([&] { c = kv::popupList(kv::popupPosition(kv::popupSlot::kDeviceMenu), 1, kv::kJustifyCentre, kDevices, "DEVICE", ""); }));
    // Trace: start 1, the 20-pixel move gives 2, each 7-pixel move gives one more (3, then 4), the
    // 6-pixel move up does nothing, and the left button accepts 4.
    EXPECT_EQ(c.index, 4);
    EXPECT_FALSE(c.cancelled);

    // Whatever the 30-pixel move up selects, the right button cancels, so the index is the passed
    // current 3.
    s.then([&] { mouse.moveBy(0, -30); });
    s.then([&] { mouse.press(pc::rightButton); });
    ASSERT_TRUE(s.run([&] { c = kv::popupList(kv::popupPosition(kv::popupSlot::kDeviceMenu), 3, kv::kJustifyCentre, kDevices, "DEVICE", ""); }));
    EXPECT_EQ(c.index, 3);
    EXPECT_TRUE(c.cancelled);
}

TEST(PopupList, HelpKey)
{
    DialogScreen s;
    // Two topics, so the test can show that F1 in a popup opens the {POPUP_MENU} topic and not the
    // other one.
    s.writeHelp({{"{POPUP_MENU},", "MENU HELP"}, {"{GET_NAME},", "NAME HELP"}});
    // Esc closes the help and leaves the popup open on the same item.
    const kv::PopupChoice r = portPopup(s, 2, {ext(kF1), esc, ext(kDown), enter});
    // Opened on 2, the help is closed with Esc and one Down gives 3, so the help neither moved the
    // selection nor closed the popup.
    EXPECT_EQ(r.index, 3);
    EXPECT_FALSE(r.cancelled);
    EXPECT_TRUE(s.drew("MENU HELP"));
    EXPECT_FALSE(s.drew("NAME HELP"));
}

// Digit keys move the window by the step: 6 right, 2 down, 4 left, 8 up. From (20,20), 6 2 2 gives
// (30,40), and 4 8 then gives (20,30).
TEST(PopupPosition, KeypadMovesAreRememberedOnlyWhenAccepted)
{
    DialogScreen s;
    kv::WindowPosition& slot = kv::popupPosition(kv::popupSlot::kPrinterPort);
    ASSERT_EQ(slot.x, 20);
    ASSERT_EQ(slot.y, 20);
    portPopup(s, 1, {{'6'}, {'2'}, {'2'}, esc});
    EXPECT_EQ(slot.x, 20);
    EXPECT_EQ(slot.y, 20);
    portPopup(s, 1, {{'6'}, {'2'}, {'2'}, enter});
    EXPECT_EQ(slot.x, 30);
    EXPECT_EQ(slot.y, 40);
    portPopup(s, 1, {{'4'}, {'8'}, enter});
    EXPECT_EQ(slot.x, 20);
    EXPECT_EQ(slot.y, 30);
    // Other call sites keep their own places.
    EXPECT_EQ(kv::popupPosition(kv::popupSlot::kPrinterType).x, 20);
}

// On a blank screen the first non-zero pixel, scanning rows top to bottom over 640 by 350, is the
// frame's top-left corner, so a title and info text must not shift the frame off the slot.
TEST(PopupPosition, TheFrameOpensAtTheSlotWithTitleAndInfo)
{
    for (bool withTitle : {false, true}) {
        SCOPED_TRACE(withTitle ? "title and info" : "items only");
        DialogScreen s;
        kv::WindowPosition slot{200, 100};
        int frameTop = -1, frameLeft = -1;
        // Look at the blank screen while the popup is open: the frame's top-left corner is its first pixel.
        s.then([&] {
            for (int y = 0; y < 350 && frameTop < 0; ++y)
                for (int x = 0; x < 640 && frameTop < 0; ++x)
                    if (pc::getPixel(x, y) != 0) frameTop = y, frameLeft = x;
            s.key(13);
        });
        ASSERT_TRUE(s.run([&] {
            kv::popupList(slot, 1, kv::kJustifyLeft, kPorts, withTitle ? "PRINTER PORT" : "", withTitle ? "info" : "");
        }));
        EXPECT_EQ(frameTop, 100);
        EXPECT_EQ(frameLeft, 200);
    }
}

// The step shrinks 10, 5, 1 on minus and grows 1, 5, 10 on plus, holding at either end.
TEST(PopupPosition, MoveStepPlusAndMinus)
{
    struct Case {
        const char* what;
        std::vector<Key> keys;
        int dx;
    } cases[] = {
        {"the step starts at 10", {{'6'}}, 10},
        {"+ twice from 10 keeps 10", {{'+'}, {'+'}, {'6'}}, 10},
        {"- from 10 gives 5", {{'-'}, {'6'}}, 5},
        {"- twice gives 1", {{'-'}, {'-'}, {'6'}}, 1},
        {"- three times stays 1", {{'-'}, {'-'}, {'-'}, {'6'}}, 1},
        {"from 1, + gives 5", {{'-'}, {'-'}, {'+'}, {'6'}}, 5},
        {"from 5, + gives 10", {{'-'}, {'+'}, {'6'}}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogScreen s;
        std::vector<Key> keys = c.keys;
        keys.push_back(enter);
        portPopup(s, 1, keys);
        EXPECT_EQ(kv::popupPosition(kv::popupSlot::kPrinterPort).x, 20 + c.dx);
        // The next opening starts again at 10.
        portPopup(s, 1, {{'6'}, enter});
        // The second opening moves by 10 whatever the first left the step at, so x is 20 + dx +
        // 10.
        EXPECT_EQ(kv::popupPosition(kv::popupSlot::kPrinterPort).x, 30 + c.dx);
    }
}

TEST(PopupPosition, MovedToTheRightEdgeItStopsThereAndIsRemembered)
{
    DialogScreen s;
    // Items of 4 characters, the title of 12 (+1): 13 + 2 characters of 8 pixels and 6 of frame.
    const int frameWidth = (13 + 2) * 8 + 6;
    std::vector<Key> keys(70, Key{'6'});
    keys.push_back(enter);
    portPopup(s, 1, keys);
    EXPECT_EQ(kv::popupPosition(kv::popupSlot::kPrinterPort).x, 640 - frameWidth);
    // Taken after the first popup closed; an identical screen after the second opening and closing
    // shows that a window held at the edge restores what it covered.
    const std::vector<uint8_t> before = s.planes();
    portPopup(s, 1, {{'6'}, enter});
    EXPECT_EQ(kv::popupPosition(kv::popupSlot::kPrinterPort).x, 640 - frameWidth);
    EXPECT_TRUE(s.planes() == before);
}

// The stored place (700, -40) is clamped onto the screen when the popup opens, and the clamped
// place (514, 0) is what is written back on Enter.
TEST(PopupPosition, AStoredPlaceOffTheScreenOpensOnIt)
{
    DialogScreen s;
    kv::WindowPosition& slot = kv::popupPosition(kv::popupSlot::kPrinterPort);
    slot = {700, -40};
    const kv::PopupChoice r = portPopup(s, 1, {ext(kDown), enter});
    EXPECT_EQ(r.index, 2);
    EXPECT_EQ(slot.x, 640 - ((13 + 2) * 8 + 6));
    EXPECT_EQ(slot.y, 0);
}

// While the middle button is held, movement moves the window: 30 + (-5) = 25 across and 12 down,
// so the expected (45, 32) means the zoom slot began at (20, 20).
TEST(PopupPosition, DragWithTheMiddleButton)
{
    DialogScreen s;
    pc::Mouse& mouse = *s.machine.mouse;
    s.then([&] { mouse.press(pc::middleButton); });
    s.then([&] { mouse.moveBy(30, 0); });
    s.then([&] { mouse.moveBy(-5, 12); });
    s.then([&] { mouse.release(pc::middleButton); });
    // After the drag, movement is arrow keys again, measured from the place the mouse had before it.
    s.then([&] { mouse.moveBy(0, 20); });
    s.then([&] { s.key(13); });
    kv::PopupChoice c;
    ASSERT_TRUE(s.run([&] { c = kv::popupList(kv::popupPosition(kv::popupSlot::kZoom), 1, kv::kJustifyLeft, kPorts, "ZOOM", ""); }));
    EXPECT_EQ(kv::popupPosition(kv::popupSlot::kZoom).x, 45);
    EXPECT_EQ(kv::popupPosition(kv::popupSlot::kZoom).y, 32);
    // The 20-pixel move after release counts as one Down, from item 1 to item 2.
    EXPECT_EQ(c.index, 2);
}

// The palette register is set to the selected colour plus the offset, and arrows Left and Right
// change the offset in steps of 16. On cancel both the register and the offset go back to the
// values passed in: for example 4 + 16 = 20 after Esc, and 7 + 32 = 39 after Space, even though
// Left was pressed.
TEST(ColourPopup, PreviewAndOffsetAndCancel)
{
    constexpr std::array<std::string_view, 16> kColours{"BLACK", "BLUE", "GREEN", "CYAN", "RED", "MAGENTA", "BROWN", "LIGHT GRAY",
                                                        "DARK GRAY", "LIGHT BLUE", "LIGHT GREEN", "LIGHT CYAN", "LIGHT RED",
                                                        "LIGHT MAGENTA", "YELLOW", "WHITE"};
    struct Case {
        const char* what;
        int current;
        int16_t offset;
        std::vector<Key> keys;
        int colour;
        bool cancelled;
        int16_t offsetAfter;
        int palette; // register 2 afterwards
    } cases[] = {
        {"browse, then Esc puts the register back", 4, 16, {ext(kDown), ext(kDown), ext(kRight), esc}, 4, true, 16, 20},
        {"browse, then Enter keeps the preview", 4, 16, {ext(kDown), ext(kDown), enter}, 6, false, 16, 22},
        {"Right from 16 gives 32, again 48", 1, 16, {ext(kRight), ext(kRight), enter}, 1, false, 48, 49},
        {"Right from 32 gives 48", 1, 32, {ext(kRight), enter}, 1, false, 48, 49},
        {"Left from 16 gives 0", 3, 16, {ext(kLeft), enter}, 3, false, 0, 3},
        {"Left from 0 stays 0", 3, 0, {ext(kLeft), enter}, 3, false, 0, 3},
        {"a current outside 0 ... 32766 opens on the first colour", -1, 0, {enter}, 0, false, 0, 0},
        {"a current beyond the list opens on the last colour", 20, 0, {enter}, 15, false, 0, 15},
        {"Space cancels", 7, 32, {ext(kUp), ext(kLeft), space}, 7, true, 32, 39},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogScreen s;
        // Register 2 starts at 5, which no case expects, so each expected value shows that the
        // popup wrote the register.
        pc::setPalette(2, 5);
        int16_t offset = c.offset;
        kv::WindowPosition& slot = kv::popupPosition(kv::popupSlot::kColourChoice);
        std::vector<int> previews;
        play(s, c.keys);
        kv::PopupChoice r;
        ASSERT_TRUE(s.run([&] {
            r = kv::colourPopup(slot, c.current, kColours, "SELECT COLOUR", "Use:", 2, offset);
        }));
        EXPECT_EQ(r.index, c.colour);
        EXPECT_EQ(r.cancelled, c.cancelled);
        EXPECT_EQ(offset, c.offsetAfter);
        EXPECT_EQ(s.machine.video->paletteEntry(2), c.palette);
    }
}

// Register 8 is read while the popup is open: Down from 0 gives 1 + 16 = 17, Right raises the
// offset to 32 for 33, and Esc restores 0 + 16 = 16.
TEST(ColourPopup, TheRegisterFollowsTheSelectionWhileOpen)
{
    constexpr std::array<std::string_view, 4> kFour{"BLACK", "BLUE", "GREEN", "CYAN"};
    DialogScreen s;
    int16_t offset = 16;
    std::vector<int> seen;
    s.then([&] { s.extended(kDown); });
    s.then([&] { seen.push_back(s.machine.video->paletteEntry(8)); });
    s.then([&] { s.extended(kRight); });
    s.then([&] { seen.push_back(s.machine.video->paletteEntry(8)); });
    s.then([&] { s.key(27); });
    ASSERT_TRUE(s.run([&] { kv::colourPopup(kv::popupPosition(kv::popupSlot::kColourChoice), 0, kFour, "", "", 8, offset); }));
    EXPECT_EQ(seen, (std::vector<int>{17, 33}));
    EXPECT_EQ(s.machine.video->paletteEntry(8), 16);
}

TEST(MenuWindow, StaysOpenBetweenChoicesAndLeavesTheScreen)
{
    constexpr std::array<std::string_view, 4> kTones{"Set low sound", "Set pass sound", "Set high sound", "Set Fail sound"};
    DialogScreen s;
    s.paintBusyScreen();
    s.showCursorAt(400, 300);
    const std::vector<uint8_t> before = s.planes();
    kv::WindowPosition& slot = kv::popupPosition(kv::popupSlot::kToneMenu);
    kv::Window w;
    std::vector<kv::PopupChoice> choices;
    // Down and Enter choose 2; Down, a keypad move and Enter choose 3; Up and Esc cancel on 2.
    // Unlike popupList, the cancelled run reports the item under the bar, not the current value
    // passed in.
    play(s, {ext(kDown), enter, ext(kDown), {'6'}, enter, ext(kUp), esc});
    ASSERT_TRUE(s.run([&] {
        kv::openMenuWindow(w, slot, 1, kTones, "Set sound frequency", "Esc: Exit");
        // Each run starts on the item chosen by the previous run, which is why the second Down
        // lands on 3.
        int current = 1;
        for (;;) {
            const kv::PopupChoice c = kv::runMenuWindow(w, slot, current, kTones);
            choices.push_back(c);
            current = c.index;
            if (c.cancelled) break;
            // The caller rewrites the chosen item; the bar comes back on it at the next run.
            kv::writeField(w, current, kv::kJustifyLeft, "CHOSEN");
        }
        kv::closeMenuWindow(w);
    }));
    ASSERT_EQ(choices.size(), 3u);
    EXPECT_EQ(choices[0].index, 2);
    EXPECT_FALSE(choices[0].cancelled);
    EXPECT_EQ(choices[1].index, 3);
    EXPECT_FALSE(choices[1].cancelled);
    EXPECT_EQ(choices[2].index, 2);
    EXPECT_TRUE(choices[2].cancelled);
    // A move stays in the slot also when the menu is left with Esc.
    EXPECT_EQ(slot.x, 30);
    EXPECT_TRUE(s.planes() == before);
    // The mouse cursor shown at (400, 300) before the window opened is back at the same place
    // after it closed.
    EXPECT_EQ(pc::mouseStatus().x, 400);
    EXPECT_EQ(pc::mouseStatus().y, 300);
}

// Writing over the marked item erases its bar; the next run must draw the bar on it again, so the
// screen matches the one captured before the rewrite.
TEST(MenuWindow, RewrittenItemGetsItsBarBackAndTheOldOneGoes)
{
    constexpr std::array<std::string_view, 3> kItems{"ONE", "TWO", "THREE"};
    DialogScreen s;
    kv::Window w;
    kv::WindowPosition slot{100, 100};
    std::vector<uint8_t> marked, rewritten;
    play(s, {ext(kDown), enter, enter});
    ASSERT_TRUE(s.run([&] {
        kv::openMenuWindow(w, slot, 1, kItems, "", "");
        kv::PopupChoice c = kv::runMenuWindow(w, slot, 1, kItems);
        // An ASSERT inside the lambda returns from the lambda only, so the run still ends and the
        // outer checks still execute.
        ASSERT_EQ(c.index, 2);
        marked = s.planes();
        kv::writeField(w, 2, kv::kJustifyLeft, "TWO");
        c = kv::runMenuWindow(w, slot, 2, kItems);
        rewritten = s.planes();
        kv::closeMenuWindow(w);
    }));
    EXPECT_TRUE(marked == rewritten);
}

} // namespace
