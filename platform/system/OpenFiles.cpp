#include "platform/system/OpenFiles.h"

#include <dirent.h>
#include <sys/resource.h>

#include <cstdint>

namespace quillon {

void RaiseOpenFileLimit()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max)
        return;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

size_t FreeDescriptors()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    // No limit at all still has the kernel's; what is left of it is more than any caller takes.
    const uint64_t most = limit.rlim_cur == RLIM_INFINITY ? uint64_t(1) << 20 : uint64_t(limit.rlim_cur);
    uint64_t open = most / 2;
    if (DIR* listing = ::opendir("/proc/self/fd")) {
        open = 0;
        while (const dirent* entry = ::readdir(listing))
            open += entry->d_name[0] != '.';
        ::closedir(listing);
        // The listing's own descriptor is among them.
        open = open > 0 ? open - 1 : 0;
    }
    return open < most ? size_t(most - open) : 0;
}

} // namespace quillon
