#include "platform/FileCopy.h"

#include "platform/FileDescriptor.h"
#include "platform/ReplacementFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon {

int OpenRegularFileForReading(const std::string& path, std::string& reason)
{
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
    if (!S_ISREG(info.st_mode)) {
        reason = S_ISDIR(info.st_mode) ? SystemErrorText(EISDIR) : std::string(kNotRegularFileReason);
        return -1;
    }
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        reason = SystemErrorText(errno);
        return -1;
    }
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
    out.SetPermissions(info.st_mode & 0777);
    out.SetLastWriteTime(info.st_mtim);
    out.SetDurable(out.ReplacesExistingFile());
    return out.CopyFrom(in.Get(), reason) && out.Commit(reason);
}

} // namespace quillon
