#pragma once
// The 16 x 16 images of the FTP trees, drawn here: the template root, a site, a folder closed and
// open, and a remote file.

#include <QIcon>

QIcon FtpRootImage();
QIcon FtpSiteImage();
QIcon FtpFolderImage(bool open);
QIcon FtpFileImage();
