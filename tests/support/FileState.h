#pragma once
// What a copy must leave of a file, as the entry itself shows it (a link is not followed): its
// bytes, type and permission bits, and last-write time to the nanosecond.

#include "support/TempHome.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <ostream>
#include <string>

struct FileState {
    std::string bytes; // only a regular file's
    mode_t mode = 0;   // 0: no entry
    timespec lastWrite {};

    bool operator==(const FileState& other) const
    {
        return bytes == other.bytes && mode == other.mode && lastWrite.tv_sec == other.lastWrite.tv_sec
            && lastWrite.tv_nsec == other.lastWrite.tv_nsec;
    }
};

inline std::ostream& operator<<(std::ostream& out, const FileState& state)
{
    return out << state.bytes.size() << " bytes, mode " << std::oct << state.mode << std::dec << ", time "
               << state.lastWrite.tv_sec << "." << state.lastWrite.tv_nsec;
}

inline FileState StateOf(const std::filesystem::path& path)
{
    FileState state;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return state;
    state.mode = info.st_mode;
    state.lastWrite = info.st_mtim;
    if (S_ISREG(info.st_mode))
        state.bytes = ReadTextFile(path);
    return state;
}

// Gives the entry itself (not a link's file) this last-write time; FALSE when that fails.
inline bool SetLastWrite(const std::filesystem::path& path, time_t seconds, long nanoseconds = 0)
{
    const timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
    return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}
