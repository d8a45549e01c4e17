#include "platform/InstanceLock.h"

#include "platform/KnownFolders.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quillon {
namespace {

// Open-file-description locks belong to the open file, not to the process: a second open of the
// same file in this process conflicts with the first, which POSIX record locks (F_SETLK) would
// not do, and closing some other descriptor of the file never drops them.
bool SetLock(int fd, short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0; // the whole file
    lock.l_pid = 0; // must be 0 for open-file-description locks
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// The descriptors that hold names. They are never closed: the name must stay taken until the
// process ends, whatever becomes of the guard object that asked for it.
std::mutex g_heldMutex;
std::vector<int>& HeldDescriptors()
{
    static std::vector<int> held;
    return held;
}

void KeepForLife(int fd)
{
    std::lock_guard<std::mutex> lock(g_heldMutex);
    HeldDescriptors().push_back(fd);
}

} // namespace

bool IsValidInstanceName(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos &&
           name.find("..") == std::string::npos && name.find('\0') == std::string::npos;
}

InstanceLockResult LockInstanceName(const std::string& name)
{
    if (!IsValidInstanceName(name))
        return InstanceLockResult::kUnavailable;
    const std::string folder = RuntimeFolder();
    if (folder.empty())
        return InstanceLockResult::kUnavailable;
    const std::string path = folder + "/" + name + ".lock";

    // O_CLOEXEC: a viewer or helper we start must not inherit the lock and keep the name taken
    // after we are gone.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return InstanceLockResult::kUnavailable;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return InstanceLockResult::kUnavailable;
    }

    // The first holder takes the write lock and turns it into a read lock (one atomic change), so
    // later holders can hold read locks beside it and the name stays taken while any of them lives.
    if (SetLock(fd, F_WRLCK)) {
        // Should the change fail, the write lock stays: the name is still taken for everybody else.
        (void)SetLock(fd, F_RDLCK);
        KeepForLife(fd);
        return InstanceLockResult::kFirst;
    }
    if (errno != EAGAIN && errno != EACCES) {
        close(fd); // no working file locks here (EINVAL, ENOLCK)
        return InstanceLockResult::kUnavailable;
    }

    // Someone holds the name. Hold a read lock too; it fails only for the moment in which a first
    // holder still has its write lock before turning it into a read lock.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (SetLock(fd, F_RDLCK)) {
            KeepForLife(fd);
            return InstanceLockResult::kTaken;
        }
        if (errno != EAGAIN && errno != EACCES)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    close(fd);
    return InstanceLockResult::kTaken;
}

} // namespace quillon
