// Files the host itself reads and writes on the drives: never through a symbolic link, only regular files
// and only up to a size, each replaced whole through a scratch file of its own that is flushed to disk
// before it takes the old file's place; and the lock that tells a second run on the same drive.
#pragma once
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace host {

// What stands at a path, the last component not followed.
enum class EntryKind { missing, file, directory, link, special };
EntryKind entryKind(const std::filesystem::path& path);
// "a symbolic link", "a directory", "not a regular file" ... for a message.
std::string entryKindText(EntryKind kind);

// Reads a regular file whole. A symbolic link at the last component is refused unless followLink (a
// directory the user installed the program's files in may be linked); a FIFO, a device or a directory
// is refused without being waited on, and so is a file larger than maxBytes. False with a reason.
bool readRegularFile(const std::filesystem::path& path, size_t maxBytes, std::string& bytes, std::string& error,
                     bool followLink = false);

// Gives path the bytes: they go to a new scratch file of a unique name in the same directory, which is
// flushed to disk, renamed over path, and the directory is flushed after it, so that path holds its old
// or its new contents whatever happens, a power loss included. path must be missing or a regular file; a
// link, a directory or a special file under that name is left as it is. False with a reason.
bool replaceFileDurably(const std::filesystem::path& path, std::string_view bytes, std::string& error);

// Flushes a directory's entries (a rename or a new file in it) to disk.
void syncDirectory(const std::filesystem::path& directory);

// An advisory lock on a directory (flock), held while the object lives: a second run that takes the
// same directory finds it held.
class DirectoryLock {
public:
    explicit DirectoryLock(const std::filesystem::path& directory);
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;
    // False when another process holds the lock (or the directory cannot be opened).
    bool held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

} // namespace host
