#pragma once
// A file or folder made immutable (chattr +i) for one test, the flag taken off again when the guard
// ends, whatever the test did. Setting it needs root and a file system that keeps the flag (ext4,
// xfs, btrfs); a test that cannot have it skips with the reason GetError gives.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

class ImmutableFlag {
public:
    explicit ImmutableFlag(std::filesystem::path path) : m_path(std::move(path)) { m_set = Change(true); }
    ~ImmutableFlag()
    {
        if (m_set)
            Change(false);
    }
    ImmutableFlag(const ImmutableFlag&) = delete;
    ImmutableFlag& operator=(const ImmutableFlag&) = delete;

    bool IsSet() const { return m_set; }
    const std::string& GetError() const { return m_error; }

private:
    bool Change(bool on)
    {
        const int fd = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        int flags = 0;
        bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (!done)
            m_error = std::string(on ? "chattr +i" : "chattr -i") + " refused on " + m_path.string() + ": "
                + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return done;
    }

    std::filesystem::path m_path;
    bool m_set = false;
    std::string m_error;
};
