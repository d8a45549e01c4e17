#pragma once
// A test's body run in a forked child, where it may change what the whole process is (its user,
// its limits) without touching the test process, and a soft limit set for such a child.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <functional>

// Runs body in a forked child and gives its exit code (128 + the signal's number when a signal
// ended it). The child's checks print what failed and end it with a code other than 0.
inline int InChild(const std::function<int()>& body)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 3;
        try {
            code = body();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "child: %s\n", error.what());
        }
        std::fflush(nullptr);
        ::_exit(code);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline bool SetSoftLimit(int resource, rlim_t value)
{
    rlimit limit {};
    if (::getrlimit(resource, &limit) != 0)
        return false;
    limit.rlim_cur = value;
    return ::setrlimit(resource, &limit) == 0;
}
