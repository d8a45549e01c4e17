#pragma once
// For tests: replaces the desktop viewer while it lives and remembers each path handed to it, so
// nothing is started.

#include "platform/desktop/TextViewer.h"

#include <string>
#include <vector>

class RecordingLauncher {
public:
    RecordingLauncher()
    {
        quillon::SetViewerLauncher([this](const std::string& path) {
            opened.push_back(path);
            return true;
        });
    }
    ~RecordingLauncher() { quillon::SetViewerLauncher(nullptr); }
    RecordingLauncher(const RecordingLauncher&) = delete;
    RecordingLauncher& operator=(const RecordingLauncher&) = delete;

    std::vector<std::string> opened;
};
