// Runs a check as a user without privileges: root reads any directory, so a directory that cannot be read
// is only unreadable to someone else. As root, the check runs in a child process as "nobody".
#pragma once
#include <sys/wait.h>
#include <unistd.h>

namespace kvtest {

// The check's result (0..255), as the user running the tests or, for root, as nobody; 255 when the child
// could not be made or could not give up root.
template <class Check>
int asUnprivileged(Check check)
{
    if (::geteuid() != 0) return check();
    const pid_t child = ::fork();
    if (child < 0) return 255;
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(255);
        ::_exit(check());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 255;
    return WEXITSTATUS(status);
}

} // namespace kvtest
