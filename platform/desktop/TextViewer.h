#pragma once
// Shows a file in the desktop's viewer for its type (xdg-open). The launcher is one replaceable
// function, so tests can record what would have been opened instead of starting a program.

#include <functional>
#include <string>

namespace quillon {

// TRUE when the launcher could start; the viewer itself is never waited for.
using ViewerLauncher = std::function<bool(const std::string& path)>;

// Told when a file could not be shown: the path and the reason, in words for the user. Called on
// any thread, possibly long after the open (the desktop's viewer is watched until it ends).
using ViewerFailureHandler = std::function<void(const std::string& path, const std::string& reason)>;

// Opens the file with the installed launcher (the desktop's viewer unless replaced). A launcher
// that cannot start is told to the failure handler.
bool OpenInViewer(const std::string& path);

// Installs the handler of failed opens; an empty function leaves them untold. Removing it waits
// for a call in progress, so what the handler points at may go right after.
void SetViewerFailureHandler(ViewerFailureHandler handler);

// Replaces the launcher; an empty function restores the desktop's viewer.
void SetViewerLauncher(ViewerLauncher launcher);

// The default launcher: starts "xdg-open <path>" as StartQuietly starts every child (argument
// vector, no shell, none of our descriptors) and returns at once. FALSE when xdg-open cannot be
// started, e.g. when it is not installed. When it ends with a failure (no program for the file,
// the file gone), the failure handler is told.
bool LaunchDesktopViewer(const std::string& path);

// What xdg-open's exit status says, for the user.
std::string DesktopViewerFailure(int status);

} // namespace quillon
