/*
 * Gives tests throwaway folders. TempHome makes a fresh root, saves the listed environment
 * variables and points HOME, the XDG folders and TMPDIR into that root; at the end it restores the
 * variables and removes the tree. TempDir is a plain temporary folder that is removed the same
 * way, through RemoveTree. Small helpers write, read and list files and build a test locale.
 */
#include "support/TempHome.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

fs::path MakeTempFolder(const char* prefix)
{
    // mkdtemp rewrites the trailing XXXXXX in place, which is why it needs a writable buffer, and
    // it creates the folder with mode 0700; on failure this throws rather than returning a path
    // that does not exist.
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return fs::path(pattern);
}

// Gives the owner back every folder below folder that a test closed (a folder of mode 0 that its
// test left so), so that what is in them can be removed too.
void OpenClosedFolders(const fs::path& folder)
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        // Symlinks are skipped so that chmod and the recursion never leave the tree.
        if (entry.is_symlink(error) || !entry.is_directory(error))
            continue;
        ::chmod(entry.path().c_str(), 0700);
        // The chmod comes first so that listing this folder in the recursive call can succeed.
        OpenClosedFolders(entry.path());
    }
}

// Removes the tree; where a closed folder keeps a part of it, opens the closed folders and tries
// again, so that no test's folder outlives it.
void RemoveTree(const fs::path& root)
{
    std::error_code error;
    fs::remove_all(root, error);
    if (!error)
        return;
    OpenClosedFolders(root);
    fs::remove_all(root, error);
}

// These are the variables the constructor changes; each one's old value, or its absence, is saved
// first and put back by the destructor.
constexpr const char* kHomeVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR",
                                      "TMPDIR", "XDG_DOCUMENTS_DIR"};

} // namespace

TempHome::TempHome() : m_root(MakeTempFolder("quillon-home-"))
{
    for (const char* name : kHomeVariables) {
        const char* value = std::getenv(name);
        m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    fs::create_directories(Home());
    setenv("HOME", Home().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (Home() / ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (Home() / ".local/share").c_str(), 1);
    fs::create_directories(m_root / "run");
    // Replace sets the runtime folder to exactly 0700, the mode the XDG base directory rules ask
    // of it, whatever the umask.
    fs::permissions(m_root / "run", fs::perms::owner_all, fs::perm_options::replace);
    setenv("XDG_RUNTIME_DIR", (m_root / "run").c_str(), 1);
    fs::create_directories(m_root / "tmp");
    setenv("TMPDIR", (m_root / "tmp").c_str(), 1);
    unsetenv("XDG_DOCUMENTS_DIR");
}

TempHome::~TempHome()
{
    for (const auto& [name, value] : m_saved) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    RemoveTree(m_root);
}

TempDir::TempDir() : m_path(MakeTempFolder("quillon-test-")) {}

TempDir::~TempDir()
{
    RemoveTree(m_path);
}

std::vector<std::string> FolderEntries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The names are sorted so results do not depend on the file system's listing order; a missing
    // folder throws, since this overload takes no error code.
    std::sort(names.begin(), names.end());
    return names;
}

void WriteTextFile(const fs::path& path, const std::string& text)
{
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string ReadTextFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    // A file that cannot be opened streams nothing, so it reads as an empty string, the same as an
    // empty file.
    content << in.rdbuf();
    return content.str();
}

std::string MakeTestLocale(const fs::path& folder)
{
    const std::string name = "de_DE.UTF-8";
    const std::string command = "localedef -i de_DE -f UTF-8 '" + (folder / name).string()
        + "' >/dev/null 2>&1";
    fs::create_directories(folder);
    // An empty name tells the caller that no locale could be built, for example when localedef is
    // not installed.
    if (std::system(command.c_str()) != 0 || !fs::exists(folder / name))
        return std::string();
    setenv("LOCPATH", folder.c_str(), 1);
    return name;
}

void TempHome::BlockSecretKeyFolder() const
{
    const std::filesystem::path folder = Home() / ".config" / "Quillon";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder.parent_path());
    // A plain file where the folder belongs makes any later attempt to create it or use it as a
    // folder fail.
    WriteTextFile(folder, "not a folder");
}
