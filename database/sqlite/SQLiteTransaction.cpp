#include "database/sqlite/SQLiteTransaction.h"

#include "database/sqlite/SQLiteDatabase.h"
#include "database/sqlite/SQLiteQuery.h"

#include <sqlite3.h>

namespace {

const char kSavepoint[] = "quillon_group";

} // namespace

CSQLiteTransaction::CSQLiteTransaction(CSQLiteDatabase* database, LockMode mode)
    : m_pDatabase(database), m_mode(mode)
{
}

CSQLiteTransaction::~CSQLiteTransaction()
{
    Rollback();
}

bool CSQLiteTransaction::Begin(std::string& error)
{
    sqlite3* handle = m_pDatabase ? m_pDatabase->GetHandle() : nullptr;
    m_bOutermost = handle && sqlite3_get_autocommit(handle) != 0;
    m_bBegun = m_bOutermost && m_mode == LockMode::Immediate;
    const std::string sql =
        m_bBegun ? std::string("BEGIN IMMEDIATE") : std::string("SAVEPOINT ") + kSavepoint;
    CSQLiteQuery query(m_pDatabase);
    if (!query.Execute(sql)) {
        error = query.GetErrorText();
        return false;
    }
    m_bActive = true;
    return true;
}

bool CSQLiteTransaction::Commit(std::string& error)
{
    if (!m_bActive)
        return false;
    const std::string sql =
        m_bBegun ? std::string("COMMIT") : std::string("RELEASE ") + kSavepoint;
    CSQLiteQuery query(m_pDatabase);
    if (!query.Execute(sql)) {
        error = query.GetErrorText();
        Rollback();
        return false;
    }
    m_bActive = false;
    return true;
}

void CSQLiteTransaction::Rollback()
{
    if (!m_bActive)
        return;
    m_bActive = false;
    // When SQLite has already rolled the whole transaction back itself (a full disk, an I/O
    // error), the savepoint is gone and these fail harmlessly.
    CSQLiteQuery query(m_pDatabase);
    // The outermost savepoint is the transaction: releasing it commits, and a commit that met the
    // other program's reader (SQLITE_BUSY) would fail again here and leave the transaction open,
    // holding the write lock and swallowing every later statement until the connection closes.
    // ROLLBACK ends it whatever happened before.
    if (m_bOutermost) {
        query.Execute("ROLLBACK");
        return;
    }
    query.Execute(std::string("ROLLBACK TO ") + kSavepoint);
    query.Execute(std::string("RELEASE ") + kSavepoint);
}
