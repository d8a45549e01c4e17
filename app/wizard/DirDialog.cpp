/*
 * Builds the folder pickers used by the wizard: the start folder loses one trailing separator, and
 * the NoNewFolder form turns off the New Folder button.
 */
#include "app/wizard/DirDialog.h"

namespace {

// Example: "C:\Data\" becomes "C:\Data", and "a//" becomes "a/", since only one separator goes.
std::string WithoutOneTrailingSlash(const std::string& folder)
{
    // "/" alone stays: without it the root would name no folder at all.
    if (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/'))
        return folder.substr(0, folder.size() - 1);
    return folder;
}

} // namespace

CDirDialog::CDirDialog(const std::string& title, const std::string& startFolder, QWidget* owner)
{
    m_strTitle = title;
    m_strStartFolder = WithoutOneTrailingSlash(startFolder);
    m_pOwner = owner;
}

CDirDialog::CDirDialog(NoNewFolder, const std::string& title, const std::string& startFolder,
    QWidget* owner)
    : CDirDialog(title, startFolder, owner)
{
    // The flags are replaced outright, so BIF_NEWDIALOGSTYLE is gone too and HasNewFolderButton is
    // false.
    m_nFlags = BIF_NONEWFOLDERBUTTON;
}
