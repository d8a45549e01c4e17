/*
 * Thin wrappers that each run one picker or dialog and write its answer back to the caller's path
 * or point only on OK, so a cancelled browse leaves them as they were.
 */
#include "app/wizard/PointBrowse.h"

#include "app/wizard/DirDialog.h"
#include "app/wizard/FtpSiteDialog.h"
#include "app/wizard/NetworkBrowseDlg.h"
#include "app/wizard/PickerService.h"
#include "engine/job/TansPoint.h"
#include "model/core/StringTokenizer.h"
#include "model/location/FilePath.h"
#include "platform/desktop/UiService.h"

std::string MakeDefaultPointName(const std::string& prefix, const std::string& path)
{
    CStringTokenizer parts(path, false);
    return prefix + parts.GetLastNonEmptyToken("\\/");
}

bool BrowseFolderPath(QWidget* owner, std::string& path)
{
    CDirDialog picker("Browse for the folder", path, owner);
    std::string folder;
    if (!picker.Browse(folder))
        return false;
    path = AddTrailingSlash(folder, '/');
    return true;
}

bool BrowseFilePath(std::string& path)
{
    // The picker starts in the folder part before the last separator, so "D:\Work\a.txt" starts
    // from "D:\Work"; a bare name gives an empty folder text.
    const size_t slash = path.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    std::string file;
    if (!quillon::Pickers().PickOpenFile(nullptr, quillon::PickerStartFolder(folder), file))
        return false;
    path = file;
    return true;
}

bool BrowseNetworkPath(std::string& path)
{
    CNetworkBrowseDlg dialog;
    if (dialog.DoModal() != quillon::kIdOk)
        return false;
    path = AddTrailingSlash(dialog.GetSelectedRemoteName(), '/');
    return true;
}

bool BrowseFtpLogin(QWidget* parent, CTansPoint& point)
{
    // The dialog edits a copy, so Cancel leaves the point's login untouched; only an OK replaces
    // it.
    CFtpLoginInfo login;
    login.Copy(point.GetLoginInfo());
    if (quillon::RunFtpSiteDialog(parent, login) != quillon::kIdOk)
        return false;
    point.GetLogin().Reset();
    point.GetLogin().Copy(login);
    return true;
}
