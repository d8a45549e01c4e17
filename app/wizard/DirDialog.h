#pragma once
// The folder picker with a title and a start folder, in two forms: the full one, and one without
// a "New Folder" button.

#include "app/wizard/BrowseForFolder.h"

class CDirDialog : public CBrowseForFolder {
public:
    // The start folder is kept without one trailing "\" or "/"; owner may be null.
    CDirDialog(const std::string& title, const std::string& startFolder, QWidget* owner);
    struct NoNewFolder {};
    // The same, with BIF_NONEWFOLDERBUTTON as the only flag.
    CDirDialog(NoNewFolder, const std::string& title, const std::string& startFolder,
        QWidget* owner);
};
