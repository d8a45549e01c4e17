#include "model/location/FolderWalk.h"

#include "model/location/FileFilter.h"
#include "model/location/FilePath.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Lists the folder the system knows as listedFolder. With a share prefix ("\\server\share\dir\")
// the entries' paths are share paths made of the prefix and the entry names, so that every later
// operation on them goes through the share resolver again.
void WalkEntries(const std::string& listedFolder, const std::string& shownFolder, const std::string& sharePrefix,
    const CFileFilter* filter, int depth, int maxDepth,
    const std::function<bool(const quillon::FolderEntry&, int)>& visit, const FolderWalkFailure& unlisted)
{
    if (depth >= maxDepth)
        return;
    std::vector<quillon::FolderEntry> entries;
    errno = 0;
    if (!quillon::ListFolder(listedFolder, entries)) {
        const int error = errno;
        // A source that is one file is walked too: it has no entries, and nothing failed.
        if (depth == 0 && error == ENOTDIR)
            return;
        if (unlisted)
            unlisted(shownFolder, error != 0 ? std::strerror(error) : "the folder cannot be read");
        return;
    }
    for (quillon::FolderEntry& entry : entries) {
        const std::string localPath = entry.fullPath;
        if (!sharePrefix.empty())
            entry.fullPath = sharePrefix + entry.name;
        if (filter && filter->IsExcluded(entry))
            continue;
        // ListFolder never reports a link as a folder, so a link loop is never entered.
        if (visit(entry, depth) && entry.isFolder)
            WalkEntries(localPath, entry.fullPath, sharePrefix.empty() ? std::string() : entry.fullPath + "\\", filter,
                depth + 1, maxDepth, visit, unlisted);
    }
}

} // namespace

void WalkFolderTree(const std::string& path, const CFileFilter* filter, int maxDepth,
    const std::function<bool(const quillon::FolderEntry& entry, int depth)>& visit,
    const FolderWalkFailure& unlisted)
{
    std::string folder;
    if (!ToSystemPath(path, folder)) {
        if (unlisted)
            unlisted(path, "no folder of this system holds it");
        return;
    }
    // Entries below a share keep share paths, as the user named the folder.
    std::string prefix;
    if (IsSharePathText(path)) {
        prefix = path;
        while (prefix.size() > 2 && (prefix.back() == '\\' || prefix.back() == '/'))
            prefix.pop_back();
        prefix += "\\";
    }
    WalkEntries(folder, path, prefix, filter, 0, maxDepth, visit, unlisted);
}
