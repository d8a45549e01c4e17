/*
 * Mirrors the recent-file entries in memory and in the settings store under the program's key, one
 * value per slot. Add and Remove change the list in memory, then rewrite every slot at once.
 */
#include "app/sdi/RecentFileList.h"

#include "model/app/AppSettings.h"
#include "platform/desktop/SettingsStore.h"

#include <algorithm>

namespace {

quillon::CSettingsStore Store()
{
    return quillon::CSettingsStore(CAppSettings::kProgramKey);
}

std::string EntryName(int index)
{
    // Index 0 is "File1".
    return "File" + std::to_string(index + 1);
}

} // namespace

CRecentFileList::CRecentFileList(int size) : m_nSize(size)
{
}

void CRecentFileList::ReadList()
{
    m_entries.clear();
    const quillon::CSettingsStore store = Store();
    for (int i = 0; i < m_nSize; ++i) {
        const std::optional<std::string> path = store.Read(kSection, EntryName(i));
        // Missing or empty slots are skipped, so later entries move up.
        if (path && !path->empty())
            m_entries.push_back(*path);
    }
}

bool CRecentFileList::WriteList() const
{
    quillon::CSettingsStore store = Store();
    bool written = true;
    for (int i = 0; i < m_nSize; ++i) {
        // Slots beyond the list are deleted, so a shorter list leaves no stale entries. Once any
        // write fails the result stays false, but every slot is still tried.
        if (static_cast<size_t>(i) < m_entries.size())
            written = store.Write(kSection, EntryName(i), m_entries[static_cast<size_t>(i)]) &&
                      written;
        else
            store.DeleteValue(kSection, EntryName(i));
    }
    return written;
}

void CRecentFileList::Add(const std::string& path)
{
    if (path.empty())
        return;
    // Removing an existing copy first keeps each path once: with size 4 and a,b,c,d, adding c
    // gives c,a,b,d, and adding e gives e,a,b,c.
    m_entries.erase(std::remove(m_entries.begin(), m_entries.end(), path), m_entries.end());
    m_entries.insert(m_entries.begin(), path);
    if (m_entries.size() > static_cast<size_t>(m_nSize))
        m_entries.resize(static_cast<size_t>(m_nSize));
    WriteList();
}

void CRecentFileList::Remove(size_t index)
{
    if (index < m_entries.size()) {
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
        WriteList();
    }
}
