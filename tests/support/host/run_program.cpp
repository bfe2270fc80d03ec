// Child-process runs of the kv520 binary for end-to-end tests.
#include "support/host/run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace kvtest {

namespace fs = std::filesystem;

std::string ProgramRun::file(const std::string& name) const
{
    // Read in binary mode, so the file's bytes come back unchanged.
    std::ifstream in(dir + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace {

std::string scratchDirectory()
{
    char tmpl[] = "/tmp/kv520-e2e-XXXXXX";
    // mkdtemp creates a new directory under /tmp named from the template.
    return mkdtemp(tmpl);
}

// Runs kv520 --headless with front (the script, if any) and args, "$DIR" in args standing for run.dir.
void launch(ProgramRun& run, std::vector<std::string> front, const std::vector<std::string>& args, int sigtermAfterMs)
{
    std::vector<std::string> expanded = args;
    for (auto& a : expanded)
        for (size_t at; (at = a.find("$DIR")) != std::string::npos;) a.replace(at, 4, run.dir);

    // The DOS clock at its fixed date: what the program writes and shows repeats from run to run.
    std::vector<std::string> argv = {KV_BINARY, "--headless", "--fixed-date"};
    // The command line runs: binary, the fixed flags, front (the script option), then the caller's
    // arguments.
    argv.insert(argv.end(), front.begin(), front.end());
    argv.insert(argv.end(), expanded.begin(), expanded.end());
    pid_t pid = fork();
    // In the child, KV520_HOME points at the scratch directory and stdout and stderr go into files
    // there, which the parent reads after the exit.
    if (pid == 0) {
        setenv("KV520_HOME", run.dir.c_str(), 1);
        int out = open((run.dir + "/stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open((run.dir + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> cargs;
        for (auto& a : argv) cargs.push_back(a.data());
        cargs.push_back(nullptr);
        // execv uses the path as given, with no PATH search; if it fails, _exit(127) ends the
        // child without running the test process's exit handlers.
        execv(cargs[0], cargs.data());
        _exit(127);
    }
    // The parent sleeps in real time, then sends SIGTERM, for runs that test shutting down.
    if (sigtermAfterMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(sigtermAfterMs));
        kill(pid, SIGTERM);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A death by signal is stored as 128 + signal: SIGTERM, 15, gives 143.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = run.file("stdout.txt");
    run.err = run.file("stderr.txt");
}

} // namespace

ProgramRun runProgram(const std::string& script, const std::vector<std::string>& args, int sigtermAfterMs)
{
    ProgramRun run;
    run.dir = scratchDirectory();
    std::string text = script;
    // "$DIR" in the script is replaced before the script is written, as in the arguments.
    for (size_t at; (at = text.find("$DIR")) != std::string::npos;) text.replace(at, 4, run.dir);
    std::ofstream(run.dir + "/script.txt") << text;
    launch(run, {"--script", run.dir + "/script.txt"}, args, sigtermAfterMs);
    return run;
}

ProgramRun runHeadless(const std::vector<std::string>& args)
{
    ProgramRun run;
    run.dir = scratchDirectory();
    launch(run, {}, args, 0);
    return run;
}

// Concatenates n copies of line; n of 0 or less gives "".
std::string repeat(const std::string& line, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) s += line;
    return s;
}

} // namespace kvtest
