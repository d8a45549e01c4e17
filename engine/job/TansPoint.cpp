#include "engine/job/TansPoint.h"

#include "engine/job/MarkupElements.h"
#include "engine/job/ZemNode.h"
#include "model/core/TextUtils.h"
#include "model/location/FilePath.h"
#include "platform/text/StrUtil.h"

namespace {

constexpr std::string_view kFtpScheme = "ftp://";

bool HasFtpScheme(const std::string& text)
{
    return text.size() >= kFtpScheme.size()
        && quillon::EqualsNoCaseAscii(std::string_view(text).substr(0, kFtpScheme.size()),
            kFtpScheme);
}

// Where the authority of an "ftp://" URL ends: at the first "/", "?" or "#" after the scheme.
size_t AuthorityEnd(const std::string& text)
{
    const size_t end = text.find_first_of("/?#", kFtpScheme.size());
    return end == std::string::npos ? text.size() : end;
}

// An "ftp://user:password@host/path" text without its "user:password@": a password must never
// stay in a URL text, where descriptions, titles, log lines and database rows would show it.
std::string DropFtpUserInfo(const std::string& url)
{
    const std::string text = quillon::TrimAscii(url);
    if (!HasFtpScheme(text))
        return url;
    const size_t end = AuthorityEnd(text);
    const size_t at = text.rfind('@', end == 0 ? 0 : end - 1);
    if (at == std::string::npos || at < kFtpScheme.size())
        return text;
    return text.substr(0, kFtpScheme.size()) + text.substr(at + 1);
}

// Host (no port) and path of an "ftp://" URL that carries no user information.
bool SplitFtpUrl(const std::string& url, std::string& host, std::string& path)
{
    const std::string text = quillon::TrimAscii(url);
    if (!HasFtpScheme(text))
        return false;
    const size_t end = AuthorityEnd(text);
    const std::string authority = text.substr(kFtpScheme.size(), end - kFtpScheme.size());
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        host = authority.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    path = text.substr(end);
    return true;
}

// Blanks alone are no folder: the wizard's check refuses them as an empty path.
bool IsBlank(const std::string& text)
{
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

bool EndsInSeparator(const std::string& text)
{
    return !text.empty() && (text.back() == '/' || text.back() == '\\');
}

} // namespace

CTansPoint::CTansPoint()
{
    CTansPoint::Reset();
}

CTansPoint::CTansPoint(const CTansPoint& other) : CObj()
{
    CTansPoint::Reset();
    CTansPoint::CopyFrom(other);
}

CTansPoint& CTansPoint::operator=(const CTansPoint& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

CTansPoint::~CTansPoint() = default;

CObj* CTansPoint::CreateNew() const
{
    return new CTansPoint();
}

void CTansPoint::Reset()
{
    CObj::Reset();
    m_nType = kNone;
    m_strName.clear();
    m_strUrl.clear();
    m_login.Reset();
}

void CTansPoint::SetDefaults()
{
    CObj::Reset();
    m_nType = kFolder;
    m_strName.clear();
    m_strUrl.clear();
    m_login.CObj::SetDefaults();
}

void CTansPoint::CopyFrom(const CObj& other)
{
    CObj::CopyFrom(other);
    const auto* point = dynamic_cast<const CTansPoint*>(&other);
    if (!point || point == this)
        return;
    m_strUrl = point->m_strUrl;
    m_strName = point->m_strName;
    m_nType = point->m_nType;
    m_login.Copy(point->m_login);
}

void CTansPoint::WriteAttributes(std::string& out) const
{
    out += " t-point-type='" + FormatInt(m_nType) + "'";
    out += " t-point-name='" + EscapeMarkupValue(m_strName) + "'";
    out += " t-point-url='" + EscapeMarkupValue(m_strUrl) + "'";
    m_login.WriteAttributes(out);
}

bool CTansPoint::FromMarkup(const std::string& markup)
{
    return ReadMarkupElements(*this, markup);
}

bool CTansPoint::ReadAttribute(const std::string& key, const std::string& value)
{
    if (key == "t-point-type")
        m_nType = quillon::AtoiAscii(value);
    else if (key == "t-point-name")
        m_strName = value;
    else if (key == "t-point-url")
        m_strUrl = DropFtpUserInfo(value);
    else
        return m_login.ReadAttribute(key, value);
    return true;
}

void CTansPoint::EndFolderPath(bool destination)
{
    if (m_nType == kFtpSite && destination) {
        // The remote path is read as an FTP path, whose last element counts as a file name
        // unless a "/" closes it.
        const std::string remote = m_login.GetRemotePath().GetPath();
        if (!IsBlank(remote) && !EndsInSeparator(remote))
            m_login.SetRemotePath(CFtpPath(remote + "/"));
        return;
    }
    if ((m_nType != kFolder && m_nType != kNetwork) || IsBlank(m_strUrl))
        return;
    if (EndsInSeparator(m_strUrl))
        return;
    m_strUrl += m_strUrl.find('/') == std::string::npos && m_strUrl.find('\\') != std::string::npos ? '\\' : '/';
}

void CTansPoint::SetFromNode(const CZemNode& node)
{
    CopyFrom(node.GetPoint());
}

std::string CTansPoint::GetDescription() const
{
    switch (m_nType) {
    case kNone: return "None";
    case kEmail: return "Email";
    case kFolder: return "Folder\r\n - " + quillon::EscapeControls(GetLocation());
    case kFile: return "File\r\n - " + quillon::EscapeControls(GetLocation());
    case kNetwork: return "Network\r\n - " + quillon::EscapeControls(GetLocation());
    case kFtpSite: return "FTP Site:\r\n" + m_login.GetInfoText();
    default: return std::string();
    }
}

std::string CTansPoint::GetLocation() const
{
    return IsFtp() ? m_login.GetHostAndPath() : m_strUrl;
}

std::string CTansPoint::GetUrl() const
{
    if (IsFtp())
        return m_login.GetUrl();
    CFilePath path(m_strUrl);
    if (path.IsUncPath())
        return "network://" + path.GetPathString();
    return "file://" + path.GetPathString();
}

void CTansPoint::SetUrl(const std::string& url)
{
    const std::string text = DropFtpUserInfo(url);
    CFilePath parsed(text);
    std::string host, path;
    if (IsFtp() && SplitFtpUrl(text, host, path)) {
        m_login.SetHostAddress(host);
        CFtpPath remote = m_login.GetRemotePath();
        remote.SetDir(path);
        m_login.SetRemotePath(remote);
    }
    m_strUrl = parsed.GetPathString();
}

void CTansPoint::SetPath(const std::string& path)
{
    m_strUrl = DropFtpUserInfo(path);
}

std::string CTansPoint::GetLoginName() const
{
    return IsFtp() ? m_login.GetLoginName() : std::string();
}

std::string CTansPoint::GetPassword() const
{
    return IsFtp() ? m_login.GetPassword() : std::string();
}

void CTansPoint::SetLoginName(const std::string& name)
{
    if (IsFtp())
        m_login.SetLoginName(name);
}

void CTansPoint::SetPassword(const std::string& password)
{
    if (IsFtp())
        m_login.SetPassword(password);
}
