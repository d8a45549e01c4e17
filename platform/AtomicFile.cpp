/*
 * Writes a file so readers see either the old contents or the whole new contents: the data goes to
 * a hidden temporary file beside the target, is flushed to disk, and is then renamed over the
 * target, after which the parent folder is synced. CTemporaryFile owns that temporary file and
 * deletes it on every early return until Release marks it as renamed. A test-only hook, guarded by
 * a mutex, runs just before the rename and can veto it.
 */
#include "platform/AtomicFile.h"

#include "platform/FileDescriptor.h"
#include "platform/StrUtil.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon {
namespace {

std::mutex g_hookMutex;
// Empty means no hook; it is set only through SetBeforeRenameHookForTesting.
std::function<bool(const std::string&, const std::string&)> g_beforeRename;

bool CallBeforeRenameHook(const std::string& target, const std::string& temporary)
{
    // The hook is copied under the lock and called outside it, so a hook that installs another
    // hook does not deadlock on the mutex.
    std::function<bool(const std::string&, const std::string&)> hook;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        hook = g_beforeRename;
    }
    // With no hook installed the rename always proceeds.
    return !hook || hook(target, temporary);
}

std::string Failure(const std::string& path, int error)
{
    return StrFormat("An error occurred while writing %s: %s", path.c_str(), std::strerror(error));
}

// Owns the temporary file until it has been renamed into place; removes it on every other path.
class CTemporaryFile {
public:
    explicit CTemporaryFile(const std::string& target)
    {
        // Example: "/a/b.txt" gives "/a/.b.txt.tmp-XXXXXX"; "b.txt" gives ".b.txt.tmp-XXXXXX" in
        // the current folder.
        const size_t slash = target.rfind('/');
        const bool bare = slash == std::string::npos;
        const std::string folder = bare ? std::string() : target.substr(0, slash + 1);
        const std::string name = bare ? target : target.substr(slash + 1);
        // Hidden and beside the target, so the rename stays within one file system.
        m_path = folder + "." + name + ".tmp-XXXXXX";
        // mkostemp replaces the six X in place, so m_path then holds the real name.
        m_fd = mkostemp(m_path.data(), O_CLOEXEC);
        // A cleared path tells the destructor there is nothing to unlink.
        if (m_fd < 0)
            m_path.clear();
    }
    ~CTemporaryFile()
    {
        Close();
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }
    CTemporaryFile(const CTemporaryFile&) = delete;
    CTemporaryFile& operator=(const CTemporaryFile&) = delete;

    int Fd() const { return m_fd; }
    const std::string& Path() const { return m_path; }
    bool Close()
    {
        if (m_fd < 0)
            return true;
        // m_fd is reset before close, so a later Close or the destructor never closes the
        // descriptor twice, even when close fails.
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }
    // The file now lives under the target's name.
    void Release() { m_path.clear(); }

private:
    std::string m_path;
    int m_fd = -1;
};

} // namespace

bool WriteFileAtomically(const std::string& path, const std::string& data, mode_t mode,
    std::string* error)
{
    auto fail = [&](int code) {
        if (error)
            *error = Failure(path, code);
        return false;
    };
    // A path that is empty or ends in "/" names no file.
    if (path.empty() || path.back() == '/')
        return fail(EISDIR);

    CTemporaryFile temporary(path);
    if (temporary.Fd() < 0)
        return fail(errno);
    // mkostemp creates the file with mode 0600; fchmod sets the requested mode, and the umask does
    // not alter it.
    if (::fchmod(temporary.Fd(), mode) != 0)
        return fail(errno);
    if (!WriteAll(temporary.Fd(), data))
        return fail(errno);
    // The data must be on disk before the rename, or a crash could leave the target name on a
    // partial file.
    if (::fsync(temporary.Fd()) != 0)
        return fail(errno);
    if (!temporary.Close())
        return fail(errno);
    if (!CallBeforeRenameHook(path, temporary.Path()))
        return fail(EIO);
    // rename replaces the target in one step; when the target is a symbolic link, the link itself
    // is replaced, not the file it points to.
    if (::rename(temporary.Path().c_str(), path.c_str()) != 0)
        return fail(errno);
    temporary.Release();
    // Makes the new directory entry durable; its failures are ignored, since the data is already
    // in place.
    SyncParentFolder(path);
    return true;
}

void SyncParentFolder(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // Example: "a" syncs ".", "/a" syncs "/", and "/x/y" syncs "/x".
    const std::string folder = slash == std::string::npos ? std::string(".")
        : slash == 0                                      ? std::string("/")
                                                          : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void SetBeforeRenameHookForTesting(
    std::function<bool(const std::string& target, const std::string& temporary)> hook)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_beforeRename = std::move(hook);
}

} // namespace quillon
