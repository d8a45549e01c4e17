#pragma once
// Folders below a root that is held open, reached without following any symbolic link: whoever
// can write below the root cannot send what is made there elsewhere by putting a link in a
// folder's place. The root itself is opened by the caller, through links if it likes.

#include "platform/files/FileDescriptor.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace quillon {

// The text of the failure for a link found where a folder is expected, followed by its path.
constexpr const char* kLinkInFolderPlaceText = "a link stands where a folder is expected: ";

// A folder made below a root: its relative path and what it was when it was made.
struct MadeFolder {
    std::string relative;
    dev_t device = 0;
    ino_t inode = 0;
};

struct FolderBeneath {
    CUniqueFd fd;       // the folder (O_PATH), usable as the folder of the *at calls
    bool made = false;  // the folder itself was made by this call
    int error = 0;      // the error number of a failure; ELOOP for a link
    std::string failedAt; // the relative path of the component where the walk stopped
    std::vector<MadeFolder> madeAlong; // every folder this call made, outermost first
};

// Opens the folder at relative (components separated by '/'; empty or "." is the root itself) below
// rootFd. No component may be "..", and no component may be a symbolic link, whatever it points at: the
// kernel refuses both in one lookup where it can (openat2), else each component is opened in turn
// without following links. With create, missing folders are made on the way (0777 less the umask).
// FALSE with folder.error and folder.failedAt set otherwise.
bool OpenFolderBeneath(int rootFd, const std::string& relative, bool create, FolderBeneath& folder);

// Removes the folder below rootFd when it is the one made (the same device and inode, reached
// without following any link) and it is empty. FALSE when it stays, for whatever reason.
bool RemoveMadeFolderIfEmpty(int rootFd, const MadeFolder& made);

// The relative path of path below root (both system paths), or FALSE when path is not root or
// below it.
bool RelativeBelow(const std::string& root, const std::string& path, std::string& relative);

// Opens a folder to read or flush it from a folder descriptor that may be O_PATH; -1 when that fails.
int OpenFolderForReading(int folderFd);

// For tests: FALSE walks every path one folder at a time, as on a kernel without openat2.
void SetOpenat2ForTesting(bool enabled);

} // namespace quillon
