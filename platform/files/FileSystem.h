#pragma once
// File-system helpers every layer shares, so each rule (what a private folder is, how a whole file
// is read, where a link leads) lives in one place.

#include "platform/files/FileDescriptor.h"

#include <ctime>
#include <functional>
#include <string>
#include <sys/types.h>

namespace quillon {

// Who may use a folder we make.
enum class FolderAccess {
    // The user alone (settings, keys, application data, the runtime folder): made 0700; it must be
    // a real folder (no link) of this user, and one open to others is closed to them.
    kPrivate,
    // The user's own documents: made 0777 as the umask allows; any folder will do, also one
    // reached through a link (a backup folder kept on another disk).
    kShared,
};

// Makes the folder where it is missing (its parent must exist) and checks it by the rule of
// access. FALSE with the cause in error (when given) otherwise.
bool MakeFolder(const std::string& folder, FolderAccess access, std::string* error = nullptr);

// The same for an absolute folder and every missing folder above it. Folders that exist above the
// last one are taken as they are (the user's own links among them, e.g. a configuration folder
// kept with their dot files); only the last is checked.
bool MakeFolderChain(const std::string& folder, FolderAccess access, std::string* error = nullptr);

// The whole content of a regular file. FALSE with errno set when it cannot be read: ENOENT when
// it does not exist, EISDIR for a folder, EINVAL for anything else that is no regular file (a
// pipe could block for ever).
bool ReadWholeFile(const std::string& path, std::string& data);

// Opens a file for appending, made (mode 0666 as the umask allows) when missing; every write lands
// at its end, whoever else appends. Not open (errno set) on failure.
CUniqueFd OpenForAppending(const std::string& path);

// Removes a file or a link (never what it points to); FALSE for a folder or when it fails.
bool RemoveFile(const std::string& path);

// Gives the file from the name to, unless a file of that name exists already: 1 moved, 0 left as it
// was because to exists, -1 failed (errno set). Two processes that both make a file find the same
// one in place afterwards, whichever landed first. from is gone after a move and stays otherwise.
int MoveIntoPlaceNoReplace(const std::string& from, const std::string& to);
// The same with both names relative to an open folder (AT_FDCWD: the current one). With
// renameIfAbsent, where the file system can neither rename without replacing nor make a hard link
// (FAT and exFAT through FUSE, an SFTP server without hard links), the file is renamed plainly
// once the name is found free: an entry that appears between that look and the rename is
// replaced. Only for files whose place no other process makes at the same time. Where the file was
// placed by a hard link and from could not be removed after it (the disk gone meanwhile), it is
// placed all the same (1), from stays a second name of it, and fromStays (when given) gets the
// error number (0 otherwise).
int MoveIntoPlaceNoReplaceAt(
    int folderFd, const char* from, const char* to, bool renameIfAbsent = false, int* fromStays = nullptr);

// The calls that put a file in place or give it its mode and times, as a test may refuse them.
enum class PlacementCall { kRenameNoReplace, kLink, kChangeMode, kSetTimes };
// For tests: called before each such call; a non-zero answer fails the call with that error
// number, as a file system that does not offer it would. An empty function removes the hook.
void SetPlacementRefusalForTesting(std::function<int(PlacementCall call)> hook);
// The error number the test's hook gives the call (0: none, the call is made).
int PlacementRefusal(PlacementCall call);
// fchmod and futimens as the hook lets them through: 0, or the error number.
int ChangeModeOf(int fd, mode_t mode);
int SetTimesOf(int fd, const timespec times[2]);

// Where a write to path lands: the path itself, or, when its last component is a symbolic link,
// the file the link chain leads to (relative targets taken from the link's folder). The target
// need not exist. A chain that does not end within 40 links gives the path as it is.
std::string FinalLinkTarget(const std::string& path);

} // namespace quillon
