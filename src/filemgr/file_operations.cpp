// The browsers' file operations: information, text view, delete, rename, copy and the mask entry.
#include "filemgr/file_operations.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "files/file_io.h"
#include "files/file_name_entry.h"
#include "model/device_record.h"
#include "model/preferences.h"
#include "platform/dos.h"
#include "platform/graph.h"
#include "screen/input.h"
#include "ui/dialogs.h"
#include "ui/window.h"

namespace kv {

namespace {

constexpr std::string_view kDeleteRefused = "Delete is not possible.";
constexpr std::string_view kDeleteDirectoryRefused = "Delete directory is not possible.";
constexpr std::string_view kRenameRefused = "Rename is not possible.";
constexpr std::string_view kCopyRefused = "Copy is not possible.";
constexpr std::string_view kViewRefused = "View is not possible.";
constexpr std::string_view kViewFooter = "F2: File-info  PgDn: Next page  Home: First page  Enter: Exit";
constexpr std::string_view kCommentHeading = "------- FILE COMMENT TEXT -------";
// Both the file and its device settings file are read whole into memory before anything is
// written, so each may be up to 67,108,864 bytes; the refusal message prints kLargestCopy >> 20,
// which is 64.
constexpr uint32_t kLargestCopy = 64u << 20; // bytes a copy holds in memory at once
constexpr int kInformationWidth = 62;
constexpr int kViewWidth = 76;
constexpr uint8_t kKeyF2 = 0x3C;
// Bytes per DOS read in TextReader, and the size of its buffer.
constexpr uint16_t kReadChunk = 512;

// Indexed by kind - 1 for kinds 1 to 5 in fileInformation, so kind 3 gives "SPECTRUM".
const char* const kDeviceNames[] = {"LIVE", "HOLD", "SPECTRUM", "VOLT", "TRANSIENT"};

// Pads only values below 10, so 7 gives "07" and 12 gives "12".
std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

std::string dateText(pc::DosFileTime stamp)
{
    // The packed DOS date holds the day in bits 0-4, the month in bits 5-8 and the years since
    // 1980 in bits 9-15. Only the last two digits are shown, so a year field of 20 gives 2000,
    // printed "00".
    const int day = stamp.date & 31, month = (stamp.date >> 5) & 15, year = (1980 + (stamp.date >> 9)) % 100;
    // A dateFormat of 0 gives day-month-year; any other value gives month-day-year.
    if (preferences.dateFormat == 0) return twoDigits(day) + "-" + twoDigits(month) + "-" + twoDigits(year);
    return twoDigits(month) + "-" + twoDigits(day) + "-" + twoDigits(year);
}

std::string timeText(pc::DosFileTime stamp)
{
    // The packed DOS time holds the hour in bits 11-15, the minute in bits 5-10 and half the
    // seconds in bits 0-4. Seconds are therefore always even, and the hour is not padded, as in
    // "9:05:08".
    return std::to_string(stamp.time >> 11) + ":" + twoDigits((stamp.time >> 5) & 63) + ":" + twoDigits((stamp.time & 31) * 2);
}

// The first record of a file that holds at least one whole record.
bool readFirstRecord(const std::string& path, DeviceRecord& record)
{
    uint16_t handle = 0;
    if (pc::dos().open(path, pc::DosOpenMode::read, handle) != pc::kDosOk) return false;
    RecordImage image{};
    uint32_t at = 0;
    // done starts at 1 so that the first read happens. A read returning 0 bytes (end of file) ends
    // the loop, and a failed read breaks out of it; either way the handle is closed below.
    for (uint16_t done = 1; at < kRecordSize && done != 0; at += done)
        if (pc::dos().read(handle, image.data() + at, uint16_t(kRecordSize - at), done) != pc::kDosOk) break;
    pc::dos().close(handle);
    // A file shorter than one record gives false and leaves record untouched.
    if (at < kRecordSize) return false;
    record = readRecordImage(image);
    return true;
}

// The date and time DOS keeps for a file, when it can be found.
bool stampOf(const std::string& path, pc::DosFileTime& stamp)
{
    pc::DosFindData found;
    // Only the first match's stamp is taken; a path that finds nothing gives false.
    if (pc::dos().findFirst(path, pc::kAttrArchive, found) != pc::kDosOk) return false;
    stamp = found.stamp;
    return true;
}

// Why DOS refused a rename or removal, in a few words for the second line of the message.
std::string refusalReason(uint16_t result)
{
    switch (result) {
    case pc::kDosFileNotFound: return "The file is not there any more.";
    case pc::kDosPathNotFound: return "That directory does not exist.";
    case pc::kDosAccessDenied: return "The name is taken, or the entry is read-only or not empty.";
    case pc::kDosRemoveCurrentDirectory: return "It is the current directory.";
    case pc::kDosNotSameDevice: return "Not across drives: copy the file, then delete it.";
    // Codes not listed are shown by number, so the user still gets a reason.
    default: return "DOS error " + std::to_string(result) + ".";
    }
}

// Compares the two texts after upper-casing, so only letter case is ignored; no other path
// normalisation is done here.
bool samePath(std::string_view a, std::string_view b) { return upperCase(std::string(a)) == upperCase(std::string(b)); }

// A name entered for a rename or copy: relative names start in the listing's directory. Empty when
// cancelled or left empty.
std::string enterTarget(const DirectoryListing& listing, const DirectoryEntry& entry, std::string_view syntax)
{
    DirectoryKeeper keeper;
    // If the listing's directory cannot be entered, no name is asked for and an empty result means
    // "do nothing" to the callers.
    if (!keeper.change(withoutClosingBackslash(listing.directory))) return {};
    // The entry's own name is the starting text, so a rename or copy begins from the current name.
    const FileNameEntry e = enterFileName(entry.name, kNameWithOrWithoutExtension, syntax, NameUse::write);
    return e.cancelled ? std::string() : e.path;
}

const DirectoryEntry* entryAt(const DirectoryListing& listing, int index)
{
    // Indexes are 1-based: index 1 gives entries[0], while 0 or anything past the last entry gives
    // nullptr, which every operation treats as "nothing to do".
    if (index < 1 || index > int(listing.entries.size())) return nullptr;
    return &listing.entries[size_t(index - 1)];
}

// Lines of a file read through DOS a chunk at a time.
class TextReader {
public:
    // When the open fails, open_ stays false, next() returns -1 at once and readLine reports end
    // of file.
    explicit TextReader(const std::string& path) { open_ = pc::dos().open(path, pc::DosOpenMode::read, handle_) == pc::kDosOk; }
    ~TextReader()
    {
        if (open_) pc::dos().close(handle_);
    }
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;
    bool opened() const { return open_; }
    // The next line without its line end, tabs spread to the next multiple of 8 and cut to width; false at
    // the end of the file.
    bool readLine(std::string& line, size_t width)
    {
        line.clear();
        bool any = false;
        // Every byte read sets any, including a lone '\n'. An empty line therefore still returns
        // true, and only end of file with nothing read returns false.
        for (int b; (b = next()) >= 0;) {
            any = true;
            if (b == '\n') break;
            // '\r' is dropped wherever it appears. Bytes beyond width are still consumed up to the
            // '\n', so an overlong line is cut rather than wrapped onto the next row.
            if (b == '\r' || line.size() >= width) continue;
            // A tab pads to the next multiple of 8 without passing width. At size 10 it adds 8 - 2
            // = 6 spaces; at size 74 with width 76 it adds min(2, 6) = 2.
            if (b == '\t') line.append(std::min(width - line.size(), 8 - line.size() % 8), ' ');
            else line.push_back(char(b));
        }
        return any;
    }

private:
    int next()
    {
        // The buffer is refilled only when every byte in it has been handed out; a short read sets
        // filled_ below 512.
        if (used_ == filled_) {
            uint16_t done = 0;
            if (!open_ || ended_ || pc::dos().read(handle_, buffer_.data(), kReadChunk, done) != pc::kDosOk || done == 0) {
                // ended_ sticks, so once a read fails or returns 0 bytes, no further DOS reads are
                // made.
                ended_ = true;
                return -1;
            }
            filled_ = done;
            used_ = 0;
        }
        return buffer_[used_++];
    }
    uint16_t handle_ = 0;
    bool open_ = false, ended_ = false;
    std::array<uint8_t, kReadChunk> buffer_{};
    uint16_t filled_ = 0, used_ = 0;
};

} // namespace

std::string companionOf(std::string_view path) { return withoutExtension(path) + std::string(kCompanionExtension); }

bool isDataFile(std::string_view path)
{
    // The name part is upper-cased before the test, so "x.dat" counts too; only the final
    // extension is tested.
    const std::string name = upperCase(namePart(path));
    return name.ends_with(kDataExtension);
}

FileInformation fileInformation(const DirectoryListing& listing, int index, RecordSource source)
{
    FileInformation info;
    const DirectoryEntry* entry = entryAt(listing, index);
    // An index outside the listing gives empty texts. Directory entries are not refused here; the
    // callers check for them.
    if (entry == nullptr) return info;
    const std::string path = entryPath(listing, index);
    DeviceRecord record;
    // A settings file is read as the record itself; otherwise the record comes from X.GEG beside
    // the entry.
    const bool read = readFirstRecord(source == RecordSource::settingsFile ? path : companionOf(path), record);
    // An unreadable record gives kind 0, which falls outside 1 to 5 and so drops the device part
    // of the line.
    const int kind = !read ? 0 : source == RecordSource::settingsFile ? record.savedCurrentDevice : record.storedKind;
    // Only the five devices have a name: a kind read from a foreign or damaged file leaves the line out.
    if (kind >= 1 && kind <= 5) info.deviceLine = "Device: " + std::string(kDeviceNames[kind - 1]) + "; ";
    // For example, kind 2 gives "Device: HOLD; Size:...", followed by the DOS date and time of the
    // entry.
    info.deviceLine += "Size:" + std::to_string(entry->size) + "; Date:" + dateText(entry->stamp) + "; Time:" + timeText(entry->stamp);
    if (read)
        for (int i = 1; i <= 3; ++i) info.comments[i - 1] = record.commentLines[i].text();
    return info;
}

void showFileInformation(const DirectoryListing& listing, int index, RecordSource source)
{
    const DirectoryEntry* entry = entryAt(listing, index);
    if (entry == nullptr || isDirectory(*entry)) return;
    const FileInformation info = fileInformation(listing, index, source);
    Window w;
    // Eight rows: the path on row 2, the device line on row 3, the heading on row 4 and the
    // comments on rows 5 to 7.
    openMessageWindow(w, kDialogAt30x30, 8, kInformationWidth);
    writeField(w, 2, kJustifyLeft, entryPath(listing, index));
    writeField(w, 3, kJustifyLeft, info.deviceLine);
    writeField(w, 4, kJustifyLeft, kCommentHeading);
    for (int i = 0; i < 3; ++i) writeField(w, 5 + i, kJustifyLeft, info.comments[i]);
    waitKey();
    closeWindow(w);
    discardInput();
}

void viewAsText(const DirectoryListing& listing, int index, RecordSource source)
{
    const DirectoryEntry* entry = entryAt(listing, index);
    if (entry == nullptr || isDirectory(*entry)) return;
    const std::string path = entryPath(listing, index);
    // The reader is held by pointer so that Home can replace it with a fresh one, which reopens
    // the file at its start; TextReader can be neither copied nor assigned.
    auto reader = std::make_unique<TextReader>(path);
    if (!reader->opened()) {
        messageBox(kDialogAt30x30, kViewRefused, entry->name + " can not be read.");
        return;
    }
    // As many rows as the screen holds below a title and above a footer, written 8 pixels apart.
    const int rows = std::max(4, (pc::getMaxY() + 1 - 46) / kLineHeight - 1);
    Window w;
    layoutWindow(w, 0, 20, rows, 1, kViewWidth, WindowStyle{0, 0, 1, 0});
    addTitleArea(w, 1, kDefaultAreaStyle);
    addFooterArea(w, 1, kDefaultAreaStyle);
    openWindow(w);
    drawWindow(w);
    writeTitle(w, 1, kJustifyLeft, path);
    writeFooter(w, 1, kJustifyRight, kViewFooter);
    bool showPage = true;
    for (;;) {
        if (showPage && reader->opened()) {
            std::string line;
            for (int row = 1; row <= rows; ++row) {
                // Past end of file the remaining rows are blanked, so a PgDn beyond the end shows
                // an empty page.
                if (!reader->readLine(line, size_t(kViewWidth))) line.clear();
                writeField(w, row, kJustifyLeft, line);
            }
        }
        // A page is drawn only on entry, on PgDn and on Home; other keys leave the screen as it
        // is.
        showPage = false;
        waitKey();
        const InputState key = inputState;
        if (key.key == kKeyEnter || key.key == kKeyEsc) break;
        // Apart from Enter and Esc, only extended keys act, so PgDn, Home and F2 are honoured only
        // as extended codes.
        if (!key.extended) continue;
        if (key.key == kKeyPgDn) {
            showPage = true;
        } else if (key.key == kKeyHome) {
            reader = std::make_unique<TextReader>(path);
            showPage = true;
        } else if (key.key == kKeyF2) {
            showFileInformation(listing, index, source);
        }
    }
    closeWindow(w);
    discardInput();
}

bool deleteEntry(const DirectoryListing& listing, int index)
{
    const DirectoryEntry* entry = entryAt(listing, index);
    if (entry == nullptr) return false;
    const std::string path = entryPath(listing, index);
    if (isDirectory(*entry)) {
        // Names ending in '.', the "." and ".." entries, are refused without a message.
        if (entry->name.ends_with('.')) return false;
        if (!askYesNo(kDialogAt30x30, "Directory " + entry->name + " delete ? (Y/N)")) return false;
        const uint16_t r = pc::dos().removeDirectory(path);
        if (r == pc::kDosOk) return true;
        messageBox(kDialogAt30x30, kDeleteDirectoryRefused, refusalReason(r));
        return false;
    }
    if (!askYesNo(kDialogAt30x30, "Delete " + path + " ? (Y/N) ")) return false;
    const uint16_t r = pc::dos().erase(path);
    if (r != pc::kDosOk) {
        // The data file stays, so its device settings file stays with it.
        messageBox(kDialogAt30x30, kDeleteRefused, refusalReason(r));
        return false;
    }
    // Only a .DAT file takes its companion with it. A companion that is already missing is not
    // reported; any other failure is reported, but the result stays true because the data file is
    // gone.
    if (isDataFile(path)) {
        const std::string companion = companionOf(path);
        const uint16_t c = pc::dos().erase(companion);
        // A data file without a record is no loss; a record left without its data file is named.
        if (c != pc::kDosOk && c != pc::kDosFileNotFound)
            messageBox(kDialogAt30x30, kDeleteRefused, companion + ": " + refusalReason(c));
    }
    return true;
}

bool renameEntry(const DirectoryListing& listing, int index)
{
    const DirectoryEntry* entry = entryAt(listing, index);
    if (entry == nullptr || isDirectory(*entry)) return false;
    const std::string from = entryPath(listing, index);
    const std::string to = enterTarget(listing, *entry, kSyntaxRename);
    // Renaming to the same name, in any letter case, does nothing and makes no DOS call.
    if (to.empty() || samePath(to, from)) return false;
    pc::Dos& dos = pc::dos();
    // The device settings file moves with its data file, or neither moves.
    const std::string companionFrom = companionOf(from), companionTo = companionOf(to);
    // X.DAT renamed to Y.DAT also moves X.GEG to Y.GEG. X.DAT renamed to X.TXT keeps the companion
    // name X.GEG, so pair is false and X.GEG stays put.
    const bool pair = isDataFile(from) && fileExists(companionFrom) && !samePath(companionFrom, companionTo);
    // Checked before anything moves. This refuses an existing Y.GEG, and also a new data name that
    // is itself the companion name, as in X.DAT renamed to Y.GEG.
    if (pair && (fileExists(companionTo) || samePath(to, companionTo))) {
        messageBox(kDialogAt30x30, kRenameRefused, companionTo + " is there already.");
        return false;
    }
    const uint16_t r = dos.rename(from, to);
    if (r != pc::kDosOk) {
        messageBox(kDialogAt30x30, kRenameRefused, refusalReason(r));
        return false;
    }
    if (pair) {
        if (const uint16_t c = dos.rename(companionFrom, companionTo); c != pc::kDosOk) {
            // When the companion cannot move, the data file is renamed back so that the pair stays
            // together.
            dos.rename(to, from);
            messageBox(kDialogAt30x30, kRenameRefused, companionFrom + ": " + refusalReason(c));
        }
    }
    // True whenever the data rename succeeded, even if it was undone, so the caller rebuilds the
    // listing.
    return true;
}

bool copyEntry(const DirectoryListing& listing, int index)
{
    const DirectoryEntry* entry = entryAt(listing, index);
    if (entry == nullptr || isDirectory(*entry)) return false;
    const std::string from = entryPath(listing, index);
    const std::string to = enterTarget(listing, *entry, kSyntaxCopy);
    if (to.empty()) return false;
    const std::string companionFrom = companionOf(from), companionTo = companionOf(to);
    const bool pair = isDataFile(from) && fileExists(companionFrom);
    // Refuses a copy onto the source itself, or of X.DAT onto its own X.GEG.
    if (samePath(to, from) || (pair && samePath(to, companionFrom))) {
        messageBox(kDialogAt30x30, kCopyRefused, "A file cannot be copied onto itself.");
        return false;
    }
    // Copying X.DAT to X.TXT leaves X.GEG where it is: the companion would be copied onto itself.
    const bool copyCompanion = pair && !samePath(companionFrom, companionTo);
    // Tested on the directory entry's size, before any byte is read.
    if (entry->size > kLargestCopy) {
        messageBox(kDialogAt30x30, kCopyRefused, "The file is larger than " + std::to_string(kLargestCopy >> 20) + " MB.");
        return false;
    }
    std::vector<uint8_t> bytes, companionBytes;
    pc::DosFileTime stamp = entry->stamp, companionStamp{};
    // Both sources, and the companion's stamp, are read before any target is touched, so a failed
    // read leaves the disk unchanged.
    if (readWholeFile(from, kLargestCopy, bytes) != pc::kDosOk ||
        (copyCompanion && (readWholeFile(companionFrom, kLargestCopy, companionBytes) != pc::kDosOk || !stampOf(companionFrom, companionStamp)))) {
        messageBox(kDialogAt30x30, kCopyRefused);
        return false;
    }
    // One question covers the pair: it names the data target if that exists, otherwise the
    // companion target.
    const std::string existing = fileExists(to) ? to : copyCompanion && fileExists(companionTo) ? companionTo : std::string();
    if (!existing.empty() && !askYesNo(kDialogAt30x30, " Overwrite file " + existing + " ? (Y/N)")) return false;
    // Room is checked for both files together.
    if (!checkDiskSpace(to, uint32_t(bytes.size() + companionBytes.size()))) return false;
    // The target replaced, to be put back should its companion fail.
    std::vector<uint8_t> previous;
    pc::DosFileTime previousStamp{};
    // The old target is kept only when a companion will follow. If it cannot be read or stamped,
    // hadPrevious is false.
    const bool hadPrevious = copyCompanion && fileExists(to) && readWholeFile(to, kLargestCopy, previous) == pc::kDosOk &&
                             stampOf(to, previousStamp);
    // The source's stamp is handed over, so the copy can carry the source's date and time.
    const FileReplacement written = replaceFile(to, bytes, &stamp);
    if (written.result != pc::kDosOk) {
        messageBox(kDialogAt30x30, kCopyRefused, written.reason);
        return false; // the target, new or old, is as it was
    }
    if (copyCompanion) {
        const FileReplacement companion = replaceFile(companionTo, companionBytes, &companionStamp);
        if (companion.result != pc::kDosOk) {
            // A data file without its settings record cannot be read back as measured: the copy goes, and
            // the file it replaced comes back.
            if (hadPrevious) {
                replaceFile(to, previous, &previousStamp);
                messageBox(kDialogAt30x30, kCopyRefused, companionTo + ": " + companion.reason + "; " + namePart(to) + " is as it was.");
            } else {
                pc::dos().erase(to);
                messageBox(kDialogAt30x30, kCopyRefused, companionTo + ": " + companion.reason + "; the copy " + namePart(to) + " was deleted.");
            }
        }
    }
    // True even after a rollback, since the target may have been rewritten and the listing must be
    // rebuilt.
    return true;
}

bool enterMask(DirectoryListing& listing)
{
    std::string typed;
    {
        DirectoryKeeper keeper;
        // Whether the change succeeds is not checked; the entry is asked for either way.
        keeper.change(withoutClosingBackslash(listing.directory));
        // The starting text is the current directory plus mask, for example "C:\DATA\" + "*.DAT".
        const FileNameEntry e = enterFileName(listing.directory + listing.mask, kNameMaskOrDirectory, kSyntaxMask, NameUse::read);
        if (e.cancelled || e.path.empty()) return false;
        typed = e.path;
    }
    const std::string directory = directoryPart(typed), pattern = namePart(typed);
    // A typed directory counts as a change only when changeListingDirectory reports it changed.
    bool changed = !directory.empty() && changeListingDirectory(listing, directory) == DirectoryChange::changed;
    if (!pattern.empty()) {
        // "*" is widened to "*.*". Any other pattern is upper-cased and cut to kBrowserPathLength
        // characters, and it counts as a change even when it equals the old mask.
        listing.mask = pattern == "*" ? std::string("*.*") : upperCase(pattern).substr(0, kBrowserPathLength);
        changed = true;
    }
    return changed;
}

} // namespace kv
