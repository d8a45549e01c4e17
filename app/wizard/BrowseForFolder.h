#pragma once
// The folder picker of the exclusion dialog and the wizard's browse buttons: a title, a start
// folder and the browse flags, run through the installed picker service. There is no status line
// under the picker's tree; the flag that asked for one is kept for what the callers pass.

#include <string>

class QWidget;

class CBrowseForFolder {
public:
    // The browse flags the callers pass.
    enum : unsigned {
        BIF_RETURNONLYFSDIRS = 0x1,
        BIF_STATUSTEXT = 0x4,
        BIF_NEWDIALOGSTYLE = 0x40,
        BIF_NONEWFOLDERBUTTON = 0x200,
        BIF_SHAREABLE = 0x8000,
        kDefaultFlags = 0x8045,
    };

    CBrowseForFolder() = default;
    virtual ~CBrowseForFolder() = default;

    // Empties the result, runs the picker from the start folder (see PickerStartFolder) and takes
    // the chosen folder's path. TRUE when the result is not empty.
    bool Browse(std::string& result);

    const std::string& GetTitle() const { return m_strTitle; }
    const std::string& GetStartFolder() const { return m_strStartFolder; }
    unsigned GetFlags() const { return m_nFlags; }
    // The picker offers "New Folder" with the new dialog style and without the flag against it.
    bool HasNewFolderButton() const
    {
        return (m_nFlags & BIF_NEWDIALOGSTYLE) && !(m_nFlags & BIF_NONEWFOLDERBUTTON);
    }

protected:
    QWidget* m_pOwner = nullptr;
    std::string m_strStartFolder;
    std::string m_strTitle;
    int m_nImage = 0;
    unsigned m_nFlags = kDefaultFlags;
};
