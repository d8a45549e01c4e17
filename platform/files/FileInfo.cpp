/*
 * Answers questions about files and folders from stat data. StatAt gets mode, size, blocks and
 * times through statx, or fstatat where statx is refused, and FillInfo turns them into a FileInfo
 * with attribute bits and 100 ns tick times. QueryFileInfo and QueryPermissionBits ask by path,
 * QueryOpenFileInfo by an open descriptor, and ListFolder by each name of a folder relative to the
 * folder's own descriptor. FileTimeFromUnix and UnixTimeFromFileTime convert between Unix seconds
 * and the tick count.
 */
#include "platform/files/FileInfo.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

namespace quillon {

namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kEpochDifference = 11644473600LL;
constexpr uint64_t kTicksPerSecond = 10000000ULL;

// What one stat query yields, both as file-time ticks for FileInfo and as timespecs for callers
// that set times back.
struct StatData {
    mode_t mode = 0;
    uint64_t size = 0;
    uint64_t blocks = 0;
    uint64_t creation = 0;
    uint64_t access = 0;
    uint64_t write = 0;
    timespec writeTime {};
    timespec accessTime {};
};

// statx where the kernel has it, for the birth time; fstatat otherwise. Where no birth time is
// known, the change time stands in for the creation time.
bool StatAt(int dirFd, const char* path, bool follow, StatData& out)
{
    // An empty path asks about dirFd itself.
    const int flags = AT_NO_AUTOMOUNT | (follow ? 0 : AT_SYMLINK_NOFOLLOW) | (*path ? 0 : AT_EMPTY_PATH);
    struct statx sx {};
    // STATX_BTIME is only asked for; stx_mask tells whether the file system gave it, checked
    // below.
    if (statx(dirFd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
        out.mode = sx.stx_mode;
        out.size = sx.stx_size;
        out.blocks = sx.stx_blocks;
        out.access = FileTimeFromUnix(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
        out.write = FileTimeFromUnix(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
        out.writeTime = {static_cast<time_t>(sx.stx_mtime.tv_sec), static_cast<long>(sx.stx_mtime.tv_nsec)};
        out.accessTime = {static_cast<time_t>(sx.stx_atime.tv_sec), static_cast<long>(sx.stx_atime.tv_nsec)};
        if (sx.stx_mask & STATX_BTIME)
            out.creation = FileTimeFromUnix(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
        else
            out.creation = FileTimeFromUnix(sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec);
        return true;
    }
    // Old kernels and some sandboxes refuse statx itself; any other error is the answer.
    if (errno != ENOSYS && errno != EPERM)
        return false;
    struct stat st {};
    if (fstatat(dirFd, path, &st, (follow ? 0 : AT_SYMLINK_NOFOLLOW) | (*path ? 0 : AT_EMPTY_PATH)) != 0)
        return false;
    out.mode = st.st_mode;
    out.size = uint64_t(st.st_size);
    out.blocks = uint64_t(st.st_blocks);
    out.access = FileTimeFromUnix(st.st_atim.tv_sec, uint32_t(st.st_atim.tv_nsec));
    out.write = FileTimeFromUnix(st.st_mtim.tv_sec, uint32_t(st.st_mtim.tv_nsec));
    out.writeTime = st.st_mtim;
    out.accessTime = st.st_atim;
    out.creation = FileTimeFromUnix(st.st_ctim.tv_sec, uint32_t(st.st_ctim.tv_nsec));
    return true;
}

// The attribute word: folder, read-only when the owner may not write, hidden for a dot-name,
// normal when nothing else applies.
uint32_t MakeAttributes(bool folder, mode_t mode, const std::string& name)
{
    uint32_t attributes = 0;
    if (folder)
        attributes |= kAttrDirectory;
    // Only the owner's write bit counts: a file writable by group or others but not by its owner
    // is still read-only here.
    if ((mode & S_IWUSR) == 0)
        attributes |= kAttrReadOnly;
    if (!name.empty() && name[0] == '.')
        attributes |= kAttrHidden;
    // kAttrNormal is set only when no other attribute applies, so it never joins another bit.
    if (attributes == 0)
        attributes = kAttrNormal;
    return attributes;
}

// A folder's size means nothing to the callers (they add up file sizes), so it is reported as 0.
void FillInfo(const StatData& data, bool folder, const std::string& name, FileInfo& info)
{
    // info is reset first, so no field from an earlier query survives.
    info = FileInfo();
    info.attributes = MakeAttributes(folder, data.mode, name);
    info.creationTime = data.creation;
    info.lastAccessTime = data.access;
    info.lastWriteTime = data.write;
    if (!folder)
        info.SetSize(data.size);
}

std::string LastComponent(const std::string& path)
{
    size_t end = path.size();
    while (end > 0 && path[end - 1] == '/')
        --end;
    // Trailing slashes are skipped first: "/a/b//" yields "b", "name" yields itself and "/" yields
    // an empty name.
    const size_t slash = path.rfind('/', end == 0 ? 0 : end - 1);
    const size_t begin = (slash == std::string::npos || end == 0) ? 0 : slash + 1;
    return path.substr(begin, end - begin);
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

} // namespace

uint64_t FileTimeFromUnix(int64_t seconds, uint32_t nanoseconds)
{
    // Times before the file-time epoch clamp to 0.
    if (seconds < -kEpochDifference)
        return 0;
    // Some file systems keep any 64-bit second count; past the last signed tick count the scale
    // stops there instead of overflowing.
    constexpr uint64_t kLastTick = uint64_t(std::numeric_limits<int64_t>::max());
    // kLastSecond is the last whole second whose tick count fits; inside that second the
    // nanoseconds can still carry past kLastTick, which the min below caps.
    constexpr int64_t kLastSecond = int64_t(kLastTick / kTicksPerSecond) - kEpochDifference;
    if (seconds > kLastSecond)
        return kLastTick;
    // Example: 0 s and 0 ns give 11644473600 × 10000000 = 116444736000000000 ticks; 150 ns adds
    // one tick, the remaining 50 ns are dropped.
    const uint64_t ticks = uint64_t(seconds + kEpochDifference) * kTicksPerSecond + nanoseconds / 100;
    return std::min(ticks, kLastTick);
}

time_t UnixTimeFromFileTime(uint64_t fileTime)
{
    // Sub-second ticks are truncated: 116444736000000000 plus up to 9999999 ticks maps back to 0.
    return time_t(int64_t(fileTime / kTicksPerSecond) - kEpochDifference);
}

bool PathWithinLimits(const std::string& path)
{
    if (path.size() > kMaxPathBytes)
        return false;
    size_t begin = 0;
    // Each component between slashes is measured, including an empty one after a trailing slash;
    // begin passes path.size() only after the last component.
    while (begin <= path.size()) {
        size_t end = path.find('/', begin);
        if (end == std::string::npos)
            end = path.size();
        if (end - begin > kMaxComponentBytes)
            return false;
        begin = end + 1;
    }
    return true;
}

bool QueryFileInfo(const std::string& path, FileInfo& info)
{
    mode_t mode = 0;
    return QueryFileInfo(path, info, mode);
}

bool QueryFileInfo(const std::string& path, FileInfo& info, mode_t& mode)
{
    info = FileInfo();
    mode = 0;
    if (path.empty() || !PathWithinLimits(path))
        return false;
    StatData data;
    // Links are followed, so the answer is about the target; the hidden bit still comes from the
    // path's own last name.
    if (!StatAt(AT_FDCWD, path.c_str(), true, data))
        return false;
    FillInfo(data, S_ISDIR(data.mode), LastComponent(path), info);
    mode = data.mode;
    return true;
}

bool ListFolder(const std::string& folder, std::vector<FolderEntry>& entries)
{
    entries.clear();
    if (folder.empty() || !PathWithinLimits(folder))
        return false;
    // On success fdopendir takes over fd and the DirHandle closes both; only a failed fdopendir
    // leaves fd to close here.
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    DirHandle dir(fdopendir(fd));
    if (!dir) {
        close(fd);
        return false;
    }
    std::string prefix = folder;
    // "a//" becomes "a/" and "/" stays "/", so every full path has exactly one slash before the
    // name.
    while (prefix.size() > 1 && prefix.back() == '/')
        prefix.pop_back();
    if (prefix != "/")
        prefix += '/';

    const int dirFd = dirfd(dir.get());
    for (;;) {
        // readdir returns null both at the end and on error; errno, cleared first, tells them
        // apart, and an error fails the whole listing.
        errno = 0;
        const dirent* hit = readdir(dir.get());
        if (!hit) {
            if (errno != 0)
                return false;
            break;
        }
        FolderEntry entry;
        entry.name = hit->d_name;
        if (entry.IsDots())
            continue;
        entry.fullPath = prefix + entry.name;

        StatData own;
        // Queried without following links, so a link is seen as one and handled below.
        if (!StatAt(dirFd, hit->d_name, false, own)) {
            // Gone since the folder was read: nothing to report.
            if (errno == ENOENT)
                continue;
            // Known to exist but not queryable: report it by its directory type, so the caller
            // meets the failure when it works on the entry instead of losing it silently.
            entry.isFolder = hit->d_type == DT_DIR;
            entry.isRegularFile = hit->d_type == DT_REG;
            entry.isSymlink = hit->d_type == DT_LNK;
            // With no mode known, S_IWUSR is passed so the entry is not marked read-only.
            entry.info.attributes = MakeAttributes(entry.isFolder, S_IWUSR, entry.name);
            entries.push_back(std::move(entry));
            continue;
        }
        if (S_ISLNK(own.mode)) {
            entry.isSymlink = true;
            StatData target;
            // A link to a regular file is listed with its target's size and times; any other link,
            // including one to a folder, is neither folder nor file, with size 0 and its own
            // times.
            if (StatAt(dirFd, hit->d_name, true, target) && S_ISREG(target.mode)) {
                entry.isRegularFile = true;
                FillInfo(target, false, entry.name, entry.info);
            } else {
                own.size = 0;
                FillInfo(own, false, entry.name, entry.info);
            }
        } else {
            entry.isFolder = S_ISDIR(own.mode);
            entry.isRegularFile = S_ISREG(own.mode);
            FillInfo(own, entry.isFolder, entry.name, entry.info);
        }
        entries.push_back(std::move(entry));
    }
    // Sorted by byte order of the names, as std::string compares them, so the order does not
    // depend on the file system's.
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return true;
}

bool QueryPermissionBits(const std::string& path, uint32_t& bits)
{
    bits = 0;
    if (path.empty() || !PathWithinLimits(path))
        return false;
    StatData data;
    if (!StatAt(AT_FDCWD, path.c_str(), true, data))
        return false;
    // Only the permission bits: type, setuid, setgid and sticky bits are masked off.
    bits = data.mode & 0777;
    return true;
}

bool QueryOpenFileInfo(int fd, const std::string& name, FileInfo& info, mode_t& mode, timespec& lastWrite,
    uint64_t* blocks, timespec* lastAccess)
{
    info = FileInfo();
    mode = 0;
    lastWrite = {};
    StatData data;
    // An empty path makes StatAt ask about fd itself through AT_EMPTY_PATH.
    if (fd < 0 || !StatAt(fd, "", true, data))
        return false;
    // The hidden bit comes from the name passed in, since a descriptor carries no name.
    FillInfo(data, S_ISDIR(data.mode), name, info);
    mode = data.mode;
    lastWrite = data.writeTime;
    if (blocks)
        *blocks = data.blocks;
    if (lastAccess)
        *lastAccess = data.accessTime;
    return true;
}

} // namespace quillon
