/*
 * Keeps one network resource record and derives its display name from the remote name or the
 * comment.
 */
#include "model/tree/NetResourceInfo.h"

CNetResourceInfo::CNetResourceInfo()
{
    Clear();
}

void CNetResourceInfo::Clear()
{
    m_resource = quillon::NetResource();
}

void CNetResourceInfo::Assign(const quillon::NetResource& resource)
{
    m_resource = resource;
}

std::string CNetResourceInfo::GetDisplayName() const
{
    const std::string& remote = m_resource.remoteName;
    if (remote.empty())
        return m_resource.comment;
    // "\\server\share" gives "share" and "\\server" gives "server", since the text after the last
    // backslash is kept.
    if (remote.size() >= 2 && remote[0] == '\\' && remote[1] == '\\')
        return remote.substr(remote.rfind('\\') + 1);
    return remote;
}

void CNetResourceInfo::SetTexts(const std::string& localName, const std::string& remoteName,
    const std::string& comment, const std::string& provider)
{
    m_resource.localName = localName;
    m_resource.remoteName = remoteName;
    m_resource.comment = comment;
    m_resource.provider = provider;
}
