/*
 * Follows a chain of symbolic links one link at a time, without needing the final target to exist,
 * to find where a write to a path would land.
 */
#include "platform/FileSystem.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quillon {

std::string FinalLinkTarget(const std::string& path)
{
    // The kernel's own limit on links in one lookup.
    constexpr int kMaxLinks = 40;
    std::string current = path;
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        // readlink adds no terminator; a result that fills the whole buffer may be cut short, so
        // the chain is not followed further.
        std::vector<char> buffer(PATH_MAX + 1);
        const ssize_t length = ::readlink(current.c_str(), buffer.data(), buffer.size());
        if (length <= 0 || static_cast<size_t>(length) >= buffer.size())
            return current;
        const std::string target(buffer.data(), static_cast<size_t>(length));
        if (target.front() == '/') {
            current = target;
        } else {
            const size_t slash = current.rfind('/');
            // A relative target is taken from the link's folder: "/a/b" linking to "c" gives
            // "/a/c".
            current = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1))
                + target;
        }
    }
    return path;
}

} // namespace quillon
