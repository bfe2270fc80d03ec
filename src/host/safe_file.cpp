// No-follow reads of regular files, durable whole-file replacement and the directory lock.
#include "host/safe_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace host {

namespace fs = std::filesystem;

namespace {

std::string reason() { return std::strerror(errno); }

// Writes until every byte is out, picking up after a short write where it stopped. A write cut
// short by a signal (EINTR) is retried. Any other error, or a write that moves no bytes, gives
// false, and errno is left for reason().
bool writeAll(int fd, std::string_view bytes)
{
    size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += size_t(n);
    }
    return true;
}

} // namespace

// Uses lstat, so a symbolic link reports link rather than what it points to. A failed lstat of any
// kind counts as missing.
EntryKind entryKind(const fs::path& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return EntryKind::missing;
    if (S_ISLNK(st.st_mode)) return EntryKind::link;
    if (S_ISREG(st.st_mode)) return EntryKind::file;
    if (S_ISDIR(st.st_mode)) return EntryKind::directory;
    return EntryKind::special;
}

std::string entryKindText(EntryKind kind)
{
    switch (kind) {
    case EntryKind::missing: return "missing";
    case EntryKind::file: return "a file";
    case EntryKind::directory: return "a directory";
    case EntryKind::link: return "a symbolic link";
    case EntryKind::special: return "not a regular file";
    }
    return "not a regular file";
}

bool readRegularFile(const fs::path& path, size_t maxBytes, std::string& bytes, std::string& error, bool followLink)
{
    // Cleared first, and again on any failure below, so bytes is empty whenever the result is
    // false.
    bytes.clear();
    // Non-blocking, so that a FIFO under the name is not waited on; fstat then refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        error = errno == ELOOP ? "is a symbolic link" : reason();
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) error = reason();
    else if (!S_ISREG(st.st_mode)) error = S_ISDIR(st.st_mode) ? "is a directory" : "is not a regular file", ok = false;
    else if (uint64_t(st.st_size) > maxBytes) error = "is larger than " + std::to_string(maxBytes) + " bytes", ok = false;
    // Reads no more than the size fstat gave. If the file shrinks meanwhile, what was read is kept
    // and the result is still true: a size of 100 with 60 read and then end of file leaves 60
    // bytes. Bytes added meanwhile are not read.
    if (ok) {
        bytes.resize(size_t(st.st_size));
        size_t at = 0;
        while (at < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + at, bytes.size() - at);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = reason();
                ok = false;
                break;
            }
            if (n == 0) break; // shrunk meanwhile
            at += size_t(n);
        }
        bytes.resize(at);
    }
    ::close(fd);
    if (!ok) bytes.clear();
    return ok;
}

bool replaceFileDurably(const fs::path& path, std::string_view bytes, std::string& error)
{
    const EntryKind kind = entryKind(path);
    if (kind != EntryKind::missing && kind != EntryKind::file) {
        error = "is " + entryKindText(kind) + ", left as it is";
        return false;
    }
    const fs::path directory = path.has_parent_path() ? path.parent_path() : fs::path(".");
    // mkstemp makes a name no other file has (O_EXCL), so no two runs ever share a scratch file.
    std::string scratch = (directory / ".kv520-XXXXXX").string();
    // mkostemp rewrites the six X's in place, so scratch then holds the real name that rename and
    // unlink use.
    const int fd = ::mkostemp(scratch.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "no scratch file can be made beside it (" + reason() + ")";
        return false;
    }
    // mkostemp creates the file readable by its owner only; fchmod gives it 0644 before it takes
    // the old file's place.
    bool ok = writeAll(fd, bytes) && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    if (!ok) error = reason();
    // A failed close is reported only when nothing failed earlier, so the first reason is the one
    // kept.
    if (::close(fd) != 0 && ok) {
        error = reason();
        ok = false;
    }
    if (ok && ::rename(scratch.c_str(), path.c_str()) != 0) {
        error = reason();
        ok = false;
    }
    // Removes the scratch file on any failure. After a successful rename that name no longer
    // exists.
    if (!ok) {
        ::unlink(scratch.c_str());
        return false;
    }
    // A failed directory flush is not reported; the replacement still counts as done.
    syncDirectory(directory);
    return true;
}

void syncDirectory(const fs::path& directory)
{
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

DirectoryLock::DirectoryLock(const fs::path& directory)
{
    // The descriptor stays open for the object's whole life, since closing it releases the flock.
    // LOCK_NB makes a lock held elsewhere fail at once instead of waiting.
    fd_ = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
}

DirectoryLock::~DirectoryLock()
{
    if (fd_ >= 0) ::close(fd_);
}

} // namespace host
