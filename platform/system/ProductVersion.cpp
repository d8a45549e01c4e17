/*
 * Version queries answer the compiled-in version unless a test has replaced it under the mutex. A
 * version resource is built only for files that IsOwnProgramFile accepts: it compares the path's
 * last part, without a final ".exe", with the two program names or the running executable's name.
 */
#include "platform/system/ProductVersion.h"

#include "platform/text/StrUtil.h"
#include "platform/system/SystemInfo.h"

#include <mutex>

#ifndef QUILLON_PRODUCT_VERSION
#error "QUILLON_PRODUCT_VERSION comes from the build"
#endif

namespace quillon {
namespace {

std::mutex g_versionMutex;
std::string g_testVersion;

// English (United States) texts in the ANSI code page, the translation our programs always had.
constexpr uint16_t kLanguage = 0x0409;
constexpr uint16_t kCodePage = 1252;

std::string LastPart(const std::string& path)
{
    // Either slash counts, so "C:\bin\Korvath.exe" and "/opt/Korvath" both give the last name.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string WithoutExe(const std::string& name)
{
    // Needing more than 4 characters keeps a bare ".exe" whole rather than making it an empty
    // name.
    if (name.size() > 4 && EqualsNoCaseAscii(std::string_view(name).substr(name.size() - 4), ".exe"))
        return name.substr(0, name.size() - 4);
    return name;
}

} // namespace

std::string ProductVersion()
{
    std::lock_guard<std::mutex> lock(g_versionMutex);
    return g_testVersion.empty() ? std::string(QUILLON_PRODUCT_VERSION) : g_testVersion;
}

void SetProductVersionForTesting(const std::string& version)
{
    std::lock_guard<std::mutex> lock(g_versionMutex);
    g_testVersion = version;
}

bool IsOwnProgramFile(const std::string& path)
{
    const std::string name = WithoutExe(LastPart(path));
    if (name.empty())
        return false;
    if (EqualsNoCaseAscii(name, "Parvelle") || EqualsNoCaseAscii(name, "Korvath"))
        return true;
    const std::string running = LastPart(ExecutablePath());
    return !running.empty() && EqualsNoCaseAscii(name, WithoutExe(running));
}

bool ReadVersionResource(const std::string& path, VersionResource& resource)
{
    // Reset first, so a FALSE answer leaves an empty resource, not the caller's old contents.
    resource = VersionResource();
    if (!IsOwnProgramFile(path))
        return false;
    resource.language = kLanguage;
    resource.codePage = kCodePage;
    resource.strings.emplace_back("ProductVersion", ProductVersion());
    return true;
}

} // namespace quillon
