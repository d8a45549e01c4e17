/*
 * Opens folders below a held root without following links. It tries one openat2 lookup first, then
 * falls back to a walk that opens each component with O_NOFOLLOW and makes missing ones when
 * asked. The walk records each folder it made, with its device and inode, in madeAlong;
 * RemoveMadeFolderIfEmpty later removes only that same folder. g_openat2 is shared by every call:
 * once the kernel answers ENOSYS, the single lookup is no longer tried. Each failure goes through
 * Fail, which closes the descriptor and records the error and the path up to the failing
 * component.
 */
#include "platform/files/FolderBeneath.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quillon {
namespace {

// O_PATH gives a handle for *at calls and fstat only; OpenFolderForReading makes a readable one.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Cleared when the kernel has no openat2: each component is then opened in turn.
std::atomic<bool> g_openat2{true};

int OpenAt2(int rootFd, const std::string& relative)
{
#ifdef SYS_openat2
    open_how how {};
    how.flags = kFolderFlags;
    // RESOLVE_NO_SYMLINKS refuses a link anywhere in the path, the last component included.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, rootFd, relative.c_str(), &how, sizeof how);
    // Only ENOSYS turns the lookup off; a missing folder or a link leaves it on and goes to the
    // walk.
    if (fd < 0 && errno == ENOSYS)
        g_openat2.store(false, std::memory_order_relaxed);
    return int(fd);
#else
    (void)rootFd;
    (void)relative;
    g_openat2.store(false, std::memory_order_relaxed);
    errno = ENOSYS;
    return -1;
#endif
}

// end is the index just past the failing component: "a/b/c" failing at b records "a/b".
bool Fail(FolderBeneath& folder, int error, const std::string& relative, size_t end)
{
    folder.fd.Close();
    folder.made = false;
    folder.error = error;
    folder.failedAt = relative.substr(0, end);
    return false;
}

} // namespace

void SetOpenat2ForTesting(bool enabled)
{
    g_openat2.store(enabled, std::memory_order_relaxed);
}

bool OpenFolderBeneath(int rootFd, const std::string& relative, bool create, FolderBeneath& folder)
{
    // Cleared so a reused FolderBeneath keeps nothing from an earlier call.
    folder.made = false;
    folder.error = 0;
    folder.failedAt.clear();
    folder.madeAlong.clear();
    if (relative.empty() || relative == "." || relative == "./") {
        folder.fd.Reset(::openat(rootFd, ".", kFolderFlags));
        return folder.fd.IsOpen() || Fail(folder, errno, relative, 0);
    }
    // One lookup answers the usual case, a folder that is there; anything else is walked a
    // component at a time, which makes what is missing and tells where a link stands.
    // The kernel lets ".." pass while it stays below the root; here it never does.
    if (g_openat2.load(std::memory_order_relaxed) && relative.find("..") == std::string::npos) {
        // Any "..", even inside a name like "a..b", skips the single lookup, and the walk judges
        // each component.
        folder.fd.Reset(OpenAt2(rootFd, relative));
        if (folder.fd.IsOpen())
            return true;
    }
    // The walk opens its own handle of the root, so rootFd is never replaced.
    CUniqueFd at(::openat(rootFd, ".", kFolderFlags));
    if (!at.IsOpen())
        return Fail(folder, errno, relative, 0);
    bool madeLast = false;
    size_t start = 0;
    while (start < relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        const std::string component = relative.substr(start, end - start);
        const size_t next = end + 1;
        // Empty and "." components are skipped: "a//b/./c" walks a, b, c.
        if (component.empty() || component == ".") {
            start = next;
            continue;
        }
        // Fails wherever it stands, even where it would stay below the root.
        if (component == "..")
            return Fail(folder, EXDEV, relative, end);
        madeLast = false;
        int fd = ::openat(at.Get(), component.c_str(), kFolderFlags | O_NOFOLLOW);
        // EEXIST here means the folder appeared meanwhile; the open is retried either way, so a
        // link put there still fails.
        if (fd < 0 && errno == ENOENT && create) {
            if (::mkdirat(at.Get(), component.c_str(), 0777) == 0)
                madeLast = true;
            else if (errno != EEXIST)
                return Fail(folder, errno, relative, end);
            fd = ::openat(at.Get(), component.c_str(), kFolderFlags | O_NOFOLLOW);
        }
        if (fd < 0) {
            // A link may be refused as ELOOP or ENOTDIR depending on the flags; the look without
            // following makes either ELOOP only for a real link, so a plain file stays ENOTDIR.
            int error = errno;
            struct stat entry {};
            if ((error == ENOTDIR || error == ELOOP)
                && ::fstatat(at.Get(), component.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode))
                error = ELOOP;
            return Fail(folder, error, relative, end);
        }
        at.Reset(fd);
        // Recorded with the path up to it: making b in a/b/c records "a/b".
        if (madeLast) {
            struct stat made {};
            if (::fstat(at.Get(), &made) == 0)
                folder.madeAlong.push_back({relative.substr(0, end), made.st_dev, made.st_ino});
        }
        start = next;
    }
    folder.fd = std::move(at);
    // Reflects only the last component: a walk that made a but found b reports false.
    folder.made = madeLast;
    return true;
}

bool RemoveMadeFolderIfEmpty(int rootFd, const MadeFolder& made)
{
    // "a/b/c" gives parent "a/b" and name "c"; "c" gives an empty parent, which is the root.
    const size_t slash = made.relative.rfind('/');
    const std::string parentPath = slash == std::string::npos ? std::string() : made.relative.substr(0, slash);
    const std::string name = slash == std::string::npos ? made.relative : made.relative.substr(slash + 1);
    FolderBeneath parent;
    if (name.empty() || name == "." || name == ".." || !OpenFolderBeneath(rootFd, parentPath, false, parent))
        return false;
    // Only the folder made: another put in its place meanwhile is someone else's. The kernel removes
    // a folder only while it is empty.
    struct stat now {};
    if (::fstatat(parent.fd.Get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(now.st_mode)
        || now.st_dev != made.device || now.st_ino != made.inode)
        return false;
    return ::unlinkat(parent.fd.Get(), name.c_str(), AT_REMOVEDIR) == 0;
}

bool RelativeBelow(const std::string& root, const std::string& path, std::string& relative)
{
    // Trailing slashes of root are ignored, but "/" keeps its one byte.
    size_t rootSize = root.size();
    while (rootSize > 1 && root[rootSize - 1] == '/')
        --rootSize;
    if (path.compare(0, rootSize, root, 0, rootSize) != 0)
        return false;
    // The match must end at a component boundary: root /a does not contain /ab, while root /
    // contains every absolute path.
    if (path.size() > rootSize && path[rootSize] != '/' && !(rootSize == 1 && root[0] == '/'))
        return false;
    size_t from = rootSize;
    // Slashes after the root are dropped: /a//b below /a gives "b", and /a itself gives "".
    while (from < path.size() && path[from] == '/')
        ++from;
    relative.assign(path, from, std::string::npos);
    return true;
}

int OpenFolderForReading(int folderFd)
{
    // Opening "." through the O_PATH handle gives a readable descriptor of the same folder.
    return ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

} // namespace quillon
