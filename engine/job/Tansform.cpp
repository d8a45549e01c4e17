#include "engine/job/Tansform.h"

#include "engine/job/MarkupElements.h"
#include "engine/job/ZemNode.h"
#include "model/core/TextUtils.h"
#include "model/core/MarkupWriteError.h"
#include "platform/desktop/SecretProtector.h"
#include "platform/text/StrUtil.h"

namespace {

constexpr const char* kDescriptionIndent = "      - ";

} // namespace

CTansform::CTansform()
{
    CTansform::Reset();
}

CTansform::CTansform(const CTansform& other) : CObj()
{
    CTansform::Reset();
    CTansform::CopyFrom(other);
}

CTansform& CTansform::operator=(const CTansform& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

CTansform::~CTansform() = default;

CObj* CTansform::CreateNew() const
{
    return new CTansform();
}

void CTansform::Reset()
{
    CObj::Reset();
    m_nType = 0;
    m_strZipName.clear();
    m_strZipPrefix.clear();
    m_strZipPassword.clear();
    m_strArchiveFile.clear();
    m_bZipPasswordUnreadable = false;
    ForgetStoredZipPassword();
    m_filter.Reset();
}

void CTansform::SetDefaults()
{
    m_nType = kSimpleCopy;
    m_filter.SetDefaults();
}

void CTansform::CopyFrom(const CObj& other)
{
    CObj::CopyFrom(other);
    const auto* transform = dynamic_cast<const CTansform*>(&other);
    if (!transform || transform == this)
        return;
    m_nType = transform->m_nType;
    m_strZipPassword = transform->m_strZipPassword;
    m_strZipName = transform->m_strZipName;
    m_strZipPrefix = transform->m_strZipPrefix;
    m_strArchiveFile = transform->m_strArchiveFile;
    m_bZipPasswordUnreadable = transform->m_bZipPasswordUnreadable;
    m_strSealedZipPassword = transform->m_strSealedZipPassword;
    m_strSealedPlain = transform->m_strSealedPlain;
    m_strZipPasswordError = transform->m_strZipPasswordError;
    m_filter.CopyFrom(transform->m_filter);
}

void CTansform::SetZipPassword(const std::string& password)
{
    m_strZipPassword = password;
    m_bZipPasswordUnreadable = false;
    m_strZipPasswordError.clear();
}

void CTansform::ForgetStoredZipPassword()
{
    m_strSealedZipPassword.clear();
    m_strSealedPlain.clear();
    m_strZipPasswordError.clear();
}

std::string CTansform::StoredZipPassword() const
{
    // Kept as read until the user gives a new password: the key that seals it may come back.
    if (m_bZipPasswordUnreadable)
        return m_strSealedZipPassword;
    if (m_strZipPassword.empty())
        return std::string();
    if (!m_strSealedZipPassword.empty() && m_strSealedPlain == m_strZipPassword)
        return m_strSealedZipPassword;
    std::string sealed, error;
    // Never written readable, and never left out silently: a save that drops the password would
    // report success and the next run would pack the archive without it.
    if (!quillon::ProtectSecret(m_strZipPassword, sealed, error))
        throw CMarkupWriteError("The archive password could not be protected (" + error + ")");
    m_strSealedZipPassword = sealed;
    m_strSealedPlain = m_strZipPassword;
    return sealed;
}

void CTansform::WriteAttributes(std::string& out) const
{
    out += " tf-type='" + FormatInt(m_nType) + "'";
    out += " tf-zip-name='" + EscapeMarkupValue(m_strZipName) + "'";
    out += " tf-zip-prefix='" + EscapeMarkupValue(m_strZipPrefix) + "'";
    out += " tf-zip-pwd='" + EscapeMarkupValue(StoredZipPassword()) + "'";
    out += " ";
    m_filter.WriteAttributes(out);
}

bool CTansform::FromMarkup(const std::string& markup)
{
    return ReadMarkupElements(*this, markup);
}

bool CTansform::ReadAttribute(const std::string& key, const std::string& value)
{
    if (key == "tf-type") {
        m_nType = quillon::AtoiAscii(value);
    } else if (key == "tf-zip-name") {
        m_strZipName = value;
    } else if (key == "tf-zip-prefix") {
        m_strZipPrefix = value;
    } else if (key == "tf-zip-pwd") {
        ForgetStoredZipPassword();
        m_bZipPasswordUnreadable = false;
        if (!quillon::IsProtectedSecret(value)) {
            // An older file: the value is the password itself.
            m_strZipPassword = value;
            return true;
        }
        std::string plain, error;
        m_strSealedZipPassword = value;
        if (quillon::UnprotectSecret(value, plain, error)) {
            m_strZipPassword = plain;
            m_strSealedPlain = plain;
        } else {
            // Never the sealed text as the password: archives would be locked with it.
            m_strZipPassword.clear();
            m_bZipPasswordUnreadable = true;
            m_strZipPasswordError =
                "The archive password cannot be read and must be entered again: " + error;
        }
    } else {
        return m_filter.ReadAttribute(key, value);
    }
    return true;
}

void CTansform::SetFromNode(const CZemNode& node)
{
    CopyFrom(node.GetTransform());
}

std::string CTansform::GetDescription() const
{
    std::string text;
    auto line = [&text](const std::string& label) {
        text += kDescriptionIndent;
        text += label;
        text += "\r\n";
    };
    line("How?:");
    if (HasBits(kSimpleCopy))
        line("Simple Copy");
    if (HasBits(kSync))
        line("Sync");
    if (HasBits(kDeleteSource))
        line("Delete Source File");
    if (HasBits(kCompress)) {
        line("Compress");
        line("Zip file name: '" + (HasBits(kAutoZipName) ? std::string("Auto") : m_strZipName)
            + "'");
        if (HasBits(kPasswordProtected))
            line("Password Protected");
    }
    const std::string exclude = quillon::TrimAscii(m_filter.GetExcludeText());
    if (!exclude.empty())
        line("Exclude:......" + exclude);
    for (const std::string& folder : m_filter.GetExcludedFolders())
        line("Exclude:......" + folder);
    if (text.size() > 2 && text.back() == '\n')
        text.replace(text.size() - 2, 2, "  ");
    return text;
}

std::string CTansform::GetKindText() const
{
    std::string text;
    if (HasBits(kSimpleCopy))
        text += "Copy";
    if (HasBits(kSync))
        text += "Sync";
    if (HasBits(kCompress))
        text += "Compress";
    if (HasBits(kDeleteSource))
        text += "Delete Source File";
    return text;
}
