// Whole-file reads and safe rewrites through the DOS services, and the current drive and directory kept
// across an operation that changes them.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pc {
struct DosFileTime;
}

namespace kv {

// The current drive and its directory as "C:\KV520" (the root as "C:\").
std::string currentDirectory();

// Changes the current directory to path; a path that names a drive ("D:...") makes that drive current
// first. False, with nothing changed, when the drive or the directory cannot be entered.
bool changeToDirectory(std::string_view path);

// Remembers the current drive and directory and gives them back when it goes out of scope, together with
// the directory of every other drive that changeToDirectory made current in between.
class DirectoryKeeper {
public:
    DirectoryKeeper();
    // The DOS call of the restore honours a close request that came in while the keeper was held: the
    // program's end then leaves from here, through the exit procedure, which restores the directory too.
    ~DirectoryKeeper() noexcept(false);
    DirectoryKeeper(const DirectoryKeeper&) = delete;
    DirectoryKeeper& operator=(const DirectoryKeeper&) = delete;
    // Changes directory like changeToDirectory, noting a drive's directory the first time it is touched.
    bool change(std::string_view path);
    // Back to the remembered drive and directory now (the keeper still restores at the end).
    void restore();

private:
    std::string start_;                  // drive and directory at construction
    std::vector<std::string> otherDrives_; // "D:\DIR" of every other drive touched
};

// Reads the whole file into bytes when it is at most maxBytes long. Returns the DOS result; a longer file
// gives kDosAccessDenied and nothing read.
uint16_t readWholeFile(std::string_view path, uint32_t maxBytes, std::vector<uint8_t>& bytes);
// True when the file opens and is longer than maxBytes: a reader that refused it can say it is too long
// rather than unreadable.
bool fileLongerThan(std::string_view path, uint32_t maxBytes);

struct FileReplacement {
    uint16_t result = 0; // the DOS result, 0 when the file holds the new bytes
    std::string reason;  // why it does not, in a few words for the user ("CON is a device, not a file")
};

// Writes bytes as the file path so that a failure never destroys the previous good file: the bytes go to
// a scratch file in the same directory, which then takes the old file's place in one step. Whatever
// fails, the scratch file is gone afterwards and the old file is as it was. A device, a name DOS cannot
// store, a directory, a read-only file or a host entry DOS does not show (a link) is not replaced.
// keepStamp, when given, becomes the new file's date and time.
FileReplacement replaceFile(std::string_view path, std::span<const uint8_t> bytes, const pc::DosFileTime* keepStamp = nullptr);

// Creates the scratch file that a rewrite of path goes through, in path's directory, under a name no
// other file there has (NNNNNNNN.$$$; no saver uses the extension), so that rewrites under way at once,
// in this program or in another on the same directory, never share one. scratch gets its path.
uint16_t createScratchFile(std::string_view path, uint16_t& handle, std::string& scratch);

// The directory part of a path, with its closing "\" (or the drive's "X:"), and the name part after it.
std::string directoryPart(std::string_view path);
std::string namePart(std::string_view path);
// The path without the extension of its name (dots in the directories stay): the name a record keeps of
// its measurement.
std::string withoutExtension(std::string_view path);
// The text in capitals, as DOS compares names.
std::string upperCase(std::string text);

} // namespace kv
