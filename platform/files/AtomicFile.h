#pragma once
// Whole-file writes that never leave a half-written file behind: the data goes to a temporary file
// beside the target, is flushed to the disk and then renamed over the target, so a crash or a
// failure at any point keeps either the old file or the new one whole.

#include "platform/versions/ReplacementFile.h"

#include <string>
#include <sys/types.h>

namespace quillon {

// Writes data to path with exactly the given mode (the umask plays no part). On failure the old file,
// if any, is left as it was, the temporary file is removed, and error (when given) receives a text
// naming the path and the cause.
bool WriteFileAtomically(const std::string& path, const std::string& data, mode_t mode,
    std::string* error);

// Flushes the folder holding path, so that a rename or link into it survives a crash. A folder
// that cannot be synced changes nothing of the result.
void SyncParentFolder(const std::string& path);

} // namespace quillon
