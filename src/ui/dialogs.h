// The standard dialogs on the window: message box, yes/no question, one-line and multi-line text entry,
// whole-number and real-number entry.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/window.h"

namespace kv {

// The places callers open their boxes at.
inline constexpr WindowPosition kDialogAt30x30{30, 30};
inline constexpr WindowPosition kDialogAt30x10{30, 10};
inline constexpr WindowPosition kDialogAt10x30{10, 30};
// Where the number entries open (their frame's top-left corner).
inline constexpr WindowPosition kNumberEntryAt{30, 30};

inline constexpr size_t kMessageLength = 70;   // longest message and longest text of editLine
inline constexpr size_t kTextLineLength = 60;  // longest line of editText
inline constexpr int kIntegerEntryWidth = 8;
inline constexpr int kRealEntryWidth = 12;
inline constexpr std::string_view kHelpGetName = "{GET_NAME},";
inline constexpr std::string_view kHelpGetText = "{GET_TEXT},";

// A message of up to 70 characters in a box at `at`, until a key or button.
void messageBox(const WindowPosition& at, std::string_view text);
// The same with a second line below the message, such as the reason a file was refused; each is cut to 70.
void messageBox(const WindowPosition& at, std::string_view text, std::string_view detail);
// The question in a box at `at` with a "YES" / "NO" popup near its lower right corner. True only for YES;
// Y and N answer at once; Esc counts as no. Pending input is thrown away afterwards.
bool askYesNo(const WindowPosition& at, std::string_view text);

// Opens a message-style window of `rows` rows, width characters wide, at `at` (x, y of the frame) and
// draws it; for status boxes that stay on the screen while the caller works. Close it with closeWindow.
void openMessageWindow(Window& w, const WindowPosition& at, int rows, int width);

struct EditResult {
    std::string text;       // the text entered, or the preset when cancelled
    bool cancelled = false; // Esc or the right button
};
// The one-line entry over a field of width characters whose text line has its middle at y and starts at x
// (callers pass a field's place). The preset (at most 70 characters) loses its trailing blanks; the first
// printable key replaces it. F1 shows helpTopic. Pending input is thrown away afterwards.
EditResult editLine(int x, int y, int width, std::string_view preset, std::string_view helpTopic = kHelpGetName);

// The multi-line entry: lines of up to 60 characters, edited in place, the first at (x, y) as editLine's and
// the others 16 pixels apart. Enter and Down go to the next line, Up to the previous one; Esc ends and
// keeps every change.
void editText(int x, int y, int width, std::vector<std::string>& lines);

// The whole-number entry: title prompt + "  (" min " ... " max ")", the hint (when not empty) in the
// footer, an entry of 8 characters preset with current. Asks again until the entry is a whole number
// within min … max; Esc returns current.
int32_t askInteger(std::string_view prompt, std::string_view hint, int32_t min, int32_t max, int32_t current);
// The real-number entry: title prompt + " (" min "..." max ")" written with `decimals` decimals, an entry
// of 12 characters preset with current. Asks again until the entry is a number within min … max; Esc
// returns current.
double askReal(std::string_view prompt, double min, double max, int decimals, double current);

// The number texts of the entries: a real written with a fixed number of decimals (no exponent), and the
// readers, which accept blanks around the number and nothing else.
std::string fixedText(double value, int decimals);
bool readWholeNumber(std::string_view text, int64_t& value);
bool readRealNumber(std::string_view text, double& value);

} // namespace kv
