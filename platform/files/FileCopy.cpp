#include "platform/files/FileCopy.h"

#include "platform/files/FileDescriptor.h"
#include "platform/versions/ReplacementFile.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quillon {

namespace {

std::mutex g_readFaultMutex;
std::function<int(const std::string&)> g_readOpenFault;

int ReadOpenFault(const std::string& path)
{
    std::function<int(const std::string&)> hook;
    {
        std::lock_guard<std::mutex> lock(g_readFaultMutex);
        hook = g_readOpenFault;
    }
    return hook ? hook(path) : 0;
}

} // namespace

void SetReadOpenFaultForTesting(std::function<int(const std::string& path)> hook)
{
    std::lock_guard<std::mutex> lock(g_readFaultMutex);
    g_readOpenFault = std::move(hook);
}

namespace {

// For a path that names a folder: whether its last component is a link to it. A final "/" would
// make lstat follow the link as well.
bool IsLinkToFolder(const std::string& path)
{
    std::string name = path;
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    struct stat own {};
    return ::lstat(name.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
}

} // namespace

EntryKind KindOfEntry(const std::string& path)
{
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0)
        return EntryKind::kMissing;
    if (S_ISREG(target.st_mode))
        return EntryKind::kRegularFile;
    if (!S_ISDIR(target.st_mode))
        return EntryKind::kOther;
    return IsLinkToFolder(path) ? EntryKind::kLinkToFolder : EntryKind::kFolder;
}

EntryKind QueryEntry(const std::string& path, FileInfo& info)
{
    mode_t mode = 0;
    if (!QueryFileInfo(path, info, mode)) {
        // A link whose target is gone is there, with nothing behind it to copy: it is no missing
        // file.
        struct stat own {};
        if (::lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode))
            return EntryKind::kOther;
        return EntryKind::kMissing;
    }
    if (S_ISREG(mode))
        return EntryKind::kRegularFile;
    if (!S_ISDIR(mode))
        return EntryKind::kOther;
    return IsLinkToFolder(path) ? EntryKind::kLinkToFolder : EntryKind::kFolder;
}

namespace {

// The open of a regular file for reading, with what fstat says of it.
int OpenRegular(const std::string& path, struct stat& info, std::string& reason)
{
    if (const int fault = ReadOpenFault(path)) {
        reason = SystemErrorText(fault);
        return -1;
    }
    // Non-blocking for the open only: a FIFO then opens at once and is refused below.
    CUniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.IsOpen()) {
        reason = SystemErrorText(errno);
        return -1;
    }
    if (::fstat(fd.Get(), &info) != 0) {
        reason = SystemErrorText(errno);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = S_ISDIR(info.st_mode) ? SystemErrorText(EISDIR) : std::string(kNotRegularFileReason);
        return -1;
    }
    // The file was opened with no other status flag, so clearing them all clears O_NONBLOCK.
    if (::fcntl(fd.Get(), F_SETFL, 0) != 0) {
        reason = SystemErrorText(errno);
        return -1;
    }
    return fd.Release();
}

} // namespace

int OpenRegularFileForReading(const std::string& path, std::string& reason)
{
    struct stat info {};
    return OpenRegular(path, info, reason);
}

namespace {

bool CopyFromOpenFile(int sourceFd, mode_t mode, const timespec& lastWrite, const timespec& lastAccess, bool sparse,
    const std::string& target, std::string& reason, bool targetIsNew, int folderFd, UnkeptMetadata* unkept,
    ICopyWatch* watch)
{
    CReplacementFile out;
    out.SetWatch(watch);
    if (!(targetIsNew ? out.OpenForNewFile(target, reason, folderFd) : out.Open(target, reason, folderFd)))
        return false;
    out.SetPermissions(mode & 0777);
    out.SetLastWriteTime(lastWrite, &lastAccess);
    out.SetDurable(out.ReplacesExistingFile());
    if (!out.CopyFrom(sourceFd, reason, sparse ? CReplacementFile::Holes::kSome : CReplacementFile::Holes::kNone)
        || !out.Commit(reason))
        return false;
    if (unkept)
        *unkept = out.GetUnkept();
    return true;
}

} // namespace

bool CopyRegularFile(const std::string& source, const std::string& target, std::string& reason, bool targetIsNew,
    int folderFd, UnkeptMetadata* unkept, ICopyWatch* watch)
{
    struct stat info {};
    CUniqueFd in(OpenRegular(source, info, reason));
    if (!in.IsOpen())
        return false;
    return CopyFromOpenFile(in.Get(), info.st_mode, info.st_mtim, info.st_atim,
        SparseFile(uint64_t(info.st_size), uint64_t(info.st_blocks)), target, reason, targetIsNew, folderFd, unkept,
        watch);
}

bool OpenPlainFile(const std::string& path, const std::string& name, OpenedFile& file, FileInfo& info, int folderFd)
{
    file = OpenedFile();
    // A test's refusal is met on the usual way in, where it is reported.
    if (path.empty() || ReadOpenFault(path) != 0 || (folderFd >= 0 && name.empty()))
        return false;
    CUniqueFd fd(::openat(folderFd >= 0 ? folderFd : AT_FDCWD, folderFd >= 0 ? name.c_str() : path.c_str(),
        O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW));
    mode_t mode = 0;
    timespec lastWrite {};
    timespec lastAccess {};
    uint64_t blocks = 0;
    if (!fd.IsOpen() || !QueryOpenFileInfo(fd.Get(), name, info, mode, lastWrite, &blocks, &lastAccess)
        || !S_ISREG(mode)) {
        info = FileInfo();
        return false;
    }
    file.fd = std::move(fd);
    file.mode = mode;
    file.lastWrite = lastWrite;
    file.lastAccess = lastAccess;
    file.sparse = SparseFile(info.GetSize(), blocks);
    return true;
}

bool CopyOpenedFile(OpenedFile& source, const std::string& target, std::string& reason, bool targetIsNew,
    int folderFd, UnkeptMetadata* unkept, ICopyWatch* watch)
{
    const CUniqueFd in(source.fd.Release());
    if (!in.IsOpen()) {
        reason = SystemErrorText(EBADF);
        return false;
    }
    // From here it reads as any file read: the non-blocking open only kept a FIFO from holding it.
    if (::fcntl(in.Get(), F_SETFL, 0) != 0) {
        reason = SystemErrorText(errno);
        return false;
    }
    return CopyFromOpenFile(in.Get(), source.mode, source.lastWrite, source.lastAccess, source.sparse, target, reason,
        targetIsNew, folderFd, unkept, watch);
}

} // namespace quillon
