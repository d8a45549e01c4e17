/*
 * Finds the user's home, documents, data, config, temporary and runtime folders, each from its
 * environment variable first and a fallback after, with user-dirs.dirs also consulted for
 * documents. Folder values lose their trailing slashes, and an empty result means the folder is
 * not known. Only the runtime folder is created on demand, and it is returned only when it is a
 * private folder of the current user.
 */
#include "platform/KnownFolders.h"

#include "platform/StrUtil.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon {
namespace {

std::string EnvFolder(const char* name)
{
    const char* value = std::getenv(name);
    // An empty variable counts as unset.
    if (!value || !*value)
        return std::string();
    std::string folder(value);
    // "/x//" becomes "/x"; a lone "/" is kept.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// The value of XDG_DOCUMENTS_DIR in user-dirs.dirs: "$HOME/x" or an absolute path, quoted.
std::string DocumentsFromUserDirs()
{
    std::ifstream in(ConfigFolder() + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        // The first line with the key decides, even when its value is then rejected.
        line = TrimAscii(line);
        const std::string key = "XDG_DOCUMENTS_DIR=";
        if (line.compare(0, key.size(), key) != 0)
            continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // "$HOME/Docs" becomes the home folder plus "/Docs".
        if (value.compare(0, 5, "$HOME") == 0)
            value = HomeFolder() + value.substr(5);
        // A relative value, or an empty home that leaves the value relative, gives no folder.
        if (value.empty() || value.front() != '/')
            return std::string();
        while (value.size() > 1 && value.back() == '/')
            value.pop_back();
        return value;
    }
    return std::string();
}

// The folder must be a real folder (not a link), ours, and closed to everybody else.
bool IsPrivateFolder(const std::string& path)
{
    struct stat info {};
    // lstat is used, so a symbolic link to a folder fails the check.
    if (lstat(path.c_str(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 077) == 0;
}

std::string MakePrivateFolder(const std::string& path)
{
    // An existing folder is accepted only when the check below finds it private.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string();
    return IsPrivateFolder(path) ? path : std::string();
}

} // namespace

std::string HomeFolder()
{
    std::string home = EnvFolder("HOME");
    if (!home.empty())
        return home;
    // Used when HOME is unset or empty.
    if (const struct passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return std::string();
}

std::string DocumentsFolder()
{
    std::string folder = EnvFolder("XDG_DOCUMENTS_DIR");
    if (folder.empty())
        folder = DocumentsFromUserDirs();
    if (folder.empty()) {
        const std::string home = HomeFolder();
        if (!home.empty())
            folder = home + "/Documents";
    }
    return folder;
}

std::string AppDataFolder()
{
    std::string folder = EnvFolder("XDG_DATA_HOME");
    if (folder.empty()) {
        const std::string home = HomeFolder();
        if (!home.empty())
            folder = home + "/.local/share";
    }
    return folder;
}

std::string ConfigFolder()
{
    std::string folder = EnvFolder("XDG_CONFIG_HOME");
    if (folder.empty()) {
        const std::string home = HomeFolder();
        if (!home.empty())
            folder = home + "/.config";
    }
    return folder;
}

std::string TempFolder()
{
    std::string folder = EnvFolder("TMPDIR");
    return folder.empty() ? std::string("/tmp") : folder;
}

std::string RuntimeFolder()
{
    const std::string runtime = EnvFolder("XDG_RUNTIME_DIR");
    if (!runtime.empty())
        return MakePrivateFolder(runtime + "/Quillon");
    // Example: user id 1000 gives "/tmp/Quillon-1000".
    return MakePrivateFolder(StrFormat("/tmp/Quillon-%u", static_cast<unsigned>(getuid())));
}

} // namespace quillon
