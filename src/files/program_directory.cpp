// The program directory kept in the program's own file, KV520.EXE, behind a marker: read at start-up and
// rewritten when the user moves the program.
#include <algorithm>
#include <cstring>
#include <vector>

#include "files/file_io.h"
#include "files/file_name_entry.h"
#include "files/settings_files.h"
#include "model/preferences.h"
#include "instrument/link.h"
#include "platform/dos.h"
#include "ui/dialogs.h"

namespace kv {

namespace {
constexpr std::string_view kProgramFileName = "KV520.EXE";
constexpr uint32_t kLongestProgramFile = 16u << 20;

// Where the marker starts when the search from the end finds it: the search reads backwards from 501
// bytes before the end and compares the ten bytes from where it stands, so a marker counts only when it
// ends before that starting point. -1 when there is none.
int64_t findProgramMarker(const std::vector<uint8_t>& bytes)
{
    const int64_t size = int64_t(bytes.size());
    const int64_t m = int64_t(kProgramMarker.size());
    for (int64_t p = size - int64_t(kMarkerSearchFromEnd) - (m - 1); p >= 0; --p)
        if (std::memcmp(bytes.data() + p, kProgramMarker.data(), size_t(m)) == 0) return p;
    return -1;
}

std::string slotText(const std::vector<uint8_t>& bytes, size_t slot)
{
    if (slot >= bytes.size()) return {};
    const size_t length = std::min<size_t>({bytes[slot], kProgramDirectoryLength, bytes.size() - slot - 1});
    return std::string(reinterpret_cast<const char*>(bytes.data() + slot + 1), length);
}
} // namespace

bool readProgramDirectory(std::string_view dosPath, std::string& directory)
{
    std::vector<uint8_t> bytes;
    if (dosPath.empty() || readWholeFile(dosPath, kLongestProgramFile, bytes) != pc::kDosOk) return false;
    const int64_t at = findProgramMarker(bytes);
    if (at < 0) return false;
    directory = slotText(bytes, size_t(at) + kProgramMarker.size());
    return true;
}

std::string programFileImage()
{
    std::string image(kProgramMarker);
    image.append(kProgramSlotSize, '\0');
    for (size_t i = 0; i < kPortMarkerSize; ++i) image += char(portMarker[i]);
    image.append(kMarkerSearchFromEnd + 11, '\0');
    return image;
}

void setProgramDirectory()
{
    Preferences& s = preferences;
    const std::string current = s.programDirectory.empty() ? currentDirectory() : s.programDirectory;
    bool cancelled = false;
    const std::string entered = enterDirectory(current, cancelled, NameUse::read);
    if (cancelled || entered.empty()) return;
    const std::string directory = addBackslash(entered).substr(0, kProgramDirectoryLength);

    const std::string path = directory + std::string(kProgramFileName);
    pc::Dos& dos = pc::dos();
    uint16_t handle = 0;
    settingsFiles.lastIoResult = dos.open(path, pc::DosOpenMode::read, handle);
    if (settingsFiles.lastIoResult != pc::kDosOk) {
        messageBox(kDialogAt30x30, "KV520.EXE is not in directory " + directory);
        return;
    }
    pc::DosFileTime stamp{};
    const bool stamped = dos.getFileTime(handle, stamp) == pc::kDosOk;
    dos.close(handle);
    std::vector<uint8_t> bytes;
    settingsFiles.lastIoResult = readWholeFile(path, kLongestProgramFile, bytes);
    const int64_t marker = settingsFiles.lastIoResult == pc::kDosOk ? findProgramMarker(bytes) : -1;
    if (marker < 0) {
        // Writing anywhere else would damage the program.
        messageBox(kDialogAt30x30, "KV520.EXE holds no place for the directory");
        return;
    }
    const size_t slot = size_t(marker) + kProgramMarker.size();
    bytes[slot] = uint8_t(directory.size());
    std::copy(directory.begin(), directory.end(), bytes.begin() + std::ptrdiff_t(slot + 1));
    // The program file is rewritten whole, so that a failure half way cannot leave it damaged.
    const FileReplacement written = replaceFile(path, bytes, stamped ? &stamp : nullptr);
    settingsFiles.lastIoResult = written.result;
    if (written.result != pc::kDosOk) {
        messageBox(kDialogAt30x30, "KV520.EXE can not be written", written.reason);
        return;
    }
    s.programDirectory = directory;
}

} // namespace kv
