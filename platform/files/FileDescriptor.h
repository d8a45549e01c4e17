#pragma once
// One owner for a POSIX file descriptor, and whole-buffer reads and writes over it.

#include <cstddef>
#include <string_view>
#include <sys/types.h>

namespace quillon {

class CUniqueFd {
public:
    explicit CUniqueFd(int fd = -1) : m_fd(fd) {}
    ~CUniqueFd();
    CUniqueFd(const CUniqueFd&) = delete;
    CUniqueFd& operator=(const CUniqueFd&) = delete;
    CUniqueFd(CUniqueFd&& other) noexcept : m_fd(other.Release()) {}
    // Closes what it held (unchecked: call Close first where the result matters).
    CUniqueFd& operator=(CUniqueFd&& other) noexcept;

    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    // Hands the descriptor over; this object no longer closes it.
    int Release();
    // Takes another descriptor, closing the one held before.
    void Reset(int fd);
    // Closes now and says whether close(2) succeeded: on some file systems a failed write only
    // shows there. TRUE when nothing was open.
    bool Close();

private:
    int m_fd;
};

// Writes every byte, going on after interrupts and short writes. FALSE with errno set otherwise.
bool WriteAll(int fd, const void* data, size_t size);
inline bool WriteAll(int fd, std::string_view text)
{
    return WriteAll(fd, text.data(), text.size());
}

// Reads until size bytes are in or the file ends; the count read, or -1 with errno set.
ssize_t ReadAll(int fd, void* data, size_t size);

} // namespace quillon
