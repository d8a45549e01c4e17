#pragma once
// What the system knows about one file or folder: an attribute word with the classic bit values,
// three times on the FILETIME scale and the size as two 32-bit words, built from stat. Also the
// one folder listing every part of the system uses, with its neutral entry record.

#include <cstdint>
#include <ctime>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quillon {

// Attribute bits. A listing or query sets only folder, read-only, hidden and normal; the others
// keep their values so that records from other sources (FTP facts, archives) mean the same.
constexpr uint32_t kAttrReadOnly = 0x1;
constexpr uint32_t kAttrHidden = 0x2;
constexpr uint32_t kAttrSystem = 0x4;
constexpr uint32_t kAttrDirectory = 0x10;
constexpr uint32_t kAttrArchive = 0x20;
constexpr uint32_t kAttrNormal = 0x80;
constexpr uint32_t kAttrTemporary = 0x100;
constexpr uint32_t kAttrCompressed = 0x800;

// The longest name of one path component and of a whole path the file system takes. Longer texts
// are refused before they reach a system call: nothing is cut to fit.
constexpr size_t kMaxComponentBytes = 255;
constexpr size_t kMaxPathBytes = 4095;

struct FileInfo {
    uint32_t attributes = 0;
    // 100 ns units since 1601-01-01 00:00 UTC.
    uint64_t creationTime = 0;
    uint64_t lastAccessTime = 0;
    uint64_t lastWriteTime = 0;
    uint32_t sizeHigh = 0;
    uint32_t sizeLow = 0;

    uint64_t GetSize() const { return (uint64_t(sizeHigh) << 32) | sizeLow; }
    void SetSize(uint64_t size)
    {
        sizeHigh = uint32_t(size >> 32);
        sizeLow = uint32_t(size & 0xFFFFFFFFu);
    }
    bool IsFolder() const { return (attributes & kAttrDirectory) != 0; }
};

// Seconds and nanoseconds since the Unix epoch to the FILETIME scale; times before 1601 give 0,
// times past the last signed 64-bit tick count give that count.
uint64_t FileTimeFromUnix(int64_t seconds, uint32_t nanoseconds);
// FILETIME scale back to whole seconds since the Unix epoch.
time_t UnixTimeFromFileTime(uint64_t fileTime);

// TRUE when the path and each of its "/"-separated components fit the file system's limits.
bool PathWithinLimits(const std::string& path);

// Fills info for the entry the path names, following symbolic links: a link to a folder the user
// named is that folder. FALSE (info zeroed) when the entry cannot be queried or the path is too
// long; the path goes to the system exactly as given.
bool QueryFileInfo(const std::string& path, FileInfo& info);
// The same, also giving the entry's type and permission bits (0 when it cannot be queried).
bool QueryFileInfo(const std::string& path, FileInfo& info, mode_t& mode);
// The same for a file already open; name is the entry's own name (a dot-name is hidden), and
// lastWrite the last-write time to the nanosecond; blocks, when asked, the 512-byte blocks it
// takes on the disk, and lastAccess the last-access time to the nanosecond.
bool QueryOpenFileInfo(int fd, const std::string& name, FileInfo& info, mode_t& mode, timespec& lastWrite,
    uint64_t* blocks = nullptr, timespec* lastAccess = nullptr);

// One entry of a folder listing. Local listings and, later, FTP listings fill the same record, so
// filters and tree builders see one kind of hit.
struct FolderEntry {
    std::string name;     // the entry's own name
    std::string fullPath; // the listed folder joined with the name by "/"
    bool isFolder = false;      // a real folder, one a walk may enter
    bool isRegularFile = false; // a file whose bytes can be read (a link to one counts)
    bool isSymlink = false;
    FileInfo info;

    bool IsDots() const { return name == "." || name == ".."; }
    uint64_t GetLength() const { return info.GetSize(); }
};

// Lists one folder, sorted by name byte by byte, without "." and "..". Entries are classified
// without following symbolic links: a link is never a folder to enter, so a walk cannot loop or
// leave the tree it was given. A link to a regular file is reported as a file carrying the
// target's size and times (reading it reads the target); a link to anything else (a folder, a
// dangling link) is neither folder nor regular file and carries the link's own times and size 0.
// FALSE when the folder cannot be opened or read to its end.
bool ListFolder(const std::string& folder, std::vector<FolderEntry>& entries);

// The permission bits (0777) of the entry the path names, links followed; what an archive entry
// records of its file. FALSE when the entry cannot be queried.
bool QueryPermissionBits(const std::string& path, uint32_t& bits);

} // namespace quillon
