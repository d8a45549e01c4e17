#include "platform/TextViewer.h"

#include "platform/SpawnHandles.h"

#include <cerrno>
#include <csignal>
#include <mutex>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace quillon {
namespace {

std::mutex g_launcherMutex;
ViewerLauncher g_launcher;

// Waits for exactly this child, so it never lingers as a zombie, without a process-wide SIGCHLD
// handler that could take the exit status of children that other code (a GUI toolkit's process
// class) waits for itself. Where SIGCHLD is ignored the kernel reaps the child and waitpid simply
// returns ECHILD.
void ReapInBackground(pid_t child)
{
    try {
        std::thread([child] {
            int status = 0;
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: collect it now if it is already done; at worst it stays a zombie
        // until we end, which costs a process-table slot and nothing else.
        int status = 0;
        waitpid(child, &status, WNOHANG);
    }
}

} // namespace

bool LaunchDesktopViewer(const std::string& path)
{
    if (path.empty())
        return false;
    // xdg-open reads a leading "-" as an option of its own.
    std::string argument = path.front() == '-' ? "./" + path : path;
    std::string program = "xdg-open";
    char* argv[] = {program.data(), argument.data(), nullptr};

    CSpawnAttributes attributes;
    if (!attributes.ok())
        return false;
    // The viewer starts with no blocked signals and with SIGPIPE and SIGCHLD at their defaults,
    // whatever this program has set for itself.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    if (posix_spawnattr_setsigmask(attributes.get(), &none) != 0 ||
        posix_spawnattr_setsigdefault(attributes.get(), &defaults) != 0 ||
        posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) != 0)
        return false;

    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), nullptr, attributes.get(), argv, environ) != 0)
        return false;
    ReapInBackground(child);
    return true;
}

bool OpenInViewer(const std::string& path)
{
    ViewerLauncher launcher;
    {
        std::lock_guard<std::mutex> lock(g_launcherMutex);
        launcher = g_launcher;
    }
    return launcher ? launcher(path) : LaunchDesktopViewer(path);
}

void SetViewerLauncher(ViewerLauncher launcher)
{
    std::lock_guard<std::mutex> lock(g_launcherMutex);
    g_launcher = std::move(launcher);
}

} // namespace quillon
