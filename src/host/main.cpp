// kv520: chooses the front end, the instrument and the drives, then runs the program.
#include <iostream>
#include <string>
#include <vector>

#include "host/capture.h"
#include "host/export.h"
#include "host/option_files.h"
#include "host/options.h"
#include "host/run.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    // Subcommands beside the program: a measurement pair out as CSV or WAV, a measurement without the window.
    if (!args.empty() && args[0] == "export") return host::runExport({args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "capture") return host::runCapture({args.begin() + 1, args.end()});
    host::ParseResult parsed = host::parseOptions(args);
    if (!parsed.error.empty()) {
        std::cerr << "kv520: " << parsed.error << "\n";
        return 2;
    }
    if (parsed.options.showHelp) {
        std::cout << host::usageText();
        return 0;
    }
    if (parsed.options.showVersion) {
        std::cout << "kv520 " KV_VERSION "\n";
        return 0;
    }
    if (const std::string problem = host::optionFileProblem(parsed.options); !problem.empty()) {
        std::cerr << "kv520: " << problem << "\n";
        return 2;
    }
    return host::runProgram(parsed.options);
}
