// The files and directories the host's options name, checked before the run: each must be what the
// option needs, so that a wrong one is refused with a message instead of being waited on or misread.
#pragma once
#include <string>

#include "host/options.h"

namespace host {

// Empty when every named file can be what its option needs: the script a regular file; the port trace
// and the text log missing, a regular file, a named pipe or a character device (/dev/null); each drive
// and the screenshot directory missing (it is made) or a directory. Otherwise the first problem, as
// "--option PATH: what it is". Links are followed: the paths are the user's own. (WAV inputs are checked
// by their reader.)
std::string optionFileProblem(const Options& options);

} // namespace host
