#include "database/sqlite/SQLiteDatabase.h"

#include <sqlite3.h>

#include <thread>

namespace {

// Between two tries for the other program's lock. SQLite's own wait sleeps up to 100 ms between
// tries; a program in a run writes its log row after row and frees the lock only for moments
// between them, so a waiter that looks that seldom can miss every one of them for the whole wait
// and fail with "database is locked". Looking every millisecond finds them.
constexpr std::chrono::milliseconds kLockRetryStep{1};

} // namespace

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
    sqlite3_busy_handler(handle.get(), &CSQLiteDatabase::WaitForLock, this);
    m_handle = std::move(handle);
    return true;
}

int CSQLiteDatabase::WaitForLock(void* context, int attempt)
{
    auto* self = static_cast<CSQLiteDatabase*>(context);
    const auto now = std::chrono::steady_clock::now();
    if (attempt == 0)
        self->m_busySince = now;
    if (now - self->m_busySince >= std::chrono::milliseconds(kBusyTimeoutMs))
        return 0;
    std::this_thread::sleep_for(kLockRetryStep);
    return 1;
}

size_t CSQLiteDatabase::GetParameterLimit() const
{
    if (!m_handle)
        return 0;
    const int limit = sqlite3_limit(m_handle.get(), SQLITE_LIMIT_VARIABLE_NUMBER, -1);
    return limit > 0 ? static_cast<size_t>(limit) : 0;
}

bool CSQLiteDatabase::IsInTransaction() const
{
    return m_handle && sqlite3_get_autocommit(m_handle.get()) == 0;
}

long long CSQLiteDatabase::GetLastInsertRowID() const
{
    return m_handle ? sqlite3_last_insert_rowid(m_handle.get()) : 0;
}

void CSQLiteDatabase::Close()
{
    m_handle.reset();
}
