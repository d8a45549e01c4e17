/*
 * Loads a file's version resource through the platform reader into plain fields and a name-value
 * list, which the getters search.
 */
#include "model/app/FileVersionInfo.h"

#include "model/core/TextUtils.h"
#include "platform/system/ProductVersion.h"
#include "platform/text/StrUtil.h"

CFileVersionInfo::CFileVersionInfo(const std::string& path)
{
    Load(path);
}

bool CFileVersionInfo::Load(const std::string& path)
{
    // Defaults are restored first, so a failed load leaves IsLoaded FALSE and no strings from an
    // earlier file.
    m_wLanguage = 0;
    m_wCodePage = 1252;
    m_nTranslations = 0;
    m_bLoaded = false;
    m_strings.clear();

    quillon::VersionResource resource;
    if (!quillon::ReadVersionResource(path, resource))
        return false;
    m_wLanguage = resource.language;
    m_wCodePage = resource.codePage;
    m_nTranslations = 1;
    m_strings = std::move(resource.strings);
    m_bLoaded = true;
    return true;
}

std::string CFileVersionInfo::GetString(const std::string& name) const
{
    if (!m_bLoaded)
        return std::string();
    // Value names of a version resource are found regardless of case.
    for (const auto& [key, value] : m_strings) {
        // The first key that matches without regard to case wins.
        if (quillon::EqualsNoCaseAscii(key, name))
            return value;
    }
    return std::string();
}

void CFileVersionInfo::GetProductVersion(int& major, int& minor, int& build, int& revision) const
{
    major = minor = build = revision = 0;
    std::string version = GetString("ProductVersion");
    if (version.empty())
        return;
    major = quillon::AtoiAscii(SplitAtFirstOf(version, ",."));
    minor = quillon::AtoiAscii(SplitAtFirstOf(version, ",."));
    build = quillon::AtoiAscii(SplitAtFirstOf(version, ",."));
    revision = quillon::AtoiAscii(version);
}
