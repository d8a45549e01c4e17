#pragma once
// The browse operations of the wizard's source and destination pages, and the default name of a
// point.

#include <string>

class CTansPoint;
class QWidget;

// prefix + the last non-empty part of path split at "\" and "/"; the prefix alone when there is
// none ("From" and "D:\Work\Reports\" give "FromReports").
std::string MakeDefaultPointName(const std::string& prefix, const std::string& path);
// The folder picker "Browse for the folder" from path; on OK path becomes the chosen folder
// ending in "/". TRUE on OK.
bool BrowseFolderPath(QWidget* owner, std::string& path);
// The open-file picker; on OK path becomes the chosen file. TRUE on OK.
bool BrowseFilePath(std::string& path);
// "Network"; on OK path becomes the chosen share's remote name with "/" appended
// ("\\server\share/"). TRUE on OK.
bool BrowseNetworkPath(std::string& path);
// "Connection Props" over a copy of the point's FTP login; on OK the point's login becomes the
// dialog's. TRUE on OK.
bool BrowseFtpLogin(QWidget* parent, CTansPoint& point);
