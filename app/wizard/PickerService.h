#pragma once
// The folder and file pickers of Parvelle's dialogs. The program uses Qt's own file dialog (so the
// pickers also work on the offscreen platform); tests install a service of their own that records
// what was asked and answers from a script.

#include <string>

class QWidget;

namespace quillon {

class IPickerService {
public:
    virtual ~IPickerService() = default;
    // A folder: the title, the local folder to start in, and whether the user may make a new
    // folder there. TRUE with the chosen folder's absolute path when the user chose one.
    virtual bool PickFolder(QWidget* owner, const std::string& title, const std::string& startFolder,
        bool newFolderButton, std::string& chosen) = 0;
    // An existing file to open, any name, starting in the local folder given. TRUE with the
    // chosen file's absolute path when the user chose one.
    virtual bool PickOpenFile(QWidget* owner, const std::string& startFolder,
        std::string& chosen) = 0;
};

// The installed service (Qt's file dialog when none is installed).
IPickerService& Pickers();
// Installs a service; null restores Qt's. The caller keeps ownership.
void SetPickerService(IPickerService* service);

// Qt's file dialog, modal, owned by the given window.
class CQtPickerService : public IPickerService {
public:
    bool PickFolder(QWidget* owner, const std::string& title, const std::string& startFolder,
        bool newFolderButton, std::string& chosen) override;
    bool PickOpenFile(QWidget* owner, const std::string& startFolder, std::string& chosen) override;
};

// The local folder a picker starts in for a location text: a local folder as it stands; a network
// share path at the folder where the share is mounted (nothing is mounted for it); anything else
// (an FTP location, an unmounted share, a file, a folder that is gone) the home folder.
std::string PickerStartFolder(const std::string& location);

} // namespace quillon
