// What the browsers do with the entry under the cursor: file information, the text view, delete, rename
// and copy (a data file together with its device settings file), and the new mask.
//
// A measurement data file X.DAT and its device settings file X.GEG are one pair: deleting, renaming or
// copying the .DAT does the same to the .GEG, and never leaves one without the other where the pair stood
// complete before. Every operation leaves the current drive and directory as it found them.
#pragma once
#include <string>
#include <string_view>

#include "filemgr/directory_listing.h"

namespace kv {

inline constexpr std::string_view kDataExtension = ".DAT";
inline constexpr std::string_view kCompanionExtension = ".GEG";
inline constexpr std::string_view kSettingsExtension = ".SET";
inline constexpr std::string_view kSyntaxRename = "Rename file to:  drive:\\path\\filename.ext.";
inline constexpr std::string_view kSyntaxCopy = "Copy to: drive:\\path\\filename.ext.";

// The device settings file that goes with a data file: the same path with .GEG for its extension.
std::string companionOf(std::string_view path);
// The path names a measurement data file (.DAT, in any case).
bool isDataFile(std::string_view path);

// Which record the file information reads: the entry itself as a settings file (the settings browser,
// and a .SET file in the file browser), or the device settings file of the entry.
enum class RecordSource { settingsFile, companion };

// The information of a file in a window until a key: its name; the device that saved the record, its
// size, date and time; and the record's three comment lines.
void showFileInformation(const DirectoryListing& listing, int index, RecordSource source);
// The texts of that window, for it and its tests: the device, size, date and time line, and the comment
// lines (blank when no record can be read).
struct FileInformation {
    std::string deviceLine;
    std::string comments[3];
};
FileInformation fileInformation(const DirectoryListing& listing, int index, RecordSource source);

// The entry as text, a page at a time (PgDn, Home), F2 its information, until Enter or Esc.
void viewAsText(const DirectoryListing& listing, int index, RecordSource source);

// F4, F5, F6 on entry index: true when the directory changed and the listing must be built again.
bool deleteEntry(const DirectoryListing& listing, int index);
bool renameEntry(const DirectoryListing& listing, int index);
bool copyEntry(const DirectoryListing& listing, int index);

// F7: a new mask, with or without a directory; true when directory or mask changed.
bool enterMask(DirectoryListing& listing);

} // namespace kv
