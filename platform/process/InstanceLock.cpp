#include "platform/process/InstanceLock.h"

#include "platform/desktop/KnownFolders.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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

// The lock files this process holds, each with its descriptor and the number of holders that
// count on it. One descriptor per name: the last holder to end closes it, which gives the name
// up.
struct CHeldFile {
    int fd = -1;
    int holders = 0;
};

std::mutex g_heldMutex;
// Never destroyed: a holder that ends while the program's statics end still finds it.
std::map<std::string, CHeldFile>& HeldLocks()
{
    static auto* held = new std::map<std::string, CHeldFile>;
    return *held;
}

} // namespace

bool IsValidInstanceName(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos &&
           name.find("..") == std::string::npos && name.find('\0') == std::string::npos;
}

CInstanceLock::CInstanceLock(const std::string& name)
{
    if (!IsValidInstanceName(name))
        return;
    const std::string folder = RuntimeFolder();
    if (folder.empty())
        return;
    const std::string path = folder + "/" + name + ".lock";

    // Held here already: taken, and one more holder of the same file. Asking threads wait for
    // each other, so two of them never both open the file.
    std::lock_guard<std::mutex> guard(g_heldMutex);
    const auto held = HeldLocks().find(path);
    if (held != HeldLocks().end()) {
        ++held->second.holders;
        m_path = path;
        m_result = InstanceLockResult::kTaken;
        return;
    }

    // O_CLOEXEC: a viewer or helper we start must not inherit the lock and keep the name taken
    // after we are gone.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return;
    }

    // The first holder takes the write lock and turns it into a read lock (one atomic change), so
    // later holders can hold read locks beside it and the name stays taken while any of them lives.
    if (SetLock(fd, F_WRLCK)) {
        // Should the change fail, the write lock stays: the name is still taken for everybody else.
        (void)SetLock(fd, F_RDLCK);
        HeldLocks().emplace(path, CHeldFile{fd, 1});
        m_path = path;
        m_result = InstanceLockResult::kFirst;
        return;
    }
    if (errno != EAGAIN && errno != EACCES) {
        close(fd); // no working file locks here (EINVAL, ENOLCK)
        return;
    }

    // Someone holds the name. Hold a read lock too; it fails only for the moment in which a first
    // holder still has its write lock before turning it into a read lock.
    m_result = InstanceLockResult::kTaken;
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (SetLock(fd, F_RDLCK)) {
            HeldLocks().emplace(path, CHeldFile{fd, 1});
            m_path = path;
            return;
        }
        if (errno != EAGAIN && errno != EACCES)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    close(fd);
}

CInstanceLock::~CInstanceLock()
{
    if (m_path.empty())
        return;
    std::lock_guard<std::mutex> guard(g_heldMutex);
    const auto held = HeldLocks().find(m_path);
    if (held == HeldLocks().end() || --held->second.holders > 0)
        return;
    // The file stays where it is: removing it could let a later holder lock a new file while an
    // earlier one still holds the old.
    close(held->second.fd);
    HeldLocks().erase(held);
}

} // namespace quillon
