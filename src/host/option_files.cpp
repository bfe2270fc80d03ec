// Checks of the files and directories named on the host's command line.
#include "host/option_files.h"

#include <sys/stat.h>

namespace host {

namespace {

enum class Need { regularFile, outputFile, directory };

// What is wrong with path for the need, or "".
std::string problem(const std::string& path, Need need)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return need == Need::regularFile ? "cannot be read (missing?)" : "";
    const bool regular = S_ISREG(st.st_mode), directory = S_ISDIR(st.st_mode);
    switch (need) {
    case Need::regularFile: return regular ? "" : directory ? "is a directory, not a file" : "is not a regular file";
    case Need::outputFile:
        // A reader at the other end of a named pipe (a trace hashed as it is written) is the user's choice.
        return regular || S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) ? ""
               : directory                                            ? "is a directory, not a file"
                                                                      : "is not a file, a named pipe or a device";
    case Need::directory: return directory ? "" : "is not a directory";
    }
    return "";
}

} // namespace

std::string optionFileProblem(const Options& o)
{
    struct Named {
        std::string option, path;
        Need need;
    };
    std::vector<Named> named = {{"--script", o.scriptPath, Need::regularFile},
                                {"--trace-ports", o.tracePortsPath, Need::outputFile},
                                {"--text-log", o.textLogPath, Need::outputFile},
                                {"--screenshot-dir", o.screenshotDir, Need::directory}};
    for (const auto& [letter, dir] : o.drives) named.push_back({"--drive " + std::string(1, letter) + "=", dir, Need::directory});
    for (const Named& n : named) {
        if (n.path.empty()) continue;
        const std::string why = problem(n.path, n.need);
        if (!why.empty()) return n.option + (n.option.back() == '=' ? "" : " ") + n.path + ": " + why;
    }
    return "";
}

} // namespace host
