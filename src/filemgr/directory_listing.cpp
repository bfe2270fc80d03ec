// The browsers' directory listings: searches through DOS, the orders, the cursor and the type-ahead search.
#include "filemgr/directory_listing.h"

#include <algorithm>
#include <numeric>

#include "files/file_io.h"
#include "files/file_name_entry.h"
#include "files/settings_files.h"
#include "model/device_record.h"

namespace kv {

namespace {

std::string cut(std::string_view text, size_t length) { return std::string(text.substr(0, std::min(text.size(), length))); }

DirectoryEntry entryOf(const pc::DosFindData& found) { return {found.attributes, found.stamp, found.size, found.name}; }

bool byName(const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; }

// The files (not directories) that match the listing's mask in its directory, at most `room` of them;
// unreadable tells whether the directory could not be read.
std::vector<DirectoryEntry> matchingFiles(const DirectoryListing& listing, size_t room, bool& unreadable)
{
    std::vector<DirectoryEntry> files;
    pc::DosFindData found;
    uint16_t r = pc::dos().findFirst(listing.directory + listing.mask, pc::kAttrArchive, found);
    // Only an access-denied answer marks the directory as unreadable. A directory with no matching
    // files gives an empty list with unreadable left false.
    unreadable = r == pc::kDosAccessDenied;
    for (; r == pc::kDosOk && files.size() < room; r = pc::dos().findNext(found))
        if ((found.attributes & pc::kAttrDirectory) == 0) files.push_back(entryOf(found));
    return files;
}

// The description of a settings file: the COMMENT FOR SETTINGS of its first record when the file holds
// exactly five records, else empty.
std::string settingsDescription(const std::string& path)
{
    std::vector<uint8_t> bytes;
    // A read failure or any size other than exactly five records gives an empty description. Only
    // the first kRecordSize bytes are decoded.
    if (readWholeFile(path, kSettingsFileSize, bytes) != pc::kDosOk || bytes.size() != kSettingsFileSize) return {};
    RecordImage image{};
    std::copy_n(bytes.begin(), kRecordSize, image.begin());
    return cut(readRecordImage(image).settingsComment.text(), kDescriptionLength);
}

void toStart(DirectoryListing& listing)
{
    // The cursor is set to 1 even when the listing is empty, and the typed-ahead prefix is dropped
    // along with the old position.
    listing.cursor = listing.firstShown = listing.previousCursor = 1;
    listing.prefix.clear();
}

} // namespace

std::string withoutClosingBackslash(std::string path)
{
    // A root keeps its backslash, since removing it would name a different place: "\" and a
    // three-character drive root such as "C:\" stay as they are, while "C:\DATA\" becomes
    // "C:\DATA". "C:" is left unchanged because it has no closing backslash.
    const bool root = path == "\\" || (path.size() == 3 && path[1] == ':');
    if (!root && path.size() > 1 && path.back() == '\\') path.pop_back();
    return path;
}

bool isDirectory(const DirectoryEntry& entry) { return (entry.attributes & pc::kAttrDirectory) != 0; }

DirectoryChange changeListingDirectory(DirectoryListing& listing, std::string_view directory)
{
    // The whole text is tried: cut to 50 characters, a path too long would name another directory, or none.
    DirectoryKeeper keeper;
    const std::string wanted(directory);
    // An empty text is reported as not entered without any attempt to change directory.
    if (wanted.empty() || !keeper.change(withoutClosingBackslash(wanted))) return DirectoryChange::notEntered;
    // The full form is read back after entering, so a relative or ".." path is turned into an
    // absolute one first. Only that full form is measured against kBrowserPathLength.
    const std::string full = addBackslash(currentDirectory());
    if (full.size() > kBrowserPathLength) return DirectoryChange::tooLong;
    listing.directory = full;
    return DirectoryChange::changed;
}

void setListingPlace(DirectoryListing& listing, std::string_view directory, std::string_view mask)
{
    // Any refusal, whether the directory could not be entered or its path was too long, falls back
    // to the current directory. An empty mask becomes "*.*", and any other mask is upper-cased and
    // cut to 50 characters.
    if (changeListingDirectory(listing, directory) != DirectoryChange::changed) listing.directory = addBackslash(currentDirectory());
    listing.mask = mask.empty() ? std::string("*.*") : cut(upperCase(std::string(mask)), kBrowserPathLength);
}

void buildFileListing(DirectoryListing& listing)
{
    // One more than the room, to know whether any were left out.
    listing.entries = matchingFiles(listing, kListingCapacity + 1, listing.unreadable);
    // For example, 201 files found sets cut and keeps only 200. These are the first 200 that DOS
    // returned, because sorting happens only after the cut.
    listing.cut = listing.entries.size() > size_t(kListingCapacity);
    listing.entries.resize(std::min(listing.entries.size(), size_t(kListingCapacity)));
    std::sort(listing.entries.begin(), listing.entries.end(), byName);

    std::vector<DirectoryEntry> directories;
    bool parent = false;
    pc::DosFindData found;
    for (uint16_t r = pc::dos().findFirst(listing.directory + "*.*", pc::kAttrDirectory, found);
         r == pc::kDosOk && directories.size() <= size_t(kListingCapacity); r = pc::dos().findNext(found)) {
        // "." is never listed. ".." is held apart from the others so that it can be placed after
        // the sorted directories.
        if ((found.attributes & pc::kAttrDirectory) == 0 || found.name == ".") continue;
        if (found.name == "..") parent = true;
        else directories.push_back(entryOf(found));
    }
    std::sort(directories.begin(), directories.end(), byName);
    // Appended after the sort, ".." stays last whatever its name would compare as.
    if (parent) directories.push_back({pc::kAttrDirectory, {}, 0, ".."});
    for (DirectoryEntry& d : directories) {
        // Directories fill only the room the files leave. For example, 195 files leave 5 places,
        // and a sixth directory sets cut.
        if (listing.entries.size() >= size_t(kListingCapacity)) {
            listing.cut = true;
            break;
        }
        listing.entries.push_back(std::move(d));
    }
    // A file listing has no descriptions, so none are left over from a previous settings listing.
    listing.descriptions.clear();
    toStart(listing);
}

void buildSettingsListing(DirectoryListing& listing)
{
    std::vector<DirectoryEntry> files = matchingFiles(listing, kListingCapacity + 1, listing.unreadable);
    listing.cut = files.size() > size_t(kListingCapacity);
    files.resize(std::min(files.size(), size_t(kListingCapacity)));
    std::sort(files.begin(), files.end(), byName);
    std::vector<std::string> descriptions;
    for (const DirectoryEntry& f : files) descriptions.push_back(settingsDescription(listing.directory + f.name));
    std::vector<size_t> order(files.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // The indices are already in name order, so the stable sort keeps names in order among equal
    // descriptions. Files without a description (empty) come first.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return descriptions[a] < descriptions[b]; });
    listing.entries.clear();
    listing.descriptions.clear();
    for (size_t i : order) {
        listing.entries.push_back(files[i]);
        listing.descriptions.push_back(descriptions[i]);
    }
    toStart(listing);
}

std::string entryPath(const DirectoryListing& listing, int index)
{
    // Out-of-range indices give an empty path, including index 1 of an empty listing, where the
    // cursor still rests.
    if (index < 1 || index > int(listing.entries.size())) return {};
    return listing.directory + listing.entries[size_t(index - 1)].name;
}

bool moveCursor(DirectoryListing& listing, int wanted, int pageEntries, int rowEntries)
{
    const int count = int(listing.entries.size());
    listing.previousCursor = listing.cursor;
    listing.cursor = count == 0 ? 1 : std::clamp(wanted, 1, count);
    bool moved = false;
    // The page moves by whole rows. For example, with a page of 24, rows of 4 and firstShown 1, a
    // cursor of 26 moves firstShown to 5, since 26 is at least 25 but less than 29.
    while (listing.cursor < listing.firstShown) {
        listing.firstShown -= rowEntries;
        moved = true;
    }
    while (listing.cursor >= listing.firstShown + pageEntries) {
        listing.firstShown += rowEntries;
        moved = true;
    }
    // A firstShown that is not on a row boundary could step below 1 on the way up, so it is held
    // at 1.
    listing.firstShown = std::max(listing.firstShown, 1);
    return moved;
}

int findNextStartingWith(const DirectoryListing& listing, const std::vector<std::string>& texts, std::string_view prefix)
{
    const int count = int(texts.size());
    if (prefix.empty() || count == 0) return 0;
    const std::string wanted = upperCase(std::string(prefix));
    for (int step = 1; step <= count; ++step) {
        // The search starts one past the cursor and wraps round. With 5 entries and the cursor at
        // 4, it tries 5, 1, 2, 3 and lastly 4, the cursor itself.
        const int index = (listing.cursor - 1 + step) % count + 1;
        if (upperCase(texts[size_t(index - 1)]).starts_with(wanted)) return index;
    }
    return 0;
}

std::vector<std::string> entryNames(const DirectoryListing& listing)
{
    std::vector<std::string> names;
    // Names are kept in listing order, so position i here is entry i+1 for findNextStartingWith.
    for (const DirectoryEntry& e : listing.entries) names.push_back(e.name);
    return names;
}

} // namespace kv
