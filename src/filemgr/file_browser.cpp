// The file browsers: the windows, their drawing and the keys.
#include "filemgr/file_browser.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "filemgr/directory_listing.h"
#include "filemgr/file_operations.h"
#include "files/file_io.h"
#include "files/settings_files.h"
#include "model/device_record.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/mouse.h"
#include "screen/input.h"
#include "screen/mouse_cursor.h"
#include "ui/dialogs.h"
#include "ui/help_viewer.h"
#include "ui/window.h"

namespace kv {

namespace {

constexpr int kGridRows = 6, kGridColumns = 4, kCellWidth = 13;
constexpr int kSettingsRows = 12, kSettingsRowWidth = 52;
constexpr int kDescriptionWidth = 60;
constexpr std::string_view kHelpTopic = "{DIR},";
constexpr std::string_view kAcceptLine = "F1: Help  Enter: Accept  Esc: Exit";
constexpr std::string_view kOperationsLine = "F2:Info F3:View F4:Delete F5:Rename F6:Copy F7:Mask";
constexpr std::string_view kSettingsTitle = "STANDARD SETTINGS";
constexpr std::string_view kSettingsUse = "USE: \x18 \x19 Enter: Accept";
constexpr std::string_view kDescriptionTitle = "Description of this measurement setting";
constexpr std::string_view kChangeRefused = "Change directory is not possible.";
constexpr std::string_view kListingCut = "This directory holds more entries than a listing.";
constexpr std::string_view kUnreadable = "This directory can not be read.";
constexpr uint8_t kKeyF2 = 0x3C, kKeyF3 = 0x3D, kKeyF4 = 0x3E, kKeyF5 = 0x3F, kKeyF6 = 0x40, kKeyF7 = 0x41;
// Mickeys per 8 pixels while a browser is open, and as the rest of the program has them.
constexpr int kBrowserMickeys = 64, kBrowserHerculesMickeys = 2, kNormalMickeys = 8, kNormalHerculesMickeys = 2;

enum class BrowserKind { files, settings };

// The mouse moves the cursor from entry to entry at a slower pace while a browser is open.
class SlowMouse {
public:
    SlowMouse() { set(kBrowserMickeys, kBrowserHerculesMickeys); }
    ~SlowMouse() { set(kNormalMickeys, kNormalHerculesMickeys); }
    SlowMouse(const SlowMouse&) = delete;
    SlowMouse& operator=(const SlowMouse&) = delete;

private:
    static void set(int ratio, int herculesRatio)
    {
        if (!mouseState.present) return;
        const int r = mouseUnitsPerPixel() == 8 ? herculesRatio : ratio;
        pc::mouseMickeyRatio(r, r);
    }
};

struct Browser {
    BrowserKind kind = BrowserKind::files;
    DirectoryListing listing;
    Window list;        // the grid of names, or the rows of descriptions
    Window description; // settings browser: the TEXT FOR SETTINGS of the selected file
    int pageEntries = 0;
    int rowEntries = 0;
};

// The last characters of text that fit in width characters, "..." in front when cut.
std::string fitted(const std::string& text, size_t width)
{
    if (text.size() <= width) return text;
    return "..." + text.substr(text.size() - (width - 3));
}

std::string padded(std::string text, size_t width)
{
    text.resize(std::max(text.size(), width), ' ');
    return text;
}

// The TEXT FOR SETTINGS lines of a settings file; blank for any other file.
std::array<std::string, 3> settingsText(const std::string& path)
{
    std::array<std::string, 3> lines;
    std::vector<uint8_t> bytes;
    if (path.empty() || readWholeFile(path, kSettingsFileSize, bytes) != pc::kDosOk || bytes.size() != kSettingsFileSize) return lines;
    RecordImage image{};
    std::copy_n(bytes.begin(), kRecordSize, image.begin());
    const DeviceRecord first = readRecordImage(image);
    for (int i = 1; i <= 3; ++i) lines[size_t(i - 1)] = first.settingsText[i].text();
    return lines;
}

RecordSource sourceFor(const Browser& b, int index)
{
    if (b.kind == BrowserKind::settings) return RecordSource::settingsFile;
    return upperCase(entryPath(b.listing, index)).ends_with(kSettingsExtension) ? RecordSource::settingsFile : RecordSource::companion;
}

std::string cellText(const Browser& b, int index)
{
    if (index < 1 || index > int(b.listing.entries.size())) return {};
    const DirectoryEntry& e = b.listing.entries[size_t(index - 1)];
    if (b.kind == BrowserKind::files) return isDirectory(e) ? e.name + "\\" : e.name;
    return padded(b.listing.descriptions[size_t(index - 1)], kDescriptionLength) + "  " + e.name;
}

int fieldOfCursor(const Browser& b) { return b.listing.cursor - b.listing.firstShown + 1; }

void drawDescription(Browser& b)
{
    if (b.kind != BrowserKind::settings) return;
    const std::array<std::string, 3> lines = settingsText(entryPath(b.listing, b.listing.cursor));
    for (int i = 1; i <= 3; ++i) writeField(b.description, i, kJustifyLeft, lines[size_t(i - 1)]);
}

void drawTitle(Browser& b)
{
    if (b.kind != BrowserKind::files) return;
    const size_t width = size_t(titlePlace(b.list, 1).width / kCharWidth);
    writeTitle(b.list, 1, kJustifyLeft, fitted(b.listing.directory + b.listing.mask, width));
}

// The whole page: every cell, empty ones cleared, and the cursor's bar.
void drawPage(Browser& b)
{
    for (int field = 1; field <= b.pageEntries; ++field) writeField(b.list, field, kJustifyLeft, cellText(b, b.listing.firstShown + field - 1));
    if (!b.listing.entries.empty()) invertField(b.list, fieldOfCursor(b));
    drawDescription(b);
}

void openBrowserWindows(Browser& b)
{
    const bool small = pc::getMaxY() < 300;
    const WindowStyle style{int16_t(small ? 0 : 1), 0, 1, 0};
    if (b.kind == BrowserKind::files) {
        b.pageEntries = kGridRows * kGridColumns;
        b.rowEntries = kGridColumns;
        layoutWindow(b.list, 20, 50, kGridRows, kGridColumns, kCellWidth, style);
        addTitleArea(b.list, 2, kDefaultAreaStyle);
        addFooterArea(b.list, 1, kDefaultAreaStyle);
        openWindow(b.list);
        drawWindow(b.list);
        writeTitle(b.list, 2, kJustifyLeft, kAcceptLine);
        writeFooter(b.list, 1, kJustifyLeft, kOperationsLine);
        return;
    }
    // On a screen of 200 lines both windows fit one above the other only without the list's footer line.
    b.pageEntries = kSettingsRows;
    b.rowEntries = 1;
    const int titleHeight = areaHeight(2, kDefaultAreaStyle.rowSpacing);
    layoutWindow(b.list, 20, small ? titleHeight : titleHeight + 12, kSettingsRows, 1, kSettingsRowWidth, style);
    addTitleArea(b.list, 2, kDefaultAreaStyle);
    if (!small) addFooterArea(b.list, 1, kDefaultAreaStyle);
    openWindow(b.list);
    drawWindow(b.list);
    writeTitle(b.list, 1, kJustifyCentre, kSettingsTitle);
    writeTitle(b.list, 2, kJustifyCentre, kSettingsUse);
    if (!small) writeFooter(b.list, 1, kJustifyLeft, kOperationsLine);
    const int gap = small ? 0 : 4;
    layoutWindow(b.description, 20, b.list.y + b.list.frameHeight + areaHeight(1, kDefaultAreaStyle.rowSpacing) + gap, 3, 1,
                 kDescriptionWidth, style);
    addTitleArea(b.description, 1, kDefaultAreaStyle);
    openWindow(b.description);
    drawWindow(b.description);
    writeTitle(b.description, 1, kJustifyLeft, kDescriptionTitle);
}

void closeBrowserWindows(Browser& b)
{
    if (b.description.open) closeWindow(b.description);
    closeWindow(b.list);
}

// The listing built again from the disk; the cursor goes back as near to where it was as the listing allows.
void rebuild(Browser& b, bool keepCursor)
{
    const int cursor = b.listing.cursor;
    if (b.kind == BrowserKind::files) buildFileListing(b.listing);
    else buildSettingsListing(b.listing);
    if (keepCursor) moveCursor(b.listing, cursor, b.pageEntries, b.rowEntries);
    drawTitle(b);
    drawPage(b);
    // Said once for a directory or mask, not again after every operation in it.
    if (b.listing.unreadable && !keepCursor) messageBox(kDialogAt30x30, kUnreadable, "Listing is not possible.");
    if (b.listing.cut && !keepCursor)
        messageBox(kDialogAt30x30, kListingCut, "Only the first " + std::to_string(kListingCapacity) + " are listed.");
}

// Moves the cursor and shows it: the page again when it moved, else only the bar.
void moveTo(Browser& b, int wanted)
{
    if (b.listing.entries.empty()) return;
    const int before = fieldOfCursor(b);
    if (moveCursor(b.listing, wanted, b.pageEntries, b.rowEntries)) {
        drawPage(b);
        return;
    }
    if (b.listing.cursor == b.listing.previousCursor) return;
    invertField(b.list, before);
    invertField(b.list, fieldOfCursor(b));
    drawDescription(b);
}

// A typed character: the file browser jumps to the next name that begins with it, the settings browser
// collects up to two letters or digits and jumps to the next description that begins with them.
void typeAhead(Browser& b, char c)
{
    if (b.kind == BrowserKind::files) {
        if (int to = findNextStartingWith(b.listing, entryNames(b.listing), std::string(1, c)); to != 0) moveTo(b, to);
        return;
    }
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) return;
    std::string& prefix = b.listing.prefix;
    if (prefix.size() >= kPrefixLength) prefix.clear();
    prefix += char(std::toupper(static_cast<unsigned char>(c)));
    // The second letter narrows the search from the entry the first one found, which may already fit.
    DirectoryListing from = b.listing;
    if (prefix.size() > 1) from.cursor = from.cursor == 1 ? int(from.entries.size()) : from.cursor - 1;
    if (int to = findNextStartingWith(from, b.listing.descriptions, prefix); to != 0) moveTo(b, to);
}

FileChoice browse(BrowserKind kind, std::string_view directory, std::string_view mask, bool maskFirst)
{
    DirectoryKeeper keeper; // the process's directory is the same on every way out
    SlowMouse slowMouse;
    Browser b;
    b.kind = kind;
    setListingPlace(b.listing, directory, mask);
    openBrowserWindows(b);
    if (maskFirst) enterMask(b.listing);
    rebuild(b, false);
    FileChoice choice;
    for (;;) {
        waitKey();
        const InputState key = inputState;
        const int count = int(b.listing.entries.size());
        const int cursor = b.listing.cursor;
        const bool onEntry = count > 0;
        if (key.extended) b.listing.prefix.clear();
        if (!key.extended && key.key == kKeyEsc) break;
        if (!key.extended && key.key == kKeyEnter) {
            if (!onEntry) continue;
            const DirectoryEntry& e = b.listing.entries[size_t(cursor - 1)];
            if (!isDirectory(e)) {
                choice = {entryPath(b.listing, cursor), false};
                break;
            }
            switch (changeListingDirectory(b.listing, b.listing.directory + e.name)) {
            case DirectoryChange::changed: rebuild(b, false); break;
            case DirectoryChange::notEntered: messageBox(kDialogAt30x30, kChangeRefused, e.name + " can not be entered."); break;
            case DirectoryChange::tooLong:
                messageBox(kDialogAt30x30, kChangeRefused,
                           "Its full path would be longer than " + std::to_string(kBrowserPathLength) + " characters.");
                break;
            }
            continue;
        }
        if (!key.extended) {
            if (key.key > ' ' && key.key < 0x7F) typeAhead(b, char(key.key));
            continue;
        }
        const RecordSource source = sourceFor(b, cursor);
        switch (key.key) {
        case kKeyF1: showHelp(kHelpTopic); break;
        case kKeyF2: if (onEntry) showFileInformation(b.listing, cursor, source); break;
        case kKeyF3: if (onEntry) viewAsText(b.listing, cursor, source); break;
        case kKeyF4: if (onEntry && deleteEntry(b.listing, cursor)) rebuild(b, true); break;
        case kKeyF5: if (onEntry && renameEntry(b.listing, cursor)) rebuild(b, true); break;
        case kKeyF6: if (onEntry && copyEntry(b.listing, cursor)) rebuild(b, true); break;
        case kKeyF7: if (enterMask(b.listing)) rebuild(b, false); break;
        case kKeyHome: moveTo(b, 1); break;
        case kKeyEnd: moveTo(b, count); break;
        case kKeyUp: moveTo(b, cursor - b.rowEntries); break;
        case kKeyDown: moveTo(b, cursor + b.rowEntries); break;
        case kKeyLeft: moveTo(b, cursor - 1); break;
        case kKeyRight: moveTo(b, cursor + 1); break;
        default: break;
        }
    }
    closeBrowserWindows(b);
    discardInput();
    return choice;
}

} // namespace

FileChoice fileBrowser(std::string_view mask, bool maskFirst)
{
    return browse(BrowserKind::files, directoryPart(mask), namePart(mask), maskFirst);
}

FileChoice settingsBrowser(std::string_view directory, std::string_view mask, bool maskFirst)
{
    FileChoice choice = browse(BrowserKind::settings, directory, mask, maskFirst);
    if (!choice.cancelled && upperCase(namePart(choice.path)) == kQuitSettings) pc::halt(1);
    return choice;
}

} // namespace kv
