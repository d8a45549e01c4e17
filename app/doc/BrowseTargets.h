#pragma once
// What the document hands the current right page when the selected point is browsed: the FTP
// browse page takes a copy of the FTP login record, the folder page a folder location.

#include <string>

class CFtpLoginInfo;

class IFtpBrowseTarget {
public:
    virtual ~IFtpBrowseTarget() = default;
    virtual void BrowseFtpSite(const CFtpLoginInfo& login) = 0;
};

class IFolderBrowseTarget {
public:
    virtual ~IFolderBrowseTarget() = default;
    virtual void BrowseFolder(const std::string& location) = 0;
};
