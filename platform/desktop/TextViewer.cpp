/*
 * Opens a file through one replaceable launcher and reports failures to one replaceable handler,
 * each global guarded by its own mutex. OpenInViewer falls back to LaunchDesktopViewer, which
 * starts xdg-open and turns its later exit status into words through DesktopViewerFailure. Every
 * failure, at start or at exit, reaches the handler through TellFailure.
 */
#include "platform/desktop/TextViewer.h"

#include "platform/process/ChildProcess.h"
#include "platform/text/StrUtil.h"

#include <mutex>

namespace quillon {
namespace {

std::mutex g_launcherMutex;
ViewerLauncher g_launcher;
std::mutex g_failureMutex;
ViewerFailureHandler g_failureHandler;

void TellFailure(const std::string& path, const std::string& reason)
{
    // Called under the lock, so that removing the handler waits for a call in progress.
    std::lock_guard<std::mutex> lock(g_failureMutex);
    // The handler runs while g_failureMutex is held, so it must not call SetViewerFailureHandler
    // itself: std::mutex is not recursive.
    if (g_failureHandler)
        g_failureHandler(path, reason);
}

} // namespace

std::string DesktopViewerFailure(int status)
{
    switch (status) {
    case 1:
        return "xdg-open did not accept its command line.";
    case 2:
        return "The file does not exist.";
    case 3:
        return "No program to open it was found.";
    case 4:
        return "The program that opens it failed.";
    case -1:
        return "xdg-open was ended by a signal.";
    default:
        return StrFormat("xdg-open ended with status %d.", status);
    }
}

bool LaunchDesktopViewer(const std::string& path)
{
    if (path.empty())
        return false;
    // xdg-open reads a leading "-" as an option of its own.
    std::string error;
    // A path such as "-notes.txt" is passed as "./-notes.txt". The exit callback may run after
    // this returns, so it captures path by value.
    const bool started = StartQuietly({"xdg-open", path.front() == '-' ? "./" + path : path}, error,
        [path](int status) {
            if (status != 0)
                TellFailure(path, DesktopViewerFailure(status));
        });
    if (!started)
        TellFailure(path, "xdg-open " + error + ".");
    return started;
}

bool OpenInViewer(const std::string& path)
{
    // Copied under the lock and called outside it, so a slow launcher holds no one else back and a
    // launcher may call SetViewerLauncher without deadlock.
    ViewerLauncher launcher;
    {
        std::lock_guard<std::mutex> lock(g_launcherMutex);
        launcher = g_launcher;
    }
    if (!launcher)
        return LaunchDesktopViewer(path);
    const bool started = launcher(path);
    if (!started)
        TellFailure(path, "The viewer could not be started.");
    return started;
}

void SetViewerFailureHandler(ViewerFailureHandler handler)
{
    std::lock_guard<std::mutex> lock(g_failureMutex);
    g_failureHandler = std::move(handler);
}

void SetViewerLauncher(ViewerLauncher launcher)
{
    std::lock_guard<std::mutex> lock(g_launcherMutex);
    g_launcher = std::move(launcher);
}

} // namespace quillon
