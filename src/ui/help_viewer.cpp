// The help viewer: reads a topic's page positions from the help index and pages through the help text.
#include "ui/help_viewer.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/dos.h"
#include "ui/dos_reader.h"
#include "ui/dialogs.h"
#include "screen/input.h"
#include "ui/window.h"
#include "model/preferences.h"

namespace kv {

namespace {

constexpr size_t kLongestIndexLine = 255;  // characters of an index line that count
constexpr size_t kLongestHelpLine = 255;   // characters of a help text line kept while reading
constexpr uint8_t kFormFeed = 0x0C;

// Page entries 1 … 40 of a topic; entry 41 stays 0 so that "is there a next page" needs no bounds check.
using PageTable = std::array<uint32_t, kHelpMaxPages + 2>;

std::string helpPath(std::string_view file) { return preferences.programDirectory + std::string(file); }

void reportMissing(std::string_view file)
{
    messageBox(kDialogAt30x30, "Help file (" + helpPath(file) + ") not found (use SETTINGS).");
}

// A page position: decimal digits (blanks before them allowed), at most 2^31 - 1. False for anything else.
bool readPosition(std::string_view text, uint32_t& value)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i == text.size()) return false;
    uint64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + uint64_t(text[i] - '0');
        if (v > 0x7FFFFFFF) return false;
    }
    value = uint32_t(v);
    return true;
}

// Fills the page table from every index line of the topic; false when no line names it.
bool readIndex(DosReader& index, std::string_view topic, PageTable& pages)
{
    std::string line;
    if (!index.readLine(line, kLongestIndexLine)) return false; // the header
    bool found = false;
    while (index.readLine(line, kLongestIndexLine) && !line.empty()) {
        const size_t keyEnd = line.find(',');
        if (keyEnd == std::string::npos || std::string_view(line).substr(0, keyEnd + 1) != topic) continue;
        found = true;
        size_t from = keyEnd + 1;
        for (int n = 1; n <= kHelpMaxPages; ++n) {
            const size_t comma = line.find(',', from);
            if (comma == std::string::npos) break; // a number without its comma is not taken
            uint32_t position = 0;
            if (readPosition(std::string_view(line).substr(from, comma - from), position)) pages[size_t(n)] = position;
            from = comma + 1;
        }
    }
    return found;
}

// What the window shows of the current page. A page without a title of its own shows that of the page
// before it; since pages are reached one after the other, every earlier page's title is known by then.
struct HelpPage {
    std::string title;
    std::array<std::string, kHelpLines> lines;
    std::array<std::string, kHelpMaxPages + 1> titleOf; // the title shown on each page read so far
};

std::string_view footerText(int page, bool nextExists)
{
    if (page == 1) return nextExists ? "     PgDn (Esc=exit)" : "          (Esc=exit)";
    return nextExists ? "PgUp/PgDn (Esc=exit)" : "     PgUp (Esc=exit)";
}

// Reads the page at the reader's position up to its form-feed line (or the end of the file) and shows it.
void showPage(Window& w, DosReader& text, HelpPage& page, int number, bool nextExists)
{
    page.title = page.titleOf[size_t(number - 1)];
    std::string line;
    for (int n = 1; text.readLine(line, kLongestHelpLine); ++n) {
        if (!line.empty() && uint8_t(line[0]) == kFormFeed) break;
        if (line.size() > size_t(kHelpLineWidth)) line.resize(size_t(kHelpLineWidth));
        if (n == 1) {
            if (!line.empty()) page.title = line;
        } else if (n - 1 <= kHelpLines) {
            page.lines[size_t(n - 2)] = line;
        }
    }
    page.titleOf[size_t(number)] = page.title;
    writeTitle(w, 1, kJustifyLeft, page.title);
    for (int i = 0; i < kHelpLines; ++i) writeField(w, i + 1, kJustifyLeft, page.lines[size_t(i)]);
    writeFooter(w, 1, kJustifyRight, footerText(number, nextExists));
    for (std::string& l : page.lines) l.clear();
}

void pager(Window& w, DosReader& text, const PageTable& pages)
{
    if (pages[1] == 0) return;
    HelpPage page;
    int current = 1, onScreen = 0;
    text.seek(pages[1]);
    for (;;) {
        if (current != onScreen) {
            showPage(w, text, page, current, pages[size_t(current + 1)] != 0);
            onScreen = current;
        }
        waitKey();
        // Codes compared without the extended flag, so H, I, P and Q page as the cursor keys do.
        const uint8_t key = inputState.key;
        if (key == kKeyEnter || key == kKeySpace || key == kKeyEsc) return;
        int wanted = current;
        if (key == kKeyUp || key == kKeyPgUp) wanted = current - 1;
        else if (key == kKeyDown || key == kKeyPgDn) wanted = current + 1;
        else continue;
        wanted = std::clamp(wanted, 1, kHelpMaxPages);
        while (pages[size_t(wanted)] == 0) --wanted;
        current = wanted;
        if (current != onScreen) text.seek(pages[size_t(current)]);
    }
}

} // namespace

namespace {

void helpOnTopic(std::string_view topic)
{
    PageTable pages{};
    {
        DosReader index;
        if (index.open(helpPath(kHelpIndexFile)) != pc::kDosOk) {
            reportMissing(kHelpIndexFile);
            return;
        }
        if (!readIndex(index, topic, pages)) {
            const std::string_view name = topic.substr(0, topic.find(','));
            messageBox(kDialogAt30x30, "No help on " + std::string(name) + " in " + helpPath(kHelpIndexFile) + ".");
            return;
        }
    }
    DosReader text;
    if (text.open(helpPath(kHelpTextFile)) != pc::kDosOk) {
        reportMissing(kHelpTextFile);
        return;
    }
    Window w;
    layoutWindow(w, 30, 10, kHelpLines, 1, kHelpLineWidth, kDefaultWindowStyle);
    addTitleArea(w, 1, kDefaultAreaStyle);
    addFooterArea(w, 1, kDefaultAreaStyle);
    openWindow(w);
    drawWindow(w);
    pager(w, text, pages);
    closeWindow(w);
}

} // namespace

void showHelp(std::string_view topic)
{
    helpOnTopic(topic);
    discardInput();
}

} // namespace kv
