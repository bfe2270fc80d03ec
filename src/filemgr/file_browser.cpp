// The file browsers (not built yet): the file is named in the file-name entry meanwhile.
#include "filemgr/file_browser.h"

#include <cctype>

#include "files/file_io.h"
#include "files/file_name_entry.h"
#include "model/not_built.h"

namespace kv {

namespace {
// Until the browsers land, the file is named in the file-name entry, starting from the mask's directory;
// a name typed without extension takes the mask's. A browser chooses a file to read: no directory is made.
FileChoice typedChoice(std::string_view directory, std::string_view mask)
{
    const FileNameEntry e = enterFileName(directory, kNameWithOrWithoutExtension, kSyntaxFileName, NameUse::read);
    if (e.cancelled || e.path.empty()) return {};
    std::string path = e.path;
    const size_t dot = mask.rfind('.');
    if (namePart(path).find('.') == std::string::npos && dot != std::string_view::npos)
        for (char c : mask.substr(dot)) path += char(std::toupper(static_cast<unsigned char>(c)));
    return {path, false};
}
} // namespace

FileChoice fileBrowser(std::string_view mask, bool)
{
    reportNotBuilt("fileBrowser " + std::string(mask));
    return typedChoice(directoryPart(mask), mask);
}

FileChoice settingsBrowser(std::string_view directory, std::string_view mask, bool)
{
    reportNotBuilt("settingsBrowser " + std::string(directory) + std::string(mask));
    return typedChoice(directory.empty() ? std::string() : addBackslash(directory), mask);
}

} // namespace kv
