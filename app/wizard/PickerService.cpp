/*
 * Holds the process-wide picker service and Qt's own version of it. Pickers hands out the
 * installed service and falls back to one static CQtPickerService; SetPickerService only swaps the
 * pointer. Both Qt pickers treat an empty answer as cancel, return FALSE, and leave chosen as it
 * was. PickerStartFolder turns a location text into a local folder for a picker to open in.
 */
#include "app/wizard/PickerService.h"

#include "platform/desktop/KnownFolders.h"
#include "platform/desktop/ShareResolver.h"

#include <QFileDialog>
#include <QString>

#include <filesystem>
#include <system_error>
#include <vector>

namespace quillon {
namespace {

IPickerService* g_pService = nullptr;

bool IsLocalFolder(const std::string& path)
{
    std::error_code error;
    // Only an absolute path to an existing folder counts, so a relative or empty path gives FALSE;
    // the error_code overload turns a failing check into FALSE instead of an exception.
    return !path.empty() && path.front() == '/' && std::filesystem::is_directory(path, error);
}

} // namespace

IPickerService& Pickers()
{
    static CQtPickerService qtPickers;
    return g_pService ? *g_pService : qtPickers;
}

void SetPickerService(IPickerService* service)
{
    g_pService = service;
}

bool CQtPickerService::PickFolder(QWidget* owner, const std::string& title,
    const std::string& startFolder, bool newFolderButton, std::string& chosen)
{
    QFileDialog::Options options = QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog;
    // A read-only picker offers no "New Folder" button.
    if (!newFolderButton)
        options |= QFileDialog::ReadOnly;
    const QString folder = QFileDialog::getExistingDirectory(owner, QString::fromStdString(title),
        QString::fromStdString(startFolder), options);
    if (folder.isEmpty())
        return false;
    chosen = folder.toStdString();
    return true;
}

bool CQtPickerService::PickOpenFile(QWidget* owner, const std::string& startFolder,
    std::string& chosen)
{
    const QString file = QFileDialog::getOpenFileName(owner, QString(),
        QString::fromStdString(startFolder), QString(), nullptr, QFileDialog::DontUseNativeDialog);
    if (file.isEmpty())
        return false;
    chosen = file.toStdString();
    return true;
}

std::string PickerStartFolder(const std::string& location)
{
    if (IsLocalFolder(location))
        return location;
    ShareName share;
    std::vector<std::string> rest;
    bool trailing = false;
    std::string error;
    std::string folder;
    // A share path is turned into its mount folder plus the remaining parts: a share found at
    // /mnt/s with rest {a, b} gives /mnt/s/a/b, which is used only if that folder exists.
    if (ParseSharePath(location, share, rest, trailing, error) && LookupShareFolder(share, folder)) {
        for (const std::string& part : rest)
            folder += "/" + part;
        if (IsLocalFolder(folder))
            return folder;
    }
    return HomeFolder();
}

} // namespace quillon
