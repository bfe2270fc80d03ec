// The standard dialogs driven through the keyboard and the mouse as a user would drive them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "ui/dialogs.h"

namespace {

using namespace kvtest;

// A key of a typed sequence: a plain character, or an extended scan code.
struct Key {
    // A character for a plain key, a scan code when extended is set.
    uint8_t code;
    bool extended = false;
};
Key ext(uint8_t scanCode) { return {scanCode, true}; }
std::vector<Key> chars(std::string_view text)
{
    std::vector<Key> keys;
    for (char c : text) keys.push_back({uint8_t(c)});
    return keys;
}
// Joins key sequences so that a case's keys can be written as one expression; the left side is
// taken by value and returned with the right appended.
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
std::vector<Key> operator+(std::vector<Key> a, Key b)
{
    a.push_back(b);
    return a;
}
// The ASCII codes of Enter, Escape and Backspace, typed as plain keys.
const Key enter{13}, esc{27}, backspace{8};

// Keys are typed one by one while the dialog runs, so that any number of them fits the keyboard buffer.
void play(DialogScreen& s, const std::vector<Key>& keys)
{
    // Each key becomes a step of its own. ScriptHost plays a step only when the keyboard is empty
    // and at least 16 pumps have passed since the last one, so the dialog reads one key per poll.
    // k is captured by value because the loop's reference is gone by the time the step runs; s
    // must outlive the run.
    for (const Key& k : keys)
        s.then([&s, k] { k.extended ? s.extended(k.code) : s.key(k.code); });
}

TEST(EditLine, EditingKeys)
{
    struct Case {
        const char* what;
        const char* preset;
        int width;
        std::vector<Key> keys;
        const char* text;
        bool cancelled;
    } cases[] = {
        {"typing replaces the preset", "HELLO", 10, chars("ab") + enter, "ab", false},
        {"Right first, then typing edits it", "HELLO", 10, std::vector<Key>{ext(kRight)} + chars("x") + enter, "HxELLO", false},
        {"Left at the start stays, then inserts", "HELLO", 10, std::vector<Key>{ext(kLeft)} + chars("x") + enter, "xHELLO", false},
        {"overwrite over the last character of a full field", "ABCDE", 5,
         std::vector<Key>{ext(kIns), ext(kEnd)} + chars("z") + enter, "ABCDz", false},
        {"overwrite replaces under the cursor", "ABCDE", 8, std::vector<Key>{ext(kIns), ext(kRight)} + chars("xy") + enter,
         "AxyDE", false},
        {"insert into a full field drops the last character", "ABCDE", 5, std::vector<Key>{ext(kRight)} + chars("x") + enter,
         "AxBCD", false},
        {"End then Backspace", "HELLO", 10, std::vector<Key>{ext(kEnd), backspace} + enter, "HELL", false},
        {"Backspace at the first column deletes the character there", "HELLO", 10,
         std::vector<Key>{ext(kHome), backspace} + enter, "ELLO", false},
        {"Del at the cursor", "HELLO", 10, std::vector<Key>{ext(kRight), ext(kDel)} + enter, "HLLO", false},
        {"Ctrl+End cuts from the cursor", "HELLO", 10, std::vector<Key>{ext(kRight), ext(kRight), ext(kCtrlEnd)} + enter, "HE",
         false},
        {"F10 brings the preset back", "HELLO  ", 10, chars("abc") + ext(kF10) + enter, "HELLO", false},
        {"Esc gives the preset as passed", "HELLO  ", 10, chars("abc") + esc, "HELLO  ", true},
        {"trailing blanks go; Right stops behind the text", "AB   ", 10,
         std::vector<Key>{ext(kRight), ext(kRight), ext(kRight)} + chars("x") + enter, "ABx", false},
        {"Right stops at the width", "AB", 3, std::vector<Key>{ext(kRight), ext(kRight), ext(kRight)} + chars("xy") + enter, "ABy",
         false},
        {"End stops at the width", "ABC", 3, std::vector<Key>{ext(kEnd)} + chars("z") + enter, "ABz", false},
        {"a key outside the printable range only ends the first-key rule", "HELLO", 10, chars("~") + enter, "HELLO", false},
        {"F1 types nothing though it shares the code of ';'", "HELLO", 10, std::vector<Key>{ext(kF1), esc} + chars(";") + enter,
         ";HELLO", false},
        {"a preset of blanks keeps one", "   ", 10, std::vector<Key>{ext(kEnd)} + chars("x") + enter, " x", false},
        {"a preset longer than the field is cut to it", "ABCDEFGH", 4, std::vector<Key>{} + enter, "ABCD", false},
    };
    // A new screen for each case, so no key, help file or state from one case reaches the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogScreen s;
        // F1 needs a page to open. In the F1 case the Esc closes this page, not the entry, and the
        // preset was not replaced, so ';' goes in front of HELLO.
        s.writeHelp({{"{GET_NAME},", "NAME HELP"}}); // F1's page, which Esc closes
        play(s, c.keys);
        kv::EditResult r;
        ASSERT_TRUE(s.run([&] { r = kv::editLine(40, 60, c.width, c.preset); }));
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.cancelled, c.cancelled);
    }
}

TEST(EditLine, TheCursorLeavesNoTraceWhenItMovesOrChangesShape)
{
    // Only cursor keys and mode changes: the screen afterwards must be the one an entry that was just
    // accepted leaves, around and above the field too.
    const std::vector<Key> moves{ext(kIns), ext(kRight), ext(kRight), ext(kIns), ext(kLeft), ext(kIns), ext(kEnd), ext(kHome)};
    std::vector<std::vector<uint8_t>> screens;
    // Both runs start from the same busy pattern. The first only accepts, while the second moves
    // and switches mode first, so equal planes mean that every cursor drawn was wiped without a
    // trace.
    for (const std::vector<Key>& keys : {std::vector<Key>{enter}, moves + enter}) {
        DialogScreen s;
        s.paintBusyScreen();
        play(s, keys);
        ASSERT_TRUE(s.run([] { kv::editLine(100, 100, 10, "CURSOR"); }));
        screens.push_back(s.planes());
    }
    EXPECT_TRUE(screens[0] == screens[1]);
}

// F1 shows the page of the topic the caller gives, "{GET_NAME}," when none is passed, as the first
// run shows.
TEST(EditLine, F1ShowsTheTopicOfTheCaller)
{
    DialogScreen s;
    s.writeHelp({{"{GET_NAME},", "NAME HELP"}, {"{DIR},", "DIRECTORY HELP"}});
    // F1 opens the help, the Esc closes it, and Enter then accepts the unchanged preset.
    play(s, {ext(kF1), esc, enter});
    kv::EditResult r;
    ASSERT_TRUE(s.run([&] { r = kv::editLine(40, 60, 10, "x"); }));
    EXPECT_EQ(r.text, "x");
    EXPECT_FALSE(r.cancelled) << "the Esc closed the help, not the entry";
    EXPECT_TRUE(s.drew("NAME HELP"));
    EXPECT_FALSE(s.drew("DIRECTORY HELP"));
    // The same screen again, so texts still hold the first run's texts. play runs inside the
    // lambda before editLine starts polling, and this time the caller names the topic "{DIR},".
    ASSERT_TRUE(s.run([&] {
        play(s, {ext(kF1), esc, enter});
        kv::editLine(40, 60, 10, "x", "{DIR},");
    }));
    EXPECT_TRUE(s.drew("DIRECTORY HELP"));
}

TEST(EditLine, TheMouseMovesTheCursorAsArrowKeys)
{
    DialogScreen s;
    kv::Window w;
    kv::layoutWindow(w, 20, 20, 3, 1, 20, kv::kDefaultWindowStyle);
    kv::openWindow(w);
    kv::drawWindow(w);
    const kv::FieldPlace f = kv::fieldPlace(w, 2);
    pc::Mouse& mouse = *s.machine.mouse;
    // 20 pixels at once are one Right key; the rest of that movement is dropped.
    s.then([&] { mouse.moveBy(20, 0); });
    s.then([&] { s.key('x'); });
    // Then two slow movements of 7 pixels: one key each.
    s.then([&] { mouse.moveBy(7, 0); });
    s.then([&] { mouse.moveBy(7, 0); });
    s.then([&] { s.key('y'); });
    // A movement of exactly 6 pixels gives no key.
    s.then([&] { mouse.moveBy(-6, 0); });
    s.then([&] { s.key('z'); });
    // Trace: the first movement counts as Right and ends the first-key rule, so x goes in at 1
    // (AxBCDEF). The two Rights put y at 4 (AxBCyDEF), and the 6-pixel move gives nothing, so z
    // follows y. The left press then accepts.
    s.then([&] { mouse.press(pc::leftButton); });
    kv::EditResult r;
    ASSERT_TRUE(s.run([&] { r = kv::editLine(f.x, f.y, 12, "ABCDEF"); }));
    kv::closeWindow(w);
    EXPECT_EQ(r.text, "AxBCyzDEF");
    EXPECT_FALSE(r.cancelled);
}

TEST(EditText, LinesAreEditedInPlaceAndEscKeepsTheChanges)
{
    DialogScreen s;
    std::vector<std::string> lines{"FIRST", "SECOND LINE", "THIRD"};
    play(s, chars("1") +                                        // no replacing: 1FIRST
                std::vector<Key>{ext(kEnd), ext(kDown)} +       // column 6 is kept on the longer line
                chars("+") +                                    // SECOND+ LINE
                std::vector<Key>{ext(kEnd), enter} +            // column 13 becomes 6 on THIRD (length 5 + 1)
                chars("!") +                                    // THIRD!
                std::vector<Key>{ext(kDown), enter} +           // stays on the last line
                std::vector<Key>{ext(kRight), ext(kRight)} +    // Right beyond the end appends a blank
                chars("?") + std::vector<Key>{ext(kUp), ext(kUp), ext(kUp), ext(kHome), ext(kDel)} + esc);
    ASSERT_TRUE(s.run([&] { kv::editText(40, 40, 20, lines); }));
    // The last keys: three Ups reach the first line, Home and Del take away the typed 1, and Esc
    // leaves the other edits in place.
    EXPECT_EQ(lines, (std::vector<std::string>{"FIRST", "SECOND+ LINE", "THIRD!  ?"}));
}

TEST(EditText, RightAppendsOnlyUpToTheWidthAndF10DoesNothing)
{
    DialogScreen s;
    s.writeHelp({{"{GET_TEXT},", "TEXT HELP"}});
    std::vector<std::string> lines{"ABCD", ""};
    play(s, std::vector<Key>{ext(kEnd), ext(kRight), ext(kRight), ext(kRight), ext(kF10), ext(kDown), ext(kF1), esc} + chars("q") + esc);
    ASSERT_TRUE(s.run([&] { kv::editText(40, 40, 6, lines); }));
    // End puts the cursor at 4, and two Rights append blanks up to the width of 6 while the third
    // does not move. F10 leaves the line alone, Down goes to the empty line, Esc closes the help
    // that F1 opened, q is typed and the final Esc ends.
    EXPECT_EQ(lines, (std::vector<std::string>{"ABCD  ", "q"}));
    EXPECT_TRUE(s.drew("TEXT HELP"));
}

TEST(NumberEntries, LimitsTitleAndCancel)
{
    // Each case gives askReal its limits, decimals and current value; result is what it must
    // return.
    struct Case {
        const char* what;
        std::vector<Key> keys;
        double min, max;
        int decimals;
        double current;
        double result;
    } cases[] = {
        {"a value inside", chars("12.5") + enter, 0, 100, 2, 20, 12.5},
        {"both limits are inside", chars("100") + enter, 0, 100, 2, 20, 100},
        {"above the maximum asks again", chars("100.01") + enter + chars("7") + enter, 0, 100, 2, 20, 7},
        {"below the minimum asks again", chars("-0.5") + enter + chars("0") + enter, 0, 100, 2, 20, 0},
        {"the second try edits what was typed", chars("3x") + enter + ext(kEnd) + backspace + enter, 0, 100, 2, 20, 3},
        {"not a number, then Esc", chars("abc") + enter + esc, 0, 100, 2, 20, 20},
        {"Esc at once keeps the current value", std::vector<Key>{esc}, 0, 100, 2, 20, 20},
        {"Enter on the preset accepts it", std::vector<Key>{enter}, 0, 100, 2, 33.25, 33.25},
        {"an exponent", chars("1.5e2") + enter, 0, 1000, 0, 1, 150},
        {"an overflowing number is no number", chars("1e999") + enter + esc, -1e300, 1e300, 0, 4, 4},
        {"Esc with negative limits", std::vector<Key>{esc}, -12, 12, 4, -3, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogScreen s;
        play(s, c.keys);
        double r = 0;
        ASSERT_TRUE(s.run([&] { r = kv::askReal("Value", c.min, c.max, c.decimals, c.current); }));
        // EXPECT_DOUBLE_EQ accepts a difference of up to four units in the last place.
        EXPECT_DOUBLE_EQ(r, c.result);
    }
}

TEST(NumberEntries, TitlesShowTheLimits)
{
    DialogScreen s;
    // Each Esc is typed ahead before its run and closes that dialog at once. texts gather over all
    // four runs, so the checks come at the end.
    s.key(27);
    ASSERT_TRUE(s.run([] { kv::askReal("Signaal offset", -12, 12, 4, 0); }));
    s.key(27);
    ASSERT_TRUE(s.run([] { kv::askReal("Enter the frequency of the square wave generator", 0.001, 25000000, 2, 1000); }));
    s.key(27);
    ASSERT_TRUE(s.run([] { kv::askInteger("GO TO SAMPLE: ", "", 0, 500, 17); }));
    s.key(27);
    ASSERT_TRUE(s.run([] { kv::askInteger("Signaal type", "1=Square; 2=Sine", 1, 6, 2); }));
    // Limits and the current value are shown with the given decimals: with four, -12 and 12 become
    // -12.0000 and 12.0000, and the current 0 becomes 0.0000.
    EXPECT_TRUE(s.drew("Signaal offset (-12.0000...12.0000)"));
    EXPECT_TRUE(s.drew("0.0000"));
    EXPECT_TRUE(s.drew("Enter the frequency of the square wave generator (0.00...25000000.00)"));
    EXPECT_TRUE(s.drew("1000.00"));
    // The whole-number titles put two blanks and the spaced limits after the title, and the second
    // argument is drawn as a text of its own.
    EXPECT_TRUE(s.drew("GO TO SAMPLE:   (0 ... 500)"));
    EXPECT_TRUE(s.drew("17"));
    EXPECT_TRUE(s.drew("Signaal type  (1 ... 6)"));
    EXPECT_TRUE(s.drew("1=Square; 2=Sine"));
}

TEST(NumberEntries, WholeNumbers)
{
    // Every case asks for a count between -5 and 100 with 50 as the current value; a refused entry
    // asks again, and Esc then returns 50.
    struct Case {
        const char* what;
        std::vector<Key> keys;
        int32_t result;
    } cases[] = {
        {"inside", chars("12") + enter, 12},
        {"blanks around", chars(" 42 ") + enter, 42},
        {"a fraction is refused", chars("7.5") + enter + chars("8") + enter, 8},
        {"a sign", chars("-3") + enter, -3},
        {"beyond the maximum", chars("101") + enter + esc, 50},
        {"far beyond any integer", chars("99999999999999999999") + enter + esc, 50},
        {"an empty entry", std::vector<Key>{ext(kHome), ext(kCtrlEnd), enter, esc}, 50},
        {"the maximum", chars("100") + enter, 100},
        {"the minimum", chars("-5") + enter, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogScreen s;
        play(s, c.keys);
        int32_t r = 0;
        ASSERT_TRUE(s.run([&] { r = kv::askInteger("Count", "", -5, 100, 50); }));
        EXPECT_EQ(r, c.result);
    }
}

TEST(YesNo, OnlyYesAnswersYes)
{
    // As the table shows, only Enter on the first item or a Y answers yes. Another letter leaves
    // the first item chosen, so in the x case the Enter that follows still answers yes.
    struct Case {
        const char* what;
        std::vector<Key> keys;
        bool yes;
    } cases[] = {
        {"Enter on the first item", {enter}, true},
        {"Esc", {esc}, false},
        {"Space", chars(" "), false},
        {"Down, Enter", std::vector<Key>{ext(kDown), enter}, false},
        {"N answers at once", chars("n"), false},
        {"Y answers at once", chars("Y"), true},
        {"Down, then Y", std::vector<Key>{ext(kDown)} + chars("y"), true},
        {"a letter of neither answer", chars("x") + enter, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogScreen s;
        play(s, c.keys);
        // Starts opposite to the expected answer, so a run that never assigns it fails the check.
        bool yes = !c.yes;
        ASSERT_TRUE(s.run([&] { yes = kv::askYesNo(kv::kDialogAt30x30, " Quit the program (Y/N)"); }));
        EXPECT_EQ(yes, c.yes);
        EXPECT_TRUE(s.drew("YES/NO"));
        EXPECT_TRUE(s.drew(" Quit the program (Y/N)"));
    }
}

TEST(YesNo, MouseButtons)
{
    struct Case {
        const char* what;
        std::vector<int> buttons;
        bool yes;
    } cases[] = {
        {"left", {pc::leftButton}, true},
        {"right", {pc::rightButton}, false},
        // Left is read first; the right press that came with it is thrown away, not left for the next poll.
        {"left and right together", {pc::rightButton, pc::leftButton}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogScreen s;
        s.then([&s, &c] {
            // All presses come in one step, so the dialog finds them together at one poll.
            for (int b : c.buttons) s.machine.mouse->press(b);
        });
        bool yes = !c.yes;
        ASSERT_TRUE(s.run([&] { yes = kv::askYesNo(kv::kDialogAt10x30, "Delete C:\\DATA\\A.DAT ? (Y/N) "); }));
        EXPECT_EQ(yes, c.yes);
        // No press of either button is left counted once the dialog has returned.
        EXPECT_EQ(pc::mousePresses(pc::leftButton).count + pc::mousePresses(pc::rightButton).count, 0);
    }
}

TEST(MessageBox, ShowsTheTextCutTo70AndWaitsForAKey)
{
    DialogScreen s;
    // 80 characters, ten more than the box shows.
    const std::string longText(80, 'M');
    bool closed = false;
    // Nothing but a key ends it: the script looks at the screen first.
    s.then([&] { EXPECT_TRUE(s.drew(std::string(70, 'M'))); });
    // This step comes at a later poll, so closed still being false shows that the box kept waiting
    // after the screen was checked.
    s.then([&] { EXPECT_FALSE(closed); s.key('q'); });
    ASSERT_TRUE(s.run([&] {
        kv::messageBox(kv::kDialogAt30x30, longText);
        closed = true;
    }));
    // texts holds every drawn text, so no text of 71 M means the rest was cut, not drawn
    // elsewhere.
    EXPECT_FALSE(s.drew(std::string(71, 'M')));
}

TEST(MessageBox, ADetailLineGoesBelowTheMessageAndTheBoxIsWideEnoughForBoth)
{
    DialogScreen s;
    // 80 characters, 60 D and 20 d, so the 70 that show end with ten d.
    const std::string detail = std::string(60, 'D') + std::string(20, 'd');
    bool closed = false;
    // Checked while the box waits: the message, and the detail cut to 70 characters in a text of
    // its own.
    s.then([&] {
        EXPECT_TRUE(s.drew(" NOT SAVED "));
        EXPECT_TRUE(s.drew(std::string(60, 'D') + std::string(10, 'd')));
        EXPECT_FALSE(s.drew(std::string(60, 'D') + std::string(11, 'd')));
    });
    s.then([&] { EXPECT_FALSE(closed); s.key('q'); });
    ASSERT_TRUE(s.run([&] {
        kv::messageBox(kv::kDialogAt30x30, " NOT SAVED ", detail);
        closed = true;
    }));
}

} // namespace
