/*
 * Writes whole files through CReplacementFile, and flushes a file's folder after a rename into it.
 */
#include "platform/files/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

namespace quillon {

bool WriteFileAtomically(const std::string& path, const std::string& data, mode_t mode,
    std::string* error)
{
    CReplacementFile file;
    std::string reason;
    // Write runs only after Open succeeded, and Commit only after Write, so a failure at any step
    // stops there with its reason; error is left untouched on success.
    bool written = file.Open(path, reason);
    if (written) {
        file.SetPermissions(mode);
        file.SetDurable(true);
        written = file.Write(data.data(), data.size(), reason) && file.Commit(reason);
    }
    if (!written && error)
        *error = "An error occurred while writing " + path + ": " + reason;
    return written;
}

void SyncParentFolder(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // For example "notes" syncs ".", "/notes" syncs "/" and "a/b/notes" syncs "a/b".
    const std::string folder = slash == std::string::npos ? std::string(".")
        : slash == 0                                      ? std::string("/")
                                                          : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace quillon
