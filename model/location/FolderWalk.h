#pragma once
// The walk of a local folder (or a folder on a mounted network share) that a file tree and a copy
// both make, entry by entry, so that neither has to hold more of the tree than it wants to.

#include "platform/files/FileInfo.h"

#include <functional>
#include <string>

class CFileFilter;

// Visits every entry below the folder in the order a file tree shows them: each folder's entries
// sorted by name, hidden ones included, and a sub-folder's entries right after the sub-folder.
// Entries the filter excludes are left out. A sub-folder is walked when visit answers TRUE for it;
// links are listed but never entered, and nothing deeper than maxDepth levels below the folder is
// listed. A share path is listed through the folder it is mounted on and its entries keep share
// paths (`fullPath`). A folder that cannot be listed, the folder itself or one below it, gives no
// entries; unlisted, when given, is told its path (as the entries name it) and the system's reason,
// and the walk goes on with the rest. depth is 0 for the entries of the folder itself.
using FolderWalkFailure = std::function<void(const std::string& folder, const std::string& reason)>;
void WalkFolderTree(const std::string& path, const CFileFilter* filter, int maxDepth,
    const std::function<bool(const quillon::FolderEntry& entry, int depth)>& visit,
    const FolderWalkFailure& unlisted = {});

// The most threads WalkFolderTreeOnThreads lists folders on beside the calling thread.
constexpr unsigned kFolderWalkThreads = 4;

// The same walk for a copy, which enters every sub-folder the filter keeps: visit and unlisted are
// told what WalkFolderTree would tell them, in the same order, on the calling thread, while up to
// maxThreads threads list the folders it will come to next (none while one folder is all there is
// to list). visit may take what it wants of the entry (move from it): the walk is done with it.
// A thread that cannot be started leaves its share to the calling thread. A folder a thread could
// not open for want of descriptors stops the threads, and is listed again on the calling thread
// once they are gone: it is told to unlisted only when it fails there too.
void WalkFolderTreeOnThreads(const std::string& path, const CFileFilter* filter, int maxDepth,
    const std::function<void(quillon::FolderEntry& entry, int depth)>& visit,
    const FolderWalkFailure& unlisted = {}, unsigned maxThreads = kFolderWalkThreads);
