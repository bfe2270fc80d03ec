// Printer destinations and the port trace file.
#include "host/sinks.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstring>

namespace host {

// An open command job is closed without a message. Then every ended command is waited for with
// blocking waitpid, and the file is closed last.
PrinterOutput::~PrinterOutput()
{
    if (child_ >= 0) endCommandJob(nullptr);
    reap(true);
    if (file_) std::fclose(file_);
}

bool PrinterOutput::write(const uint8_t* bytes, size_t count)
{
    // The prefix of target_ picks the sink, tested in this order. Each document sink is created on
    // its first write and kept for later jobs.
    if (target_.rfind("pdf:", 0) == 0) {
        if (!pdf_) pdf_ = std::make_unique<PdfPrinter>(target_.substr(4), paper_, announce_);
        return pdf_->write(bytes, count);
    }
    if (target_ == "cups" || target_.rfind("cups:", 0) == 0) {
        // For "cups" and "cups:" the queue name is empty. For "cups:Q" it is the text after the
        // colon.
        if (!cups_) cups_ = std::make_unique<CupsPrinter>(target_.size() > 5 ? target_.substr(5) : "", paper_);
        return cups_->write(bytes, count);
    }
    if (target_.rfind("png:", 0) == 0) {
        if (!png_) png_ = std::make_unique<PngPrinter>(target_.substr(4));
        return png_->write(bytes, count);
    }
    if (target_.rfind("command:", 0) == 0) return writeCommand(bytes, count);
    // The "file:" prefix opens in append mode, while "device:" truncates. A target without any
    // known prefix leaves file_ null, so every write returns false.
    if (!file_) {
        if (target_.rfind("file:", 0) == 0) file_ = std::fopen(target_.c_str() + 5, "ab");
        else if (target_.rfind("device:", 0) == 0) file_ = std::fopen(target_.c_str() + 7, "wb");
        if (!file_) return false;
    }
    if (std::fwrite(bytes, 1, count, file_) != count) return false;
    // The stream is flushed on each write so that the bytes reach the file or device now, and a
    // failed flush counts as a write fault.
    return std::fflush(file_) == 0;
}

bool PrinterOutput::startCommand()
{
    int fds[2];
    // O_CLOEXEC keeps both ends from leaking through exec. Only the copy made by dup2 onto the
    // child's stdin survives.
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    // Our end does not block, so that a command that stops reading is noticed (writeCommand's poll).
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    // The host ignores SIGPIPE; the command gets the default back, as from a shell.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    // The empty set is applied as the mask first, so the child starts with nothing blocked. Only
    // after that is SIGPIPE added to the set that gets default handling.
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigaddset(&signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    // The command is the user's own, from the host's command line.
    std::string command = target_.substr(8);
    char sh[] = "/bin/sh", dashC[] = "-c";
    char* argv[] = {sh, dashC, command.data(), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(fds[0]);
    if (spawned != 0) {
        ::close(fds[1]);
        std::fprintf(stderr, "kv520: print command '%s' cannot be started: %s\n", command.c_str(), std::strerror(spawned));
        return false;
    }
    pipe_ = fds[1];
    child_ = pid;
    return true;
}

bool PrinterOutput::writeCommand(const uint8_t* bytes, size_t count)
{
    // A job starts lazily on its first write. After endCommandJob, child_ is -1, so the next write
    // spawns a new command.
    if (child_ < 0 && !startCommand()) return false;
    written_ = true;
    // A command that takes nothing for this long (wall time) is taken for one that stopped reading.
    constexpr int kStalledMs = 30'000;
    size_t at = 0;
    while (at < count) {
        pollfd p{pipe_, POLLOUT, 0};
        // The wait for pipe space lasts up to kStalledMs. An interrupted poll is retried.
        const int ready = ::poll(&p, 1, kStalledMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) {
            endCommandJob("takes no more bytes");
            return false;
        }
        // A non-blocking write may take only part of the buffer, and at advances by what was
        // taken. EAGAIN goes back to poll, while any other failure ends the job.
        const ssize_t n = ::write(pipe_, bytes + at, count - at);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            endCommandJob("stopped reading");
            return false;
        }
        at += size_t(n);
    }
    return true;
}

void PrinterOutput::endJobIfIdle(uint64_t nowUs)
{
    // The idle clock starts at the first call after a write, not at the write itself. For example,
    // a write followed by calls at 1 s and 7 s sets lastWriteUs_ to 1 s, and 7 − 1 ≥ 5 s ends the
    // job.
    if (written_) {
        written_ = false;
        lastWriteUs_ = nowUs;
    }
    if (child_ >= 0 && nowUs - lastWriteUs_ >= kJobIdleUs) endCommandJob(nullptr);
    if (!ending_.empty()) reap(false);
}

void PrinterOutput::endCommandJob(const char* why)
{
    ::close(pipe_);
    pipe_ = -1;
    ending_.push_back(child_);
    child_ = -1;
    written_ = false;
    // A failure is reported and reaped at once without blocking. A normal end leaves reaping to
    // endJobIfIdle or the destructor.
    if (why) {
        std::fprintf(stderr, "kv520: print command '%s' %s; the print is lost\n", target_.c_str() + 8, why);
        reap(false); // its exit status, now or when it has ended
    }
}

void PrinterOutput::reap(bool wait)
{
    for (auto it = ending_.begin(); it != ending_.end();) {
        int status = 0;
        // With WNOHANG, a result of 0 means the child still runs, so it stays listed. An exited
        // child, or a waitpid error, leaves the list.
        const pid_t done = ::waitpid(*it, &status, wait ? 0 : WNOHANG);
        if (done == 0) {
            ++it;
            continue;
        }
        if (done > 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
            // A death by signal is shown as 128 plus the signal number, as shells do; for example,
            // signal 15 gives 143.
            const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            std::fprintf(stderr, "kv520: print command '%s' ended with status %d\n", target_.c_str() + 8, code);
        }
        it = ending_.erase(it);
    }
}

void PrinterOutput::endJob()
{
    // Only the PDF and CUPS sinks and a running command have a job end here; the PNG sink has
    // none.
    if (pdf_) pdf_->endJob();
    if (cups_) cups_->endJob();
    if (child_ >= 0) endCommandJob(nullptr);
}

std::unique_ptr<PortTrace> PortTrace::open(const std::string& path, std::string& error)
{
    // The file is truncated on open. On failure, error is set and null is returned.
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        error = "cannot write port trace " + path;
        return nullptr;
    }
    return std::make_unique<PortTrace>(f);
}

PortTrace::~PortTrace() { std::fclose(file_); }

void PortTrace::record(const pc::PortAccess& a)
{
    // The port is printed as at least 3 hex digits and the value as at least 2, after the time in
    // decimal.
    std::fprintf(file_, "%" PRIu64 " %s %03X %02X\n", a.timeUs, a.isOut ? "out" : "in", a.port, a.value);
}

void PortTrace::mark(const std::string& text) { std::fprintf(file_, "# %s\n", text.c_str()); }

} // namespace host
