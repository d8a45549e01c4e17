#include "model/app/AppSetup.h"

#include "model/app/AppSettings.h"
#include "platform/files/FileSystem.h"

bool PrepareUserFolders(std::string& error)
{
    // The application data holds the solutions, the database and the log: private to the user,
    // like every data folder of the desktop. The documents side is the user's to share.
    using quillon::FolderAccess;
    const struct {
        std::string folder;
        FolderAccess access;
    } chains[] = {
        {CAppSettings::GetProjectsFolder(), FolderAccess::kPrivate},
        {CAppSettings::GetDatabaseFolder(), FolderAccess::kPrivate},
        {CAppSettings::GetAppDataFolder() + "Zip/", FolderAccess::kPrivate},
        {CAppSettings::GetGraphicsFolder(), FolderAccess::kShared},
        {CAppSettings::GetBackupFilesFolder(), FolderAccess::kShared},
    };
    for (const auto& chain : chains)
        if (!quillon::MakeFolderChain(chain.folder, chain.access, &error))
            return false;
    return true;
}
