#pragma once
// One end of a transfer: a local folder or file, a network share or an FTP site (an e-mail kind
// exists in the data, nothing acts on it). The point rides on the NODE element of its job-tree
// node as "t-point-" pairs followed by its FTP login record.

#include "model/app/FtpLoginInfo.h"
#include "model/core/Obj.h"

#include <string>

class CZemNode;

class CTansPoint : public CObj {
public:
    // Point kinds.
    enum { kNone = 0, kFolder = 1, kFile = 2, kEmail = 3, kFtpSite = 4, kNetwork = 5 };

    CTansPoint();
    CTansPoint(const CTansPoint& other);
    CTansPoint& operator=(const CTansPoint& other);
    ~CTansPoint() override;

    CObj* CreateNew() const override;
    // Kind None, empty name and URL, the login record reset.
    void Reset() override;
    // Kind Folder, empty name and URL; the login record stays.
    void SetDefaults() override;
    // Kind, name, URL and the whole login record.
    void CopyFrom(const CObj& other) override;
    // "t-point-type", "t-point-name", "t-point-url", then the login's pairs.
    void WriteAttributes(std::string& out) const override;
    // Reads the pairs of the elements in the text (the archive image of a job-tree node).
    bool FromMarkup(const std::string& markup) override;
    // The "t-point-" keys; any other key goes to the login record.
    bool ReadAttribute(const std::string& key, const std::string& value) override;
    // A copy of the node's point.
    virtual void SetFromNode(const CZemNode& node);

    // Two or more CR LF lines for display; never a password.
    std::string GetDescription() const;
    // The location text: host address and remote path for an FTP site, else the URL text.
    std::string GetLocation() const;
    // "ftp://host/path" for an FTP site, "network://" and the share path for a share path,
    // "file://" and the path otherwise.
    std::string GetUrl() const;
    // Takes a URL or path text; for an FTP site the URL's host and path also go into the login
    // record. User information in an "ftp://" URL is dropped, never kept.
    void SetUrl(const std::string& url);
    // Sets the URL text as it stands, without parsing (user information in an "ftp://" URL is
    // still dropped).
    void SetPath(const std::string& path);

    CFtpLoginInfo GetLoginInfo() const { return m_login; }
    const CFtpLoginInfo& GetLogin() const { return m_login; }
    CFtpLoginInfo& GetLogin() { return m_login; }
    // Login name and password of an FTP site; empty for every other kind.
    std::string GetLoginName() const;
    std::string GetPassword() const;
    // Change an FTP site's login; nothing for other kinds.
    void SetLoginName(const std::string& name);
    void SetPassword(const std::string& password);

    int GetType() const { return m_nType; }
    void SetType(int type) { m_nType = type; }
    bool IsFtp() const { return m_nType == kFtpSite; }
    const std::string& GetName() const { return m_strName; }
    void SetName(const std::string& name) { m_strName = name; }
    // The URL text as stored.
    const std::string& GetPath() const { return m_strUrl; }
    // A Folder or Network point a user made names a folder whether or not its text ends in a
    // separator; the engine takes a text without one as a file in its parent folder (and so does
    // the compress step with its archive's path). Ends the text of such a point with "\\" when
    // that is the separator it uses, else "/". The remote path of an FTP destination names the
    // folder the files go into in the same way, and is ended with "/"; an FTP source keeps its
    // remote path (its site root is the path's folder either way). Any other kind, and a text of
    // blanks or none, stay as they are.
    void EndFolderPath(bool destination);

private:
    int m_nType = kNone;
    std::string m_strName;
    std::string m_strUrl;
    CFtpLoginInfo m_login;
};
