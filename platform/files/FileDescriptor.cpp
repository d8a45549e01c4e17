/*
 * Owns one POSIX descriptor per CUniqueFd, closing it on destruction, move assignment or Reset,
 * and loops write and read until a whole buffer is done.
 */
#include "platform/files/FileDescriptor.h"

#include <cerrno>
#include <unistd.h>

namespace quillon {

CUniqueFd::~CUniqueFd()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

CUniqueFd& CUniqueFd::operator=(CUniqueFd&& other) noexcept
{
    if (this != &other) {
        Close();
        m_fd = other.Release();
    }
    return *this;
}

int CUniqueFd::Release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void CUniqueFd::Reset(int fd)
{
    // Resetting to the descriptor already held keeps it open, where closing first would leave a
    // closed number behind.
    if (m_fd >= 0 && m_fd != fd)
        ::close(m_fd);
    m_fd = fd;
}

bool CUniqueFd::Close()
{
    const int fd = Release();
    return fd < 0 || ::close(fd) == 0;
}

bool WriteAll(int fd, const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t written = ::write(fd, bytes + done, size - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // Without this check a write of zero bytes would repeat the loop with errno unset; EIO
            // gives the caller a reason.
            if (written == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

ssize_t ReadAll(int fd, void* data, size_t size)
{
    char* bytes = static_cast<char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, bytes + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        // Bytes already read are dropped from the count on an error; a short count means the file
        // ended first.
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

} // namespace quillon
