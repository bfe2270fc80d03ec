// The file-name entry with its path checks, directory creation, and the file-exists and free-space tests.
#include "files/file_name_entry.h"

#include <cctype>

#include "files/file_io.h"
#include "platform/dos.h"
#include "ui/dialogs.h"
#include "screen/input.h"
#include "ui/window.h"

namespace kv {

namespace {
constexpr WindowPosition kEntryAt{20, 20};
constexpr int kEntryRows = 3;
constexpr int kEntryFieldWidth = 70;
constexpr std::string_view kEntryFooter = "F1: Help  Enter: Accept  Esc: Exit";
constexpr size_t kBaseLength = 8, kExtensionLength = 3;

std::string cut(std::string_view text, size_t length) { return std::string(text.substr(0, std::min(text.size(), length))); }

std::string withoutLeadingBlanks(std::string_view text)
{
    const size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

// The name part of an entry cut to 8.3, with a star ending the base or the extension where it stands.
std::string shortName(const std::string& name)
{
    const size_t lastDot = name.rfind('.');
    const size_t dot = lastDot == std::string::npos ? 0 : lastDot + 1; // 1-based, 0 without a dot
    std::string base = dot >= 1 && dot <= kBaseLength + 1 ? name.substr(0, dot - 1) : cut(name, kBaseLength);
    std::string extension = dot == 0 ? std::string() : cut(std::string_view(name).substr(dot), kExtensionLength);
    if (size_t star = base.find('*'); star != std::string::npos) base.resize(star + 1);
    if (size_t star = extension.find('*'); star != std::string::npos) extension.resize(star + 1);
    return extension.empty() ? base : base + "." + extension;
}
} // namespace

std::string addBackslash(std::string_view path)
{
    std::string p(path);
    if (p.empty() || p.back() != '\\') p += '\\';
    return p;
}

std::string splitExistingPath(std::string& path)
{
    DirectoryKeeper keeper;
    std::string rest = path;
    bool walk = true;
    if (rest.size() >= 2 && rest[1] == ':') {
        if (keeper.change(rest.substr(0, 2))) rest.erase(0, 2);
        else walk = false; // a drive that does not exist: the whole text is left over
    }
    if (walk && !rest.empty() && rest[0] == '\\' && keeper.change("\\")) rest.erase(0, 1);
    while (walk) {
        const size_t slash = rest.find('\\');
        if (slash == std::string::npos) break;
        if (slash == 0 || !keeper.change(rest.substr(0, slash))) break;
        rest.erase(0, slash + 1);
    }
    if (walk && !rest.empty() && keeper.change(rest)) rest.clear();
    const std::string reached = currentDirectory();
    path = rest;
    return reached;
}

bool askCreateDirectory(std::string_view path)
{
    if (!askYesNo(kDialogAt30x30, "Create directory (" + std::string(path) + ") ? (Y/N)")) return false;
    if (pc::dos().makeDirectory(path) != pc::kDosOk) {
        messageBox(kDialogAt30x30, "Create directory is not possible.");
        return false;
    }
    return true;
}

bool createMissingDirectories(const std::string& rest, std::string& directory)
{
    DirectoryKeeper keeper;
    std::string left = rest;
    for (size_t slash = left.find('\\'); slash != std::string::npos; slash = left.find('\\')) {
        const std::string name = left.substr(0, slash);
        left.erase(0, slash + 1);
        if (!askCreateDirectory(addBackslash(currentDirectory()) + name)) return false;
        if (!keeper.change(name)) return false;
    }
    directory = currentDirectory();
    return true;
}

bool checkFileName(std::string& path, int mode)
{
    DirectoryKeeper keeper;
    int kind = kDirectoryOnly;
    std::string rest = path;
    const std::string reached = splitExistingPath(rest);
    std::string directory;
    if (!keeper.change(reached) || !createMissingDirectories(rest, directory)) return false;
    const size_t slash = rest.rfind('\\');
    std::string name = slash == std::string::npos ? rest : rest.substr(slash + 1);
    if (!name.empty()) {
        kind = kNameMaskOrDirectory;
        name = shortName(name);
        if (name.find_first_of("*?") == std::string::npos)
            kind = name.find('.') != std::string::npos ? kNameWithOrWithoutExtension : kNameWithoutExtension;
    }
    path = addBackslash(directory) + name;
    return mode == kNameMaskOrDirectory || mode == kind || (kind == kNameWithoutExtension && mode == kNameWithOrWithoutExtension);
}

FileNameEntry enterFileName(std::string_view preset, int mode, std::string_view syntaxLine)
{
    const std::string start = cut(preset, kPathLength);
    const std::string syntax = cut(syntaxLine, kPathLength);
    DirectoryKeeper keeper;

    Window w;
    layoutWindow(w, kEntryAt.x, kEntryAt.y, kEntryRows, 1, kEntryFieldWidth, kDefaultWindowStyle);
    addTitleArea(w, 1, kDefaultAreaStyle);
    addFooterArea(w, 1, kDefaultAreaStyle);
    openWindow(w);
    drawWindow(w);
    writeTitle(w, 1, kJustifyCentre, syntax);
    writeFooter(w, 1, kJustifyRight, kEntryFooter);

    FileNameEntry result;
    const FieldPlace first = fieldPlace(w, 1);
    for (;;) {
        const EditResult e = editLine(first.x, first.y + 3 * kLineHeight, int(kPathLength), start, kHelpGetName);
        if (e.cancelled) {
            result = {withoutLeadingBlanks(start), true};
            break;
        }
        std::string text = withoutLeadingBlanks(cut(e.text, kPathLength));
        if (text.empty()) {
            result = {};
            break;
        }
        if (checkFileName(text, mode)) {
            result = {cut(text, kPathLength), false};
            break;
        }
    }
    closeWindow(w);
    discardInput();
    return result;
}

bool fileExists(std::string_view path)
{
    // The whole path: the file a saver replaces is the name plus its extension, longer than an entry.
    if (path.empty()) return false;
    uint16_t handle = 0;
    if (pc::dos().open(path, pc::DosOpenMode::read, handle) != pc::kDosOk) return false;
    uint16_t info = 0;
    const bool device = pc::dos().getDeviceInfo(handle, info) == pc::kDosOk && (info & pc::kDevIsDevice) != 0;
    pc::dos().close(handle);
    return !device;
}

bool checkDiskSpace(std::string_view path, uint32_t size)
{
    const uint64_t needed = (uint64_t(size) / 1024 + 1) * 1024;
    const size_t colon = path.find(':');
    const char letter = colon == std::string_view::npos || colon == 0 ? pc::dos().currentDrive() : path[colon - 1];
    const int upper = std::toupper(static_cast<unsigned char>(letter));
    uint64_t free = 0;
    const bool known = upper >= 'A' && upper <= 'Z' && pc::dos().freeSpace(uint8_t(upper - 'A' + 1), free) == pc::kDosOk;
    if (known && free > needed) return true;
    messageBox(kDialogAt30x30, " NOT ENOUGH DISK SPACE ");
    return false;
}

std::string enterDirectory(std::string_view current, bool& cancelled)
{
    const FileNameEntry e = enterFileName(cut(current, kPathLength), kDirectoryOnly, kSyntaxPath);
    cancelled = e.cancelled;
    discardInput();
    if (e.cancelled || e.path.empty()) return std::string(current);
    return e.path;
}

} // namespace kv
