#pragma once
// The recent-file list of the File menu: the most recent file first, kept in the settings store's
// section "Recent File List" as "File1" to "FileN".

#include <string>
#include <vector>

class CRecentFileList {
public:
    static constexpr const char* kSection = "Recent File List";

    explicit CRecentFileList(int size);

    // Reads the entries from the settings store.
    void ReadList();
    // Writes them back ("File1" first); FALSE when the store could not be written.
    bool WriteList() const;
    // Moves the path to the front (adding it when new); the oldest entry falls off the end. The
    // list is written at once.
    void Add(const std::string& path);
    void Remove(size_t index);

    const std::vector<std::string>& GetEntries() const { return m_entries; }
    int GetSize() const { return m_nSize; }

private:
    int m_nSize;
    std::vector<std::string> m_entries;
};
