#include "platform/desktop/KnownFolders.h"

#include "platform/files/FileSystem.h"
#include "platform/text/StrUtil.h"

#include <cstdlib>
#include <sstream>
#include <pwd.h>
#include <unistd.h>

namespace quillon {
namespace {

std::string EnvFolder(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return std::string();
    std::string folder(value);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// The XDG variables count only with an absolute path; a relative one would put our files wherever
// the program happens to be started, so it is treated as unset.
std::string XdgFolder(const char* name)
{
    std::string folder = EnvFolder(name);
    return (!folder.empty() && folder.front() == '/') ? folder : std::string();
}

// user-dirs.dirs is shell syntax: inside the double quotes a backslash escapes the next character.
std::string UnquoteShellValue(const std::string& value)
{
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
        return value;
    std::string result;
    for (size_t i = 1; i + 1 < value.size(); ++i) {
        if (value[i] == '\\' && i + 2 < value.size())
            ++i;
        result += value[i];
    }
    return result;
}

// The value of XDG_DOCUMENTS_DIR in user-dirs.dirs: "$HOME/x" or an absolute path, quoted.
std::string DocumentsFromUserDirs()
{
    std::string text;
    if (!ReadWholeFile(ConfigFolder() + "/user-dirs.dirs", text))
        return std::string();
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        line = TrimAscii(line);
        const std::string key = "XDG_DOCUMENTS_DIR=";
        if (line.compare(0, key.size(), key) != 0)
            continue;
        std::string value = UnquoteShellValue(line.substr(key.size()));
        // Only "$HOME" itself or "$HOME/..." names the home folder; "$HOMER/x" is no such path.
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/'))
            value = HomeFolder() + value.substr(5);
        if (value.empty() || value.front() != '/')
            return std::string();
        while (value.size() > 1 && value.back() == '/')
            value.pop_back();
        return value;
    }
    return std::string();
}

// A real folder (not a link), ours, and closed to everybody else; empty when it cannot be had.
std::string PrivateFolder(const std::string& path)
{
    return MakeFolder(path, FolderAccess::kPrivate) ? path : std::string();
}

} // namespace

std::string HomeFolder()
{
    std::string home = EnvFolder("HOME");
    if (!home.empty())
        return home;
    if (const struct passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return std::string();
}

std::string DocumentsFolder()
{
    std::string folder = XdgFolder("XDG_DOCUMENTS_DIR");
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
    std::string folder = XdgFolder("XDG_DATA_HOME");
    if (folder.empty()) {
        const std::string home = HomeFolder();
        if (!home.empty())
            folder = home + "/.local/share";
    }
    return folder;
}

std::string ConfigFolder()
{
    std::string folder = XdgFolder("XDG_CONFIG_HOME");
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
    const std::string runtime = XdgFolder("XDG_RUNTIME_DIR");
    if (!runtime.empty())
        return PrivateFolder(runtime + "/Quillon");
    return PrivateFolder(TempFolder() + StrFormat("/Quillon-%u", static_cast<unsigned>(getuid())));
}

} // namespace quillon
