/*
 * Classifies directory entries, opens only regular files for reading, and copies one regular file
 * over a target through CReplacementFile, carrying over its permission bits and last write time. A
 * test hook can make the read open fail with a chosen error code before any real open happens.
 */
#include "platform/FileCopy.h"

#include "platform/FileDescriptor.h"
#include "platform/ReplacementFile.h"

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
    // A nonzero result is an errno value that OpenRegularFileForReading reports as if open had
    // failed; zero lets the real open go ahead.
    return hook ? hook(path) : 0;
}

} // namespace

void SetReadOpenFaultForTesting(std::function<int(const std::string& path)> hook)
{
    std::lock_guard<std::mutex> lock(g_readFaultMutex);
    g_readOpenFault = std::move(hook);
}

EntryKind KindOfEntry(const std::string& path)
{
    // stat follows links, so a link to a folder first shows as a folder and is told apart by lstat
    // below.
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0)
        return EntryKind::kMissing;
    if (S_ISREG(target.st_mode))
        return EntryKind::kRegularFile;
    if (!S_ISDIR(target.st_mode))
        return EntryKind::kOther;
    // A final "/" would make lstat follow the link as well.
    std::string name = path;
    // "link/" becomes "link"; a lone "/" is left as it is.
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    struct stat own {};
    if (::lstat(name.c_str(), &own) == 0 && S_ISLNK(own.st_mode))
        return EntryKind::kLinkToFolder;
    return EntryKind::kFolder;
}

int OpenRegularFileForReading(const std::string& path, std::string& reason)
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
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) {
        reason = SystemErrorText(errno);
        return -1;
    }
    // A character device, socket or FIFO gets kNotRegularFileReason; a folder gets the EISDIR
    // text.
    if (!S_ISREG(info.st_mode)) {
        reason = S_ISDIR(info.st_mode) ? SystemErrorText(EISDIR) : std::string(kNotRegularFileReason);
        return -1;
    }
    // Clears O_NONBLOCK again so that later reads wait for data as normal reads do.
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        reason = SystemErrorText(errno);
        return -1;
    }
    // The caller owns the returned descriptor; every failure returns -1 with reason set.
    return fd.Release();
}

bool CopyRegularFile(const std::string& source, const std::string& target, std::string& reason)
{
    CUniqueFd in(OpenRegularFileForReading(source, reason));
    if (!in.IsOpen())
        return false;
    struct stat info {};
    if (::fstat(in.Get(), &info) != 0) {
        reason = SystemErrorText(errno);
        return false;
    }
    CReplacementFile out;
    if (!out.Open(target, reason))
        return false;
    // Only the permission bits are carried over; setuid, setgid and sticky bits are dropped.
    out.SetPermissions(info.st_mode & 0777);
    out.SetLastWriteTime(info.st_mtim);
    // The durability flag takes the value of ReplacesExistingFile().
    out.SetDurable(out.ReplacesExistingFile());
    // Commit runs only when CopyFrom has succeeded.
    return out.CopyFrom(in.Get(), reason) && out.Commit(reason);
}

} // namespace quillon
