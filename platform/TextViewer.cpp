/*
 * Runs the launcher installed with SetViewerLauncher, or xdg-open when none is. The launcher is
 * copied under the mutex and called after it is released, so a launcher that installs another
 * cannot deadlock.
 */
#include "platform/TextViewer.h"

#include "platform/ChildProcess.h"

#include <mutex>

namespace quillon {
namespace {

std::mutex g_launcherMutex;
ViewerLauncher g_launcher;

} // namespace

bool LaunchDesktopViewer(const std::string& path)
{
    if (path.empty())
        return false;
    // xdg-open reads a leading "-" as an option of its own.
    std::string error;
    // For example "-notes.txt" becomes "./-notes.txt", the same file relative to the working
    // folder.
    return StartQuietly({"xdg-open", path.front() == '-' ? "./" + path : path}, error);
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
