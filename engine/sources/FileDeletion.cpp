/*
 * Checks what the location names before unlinking it, so only a regular file or a link is removed
 * and each refusal carries a reason text.
 */
#include "engine/sources/FileDeletion.h"

#include "model/location/FilePath.h"
#include "platform/files/FileCopy.h"
#include "platform/versions/ReplacementFile.h"

#include <cerrno>
#include <unistd.h>

bool DeleteLocalFile(const std::string& location, std::string& reason)
{
    // Cleared first so that a success leaves the reason empty.
    reason.clear();
    const std::string name = RemoveTrailingSlash(location);
    std::string systemPath;
    if (name.empty() || !ToSystemPath(name, systemPath)) {
        // A name that cannot become a system path is reported as a disconnected share when it
        // reads like one, otherwise as not found.
        reason = IsSharePathText(name) ? "The network share is not connected" : quillon::SystemErrorText(ENOENT);
        return false;
    }
    switch (quillon::KindOfEntry(systemPath)) {
    case quillon::EntryKind::kRegularFile:
        break;
    case quillon::EntryKind::kMissing:
        reason = quillon::SystemErrorText(ENOENT);
        return false;
    case quillon::EntryKind::kFolder:
    case quillon::EntryKind::kLinkToFolder:
        reason = quillon::SystemErrorText(EISDIR);
        return false;
    case quillon::EntryKind::kOther:
        reason = quillon::kNotRegularFileReason;
        return false;
    }
    // unlink removes a link itself, never its target; on failure errno becomes the reason.
    if (::unlink(systemPath.c_str()) == 0)
        return true;
    reason = quillon::SystemErrorText(errno);
    return false;
}
