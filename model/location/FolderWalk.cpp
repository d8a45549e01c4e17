#include "model/location/FolderWalk.h"

#include "model/location/FileFilter.h"
#include "model/location/FilePath.h"

#include <vector>

namespace {

// Lists the folder the system knows as listedFolder. With a share prefix ("\\server\share\dir\")
// the entries' paths are share paths made of the prefix and the entry names, so that every later
// operation on them goes through the share resolver again.
void WalkEntries(const std::string& listedFolder, const std::string& sharePrefix, const CFileFilter* filter,
    int depth, int maxDepth, const std::function<bool(const quillon::FolderEntry&, int)>& visit)
{
    if (depth >= maxDepth)
        return;
    std::vector<quillon::FolderEntry> entries;
    if (!quillon::ListFolder(listedFolder, entries))
        return;
    for (quillon::FolderEntry& entry : entries) {
        const std::string localPath = entry.fullPath;
        if (!sharePrefix.empty())
            entry.fullPath = sharePrefix + entry.name;
        if (filter && filter->IsExcluded(entry))
            continue;
        // ListFolder never reports a link as a folder, so a link loop is never entered.
        if (visit(entry, depth) && entry.isFolder)
            WalkEntries(localPath, sharePrefix.empty() ? std::string() : entry.fullPath + "\\", filter, depth + 1,
                maxDepth, visit);
    }
}

} // namespace

void WalkFolderTree(const std::string& path, const CFileFilter* filter, int maxDepth,
    const std::function<bool(const quillon::FolderEntry& entry, int depth)>& visit)
{
    std::string folder;
    if (!ToSystemPath(path, folder))
        return;
    // Entries below a share keep share paths, as the user named the folder.
    std::string prefix;
    if (IsSharePathText(path)) {
        prefix = path;
        while (prefix.size() > 2 && (prefix.back() == '\\' || prefix.back() == '/'))
            prefix.pop_back();
        prefix += "\\";
    }
    WalkEntries(folder, prefix, filter, 0, maxDepth, visit);
}
