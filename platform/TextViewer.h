#pragma once
// Shows a file in the desktop's viewer for its type (xdg-open). The launcher is one replaceable
// function, so tests can record what would have been opened instead of starting a program.

#include <functional>
#include <string>

namespace quillon {

// TRUE when the launcher could start; the viewer itself is never waited for.
using ViewerLauncher = std::function<bool(const std::string& path)>;

// Opens the file with the installed launcher (the desktop's viewer unless replaced).
bool OpenInViewer(const std::string& path);

// Replaces the launcher; an empty function restores the desktop's viewer.
void SetViewerLauncher(ViewerLauncher launcher);

// The default launcher: starts "xdg-open <path>" as StartQuietly starts every child (argument
// vector, no shell, none of our descriptors) and returns at once. FALSE when xdg-open cannot be
// started, e.g. when it is not installed.
bool LaunchDesktopViewer(const std::string& path);

} // namespace quillon
