// The file browsers: a directory of files by mask with its subdirectories, and the settings files by their
// comment. Both show file information (F2) and text (F3), delete (F4), rename (F5) and copy (F6) files,
// a data file together with its device settings file, and take a new mask and directory (F7).
#pragma once
#include <string>
#include <string_view>

namespace kv {

// Both choose a file to read: a path typed in them never brings a directory into being (a rename or copy
// target may, after a question).

// What a browser returns: the full path of the file accepted, or cancelled.
struct FileChoice {
    std::string path;
    bool cancelled = true;
};

// The settings file whose acceptance in the settings browser ends the program (exit code 1).
inline constexpr std::string_view kQuitSettings = "QUIT.SET";

// The file browser over a directory and mask ("C:\KV520\*.set"; without a directory the current one);
// maskFirst starts in the mask entry as F7 does. Enter on a directory goes into it; Enter on a file
// returns its full path. The current drive and directory are the same afterwards.
FileChoice fileBrowser(std::string_view mask, bool maskFirst);
// The settings files of a directory ("" for the current one), one a row under their description. Accepting
// QUIT.SET ends the program through its exit procedure with exit code 1.
FileChoice settingsBrowser(std::string_view directory, std::string_view mask, bool maskFirst);

} // namespace kv
