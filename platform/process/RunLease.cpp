#include "platform/process/RunLease.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon {

CRunLease::~CRunLease()
{
    Release();
}

CRunLease::Result CRunLease::Take(const std::string& path, int64_t slot)
{
    Release();
    if (path.empty() || slot < 1)
        return Result::kUnavailable;
    // O_CLOEXEC: a program started during the run must not keep the slot after we are gone.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return Result::kUnavailable;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return Result::kUnavailable;
    }
    // One byte per slot, past the file's end: locks need no bytes to exist.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(slot);
    lock.l_len = 1;
    lock.l_pid = 0; // must be 0 for open-file-description locks
    if (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        const int error = errno;
        close(fd);
        return error == EAGAIN || error == EACCES ? Result::kBusy : Result::kUnavailable;
    }
    m_fd = fd;
    return Result::kTaken;
}

void CRunLease::Release()
{
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
}

} // namespace quillon
