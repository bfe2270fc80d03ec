// The file browsers: a directory of files by mask, and the settings files by their comment (not built yet:
// until they are, the file is named in the file-name entry).
#pragma once
#include <string>
#include <string_view>

namespace kv {

// Both choose a file to read: a path typed in them never brings a directory into being.

// What a browser returns: the full path of the file accepted, or cancelled.
struct FileChoice {
    std::string path;
    bool cancelled = true;
};

// The file browser over a directory and mask ("C:\KV520\*.set"); maskFirst starts in the mask entry.
FileChoice fileBrowser(std::string_view mask, bool maskFirst);
// The settings files of a directory, listed by their comment.
FileChoice settingsBrowser(std::string_view directory, std::string_view mask, bool maskFirst);

} // namespace kv
