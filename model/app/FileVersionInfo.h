#pragma once
// Reads the product version of a program file. Our programs carry their version compiled in; any
// other file has no version information, so it reads as empty text and zeros.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CFileVersionInfo {
public:
    // Loads the version information of the file (see Load).
    explicit CFileVersionInfo(const std::string& path);

    // Drops what was loaded and loads the version information of the file; FALSE when the file
    // has none (it is not one of our programs).
    bool Load(const std::string& path);
    bool IsLoaded() const { return m_bLoaded; }

    // The named value of the string table ("ProductVersion"); empty when nothing is loaded or the
    // value is missing.
    std::string GetString(const std::string& name) const;

    // "ProductVersion" split at "," and "." into four integers (atoi each); 0 for a missing part.
    void GetProductVersion(int& major, int& minor, int& build, int& revision) const;

    uint16_t GetLanguage() const { return m_wLanguage; }
    uint16_t GetCodePage() const { return m_wCodePage; }
    int GetTranslationCount() const { return m_nTranslations; }

private:
    uint16_t m_wLanguage = 0;
    uint16_t m_wCodePage = 1252;
    int m_nTranslations = 0;
    bool m_bLoaded = false;
    std::vector<std::pair<std::string, std::string>> m_strings;
};
