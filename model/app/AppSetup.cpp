#include "model/app/AppSetup.h"

#include "model/app/AppSettings.h"
#include "platform/StrUtil.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

using quillon::StrFormat;

namespace {

// Creates every missing folder of the chain. New folders get the mode given (the umask may
// narrow it further); folders that exist, ours or the system's, are not touched.
bool MakeFolderChain(const std::string& folder, mode_t mode, std::string& error)
{
    if (folder.empty() || folder.front() != '/') {
        error = StrFormat(
            "The folder \"%s\" is not an absolute path (is HOME set?)", folder.c_str());
        return false;
    }
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/')
            continue;
        const std::string part = path.substr(0, pos);
        if (::mkdir(part.c_str(), mode) == 0 || errno == EEXIST)
            continue;
        error = StrFormat("Cannot create the folder %s: %s", part.c_str(), std::strerror(errno));
        return false;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = StrFormat("Cannot create the folder %s: a file of that name is in the way",
            path.c_str());
        return false;
    }
    return true;
}

} // namespace

bool PrepareUserFolders(std::string& error)
{
    // The application data holds the solutions, the database and the log: private to the user,
    // like every data folder of the desktop. The documents side is the user's to share.
    const mode_t privateMode = 0700;
    const mode_t documentsMode = 0777;
    const struct {
        std::string folder;
        mode_t mode;
    } chains[] = {
        {CAppSettings::GetProjectsFolder(), privateMode},
        {CAppSettings::GetDatabaseFolder(), privateMode},
        {CAppSettings::GetAppDataFolder() + "Zip/", privateMode},
        {CAppSettings::GetGraphicsFolder(), documentsMode},
        {CAppSettings::GetBackupFilesFolder(), documentsMode},
    };
    for (const auto& chain : chains)
        if (!MakeFolderChain(chain.folder, chain.mode, error))
            return false;
    return true;
}
