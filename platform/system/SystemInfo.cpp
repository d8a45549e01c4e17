/*
 * Answers what the kernel and the running process say about themselves. Each function reads its
 * own source (uname, the os-release files, /proc/self/exe, the C library's short invocation name,
 * getcwd) and gives an empty string where that source fails.
 */
#include "platform/system/SystemInfo.h"

#include "platform/files/FileSystem.h"
#include "platform/text/StrUtil.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

namespace quillon {

std::string KernelDescription()
{
    struct utsname system {};
    if (uname(&system) != 0)
        return std::string();
    return TrimAscii(
        std::string(system.sysname) + " " + system.release + " " + system.machine);
}

std::string OsReleaseText()
{
    std::string text;
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"})
        if (ReadWholeFile(path, text) && !text.empty())
            return text;
    return std::string();
}

std::string ExecutablePath()
{
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return std::string();
        if (static_cast<size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(length));
        // readlink writes no NUL and cuts a long target silently, so a result that fills the
        // buffer may be cut. The buffer doubles, 4096 then 8192, until the length falls short of
        // it.
        buffer.resize(buffer.size() * 2);
    }
}

std::string ProgramName()
{
    return program_invocation_short_name;
}

std::string CurrentFolder()
{
    const std::unique_ptr<char, decltype(&std::free)> folder(::getcwd(nullptr, 0), &std::free);
    return folder ? std::string(folder.get()) : std::string();
}

} // namespace quillon
