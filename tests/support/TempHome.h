#pragma once
// A temporary home for one test: HOME and the XDG variables point into a fresh folder that is
// removed afterwards, so no test touches the real user's files.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& Path() const { return m_root; }
    std::filesystem::path Home() const { return m_root / "home"; }
    // Puts a file where the folder of the password key belongs, so no key can be read or made (the
    // tests run as root, whom permissions would not stop).
    void BlockSecretKeyFolder() const;

private:
    std::filesystem::path m_root;
    // The variables as they were, restored at the end so that several homes can follow each other.
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// A fresh temporary folder, removed with everything in it at the end of its scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string Str() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

// The names in one folder, sorted (a temporary file left behind shows here).
std::vector<std::string> FolderEntries(const std::filesystem::path& folder);

// Writes text to a file (creating parent folders); reads a whole file back as bytes.
void WriteTextFile(const std::filesystem::path& path, const std::string& text);
std::string ReadTextFile(const std::filesystem::path& path);

// Compiles the German UTF-8 locale into folder and points LOCPATH there, so a test can run under
// a locale other than C on a machine that has none installed. Returns the locale's name, or an
// empty text when the locale sources or localedef are missing.
std::string MakeTestLocale(const std::filesystem::path& folder);
