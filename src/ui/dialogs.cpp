// The standard dialogs: message and yes/no boxes, the line and text entries, and the number entries.
#include "ui/dialogs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "ui/help_viewer.h"
#include "screen/graphics_setup.h"
#include "platform/graph.h"
#include "screen/input.h"
#include "screen/mouse_cursor.h"
#include "ui/popup.h"

namespace kv {

namespace {

constexpr uint8_t kKeyBackspace = 8;
constexpr uint8_t kKeyCtrlEnd = 0x75;                // extended
constexpr uint8_t kFirstPrintable = ' ', kLastPrintable = '}';
constexpr int kTextLinePitch = kLineHeight + 8;      // editText: pixel rows from one line to the next
constexpr int kWidestField = 76;                     // characters a one-column window can show on 640 pixels
constexpr int kYesNoFromRight = 48;                  // the YES/NO popup's left edge, left of the box's right edge
constexpr std::array<std::string_view, 2> kYesNo{"YES", "NO"};

int background() { return graphicsState.backgroundIndex; }
int foreground() { return graphicsState.foregroundIndex; }

// Drawing of the entries in screen coordinates, leaving the caller's library state as it was.
class EntryDrawing {
public:
    EntryDrawing()
        : view_(pc::getViewSettings()), colour_(pc::getColor()), fill_(pc::getFillSettings()),
          justify_(pc::getTextSettings())
    {
        pc::setViewPort(0, 0, pc::getMaxX(), pc::getMaxY(), true);
    }
    ~EntryDrawing()
    {
        pc::setWriteMode(pc::copyPut);
        pc::setViewPort(view_.x1, view_.y1, view_.x2, view_.y2, view_.clip);
        pc::setColor(colour_);
        pc::setFillStyle(fill_.pattern, fill_.colour);
        pc::setTextJustify(justify_.horizontal, justify_.vertical);
    }
    EntryDrawing(const EntryDrawing&) = delete;
    EntryDrawing& operator=(const EntryDrawing&) = delete;

private:
    pc::ViewPortSettings view_;
    int colour_;
    pc::FillSettings fill_;
    pc::TextSettings justify_;
};

// Where the cursor mark lies on the screen while it is shown: column pixel and rows.
struct CursorMark {
    int x = 0;
    int top = 0;
    int bottom = 0;
};

// One line being edited: its place, text, cursor column (1-based) and mode.
struct LineEdit {
    int x = 0;
    int y = 0;
    int width = 1;          // characters
    std::string text;
    int pos = 1;            // cursor column
    bool insert = true;     // insert or overwrite
    bool firstKey = true;   // the next printable key replaces the text
    bool cursorShown = false;
    CursorMark shownAt;     // the mark on the screen, to be taken away where it was drawn
};

LineEdit lineAt(int x, int y, int width, std::string text)
{
    LineEdit e;
    e.x = x;
    e.y = y;
    e.width = width;
    e.text = std::move(text);
    return e;
}

void xorMark(const CursorMark& c)
{
    const EntryDrawing drawing;
    pc::setWriteMode(pc::xorPut);
    pc::setColor(background() ^ foreground());
    for (int y = c.top; y <= c.bottom; ++y) pc::line(c.x, y, c.x + kCharWidth - 1, y);
}

// The cursor is an XOR mark over the cell at the cursor: in insert mode the row under the text line, in
// overwrite mode the cell from L + 4 rows above that row.
void showCursor(LineEdit& e)
{
    if (e.cursorShown) return;
    const int base = e.y + kLineHeight / 2;
    e.shownAt = {e.x + kCharWidth * (e.pos - 1), e.insert ? base : base - (kLineHeight + 4), base};
    xorMark(e.shownAt);
    e.cursorShown = true;
}

void hideCursor(LineEdit& e)
{
    if (!e.cursorShown) return;
    xorMark(e.shownAt);
    e.cursorShown = false;
}

void drawLine(LineEdit& e)
{
    hideCursor(e);
    const EntryDrawing drawing;
    pc::setFillStyle(pc::solidFill, background());
    pc::bar(e.x, e.y - kLineHeight / 2 - 1, e.x + e.width * kCharWidth - 1, e.y + kLineHeight / 2);
    pc::setColor(foreground());
    pc::setTextJustify(pc::leftText, pc::centreText);
    pc::outTextXY(e.x, e.y, e.text);
}

int length(const LineEdit& e) { return int(e.text.size()); }

enum class EditOutcome { stay, accept, cancel, previousLine, nextLine };

// One key on the line. multiLine: the text entry's rules (Up, Down, Right appending, no F10, no replacing
// on the first key).
EditOutcome applyKey(LineEdit& e, const InputState& in, bool multiLine, std::string_view preset, std::string_view help)
{
    if (!in.extended && in.key >= kFirstPrintable && in.key <= kLastPrintable) {
        if (e.firstKey && !multiLine) {
            e.text.clear();
            e.pos = 1;
        }
        e.firstKey = false;
        const char c = char(in.key);
        if (e.insert || e.pos == length(e) + 1) {
            e.text.insert(size_t(e.pos - 1), 1, c);
            if (length(e) > e.width) e.text.resize(size_t(e.width));
        } else {
            e.text[size_t(e.pos - 1)] = c;
        }
        e.pos = std::min(e.pos + 1, e.width);
        return EditOutcome::stay;
    }
    e.firstKey = false;
    if (!in.extended) {
        switch (in.key) {
        case kKeyBackspace:
            if (!e.text.empty()) {
                e.pos = std::max(e.pos - 1, 1);
                if (e.pos <= length(e)) e.text.erase(size_t(e.pos - 1), 1);
            }
            return EditOutcome::stay;
        case kKeyEnter: return multiLine ? EditOutcome::nextLine : EditOutcome::accept;
        case kKeyEsc: return EditOutcome::cancel;
        default: return EditOutcome::stay;
        }
    }
    switch (in.key) {
    case kKeyDel:
        if (e.pos <= length(e)) e.text.erase(size_t(e.pos - 1), 1);
        break;
    case kKeyCtrlEnd:
        if (e.pos - 1 < length(e)) e.text.resize(size_t(e.pos - 1));
        break;
    case kKeyLeft: e.pos = std::max(e.pos - 1, 1); break;
    case kKeyRight:
        if (multiLine && e.pos == length(e) + 1 && length(e) < e.width) e.text += ' ';
        e.pos = std::min({e.pos + 1, e.width, length(e) + 1});
        break;
    case kKeyHome: e.pos = 1; break;
    case kKeyEnd: e.pos = std::min(length(e) + 1, e.width); break;
    case kKeyIns: e.insert = !e.insert; break;
    case kKeyF10:
        if (!multiLine) {
            e.text = std::string(preset);
            e.pos = 1;
        }
        break;
    case kKeyF1: showHelp(help); break;
    case kKeyUp:
        if (multiLine) return EditOutcome::previousLine;
        break;
    case kKeyDown:
        if (multiLine) return EditOutcome::nextLine;
        break;
    default: break;
    }
    return EditOutcome::stay;
}

// The preset as the entry starts with it: at most 70 characters and no trailing blanks, though a text of
// blanks keeps one; then no longer than the field.
std::string startingText(std::string_view preset, int width)
{
    std::string text(preset.substr(0, std::min(preset.size(), kMessageLength)));
    const size_t end = text.find_last_not_of(' ');
    text.resize(end == std::string::npos ? std::min<size_t>(text.size(), 1) : end + 1);
    if (int(text.size()) > width) text.resize(size_t(width));
    return text;
}

std::string_view trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// The number entries' window: the title over a one-row grid, the hint in a footer, then the entry on the
// grid's field, asked again until accept says the text is good.
template <class Accept>
bool numberEntry(std::string_view title, std::string_view hint, int entryWidth, std::string preset, Accept accept)
{
    const int width = std::min<int>(kWidestField, int(std::max({title.size(), hint.size(), size_t(entryWidth)})));
    Window w;
    layoutWindow(w, kNumberEntryAt.x, kNumberEntryAt.y + areaHeight(1, kDefaultAreaStyle.rowSpacing), 1, 1, width,
                 kDefaultWindowStyle);
    addTitleArea(w, 1, kDefaultAreaStyle);
    if (!hint.empty()) addFooterArea(w, 1, kDefaultAreaStyle);
    openWindow(w);
    drawWindow(w);
    writeTitle(w, 1, kJustifyCentre, title);
    if (!hint.empty()) writeFooter(w, 1, kJustifyLeft, hint);
    const FieldPlace f = fieldPlace(w, 1);
    bool accepted = false;
    for (;;) {
        EditResult r = editLine(f.x, f.y, entryWidth, preset);
        if (r.cancelled) break;
        if (accept(r.text)) {
            accepted = true;
            break;
        }
        // The user corrects what was typed rather than starting again.
        preset = r.text;
    }
    closeWindow(w);
    return accepted;
}

} // namespace

void openMessageWindow(Window& w, const WindowPosition& at, int rows, int width)
{
    layoutWindow(w, at.x, at.y, rows, 1, std::clamp(width, 1, kWidestField), kMessageWindowStyle);
    openWindow(w);
    drawWindow(w);
}

void messageBox(const WindowPosition& at, std::string_view text)
{
    text = text.substr(0, std::min(text.size(), kMessageLength));
    Window w;
    openMessageWindow(w, at, 3, int(text.size()));
    writeField(w, 2, kJustifyLeft, text);
    waitKey();
    closeWindow(w);
}

void messageBox(const WindowPosition& at, std::string_view text, std::string_view detail)
{
    text = text.substr(0, std::min(text.size(), kMessageLength));
    detail = detail.substr(0, std::min(detail.size(), kMessageLength));
    Window w;
    openMessageWindow(w, at, 4, int(std::max(text.size(), detail.size())));
    writeField(w, 2, kJustifyLeft, text);
    writeField(w, 3, kJustifyLeft, detail);
    waitKey();
    closeWindow(w);
}

bool askYesNo(const WindowPosition& at, std::string_view text)
{
    text = text.substr(0, std::min(text.size(), kMessageLength));
    Window w;
    openMessageWindow(w, at, 3, int(text.size()));
    writeField(w, 2, kJustifyLeft, text);
    // A place of its own for this question only, near the box's lower right corner.
    WindowPosition near{int16_t(w.x + w.frameWidth - 1 - kYesNoFromRight), int16_t(w.y + w.frameHeight - 1 - kLineHeight)};
    bool yes = false, no = false;
    while (!yes && !no) {
        const PopupChoice c = popupAnswer(near, 1, kYesNo, "YES/NO");
        yes = !c.cancelled && c.index == 1;
        no = c.cancelled || c.index == 2;
    }
    closeWindow(w);
    discardInput();
    return yes;
}

EditResult editLine(int x, int y, int width, std::string_view preset, std::string_view helpTopic)
{
    width = std::clamp(width, 1, kWidestField);
    const std::string start = startingText(preset, width);
    LineEdit e = lineAt(x, y, width, start);
    drawLine(e);
    showCursor(e);
    EditResult result;
    for (;;) {
        waitKey();
        const EditOutcome o = applyKey(e, inputState, false, start, helpTopic);
        if (o == EditOutcome::accept) {
            result.text = e.text;
            break;
        }
        if (o == EditOutcome::cancel) {
            result = {std::string(preset.substr(0, std::min(preset.size(), kMessageLength))), true};
            break;
        }
        drawLine(e);
        showCursor(e);
    }
    hideCursor(e);
    discardInput();
    return result;
}

void editText(int x, int y, int width, std::vector<std::string>& lines)
{
    if (lines.empty()) return;
    width = std::clamp(width, 1, int(kTextLineLength));
    for (std::string& line : lines)
        if (int(line.size()) > width) line.resize(size_t(width));
    size_t current = 0;
    LineEdit e = lineAt(x, y, width, lines[0]);
    e.firstKey = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        LineEdit shown = lineAt(x, y + int(i) * kTextLinePitch, width, lines[i]);
        drawLine(shown);
    }
    showCursor(e);
    for (;;) {
        waitKey();
        const EditOutcome o = applyKey(e, inputState, true, {}, kHelpGetText);
        lines[current] = e.text;
        if (o == EditOutcome::cancel) break;
        size_t next = current;
        if (o == EditOutcome::nextLine && current + 1 < lines.size()) next = current + 1;
        if (o == EditOutcome::previousLine && current > 0) next = current - 1;
        drawLine(e);
        if (next != current) {
            current = next;
            e.y = y + int(current) * kTextLinePitch;
            e.text = lines[current];
            e.pos = std::min(e.pos, length(e) + 1);
        }
        showCursor(e);
    }
    hideCursor(e);
    discardInput();
}

std::string fixedText(double value, int decimals)
{
    decimals = std::clamp(decimals, 0, 10);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text(buffer);
    // A value that rounds to zero is written without a sign.
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
}

bool readWholeNumber(std::string_view text, int64_t& value)
{
    text = trimmed(text);
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        if (v > (INT64_MAX - 9) / 10) return false; // far beyond any limit an entry offers
        v = v * 10 + (text[i] - '0');
    }
    value = negative ? -v : v;
    return true;
}

bool readRealNumber(std::string_view text, double& value)
{
    text = trimmed(text);
    size_t i = 0;
    auto digits = [&] {
        const size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i - from;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    if (i != text.size()) return false;
    const double v = std::strtod(std::string(text).c_str(), nullptr);
    if (!std::isfinite(v)) return false;
    value = v;
    return true;
}

int32_t askInteger(std::string_view prompt, std::string_view hint, int32_t min, int32_t max, int32_t current)
{
    const std::string title = std::string(prompt) + "  (" + std::to_string(min) + " ... " + std::to_string(max) + ")";
    int32_t result = current;
    numberEntry(title, hint, kIntegerEntryWidth, std::to_string(current), [&](const std::string& text) {
        int64_t v = 0;
        if (!readWholeNumber(text, v) || v < min || v > max) return false;
        result = int32_t(v);
        return true;
    });
    return result;
}

double askReal(std::string_view prompt, double min, double max, int decimals, double current)
{
    const std::string title =
        std::string(prompt) + " (" + fixedText(min, decimals) + "..." + fixedText(max, decimals) + ")";
    double result = current;
    numberEntry(title, {}, kRealEntryWidth, fixedText(current, decimals), [&](const std::string& text) {
        double v = 0;
        if (!readRealNumber(text, v) || !(v >= min && v <= max)) return false;
        result = v;
        return true;
    });
    return result;
}

} // namespace kv
