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
// The 8.3 limits shortName cuts a name part to: eight characters of base, three of extension.
constexpr size_t kBaseLength = 8, kExtensionLength = 3;

std::string cut(std::string_view text, size_t length) { return std::string(text.substr(0, std::min(text.size(), length))); }

// Only spaces count as blanks here, and a text of nothing but spaces becomes empty.
std::string withoutLeadingBlanks(std::string_view text)
{
    const size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

// The name part of an entry cut to 8.3, with a star ending the base or the extension where it stands.
std::string shortName(const std::string& name)
{
    // Worked example: "LONGFILENAME.TEXT" has its last dot at index 12, so dot is 13, beyond 9,
    // and the base is cut to "LONGFILE" and the extension to "TEX". "DATA.SET" has dot 5 and keeps
    // "DATA" whole. "AB*CD.X*Y" becomes "AB*.X*". A name without a dot keeps its first eight
    // characters and gets no extension.
    const size_t lastDot = name.rfind('.');
    const size_t dot = lastDot == std::string::npos ? 0 : lastDot + 1; // 1-based, 0 without a dot
    std::string base = dot >= 1 && dot <= kBaseLength + 1 ? name.substr(0, dot - 1) : cut(name, kBaseLength);
    std::string extension = dot == 0 ? std::string() : cut(std::string_view(name).substr(dot), kExtensionLength);
    if (size_t star = base.find('*'); star != std::string::npos) base.resize(star + 1);
    if (size_t star = extension.find('*'); star != std::string::npos) extension.resize(star + 1);
    return extension.empty() ? base : base + "." + extension;
}

std::string kindRefusal(int mode, int kind, const std::string& planned)
{
    // Only reached when mode and kind differ, so here the entry named a file or a mask.
    if (mode == kDirectoryOnly) return planned + " is not a directory";
    switch (kind) {
    case kDirectoryOnly: return planned + " is a directory: a file name is missing";
    case kNameMaskOrDirectory: return "* and ? stand for many files: name one file";
    case kNameWithOrWithoutExtension: return "A name without extension, please: the program adds it";
    default: return "This name does not fit here";
    }
}

std::string missingRefusal(const std::string& reached, const std::string& missing)
{
    // The first part of missing decides the message. "Q:" from "Q:\DATA\" means the drive itself
    // could not be entered, because splitExistingPath then leaves the whole text.
    const std::string first = missing.substr(0, missing.find('\\'));
    if (first.size() == 2 && first[1] == ':') return "There is no drive " + first;
    return "There is no directory " + addBackslash(reached) + first;
}

std::string lengthRefusal(size_t length)
{
    return "The full path would be " + std::to_string(length) + " characters long, " + std::to_string(kPathLength) + " at most";
}
} // namespace

std::string addBackslash(std::string_view path)
{
    std::string p(path);
    // An empty path becomes "\" alone.
    if (p.empty() || p.back() != '\\') p += '\\';
    return p;
}

std::string splitExistingPath(std::string& path)
{
    DirectoryKeeper keeper;
    std::string rest = path;
    bool walk = true;
    // A drive is tried first. If it cannot be entered, walk stays false, nothing is consumed, and
    // the reached directory is the current one.
    if (rest.size() >= 2 && rest[1] == ':') {
        if (keeper.change(rest.substr(0, 2))) rest.erase(0, 2);
        else walk = false; // a drive that does not exist: the whole text is left over
    }
    if (walk && !rest.empty() && rest[0] == '\\' && keeper.change("\\")) rest.erase(0, 1);
    while (walk) {
        const size_t slash = rest.find('\\');
        if (slash == std::string::npos) break;
        // An empty part, as in "A\\B", or a part that cannot be entered ends the walk there.
        if (slash == 0 || !keeper.change(rest.substr(0, slash))) break;
        rest.erase(0, slash + 1);
    }
    // The last part, with no backslash after it, is consumed only when it is itself a directory;
    // otherwise it stays as the file name. Example: "C:\DATA\NEW\TEST" with only C:\DATA existing
    // leaves "NEW\TEST" and reaches "C:\DATA".
    if (walk && !rest.empty() && keeper.change(rest)) rest.clear();
    // Read while the walk still stands at the deepest directory entered, before keeper goes out of
    // scope.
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
    // Each part before a backslash is asked for, made and entered in turn, so every new directory
    // lands inside the one before. The part after the last backslash is never made. The first
    // refusal stops the loop, and the directories made so far remain.
    for (size_t slash = left.find('\\'); slash != std::string::npos; slash = left.find('\\')) {
        const std::string name = left.substr(0, slash);
        left.erase(0, slash + 1);
        if (!askCreateDirectory(addBackslash(currentDirectory()) + name)) return false;
        if (!keeper.change(name)) return false;
    }
    // With no backslash in rest, nothing is made and directory is the current one.
    directory = currentDirectory();
    return true;
}

NameCheck checkFileName(std::string& path, int mode, NameUse use)
{
    DirectoryKeeper keeper;
    std::string rest = path;
    const std::string reached = splitExistingPath(rest);
    const size_t slash = rest.rfind('\\');
    // missing holds the directories still to be made, each ending with a backslash. name is what
    // follows the last one.
    const std::string missing = slash == std::string::npos ? std::string() : rest.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? rest : rest.substr(slash + 1);
    // An empty name means the text ended with a backslash or named only existing directories, so
    // it counts as a directory.
    int kind = kDirectoryOnly;
    if (!name.empty()) {
        kind = kNameMaskOrDirectory;
        name = shortName(name);
        if (name.find_first_of("*?") == std::string::npos)
            kind = name.find('.') != std::string::npos ? kNameWithOrWithoutExtension : kNameWithoutExtension;
    }
    // The full path as it will be once the missing directories exist, known before any is made.
    std::string planned = addBackslash(reached);
    // Each missing directory is cut to 8.3 like the name, so planned reads as the full path will.
    for (size_t from = 0, to = missing.find('\\'); to != std::string::npos; from = to + 1, to = missing.find('\\', from))
        planned += shortName(missing.substr(from, to - from)) + "\\";
    planned += name;

    // A mask-or-directory mode takes every kind. A name without extension is also taken where a
    // name with or without one is asked for. Example: mode kNameWithoutExtension with "DATA.SET"
    // gives kind kNameWithOrWithoutExtension, which is refused.
    const bool fits = mode == kNameMaskOrDirectory || mode == kind || (kind == kNameWithoutExtension && mode == kNameWithOrWithoutExtension);
    if (!fits) {
        path = planned;
        return {false, kindRefusal(mode, kind, planned)};
    }
    // ".." that could not be entered lies above a root: no directory of that name can be made there.
    if (missing.starts_with("..\\")) return {false, "There is no directory above " + addBackslash(reached)};
    // A read names a file that must exist already, so a missing directory refuses it before
    // anything is made.
    if (!missing.empty() && use == NameUse::read) return {false, missingRefusal(reached, missing)};
    // The length is checked on planned before any directory exists, so a refused path creates
    // nothing.
    if (planned.size() > kPathLength) return {false, lengthRefusal(planned.size())};
    std::string directory;
    // splitExistingPath's keeper restored the starting directory, so reached is entered again for
    // createMissingDirectories to work below it.
    if (!keeper.change(reached) || !createMissingDirectories(rest, directory))
        return {false, "The directory " + planned.substr(0, planned.size() - name.size()) + " was not created"};
    // path is rebuilt from the directory the system reports rather than from planned, so its
    // length is checked again.
    path = addBackslash(directory) + name;
    if (path.size() > kPathLength) return {false, lengthRefusal(path.size())};
    return {true, {}};
}

FileNameEntry enterFileName(std::string_view preset, int mode, std::string_view syntaxLine, NameUse use)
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
    std::string offered = start;
    for (;;) {
        // offered starts as the preset and afterwards holds the text last refused.
        const EditResult e = editLine(first.x, first.y + 3 * kLineHeight, int(kPathLength), offered, kHelpGetName);
        if (e.cancelled) {
            result = {withoutLeadingBlanks(start), true};
            break;
        }
        std::string text = withoutLeadingBlanks(cut(e.text, kPathLength));
        // An empty or all-blank entry returns an empty path that is not cancelled. enterDirectory
        // and saveSettings then change nothing.
        if (text.empty()) {
            result = {};
            break;
        }
        // On acceptance checkFileName has rewritten text into its full form, which becomes the
        // result.
        const NameCheck check = checkFileName(text, mode, use);
        if (check.accepted) {
            result = {text, false};
            break;
        }
        // Going back to the preset would have the next Enter name another file than the one typed: the
        // text stays for correcting, and the line above it says what is wrong.
        offered = e.text;
        writeField(w, 1, kJustifyLeft, check.refusal);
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
    // Opening for read is the existence test, and the handle is closed before returning.
    if (pc::dos().open(path, pc::DosOpenMode::read, handle) != pc::kDosOk) return false;
    uint16_t info = 0;
    // A device such as PRN opens like a file; its device bit turns the answer false.
    const bool device = pc::dos().getDeviceInfo(handle, info) == pc::kDosOk && (info & pc::kDevIsDevice) != 0;
    pc::dos().close(handle);
    return !device;
}

bool checkDiskSpace(std::string_view path, uint32_t size)
{
    // Rounded to whole kilobytes plus one. 2500 bytes gives 2 + 1 = 3 KB = 3072, an exact 2048
    // also needs 3072, and 0 needs 1024.
    const uint64_t needed = (uint64_t(size) / 1024 + 1) * 1024;
    const size_t colon = path.find(':');
    // The character before the first colon names the drive. A path without a colon, or starting
    // with one, uses the current drive.
    const char letter = colon == std::string_view::npos || colon == 0 ? pc::dos().currentDrive() : path[colon - 1];
    const int upper = std::toupper(static_cast<unsigned char>(letter));
    uint64_t free = 0;
    // Drive numbers count from 1 for A. A letter outside A to Z or a failed query counts as not
    // enough space.
    const bool known = upper >= 'A' && upper <= 'Z' && pc::dos().freeSpace(uint8_t(upper - 'A' + 1), free) == pc::kDosOk;
    if (known && free > needed) return true;
    messageBox(kDialogAt30x30, " NOT ENOUGH DISK SPACE ");
    return false;
}

std::string enterDirectory(std::string_view current, bool& cancelled, NameUse use)
{
    const FileNameEntry e = enterFileName(cut(current, kPathLength), kDirectoryOnly, kSyntaxPath, use);
    cancelled = e.cancelled;
    discardInput();
    // A cancelled or empty entry returns current uncut, as passed in.
    if (e.cancelled || e.path.empty()) return std::string(current);
    return e.path;
}

} // namespace kv
