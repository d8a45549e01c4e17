/*
 * Template-tree nodes keep a site's FTP fields as numbered properties and copy them to and from a
 * connection record. The password property passes through the protector: SetProp stores only the
 * protected form, and GetProp opens it or decodes the older keyless coding. The reason for a
 * failure waits in a mutable field for GetPasswordError, and InsertIntoTree picks the item images
 * by node type before the base class inserts the item.
 */
#include "app/ftp/TemplNode.h"

#include "model/app/FtpLoginInfo.h"
#include "platform/desktop/SecretProtector.h"
#include "platform/text/StrUtil.h"

CTemplNode::CTemplNode() = default;

// Reset runs before the name and type are set, so they are the last values written whatever Reset
// does.
CTemplNode::CTemplNode(const std::string& name, int32_t type) : CMFCObjNode(name, type)
{
    Reset();
    SetName(name);
    SetType(type);
}

CTemplNode::~CTemplNode() = default;

CObjNode* CTemplNode::CreateChild() const
{
    return new CTemplNode();
}

bool CTemplNode::GetProp(int id, std::string& value) const
{
    std::string stored;
    if (!CMFCObjNode::GetProp(id, stored))
        return false;
    if (id != kPropPassword) {
        value = stored;
        return true;
    }
    // The error is cleared on each password read, so GetPasswordError speaks only of this read;
    // the field is mutable because this method is const.
    m_strPasswordError.clear();
    if (stored.empty()) {
        value.clear();
        return true;
    }
    // Template files written before passwords were protected carry the keyless coding; they
    // keep working.
    if (!quillon::IsProtectedSecret(stored)) {
        value = DecodeFtpPassword(stored);
        return true;
    }
    std::string error;
    // A protected value that cannot be opened still returns true, since the property exists, with
    // an empty password and the reason kept.
    if (!quillon::UnprotectSecret(stored, value, error)) {
        value.clear();
        m_strPasswordError = error;
    }
    return true;
}

bool CTemplNode::SetProp(int id, const std::string& value)
{
    if (id != kPropPassword)
        return CMFCObjNode::SetProp(id, value);
    m_strPasswordError.clear();
    std::string stored;
    // An empty password is stored as empty, without the protector, and reads back empty.
    if (!value.empty()) {
        std::string error;
        // Never stored readable: without a key the old value stays and the caller is told.
        if (!quillon::ProtectSecret(value, stored, error)) {
            m_strPasswordError = error;
            return false;
        }
    }
    return CMFCObjNode::SetProp(id, stored);
}

void CTemplNode::InsertIntoTree(ITreeControl& tree, bool refresh)
{
    switch (GetType()) {
    case kRoot:
        SetImages(kImageRoot, kImageRoot);
        break;
    case kFolder:
        SetImages(kImageFolder, kImageFolderOpen);
        break;
    case kSite:
        SetImages(kImageSite, kImageSite);
        break;
    default:
        SetImages(0, 0);
        break;
    }
    CMFCObjNode::InsertIntoTree(tree, refresh);
}

bool CTemplNode::ToLoginInfo(CFtpLoginInfo& login, const CTemplNode* node)
{
    if (!node || node->GetType() != kSite)
        return false;
    // Fields the node lacks keep the values Reset gave the record.
    login.Reset();
    std::string text;
    if (node->GetProp(kPropHostAddress, text))
        login.SetHostAddress(text);
    if (node->GetProp(kPropHostName, text))
        login.SetHostName(text);
    if (node->GetProp(kPropLoginName, text))
        login.SetLoginName(text);
    if (node->GetProp(kPropPassword, text))
        login.SetPassword(text);
    int number = 0;
    if (node->GetIntProp(kPropPort, number))
        login.SetPort(number);
    if (node->GetProp(kPropRemotePath, text)) {
        CFtpPath path;
        path.SetPath(text);
        login.SetRemotePath(path);
    }
    if (node->GetIntProp(kPropRetries, number))
        login.SetRetries(number);
    if (node->GetIntProp(kPropPassiveMode, number))
        login.SetPassiveMode(number);
    return true;
}

bool CTemplNode::FromLoginInfo(CTemplNode* node, const CFtpLoginInfo& login)
{
    if (!node || node->GetType() != kSite)
        return false;
    const std::string hostName = login.GetHostName();
    // A blank host name, such as one of only spaces, names the node "NewSite", while the host-name
    // property still keeps the untrimmed text.
    node->SetName(quillon::TrimAscii(hostName).empty() ? std::string("NewSite") : hostName);
    node->SetProp(kPropHostName, hostName);
    node->SetProp(kPropHostAddress, login.GetHostAddress());
    node->SetProp(kPropLoginName, login.GetLoginName());
    // The password goes through this class's SetProp, so it is stored only in protected form; when
    // protecting fails, the old value stays and GetPasswordError says why.
    node->SetProp(kPropPassword, login.GetPassword());
    node->SetIntProp(kPropPort, login.GetPort());
    node->SetProp(kPropRemotePath, login.GetRemotePath().GetPath());
    node->SetIntProp(kPropRetries, login.GetRetries());
    node->SetIntProp(kPropPassiveMode, login.GetPassiveMode());
    return true;
}
