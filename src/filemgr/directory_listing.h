// The browsers' directory listings: the files of a directory that match a mask with its subdirectories,
// or the settings files with their descriptions, and the cursor over them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace kv {

inline constexpr int kListingCapacity = 200;     // entries a listing holds, files and directories together
inline constexpr size_t kBrowserPathLength = 50; // longest directory or mask a browser keeps
inline constexpr size_t kDescriptionLength = 25; // a settings file's description (its COMMENT FOR SETTINGS)
inline constexpr size_t kPrefixLength = 2;       // letters typed ahead in the settings browser

// One directory search result.
struct DirectoryEntry {
    uint8_t attributes = 0; // kAttrDirectory for a directory
    pc::DosFileTime stamp{};
    uint32_t size = 0;
    std::string name;       // 8.3 upper case, as DOS lists it
};

bool isDirectory(const DirectoryEntry& entry);
// A directory as changeDirectory takes it: without its closing "\" unless it is a root ("\", "C:\").
std::string withoutClosingBackslash(std::string path);

// A browser's state from one listing to the next.
struct DirectoryListing {
    std::string directory;                 // full, with its closing "\" ("C:\KV520\")
    std::string mask;                      // the file pattern ("*.DAT")
    std::vector<DirectoryEntry> entries;   // at most kListingCapacity
    std::vector<std::string> descriptions; // settings browser: one per entry, empty for other files
    int cursor = 1;                        // 1-based selected entry (1 also when the listing is empty)
    int firstShown = 1;                    // 1-based first entry on the page
    int previousCursor = 1;                // cursor before the last key
    std::string prefix;                    // settings browser: the letters typed ahead
    bool cut = false;                      // the directory holds more than kListingCapacity entries
    bool unreadable = false;               // the directory cannot be read: the listing is empty
};

// Why a directory was not made the listing's.
enum class DirectoryChange { changed, notEntered, tooLong };

// Sets the listing's directory and mask from a mask that may carry a directory ("C:\DATA\*.DAT",
// "*.SET", "D:"): the directory is made full by entering it; one that cannot be entered gives the current
// directory. Both are cut to 50 characters; an empty pattern is "*.*".
void setListingPlace(DirectoryListing& listing, std::string_view directory, std::string_view mask);
// Makes directory (absolute or relative to the current one) the listing's when it can be entered and its
// full form fits in 50 characters; otherwise the listing's directory stays as it was and the result says
// why.
DirectoryChange changeListingDirectory(DirectoryListing& listing, std::string_view directory);

// The file browser's listing: the files that match the mask in name order (at most 200), then the
// subdirectories in name order with ".." last, as far as room remains; cut tells whether any were left
// out, unreadable whether the directory could not be read. Cursor and page go to the start.
// The current directory is the same afterwards.
void buildFileListing(DirectoryListing& listing);
// The settings browser's listing: the files that match the mask (at most 200), each with the description
// of its first record when it holds exactly five records, ordered by description (names in order among
// equal descriptions). Cursor and page go to the start.
void buildSettingsListing(DirectoryListing& listing);

// The full path of entry index (1-based).
std::string entryPath(const DirectoryListing& listing, int index);

// Moves the cursor to wanted, clamped to the listing, and the page by whole rows of rowEntries until the
// cursor is on a page of pageEntries. True when the page moved.
bool moveCursor(DirectoryListing& listing, int wanted, int pageEntries, int rowEntries);

// The next entry after the cursor, wrapping round to the cursor itself, whose text (name or description)
// begins with prefix, compared in upper case; 0 when none does.
int findNextStartingWith(const DirectoryListing& listing, const std::vector<std::string>& texts, std::string_view prefix);
std::vector<std::string> entryNames(const DirectoryListing& listing);

} // namespace kv
