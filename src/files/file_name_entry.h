// The file-name entry every command that names a file uses, and the small file helpers the savers share:
// the path checks, the creation of missing directories, the file-exists and the free-space tests.
//
// Every operation here leaves the current drive and directory as it found them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

inline constexpr size_t kPathLength = 50; // longest path an entry or a helper keeps

// What an entry must be (the mode callers ask for) and what it is (the kind checkFileName finds).
inline constexpr int kNameWithOrWithoutExtension = 0; // kind: a name with extension
inline constexpr int kNameWithoutExtension = 2;
inline constexpr int kNameMaskOrDirectory = 4;       // kind: a name with "*" or "?"
inline constexpr int kDirectoryOnly = 5;

inline constexpr std::string_view kSyntaxNoExtension = "Syntax: drive:\\path\\filename (no .ext !)";
inline constexpr std::string_view kSyntaxPath = "PATH Syntax:  drive:\\path";
inline constexpr std::string_view kSyntaxMask = "MASK Syntax:  drive:\\path\\filename.ext  (* and ?)";
inline constexpr std::string_view kSyntaxFileName = "Enter filename (drive:\\path\\filename)";

// What the named file is for: only a file about to be written may bring its directories into being.
enum class NameUse { write, read };

struct FileNameEntry {
    std::string path;       // at most 50 characters, leading blanks removed; the full path of an accepted entry
    bool cancelled = false; // Esc: path is the preset
};

// The entry window at (20, 20) with the syntax line as its title: the user edits a path of up to 50
// characters until it has a form the mode accepts (checkFileName); a refused text stays for correcting,
// with the reason on the line above it. An empty text is returned as it is; Esc returns the preset,
// cancelled.
FileNameEntry enterFileName(std::string_view preset, int mode, std::string_view syntaxLine, NameUse use);

struct NameCheck {
    bool accepted = false;
    std::string refusal; // why not, in one line for the user; empty when accepted
};
// Accepted when path has a kind the mode accepts and its full form (drive, directories, the name cut to
// 8.3, a directory ending with "\") is at most 50 characters long; path is then that full form. For a
// write, directories of the path that do not exist are created after askCreateDirectory, declining one
// refuses the path; a read refuses a path whose directories do not exist and never creates any. Nothing
// is created for a path refused for its kind or its length.
NameCheck checkFileName(std::string& path, int mode, NameUse use);

// Walks along path as far as its drive and directories exist and returns that directory ("C:\DATA");
// path keeps the part that does not exist ("NEW\TEST").
std::string splitExistingPath(std::string& path);

// Creates, each after a question, the directories of rest (all but its part after the last "\") below
// the current directory. True when all exist now; directory is then the deepest of them.
bool createMissingDirectories(const std::string& rest, std::string& directory);

// "Create directory (path) ? (Y/N)"; true when the user said yes and the directory was made.
bool askCreateDirectory(std::string_view path);

// The file can be opened (an empty path cannot, nor a device such as PRN).
bool fileExists(std::string_view path);

// path with "\" appended unless it already ends with one.
std::string addBackslash(std::string_view path);

// True when the drive of path (the current drive when path names none) has more than size bytes free,
// counted in whole kilobytes plus one; otherwise " NOT ENOUGH DISK SPACE " has been shown.
bool checkDiskSpace(std::string_view path, uint32_t size);

// The directory entry: an accepted entry (ending with "\"), or current when the entry is empty or Esc.
// With NameUse::read the directory must exist already.
std::string enterDirectory(std::string_view current, bool& cancelled, NameUse use);

} // namespace kv
