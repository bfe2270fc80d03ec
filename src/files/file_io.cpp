// Whole-file reads and safe rewrites through the DOS services; the current directory kept across operations.
#include "files/file_io.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "platform/dos.h"

namespace kv {

namespace {
// Each DOS read or write moves at most this many bytes, since its count is 16-bit: a 70000-byte
// file goes as 32768, 32768 and 4464.
constexpr uint16_t kChunk = 32768;

bool namesDrive(std::string_view path) { return path.size() >= 2 && path[1] == ':'; }

// An empty directory part means the current directory, so the user is told that instead of a
// blank.
std::string shownDirectory(const std::string& directory) { return directory.empty() ? "the current directory" : directory; }

// What stands in the way when the finished scratch file could not take the file's place.
std::string whyNotReplaced(std::string_view path, uint16_t result)
{
    const std::string name = namePart(path);
    uint8_t attributes = 0;
    // The target's attributes explain the refusal, with directory checked before read-only; any
    // other outcome falls back to the DOS error number.
    switch (pc::dos().getAttributes(path, attributes)) {
    case pc::kDosOk:
        if (attributes & pc::kAttrDirectory) return name + " is a directory";
        if (attributes & pc::kAttrReadOnly) return name + " is read-only";
        break;
    case pc::kDosFileNotFound:
        // DOS does not show it, yet the name is taken: a link or a special file, which is never written through.
        if (result == pc::kDosAccessDenied) return name + " is a link or a special file";
        break;
    default: break;
    }
    return "DOS error " + std::to_string(result);
}

std::string directoryOf(char drive)
{
    std::string path;
    // Drive letters map to DOS numbers from 1: 'c' or 'C' gives 3.
    const uint8_t number = uint8_t(std::toupper(static_cast<unsigned char>(drive)) - 'A' + 1);
    if (pc::dos().getCurrentDirectory(number, path) != pc::kDosOk) return {};
    // The DOS path has no drive or leading backslash, so an empty path comes out as the root
    // "C:\"; a failed query gives an empty string.
    return std::string(1, char(std::toupper(static_cast<unsigned char>(drive)))) + ":\\" + path;
}
} // namespace

std::string currentDirectory() { return directoryOf(pc::dos().currentDrive()); }

bool changeToDirectory(std::string_view path)
{
    if (path.empty()) return false;
    pc::Dos& dos = pc::dos();
    // The drive before the change is kept so that a directory change that fails after a drive
    // switch puts the old drive back.
    const char before = dos.currentDrive();
    if (namesDrive(path)) {
        if (dos.selectDrive(char(std::toupper(static_cast<unsigned char>(path[0])))) != pc::kDosOk) return false;
        // A bare "D:" only selects the drive.
        if (path.size() == 2) return true;
    }
    if (dos.changeDirectory(path) == pc::kDosOk) return true;
    dos.selectDrive(before);
    return false;
}

DirectoryKeeper::DirectoryKeeper() : start_(currentDirectory()) {}

DirectoryKeeper::~DirectoryKeeper() noexcept(false)
{
    // Restoring only when no exception is already leaving the scope, because a second throw from
    // the destructor during unwinding would end the program.
    if (std::uncaught_exceptions() == 0) restore();
}

bool DirectoryKeeper::change(std::string_view path)
{
    if (namesDrive(path)) {
        const char drive = char(std::toupper(static_cast<unsigned char>(path[0])));
        // Only a drive's first touch is noted, so restore returns each drive to the directory it
        // had before the keeper, not an intermediate one.
        const bool known = (!start_.empty() && start_[0] == drive) ||
                           std::any_of(otherDrives_.begin(), otherDrives_.end(), [drive](const std::string& d) { return d[0] == drive; });
        if (!known) {
            std::string dir = directoryOf(drive);
            if (!dir.empty()) otherDrives_.push_back(dir);
        }
    }
    return changeToDirectory(path);
}

void DirectoryKeeper::restore()
{
    pc::Dos& dos = pc::dos();
    // Other drives are restored by full path first; the start drive is selected last so that it
    // ends current. An empty start_ leaves only the other drives restored.
    for (const std::string& d : otherDrives_) dos.changeDirectory(d);
    if (start_.empty()) return;
    dos.selectDrive(start_[0]);
    dos.changeDirectory(start_);
}

bool fileLongerThan(std::string_view path, uint32_t maxBytes)
{
    pc::Dos& dos = pc::dos();
    uint16_t handle = 0;
    // A file that cannot be opened, or whose size cannot be read, counts as not longer.
    if (dos.open(path, pc::DosOpenMode::read, handle) != pc::kDosOk) return false;
    uint32_t size = 0;
    const bool longer = dos.fileSize(handle, size) == pc::kDosOk && size > maxBytes;
    dos.close(handle);
    return longer;
}

uint16_t readWholeFile(std::string_view path, uint32_t maxBytes, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    pc::Dos& dos = pc::dos();
    uint16_t handle = 0;
    uint16_t result = dos.open(path, pc::DosOpenMode::read, handle);
    if (result != pc::kDosOk) return result;
    uint32_t size = 0;
    result = dos.fileSize(handle, size);
    // Too long is reported as access denied, before any byte is read.
    if (result == pc::kDosOk && size > maxBytes) result = pc::kDosAccessDenied;
    if (result == pc::kDosOk) {
        bytes.resize(size);
        uint32_t at = 0;
        while (at < size) {
            uint16_t done = 0;
            const uint16_t want = uint16_t(std::min<uint32_t>(kChunk, size - at));
            result = dos.read(handle, bytes.data() + at, want, done);
            if (result != pc::kDosOk) break;
            // A read that returns nothing before the known size is reached is treated as a fault,
            // which also keeps the loop from spinning forever.
            if (done == 0) {
                result = pc::kDosReadFault;
                break;
            }
            at += done;
        }
        // On any failure bytes is left empty, never partly filled.
        if (result != pc::kDosOk) bytes.clear();
    }
    dos.close(handle);
    return result;
}

std::string directoryPart(std::string_view path)
{
    // "C:\KV\DATA.DAT" gives "C:\KV\", "D:X.DAT" gives "D:", "X.DAT" gives "".
    const size_t cut = path.find_last_of("\\:");
    return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut + 1));
}

std::string namePart(std::string_view path)
{
    const size_t cut = path.find_last_of("\\:");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

FileReplacement replaceFile(std::string_view path, std::span<const uint8_t> bytes, const pc::DosFileTime* keepStamp)
{
    pc::Dos& dos = pc::dos();
    const std::string name = namePart(path);
    // A name that can never be a file is refused before anything is written.
    if (pc::isDeviceName(name)) return {pc::kDosAccessDenied, upperCase(name.substr(0, name.find_first_of(".:"))) + " is a device, not a file"};
    if (!pc::isValidName(name)) return {pc::kDosPathNotFound, "\"" + name + "\" is not a valid DOS file name"};

    const std::string directory = directoryPart(path);
    std::string scratch;
    uint16_t handle = 0;
    uint16_t result = createScratchFile(path, handle, scratch);
    if (result == pc::kDosPathNotFound) return {result, "the directory " + shownDirectory(directory) + " does not exist"};
    if (result != pc::kDosOk) return {result, "no new file can be made in " + shownDirectory(directory)};
    size_t at = 0;
    while (result == pc::kDosOk && at < bytes.size()) {
        uint16_t done = 0;
        const uint16_t want = uint16_t(std::min<size_t>(kChunk, bytes.size() - at));
        result = dos.write(handle, bytes.data() + at, want, done);
        // at still advances by done, but the loop stops because result is no longer OK.
        if (result == pc::kDosOk && done != want) result = pc::kDosWriteFault; // the disk is full
        at += done;
    }
    // The stamp is set through the open handle, before the close, so the close cannot overwrite
    // it.
    if (result == pc::kDosOk && keepStamp) result = dos.setFileTime(handle, *keepStamp);
    const uint16_t closed = dos.close(handle);
    // The close result counts only when everything before it succeeded, so the first failure is
    // the one reported.
    if (result == pc::kDosOk) result = closed;
    const bool written = result == pc::kDosOk;
    // The old file is replaced only after the scratch file is fully written and closed.
    if (written) result = dos.replace(scratch, path);
    if (result == pc::kDosOk) return {};
    // The scratch file is erased whether the write or the replace failed.
    dos.erase(scratch);
    if (!written) return {result, result == pc::kDosWriteFault ? "the disk is full" : "DOS error " + std::to_string(result)};
    return {result, whyNotReplaced(path, result)};
}

uint16_t createScratchFile(std::string_view path, uint16_t& handle, std::string& scratch)
{
    // An empty directory part makes the scratch file in the current directory.
    return pc::dos().createUnique(directoryPart(path), 0, handle, scratch);
}

std::string upperCase(std::string text)
{
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string withoutExtension(std::string_view path)
{
    const size_t slash = path.find_last_of("\\:");
    // The dot search starts after the last separator, so "C:\KV.1\DATA" is kept whole, while
    // "A.B.C" becomes "A".
    const size_t dot = path.find('.', slash == std::string_view::npos ? 0 : slash + 1);
    return std::string(path.substr(0, dot));
}

} // namespace kv
