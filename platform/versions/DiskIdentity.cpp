#include "platform/versions/DiskIdentity.h"

#include "platform/files/FileDescriptor.h"

#include <blkid.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace quillon {
namespace {

// The mount's id that is never given again while the system runs (Linux 6.8), where the system's
// headers do not name it yet.
constexpr unsigned kMountIdUnique = 0x4000;
// FS_IOC_GETFSUUID (Linux 6.8): the UUID the file system reports of itself.
struct FsUuid {
    uint8_t size;
    uint8_t bytes[16];
};
constexpr unsigned long kGetFsUuid = _IOR(0x15, 0, FsUuid);

constexpr size_t kMostKnown = 64;

bool KeepsFileNumbers(int folderFd)
{
    struct statfs system {};
    if (::fstatfs(folderFd, &system) != 0)
        return false;
    switch (system.f_type) {
    case EXT4_SUPER_MAGIC: // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
    case NFS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

constexpr char kHex[] = "0123456789abcdef";

// 16 bytes in the form blkid and the links under /dev/disk/by-uuid give them (8-4-4-4-12); other
// sizes as hex digits.
std::string UuidText(const uint8_t* bytes, size_t size)
{
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        if (size == 16 && (i == 4 || i == 6 || i == 8 || i == 10))
            text += '-';
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0xf];
    }
    return text;
}

// The UUID the file system reports of itself; empty where it has none, or an empty one (all
// zeros: images made without one share it).
std::string FileSystemUuid(int heldFd)
{
    const CUniqueFd folder(::openat(heldFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
    FsUuid uuid {};
    if (!folder.IsOpen() || ::ioctl(folder.Get(), kGetFsUuid, &uuid) != 0 || uuid.size == 0
        || uuid.size > sizeof uuid.bytes)
        return std::string();
    for (size_t i = 0; i < uuid.size; ++i) {
        if (uuid.bytes[i] != 0)
            return UuidText(uuid.bytes, uuid.size);
    }
    return std::string();
}

// The UUID (or serial) of the file system on a block device or an image file: the link under
// /dev/disk/by-uuid to the device, where udev made one, or what libblkid reads of it.
std::string DeviceUuid(const std::string& source, const struct stat& device)
{
    if (S_ISBLK(device.st_mode)) {
        if (DIR* const links = ::opendir("/dev/disk/by-uuid")) {
            std::string found;
            while (const dirent* entry = ::readdir(links)) {
                struct stat linked {};
                if (entry->d_name[0] != '.' && ::fstatat(::dirfd(links), entry->d_name, &linked, 0) == 0
                    && S_ISBLK(linked.st_mode) && linked.st_rdev == device.st_rdev) {
                    found = entry->d_name;
                    break;
                }
            }
            ::closedir(links);
            if (!found.empty())
                return found;
        }
    }
    const std::unique_ptr<blkid_struct_probe, decltype(&::blkid_free_probe)> probe(
        ::blkid_new_probe_from_filename(source.c_str()), &::blkid_free_probe);
    const char* value = nullptr;
    if (!probe || ::blkid_probe_enable_superblocks(probe.get(), 1) != 0
        || ::blkid_probe_set_superblocks_flags(probe.get(), BLKID_SUBLKS_UUID) != 0
        || ::blkid_do_safeprobe(probe.get()) != 0
        || ::blkid_probe_lookup_value(probe.get(), "UUID", &value, nullptr) != 0 || !value)
        return std::string();
    return value;
}

// A field of the mount table with its escapes ("\040" for a space) undone.
std::string Unescaped(const std::string& field)
{
    std::string text;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3'
            && field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
            text += char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
            continue;
        }
        text += field[i];
    }
    return text;
}

// Whether a mount's source names the share it is: "host:/export" (NFS), "user@host:/path"
// (sshfs), "//server/share" (CIFS). Words a kernel or a FUSE program gives every mount of its
// kind ("tmpfs", "fusefat") name none.
bool NamesAShare(const std::string& source)
{
    return source.find(':') != std::string::npos || source.rfind("//", 0) == 0;
}

struct MountLine {
    std::string type;
    std::string source;
};

// The line of the mount table with this mount id (or, where the system gives none, this device).
bool FindMount(uint64_t mountId, bool byId, dev_t device, MountLine& mount)
{
    std::string text;
    {
        const CUniqueFd table(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
        if (!table.IsOpen())
            return false;
        char buffer[16384];
        for (;;) {
            const ssize_t got = ReadAll(table.Get(), buffer, sizeof buffer);
            if (got < 0)
                return false;
            text.append(buffer, size_t(got));
            if (size_t(got) < sizeof buffer)
                break;
        }
    }
    // "<id> <parent> <major>:<minor> <root> <mount point> <options> [optional fields] - <type> <source> ..."
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        unsigned long long id = 0;
        unsigned major = 0;
        unsigned minor = 0;
        if (std::sscanf(line.c_str(), "%llu %*u %u:%u", &id, &major, &minor) != 3)
            continue;
        if (byId ? id != mountId : ::makedev(major, minor) != device)
            continue;
        const size_t dash = line.find(" - ");
        if (dash == std::string::npos)
            return false;
        const size_t typeAt = dash + 3;
        const size_t sourceAt = line.find(' ', typeAt);
        if (sourceAt == std::string::npos)
            return false;
        const size_t sourceEnd = line.find(' ', sourceAt + 1);
        mount.type = line.substr(typeAt, sourceAt - typeAt);
        mount.source = line.substr(
            sourceAt + 1, sourceEnd == std::string::npos ? std::string::npos : sourceEnd - sourceAt - 1);
        return true;
    }
    return false;
}

std::string BootId()
{
    const CUniqueFd file(::open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC));
    char text[64] {};
    const ssize_t got = file.IsOpen() ? ReadAll(file.Get(), text, sizeof text - 1) : -1;
    std::string id(text, got > 0 ? size_t(got) : 0);
    while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
        id.pop_back();
    return id;
}

// The id of the mount a statx answer names: the unique one where the system gives it, else the
// one the mount table shows (given again once that mount is gone), else the device.
struct MountKey {
    uint64_t id = 0;
    bool unique = false;
    bool hasId = false;
    dev_t device = 0;
    bool operator==(const MountKey& other) const
    {
        return id == other.id && unique == other.unique && hasId == other.hasId && device == other.device;
    }
};

bool MountOf(int at, const char* folder, unsigned mask, MountKey& key)
{
    struct statx answer {};
    const int flags = (*folder == '\0' ? AT_EMPTY_PATH : 0) | AT_STATX_DONT_SYNC;
    if (::statx(at, folder, flags, mask, &answer) != 0)
        return false;
    key.device = ::makedev(answer.stx_dev_major, answer.stx_dev_minor);
    key.unique = (answer.stx_mask & kMountIdUnique) != 0;
    key.hasId = key.unique || (answer.stx_mask & STATX_MNT_ID) != 0;
    key.id = key.hasId ? answer.stx_mnt_id : 0;
    return true;
}

DiskIdentity Learn(int heldFd, const MountKey& key)
{
    DiskIdentity disk;
    disk.numbered = KeepsFileNumbers(heldFd);
    disk.name = FileSystemUuid(heldFd);
    if (!disk.name.empty()) {
        disk.name = "uuid:" + disk.name;
        return disk;
    }
    // The table shows the id that is given again, which the held folder keeps from being given.
    MountKey shown;
    MountLine mount;
    if (!MountOf(heldFd, "", STATX_MNT_ID, shown) || !FindMount(shown.id, shown.hasId, shown.device, mount))
        return disk;
    const std::string source = Unescaped(mount.source);
    struct stat device {};
    if (!source.empty() && source.front() == '/' && ::stat(source.c_str(), &device) == 0
        && (S_ISBLK(device.st_mode) || S_ISREG(device.st_mode))) {
        const std::string uuid = DeviceUuid(source, device);
        if (!uuid.empty()) {
            disk.name = "uuid:" + uuid;
            return disk;
        }
    } else if (NamesAShare(source)) {
        disk.name = "share:" + mount.type + ":" + mount.source;
        return disk;
    }
    if (key.unique) {
        static const std::string boot = BootId();
        if (!boot.empty())
            disk.name = "mount:" + boot + ":" + std::to_string(key.id);
    }
    return disk;
}

std::atomic<unsigned> g_forks{0};
std::once_flag g_countForks;

void CountFork()
{
    g_forks.fetch_add(1, std::memory_order_relaxed);
}

// The disks of the mounts this process asked about. Mounts known by an id that is given again
// are forgotten whenever the mount table changes.
class CKnownDisks {
public:
    DiskIdentity Identify(int at, const char* folder)
    {
        MountKey key;
        if (!MountOf(at, folder, kMountIdUnique, key))
            return DiskIdentity();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Looked at after the mount was asked for: a change since the table was last read
            // is seen here, before an answer of the old table is given. A unique id needs none.
            if (!key.unique && TableChangedLocked())
                m_known.erase(std::remove_if(m_known.begin(), m_known.end(),
                                  [](const Known& known) { return !known.key.unique; }),
                    m_known.end());
            for (const Known& known : m_known) {
                if (known.key == key)
                    return known.disk;
            }
        }
        // Learned from the folder held, so that its mount stays what it is meanwhile.
        const CUniqueFd held(::openat(at, *folder == '\0' ? "." : folder, O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!held.IsOpen() || !MountOf(held.Get(), "", kMountIdUnique, key))
            return DiskIdentity();
        Known known {key, Learn(held.Get(), key)};
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_known.size() >= kMostKnown)
            m_known.clear();
        m_known.push_back(known);
        return known.disk;
    }

private:
    struct Known {
        MountKey key;
        DiskIdentity disk;
    };

    bool TableChangedLocked()
    {
        std::call_once(g_countForks, [] { ::pthread_atfork(nullptr, nullptr, CountFork); });
        const unsigned forks = g_forks.load(std::memory_order_relaxed);
        // A child shares its parent's open of the table, and with it what was seen of it.
        if (forks != m_forks || !m_table.IsOpen()) {
            m_forks = forks;
            m_table.Reset(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
            return true;
        }
        pollfd table {m_table.Get(), POLLPRI, 0};
        return ::poll(&table, 1, 0) != 0;
    }

    std::mutex m_mutex;
    std::vector<Known> m_known;
    CUniqueFd m_table;
    unsigned m_forks = ~0u;
};

CKnownDisks& KnownDisks()
{
    // Never destroyed: versions may be recorded while the process ends.
    static CKnownDisks* const disks = new CKnownDisks;
    return *disks;
}

} // namespace

DiskIdentity IdentifyDisk(int at, const char* folder)
{
    return KnownDisks().Identify(at, folder);
}

bool IdentifyFile(int fd, bool numbered, FileIdentity& identity)
{
    identity = FileIdentity();
    struct statx answer {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &answer) != 0 || (answer.stx_mask & STATX_INO) == 0)
        return false;
    identity.inode = answer.stx_ino;
    if ((answer.stx_mask & STATX_BTIME) != 0 && answer.stx_btime.tv_sec >= 0
        && uint64_t(answer.stx_btime.tv_sec) < UINT64_MAX / 1'000'000'000u - 1)
        identity.birth = uint64_t(answer.stx_btime.tv_sec) * 1'000'000'000u + answer.stx_btime.tv_nsec;
    int generation = 0;
    if (numbered && ::ioctl(fd, FS_IOC_GETVERSION, &generation) == 0)
        identity.generation = uint32_t(generation);
    return true;
}

} // namespace quillon
