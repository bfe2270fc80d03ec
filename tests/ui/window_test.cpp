// The dialog window: its geometry, the screen it leaves behind, the mouse it takes and gives back, moving
// and the out-of-memory exit.
#include <gtest/gtest.h>

#include "dialog_fixture.h"
#include "ui/dialogs.h"
#include "ui/window.h"

namespace {

using kvtest::DialogScreen;

// Each case lays out a window at (40, 40), adds an optional title or footer, and checks the frame
// and one field's place. The client area always sits 3 pixels inside the frame. A grid column
// takes (fieldWidth + 2) x 8 pixels, and the frame is 6 wider and 6 higher than the client area.
TEST(WindowLayout, GridTitleAndFooterGeometry)
{
    struct Case {
        const char* what;
        // Grid size, field width in characters, row spacing, and title and footer line counts, as
        // passed to layoutWindow and the area calls.
        int rows, cols, fieldWidth, spacing, titleLines, footerLines;
        // Expected frame top and frame size in pixels; the frame's x is 40 in every case.
        int frameY, frameWidth, frameHeight;
        // A field number counted row by row, and the pixel place fieldPlace must give it. For
        // example, field 4 of a 2 x 2 grid is x = 43 + 8 + 7 x 8 = 107, y = 43 + 8 + 2 x 8 = 67.
        int field, fieldX, fieldY;
    } cases[] = {
        // client 1 x 12 x 8 = 96 wide; 8 x (2 x 2 + 2) = 48 high
        {"3 rows of 10, default style", 3, 1, 10, 1, 0, 0, 40, 102, 54, 3, 51, 83},
        // client 2 x 7 x 8 = 112 wide; the second field of row 2 is field 4
        {"2 x 2 fields of 5", 2, 2, 5, 1, 0, 0, 40, 118, 38, 4, 107, 67},
        // message spacing: rows 3 text lines apart
        {"message spacing", 3, 1, 4, 2, 0, 0, 40, 54, 70, 2, 51, 75},
        // a title of one line adds 16 rows above, the grid keeps its place
        {"title", 1, 1, 6, 1, 1, 0, 24, 70, 38, 1, 51, 51},
        // a footer of two lines adds 8 x (2 + 2) = 32 rows below
        {"footer of two lines", 1, 1, 6, 1, 0, 2, 40, 70, 54, 1, 51, 51},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kv::Window w;
        kv::WindowStyle style = kv::kDefaultWindowStyle;
        style.rowSpacing = int16_t(c.spacing);
        // The row spacing is the only style value each case changes. Rows come (spacing + 1) text
        // lines apart, so spacing 2 puts field 2 at 51 + 3 x 8 = 75.
        kv::layoutWindow(w, 40, 40, c.rows, c.cols, c.fieldWidth, style);
        if (c.titleLines) kv::addTitleArea(w, c.titleLines, kv::kDefaultAreaStyle);
        if (c.footerLines) kv::addFooterArea(w, c.footerLines, kv::kDefaultAreaStyle);
        EXPECT_EQ(w.x, 40);
        EXPECT_EQ(w.y, c.frameY);
        EXPECT_EQ(w.frameWidth, c.frameWidth);
        EXPECT_EQ(w.frameHeight, c.frameHeight);
        // A title grows the frame upwards (frame y 40 - 16 = 24), yet the client origin stays at
        // 43 in every case.
        EXPECT_EQ(w.clientX, 43);
        EXPECT_EQ(w.clientY, 43);
        const kv::FieldPlace f = kv::fieldPlace(w, c.field);
        EXPECT_EQ(f.x, c.fieldX);
        EXPECT_EQ(f.y, c.fieldY);
        // A field is exactly as wide as its characters at 8 pixels each, with no margin included.
        EXPECT_EQ(f.width, c.fieldWidth * 8);
    }
}

// What each kind of window leaves behind: the screen exactly as it was, in all four planes.
TEST(WindowClose, LeavesEveryPlaneAsItWasWithOrWithoutTheCursor)
{
    struct Case {
        const char* what;
        // Each dialog queues its keystrokes on the screen before it opens, so it runs to
        // completion without waiting for input.
        std::function<void(DialogScreen&)> dialog;
    } cases[] = {
        {"message box", [](DialogScreen& s) {
             s.key(13);
             kv::messageBox(kv::kDialogAt30x30, "A message over the measurement");
         }},
        {"yes/no box", [](DialogScreen& s) {
             s.key(13);
             EXPECT_TRUE(kv::askYesNo(kv::kDialogAt30x10, " Overwrite file TEST.DAT ? (Y/N)"));
         }},
        {"askReal refusing once", [](DialogScreen& s) {
             // 99 lies outside 1..50 and is refused, so the second entry, 5, is the one returned.
             s.type("99\r5\r");
             EXPECT_EQ(kv::askReal("Symetrie", 1, 50, 2, 20), 5);
         }},
        {"popup moved by the keypad", [](DialogScreen& s) {
             s.type("662\r");
             const std::string_view items[] = {"PRN", "LPT1", "LPT2", "LPT3"};
             kv::popupList(kv::popupPosition(kv::popupSlot::kPrinterPort), 1, kv::kJustifyCentre, items, "PRINTER PORT", "");
         }},
        {"window in halves with an entry", [](DialogScreen& s) {
             s.type("abc\r");
             kv::Window w;
             kv::layoutWindow(w, 10, 30, 17, 1, 60, kv::kDefaultWindowStyle);
             kv::openWindowInHalves(w);
             kv::drawWindow(w);
             const kv::FieldPlace f = kv::fieldPlace(w, 1);
             kv::editLine(f.x, f.y, 20, "preset");
             kv::closeWindow(w);
         }},
    };
    // Every dialog runs twice, with and without a visible cursor, because the cursor is drawn into
    // the same planes the windows save and restore.
    for (bool cursor : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (cursor ? ", cursor shown" : ""));
            DialogScreen s;
            s.paintBusyScreen();
            // Under the dialogs' frames, so that a window that saved the cursor with the screen would show it.
            if (cursor) s.showCursorAt(60, 40);
            // The bitmap planes and the mouse record are captured before the dialog, so
            // restoration can be checked byte for byte.
            const std::vector<uint8_t> before = s.planes();
            const kv::MouseState mouseBefore = kv::mouseState;
            // A false result from run would mean the program ended inside the dialog, and the
            // checks below would be meaningless.
            ASSERT_TRUE(s.run([&] { c.dialog(s); }));
            EXPECT_TRUE(s.planes() == before);
            const kv::MouseState& m = kv::mouseState;
            EXPECT_EQ(m.cursorHidden, mouseBefore.cursorHidden);
            EXPECT_EQ(m.current.x, mouseBefore.current.x);
            EXPECT_EQ(m.current.y, mouseBefore.current.y);
            EXPECT_EQ(m.drawn.x, mouseBefore.drawn.x);
            EXPECT_EQ(m.drawn.y, mouseBefore.drawn.y);
            // The mouse driver's own position must agree with the restored program state, not just
            // the saved record.
            const pc::MouseStatus driver = pc::mouseStatus();
            EXPECT_EQ(driver.x, mouseBefore.current.x);
            EXPECT_EQ(driver.y, mouseBefore.current.y);
            // No bytes may remain held once every window is closed, so each saved image must have
            // been released.
            EXPECT_EQ(kv::windowState.bytesHeld, 0u);
        }
    }
}

TEST(WindowOpen, TakesTheCursorAwayAndParksTheMouse)
{
    DialogScreen s;
    s.paintBusyScreen();
    // The pixels under the cursor spot are recorded before the cursor is drawn over them.
    std::vector<int> under;
    for (int y = 200; y <= 210; ++y)
        for (int x = 300; x <= 310; ++x) under.push_back(pc::getPixel(x, y));
    s.showCursorAt(300, 200);
    const std::vector<uint8_t> withCursor = s.planes();
    kv::Window w;
    kv::layoutWindow(w, 20, 20, 3, 1, 10, kv::kDefaultWindowStyle);
    // Opening a window hides the cursor and moves the mouse even when the cursor lies outside the
    // frame, which sits at (20, 20) and is 102 x 54.
    kv::openWindow(w);
    // The cursor lay outside the frame and is gone all the same.
    std::vector<int> shown;
    for (int y = 200; y <= 210; ++y)
        for (int x = 300; x <= 310; ++x) shown.push_back(pc::getPixel(x, y));
    EXPECT_EQ(shown, under);
    EXPECT_TRUE(kv::mouseState.cursorHidden);
    // The program state, its drawn position and the driver all report the same parked point.
    EXPECT_EQ(kv::mouseState.current.x, 104);
    EXPECT_EQ(kv::mouseState.current.y, 104);
    EXPECT_EQ(kv::mouseState.drawn.x, 104);
    EXPECT_EQ(kv::mouseState.drawn.y, 104);
    EXPECT_EQ(pc::mouseStatus().x, 104);
    EXPECT_EQ(pc::mouseStatus().y, 104);
    kv::closeWindow(w);
    // Closing brings back the cursor at its old drawn place, so the screen again matches the copy
    // taken with the cursor shown.
    EXPECT_TRUE(s.planes() == withCursor);
    EXPECT_FALSE(kv::mouseState.cursorHidden);
    EXPECT_EQ(kv::mouseState.drawn.x, 300);
    EXPECT_EQ(kv::mouseState.drawn.y, 200);
}

TEST(WindowOpen, AFrameBeyondTheScreenIsPutOnIt)
{
    DialogScreen s;
    kv::Window w;
    // A 102 x 54 frame at (600, 330) would run past the 640 x 350 screen.
    kv::layoutWindow(w, 600, 330, 3, 1, 10, kv::kDefaultWindowStyle);
    kv::openWindow(w);
    // openWindow shifts the frame so its right and bottom edges meet the screen edges, and the
    // client keeps its 3-pixel inset.
    EXPECT_EQ(w.x + w.frameWidth, 640);
    EXPECT_EQ(w.y + w.frameHeight, 350);
    EXPECT_EQ(w.clientX, w.x + 3);
    EXPECT_EQ(w.clientY, w.y + 3);
    kv::closeWindow(w);
}

TEST(WindowMove, StopsAtTheEdgesAndCarriesThePosition)
{
    struct Case {
        int direction, amount;
        int dx, dy;
    } cases[] = {
        {kv::kMoveRight, 25, 25, 0}, {kv::kMoveLeft, 5, -5, 0}, {kv::kMoveUp, 7, 0, -7}, {kv::kMoveDown, 3, 0, 3},
        {kv::kMoveLeft, 500, -100, 0},   // stops at x = 0
        {kv::kMoveUp, 500, 0, -50},      // stops at y = 0
        {kv::kMoveRight, 1000, 430, 0},  // stops with the right edge at 639
        {kv::kMoveDown, 1000, 0, 246},   // stops with the bottom edge at 349
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "direction " << c.direction << " amount " << c.amount);
        DialogScreen s;
        s.paintBusyScreen();
        const std::vector<uint8_t> before = s.planes();
        kv::Window w;
        kv::layoutWindow(w, 100, 50, 3, 1, 11, kv::kDefaultWindowStyle); // frame 110 x 54
        kv::openWindow(w);
        kv::drawWindow(w);
        kv::writeField(w, 2, kv::kJustifyCentre, "CONTENT");
        kv::WindowPosition position{100, 50};
        // The clamped move is reported both in the caller's position and in the window itself.
        kv::moveWindow(w, position, c.amount, c.direction);
        EXPECT_EQ(position.x, 100 + c.dx);
        EXPECT_EQ(position.y, 50 + c.dy);
        EXPECT_EQ(w.x, 100 + c.dx);
        EXPECT_EQ(w.y, 50 + c.dy);
        // The content came along: the text is where the field now is.
        kv::Window reference;
        // A fresh layout at the moved place gives the field position the moved window must match.
        kv::layoutWindow(reference, w.x, w.y, 3, 1, 11, kv::kDefaultWindowStyle);
        const kv::FieldPlace f = kv::fieldPlace(w, 2), g = kv::fieldPlace(reference, 2);
        EXPECT_EQ(f.x, g.x);
        EXPECT_EQ(f.y, g.y);
        // Pixels at the maximum colour are counted over the field's width and 8 rows centred on
        // its y, to show that the text travelled with the frame.
        int ink = 0;
        for (int x = f.x; x < f.x + f.width; ++x)
            for (int y = f.y - 4; y < f.y + 4; ++y) ink += pc::getPixel(x, y) == pc::getMaxColor();
        EXPECT_GT(ink, 40);
        kv::closeWindow(w);
        // After a move, closing still restores the screen from before opening, with no trace left
        // at either place.
        EXPECT_TRUE(s.planes() == before);
    }
}

TEST(WindowOpen, WithoutHeapForTheImageTheProgramEndsWithTheMemoryMessage)
{
    DialogScreen s;
    // A 100-byte heap cannot hold the image saved under the message box.
    kv::windowState.heapLimit = 100;
    s.key(13);
    EXPECT_FALSE(s.run([] { kv::messageBox(kv::kDialogAt30x30, "no room"); }));
    // Running out of heap ends the program from inside the dialog, with exit code 1 and exit
    // message 1.
    EXPECT_EQ(s.ended, 1);
    EXPECT_EQ(kv::shared.exitMessage, 1);
}

TEST(WindowField, InvertTwiceRemovesTheBarAndWritingAFieldClearsItsOldText)
{
    DialogScreen s;
    kv::Window w;
    kv::layoutWindow(w, 50, 50, 2, 1, 12, kv::kDefaultWindowStyle);
    kv::openWindow(w);
    kv::drawWindow(w);
    kv::writeField(w, 1, kv::kJustifyLeft, "LONGER TEXT");
    const std::vector<uint8_t> plain = s.planes();
    kv::invertField(w, 1);
    EXPECT_FALSE(s.planes() == plain);
    // markedField records the inverted field, and 0 means no field is marked.
    EXPECT_EQ(w.markedField, 1);
    kv::invertField(w, 1);
    EXPECT_TRUE(s.planes() == plain);
    EXPECT_EQ(w.markedField, 0);

    // Writing a field blanks its whole width first. Otherwise the longer left-justified text would
    // leave characters beside the right-justified "SHORT".
    kv::writeField(w, 2, kv::kJustifyRight, "SHORT");
    const std::vector<uint8_t> shortOnly = s.planes();
    kv::writeField(w, 2, kv::kJustifyLeft, "A MUCH LONGER");
    kv::writeField(w, 2, kv::kJustifyRight, "SHORT");
    EXPECT_TRUE(s.planes() == shortOnly);
    kv::closeWindow(w);
}

} // namespace

namespace {

TEST(WindowDraw, FrameColoursAreaPaperAndSeparatingLines)
{
    // Each case draws a framed window with a one-line title and footer, then samples frame, paper
    // and area pixels.
    struct Case {
        const char* what;
        uint8_t colourChoice, inverse, areaInverse;
        int outer, paper;   // 0 background, 15 foreground
        bool separator;     // a line between title and grid, and between grid and footer
    } cases[] = {
        {"default style, light areas", 1, 0, 1, 15, 0, false},
        {"default style, areas like the grid", 1, 0, 0, 15, 0, true},
        {"colour choice 0", 0, 0, 1, 0, 0, false},
        {"message style", 0, 1, 1, 15, 15, true},
        {"inverse with colour choice 1", 1, 1, 0, 0, 15, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogScreen s;
        kv::Window w;
        // Only the last two style values change between cases; the rest match every case.
        kv::layoutWindow(w, 100, 100, 2, 1, 10, kv::WindowStyle{1, 0, c.colourChoice, c.inverse});
        const kv::AreaStyle area{1, 1, c.areaInverse};
        kv::addTitleArea(w, 1, area);
        kv::addFooterArea(w, 1, area);
        kv::openWindow(w);
        kv::drawWindow(w);
        // The three one-pixel frame lines at x, x + 1 and x + 2 alternate between the outer colour
        // and its opposite.
        const int inner = 15 - c.outer;
        EXPECT_EQ(pc::getPixel(w.x, w.y + 20), c.outer);
        EXPECT_EQ(pc::getPixel(w.x + 1, w.y + 20), inner);
        EXPECT_EQ(pc::getPixel(w.x + 2, w.y + 20), c.outer);
        EXPECT_EQ(pc::getPixel(w.clientX + 2, w.clientY + 1), c.paper);
        const int areaPaper = c.areaInverse ? 15 : 0;
        // Area paper is sampled one row inside the title's top and on the footer's last row, away
        // from any separating line.
        EXPECT_EQ(pc::getPixel(w.clientX + 2, w.title.top + 1), areaPaper);
        EXPECT_EQ(pc::getPixel(w.clientX + 2, w.footer.top + w.footer.height - 1), areaPaper);
        const int titleEdge = pc::getPixel(w.clientX + 2, w.title.top + w.title.height - 1);
        const int footerEdge = pc::getPixel(w.clientX + 2, w.footer.top);
        // A separating line shows as the title's last row, and the footer's first row, differing
        // from the area paper.
        EXPECT_EQ(titleEdge != areaPaper, c.separator);
        EXPECT_EQ(footerEdge != areaPaper, c.separator);
        kv::closeWindow(w);
    }
}

} // namespace
