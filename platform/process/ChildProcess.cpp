#include "platform/process/ChildProcess.h"

#include "platform/process/SpawnFileActions.h"
#include "platform/text/StrUtil.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace quillon {
namespace {

using Clock = std::chrono::steady_clock;

// The attributes posix_spawn takes have no destructor of their own either.
class CSpawnAttributes {
public:
    CSpawnAttributes() { m_ok = posix_spawnattr_init(&m_attr) == 0; }
    ~CSpawnAttributes()
    {
        if (m_ok)
            posix_spawnattr_destroy(&m_attr);
    }
    CSpawnAttributes(const CSpawnAttributes&) = delete;
    CSpawnAttributes& operator=(const CSpawnAttributes&) = delete;

    bool ok() const { return m_ok; }
    posix_spawnattr_t* get() { return &m_attr; }

private:
    posix_spawnattr_t m_attr;
    bool m_ok = false;
};

// Waits for exactly this child, so it never lingers as a zombie, without a process-wide SIGCHLD
// handler that could take the exit status of children that other code (a GUI toolkit's process
// class) waits for itself. Where SIGCHLD is ignored the kernel reaps the child and waitpid simply
// returns ECHILD.
void ReapInBackground(pid_t child, std::function<void(int)> ended)
{
    try {
        std::thread([child, ended = std::move(ended)] {
            int status = 0;
            pid_t done = -1;
            while ((done = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
            }
            if (done != child || !ended)
                return;
            ended(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: collect it now if it is already done; at worst it stays a zombie
        // until we end, which costs a process-table slot and nothing else.
        int status = 0;
        waitpid(child, &status, WNOHANG);
    }
}

bool SpawnQuietly(const std::vector<std::string>& arguments, pid_t& child, std::string& error)
{
    error.clear();
    child = 0;
    if (arguments.empty() || arguments[0].empty()) {
        error = "has no program to run";
        return false;
    }
    std::vector<std::string> copies(arguments);
    std::vector<char*> argv;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    CSpawnFileActions actions;
    CSpawnAttributes attributes;
    if (!actions.ok() || !attributes.ok()) {
        error = "could not be prepared";
        return false;
    }
    // No terminal to ask a password on, and nothing it says is kept: a mounter may echo what it
    // was given.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    if (posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0) != 0
        || posix_spawn_file_actions_addopen(actions.get(), 1, "/dev/null", O_WRONLY, 0) != 0
        || posix_spawn_file_actions_adddup2(actions.get(), 1, 2) != 0
        || posix_spawn_file_actions_addclosefrom_np(actions.get(), 3) != 0
        || posix_spawnattr_setsigmask(attributes.get(), &none) != 0
        || posix_spawnattr_setsigdefault(attributes.get(), &defaults) != 0
        || posix_spawnattr_setpgroup(attributes.get(), 0) != 0
        || posix_spawnattr_setflags(attributes.get(),
               POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP) != 0) {
        error = "could not be prepared";
        return false;
    }
    const int spawned =
        posix_spawnp(&child, argv[0], actions.get(), attributes.get(), argv.data(), environ);
    if (spawned != 0) {
        child = 0;
        error = StrFormat("could not be started: %s", std::strerror(spawned));
        return false;
    }
    return true;
}

} // namespace

bool StartQuietly(const std::vector<std::string>& arguments, std::string& error)
{
    pid_t child = 0;
    if (!SpawnQuietly(arguments, child, error))
        return false;
    ReapInBackground(child, nullptr);
    return true;
}

bool StartQuietly(const std::vector<std::string>& arguments, std::string& error,
    std::function<void(int status)> ended)
{
    pid_t child = 0;
    if (!SpawnQuietly(arguments, child, error))
        return false;
    ReapInBackground(child, std::move(ended));
    return true;
}

bool RunQuietly(const std::vector<std::string>& arguments, int timeLimitMs, std::string& error)
{
    pid_t child = 0;
    if (!SpawnQuietly(arguments, child, error))
        return false;

    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeLimitMs, 0));
    auto pause = std::chrono::milliseconds(2);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        if (done < 0) {
            if (errno == EINTR)
                continue;
            // Reaped by someone else (SIGCHLD ignored): the exit status is lost.
            error = "ended with an unknown status";
            return false;
        }
        if (Clock::now() >= deadline) {
            kill(-child, SIGKILL);
            kill(child, SIGKILL);
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            error = StrFormat("did not finish within %d ms and was stopped", timeLimitMs);
            return false;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    if (WIFEXITED(status))
        error = StrFormat("failed with exit status %d", WEXITSTATUS(status));
    else if (WIFSIGNALED(status))
        error = StrFormat("was ended by signal %d", WTERMSIG(status));
    else
        error = "failed";
    return false;
}

} // namespace quillon
