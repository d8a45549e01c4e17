#include "database/sqlite/SQLiteDatabase.h"

#include <sqlite3.h>

void CSQLiteDatabase::CloseHandle::operator()(sqlite3* handle) const
{
    // sqlite3_close_v2 never leaves a handle behind, even while a statement is unfinished.
    sqlite3_close_v2(handle);
}

CSQLiteDatabase::CSQLiteDatabase(const std::string& path)
{
    if (!path.empty())
        Open(path);
}

CSQLiteDatabase::~CSQLiteDatabase() = default;

bool CSQLiteDatabase::Open(const std::string& path)
{
    m_handle.reset();
    m_strPath = path;
    m_strErrorText.clear();

    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    // SQLite hands out a handle even when the open fails (it carries the message), so it gets an
    // owner before anything else happens.
    std::unique_ptr<sqlite3, CloseHandle> handle(raw);
    if (rc != SQLITE_OK) {
        m_strErrorText = std::string("Can't open database: ") +
                         (handle ? sqlite3_errmsg(handle.get()) : sqlite3_errstr(rc));
        return false;
    }
    // Parvelle and Korvath share the file; without a wait a statement that meets the other
    // program's lock would fail at once and a launch or its log would be lost.
    sqlite3_busy_timeout(handle.get(), kBusyTimeoutMs);
    m_handle = std::move(handle);
    return true;
}

long long CSQLiteDatabase::GetLastInsertRowID() const
{
    return m_handle ? sqlite3_last_insert_rowid(m_handle.get()) : 0;
}

void CSQLiteDatabase::Close()
{
    m_handle.reset();
}
