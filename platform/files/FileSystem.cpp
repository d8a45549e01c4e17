/*
 * Carries out the file rules every layer shares: making and checking folders, reading a whole
 * file, appending, removing, placing a file without replacing another, and following a link chain.
 * Each rename, link, mode change and time change first asks PlacementRefusal, which copies a test
 * hook kept under a mutex; an atomic flag lets the ordinary path skip the lock. MakeFolderChain
 * makes each missing ancestor, then hands the last folder to MakeFolder, which alone applies the
 * private or shared check. Failures become text in the caller's error through Fail.
 */
#include "platform/files/FileSystem.h"

#include "platform/files/FileDescriptor.h"
#include "platform/text/StrUtil.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quillon {
namespace {

// Stores the text only when the caller asked for it and always yields false, so each failure path
// is one return.
bool Fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

// Builds "what path: reason" from strerror, e.g. "Cannot create the folder /x/y: " followed by the
// system's text for the error number.
bool Fail(std::string* error, const char* what, const std::string& path, int code)
{
    return Fail(error, StrFormat("%s %s: %s", what, path.c_str(), std::strerror(code)));
}

// Cuts trailing slashes but keeps a lone root: "/a/b//" gives "/a/b", and "///" gives "/".
std::string WithoutFinalSlashes(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// Shared asks for 0777 and leaves the narrowing to the umask.
mode_t ModeOf(FolderAccess access)
{
    return access == FolderAccess::kPrivate ? 0700 : 0777;
}

// The test hook and its guard; g_refusalSet mirrors whether the hook is non-empty.
std::mutex g_refusalMutex;
std::function<int(PlacementCall)> g_refusal;
std::atomic<bool> g_refusalSet{false};

// Whether a hard link is refused for what the file system is, not for this file.
bool NotOffered(int error)
{
    return error == EPERM || error == ENOSYS || error == ENOTSUP;
}

} // namespace

void SetPlacementRefusalForTesting(std::function<int(PlacementCall call)> hook)
{
    std::lock_guard<std::mutex> lock(g_refusalMutex);
    // Both are written under the lock, and a reader that sees the flag copies the hook under the
    // same lock; an empty copy counts as no refusal.
    g_refusalSet.store(static_cast<bool>(hook));
    g_refusal = std::move(hook);
}

int PlacementRefusal(PlacementCall call)
{
    // Asked before every rename and change of mode: without a hook, no lock is taken.
    if (!g_refusalSet.load(std::memory_order_relaxed))
        return 0;
    // Copied out so the hook runs without the lock held, and a reset meanwhile cannot destroy it
    // during the call.
    std::function<int(PlacementCall)> hook;
    {
        std::lock_guard<std::mutex> lock(g_refusalMutex);
        hook = g_refusal;
    }
    return hook ? hook(call) : 0;
}

// Gives 0 or an error number rather than -1, so a hook's refusal and a real failure look the same
// to the caller.
int ChangeModeOf(int fd, mode_t mode)
{
    if (const int refused = PlacementRefusal(PlacementCall::kChangeMode))
        return refused;
    return ::fchmod(fd, mode) == 0 ? 0 : errno;
}

int SetTimesOf(int fd, const timespec times[2])
{
    if (const int refused = PlacementRefusal(PlacementCall::kSetTimes))
        return refused;
    return ::futimens(fd, times) == 0 ? 0 : errno;
}

bool MakeFolder(const std::string& folder, FolderAccess access, std::string* error)
{
    const std::string path = WithoutFinalSlashes(folder);
    // Empty only when nothing was named, since a lone "/" survives the trimming.
    if (path.empty())
        return Fail(error, "No folder was named");
    // An existing entry is not an error here; the access check below decides whether it will do.
    if (::mkdir(path.c_str(), ModeOf(access)) != 0 && errno != EEXIST)
        return Fail(error, "Cannot create the folder", path, errno);

    if (access == FolderAccess::kShared) {
        struct stat info {};
        // stat follows links, so a link to a folder passes and only a non-folder fails.
        if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return Fail(error,
                StrFormat("Cannot create the folder %s: a file of that name is in the way",
                    path.c_str()));
        return true;
    }

    // Checked and closed through one descriptor, so nothing can be swapped in between.
    const CUniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    // O_NOFOLLOW fails on a link, O_DIRECTORY on a non-folder, and the owner must be the real user
    // id.
    if (!fd.IsOpen() || ::fstat(fd.Get(), &info) != 0 || !S_ISDIR(info.st_mode)
        || info.st_uid != ::getuid())
        return Fail(error, StrFormat("The folder %s is not a folder of this user", path.c_str()));
    // The mode is forced only when group or other bits are set: 0755 becomes 0700, while 0700 is
    // left alone.
    if ((info.st_mode & 077) != 0 && ::fchmod(fd.Get(), 0700) != 0)
        return Fail(error, "Cannot close the folder", path, errno);
    return true;
}

bool MakeFolderChain(const std::string& folder, FolderAccess access, std::string* error)
{
    const std::string path = WithoutFinalSlashes(folder);
    if (path.empty() || path.front() != '/')
        return Fail(error,
            StrFormat("The folder \"%s\" is not an absolute path (is HOME set?)", folder.c_str()));
    // Starts at index 1 to skip the root: for /a/b/c it makes /a, then /a/b, each with the access
    // mode, and MakeFolder then makes and checks /a/b/c.
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), ModeOf(access)) != 0 && errno != EEXIST)
            return Fail(error, "Cannot create the folder", part, errno);
    }
    return MakeFolder(path, access, error);
}

bool ReadWholeFile(const std::string& path, std::string& data)
{
    // Cleared first, so every false return leaves data empty.
    data.clear();
    // O_NONBLOCK keeps the open from waiting on a pipe; the regular-file check below then refuses
    // it.
    const CUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.IsOpen())
        return false;
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0)
        return false;
    if (!S_ISREG(info.st_mode)) {
        // Set by hand because fstat itself succeeded.
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    // The size is a hint only: the file may grow or shrink while it is read.
    data.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ReadAll(fd.Get(), buffer, sizeof buffer);
        if (got < 0) {
            const int code = errno;
            data.clear();
            errno = code;
            return false;
        }
        data.append(buffer, static_cast<size_t>(got));
        // A count below the buffer size is taken as the end of the file.
        if (static_cast<size_t>(got) < sizeof buffer)
            return true;
    }
}

CUniqueFd OpenForAppending(const std::string& path)
{
    return CUniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666));
}

bool RemoveFile(const std::string& path)
{
    struct stat info {};
    // lstat, so a link is removed itself even when it points at a folder.
    if (path.empty() || ::lstat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return false;
    return ::unlink(path.c_str()) == 0;
}

int MoveIntoPlaceNoReplace(const std::string& from, const std::string& to)
{
    return MoveIntoPlaceNoReplaceAt(AT_FDCWD, from.c_str(), to.c_str());
}

int MoveIntoPlaceNoReplaceAt(int folderFd, const char* from, const char* to, bool renameIfAbsent, int* fromStays)
{
    // Reset first, so it reads 0 on every path but the failed unlink after a link.
    if (fromStays)
        *fromStays = 0;
    // A refusal is put in errno as if the call had failed, so it meets the same checks below.
    if (const int refused = PlacementRefusal(PlacementCall::kRenameNoReplace))
        errno = refused;
    else if (::renameat2(folderFd, from, folderFd, to, RENAME_NOREPLACE) == 0)
        return 1;
    if (errno == EEXIST)
        return 0;
    // Only these three mean the no-replace rename is not offered; any other error is a real
    // failure.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return -1;
    // The file system cannot rename without replacing; a hard link fails just as safely when the
    // name is taken.
    if (const int refused = PlacementRefusal(PlacementCall::kLink))
        errno = refused;
    else if (::linkat(folderFd, from, folderFd, to, 0) == 0) {
        // The link already placed the file, so a failed unlink still gives 1.
        if (::unlinkat(folderFd, from, 0) != 0 && fromStays)
            *fromStays = errno;
        return 1;
    }
    if (errno == EEXIST)
        return 0;
    // The plain rename is tried only when allowed and the link error says the file system lacks
    // hard links: EPERM qualifies, EACCES does not.
    if (!renameIfAbsent || !NotOffered(errno))
        return -1;
    // Neither is offered (FAT and exFAT make no hard links): the name is looked at, and the file
    // renamed to it only when it is free.
    struct stat existing {};
    // Any entry counts as taken, a dangling link too, since it is not followed.
    if (::fstatat(folderFd, to, &existing, AT_SYMLINK_NOFOLLOW) == 0)
        return 0;
    if (errno != ENOENT)
        return -1;
    return ::renameat(folderFd, from, folderFd, to) == 0 ? 1 : -1;
}

// Only the last component is followed; folders earlier in the path stay as written.
std::string FinalLinkTarget(const std::string& path)
{
    // The kernel's own limit on links in one lookup.
    constexpr int kMaxLinks = 40;
    std::string current = path;
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        // One byte more than PATH_MAX, so a length that fills the buffer marks a possibly cut
        // target; such a link or an empty one ends the walk at current.
        std::vector<char> buffer(PATH_MAX + 1);
        const ssize_t length = ::readlink(current.c_str(), buffer.data(), buffer.size());
        if (length <= 0 || static_cast<size_t>(length) >= buffer.size())
            return current;
        const std::string target(buffer.data(), static_cast<size_t>(length));
        // length > 0 guarantees a first byte. A relative target replaces the link's own name: /a/b
        // pointing to c gives /a/c.
        if (target.front() == '/') {
            current = target;
        } else {
            const size_t slash = current.rfind('/');
            current = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1))
                + target;
        }
    }
    // Still a link after 40 hops, a loop or an over-long chain: the path is given back unchanged.
    return path;
}

} // namespace quillon
