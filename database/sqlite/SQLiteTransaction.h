#pragma once
// Makes a group of statements on one connection all-or-nothing: rolled back unless committed.
// Built on a savepoint, so it also nests inside a transaction the caller already holds.

#include <string>

class CSQLiteDatabase;

class CSQLiteTransaction {
public:
    // When an outermost group takes the file's write lock.
    enum class LockMode {
        // At its first write: for a group that writes before it reads.
        Deferred,
        // At Begin, waiting for the other program's writer: for a group that reads and then
        // writes on what it read. A deferred group that has read cannot wait for a writer at its
        // first write (waiting could deadlock), so it would fail at once with "database is
        // locked", and two groups could both act on the same read.
        Immediate,
    };

    explicit CSQLiteTransaction(CSQLiteDatabase* database, LockMode mode = LockMode::Deferred);
    ~CSQLiteTransaction();
    CSQLiteTransaction(const CSQLiteTransaction&) = delete;
    CSQLiteTransaction& operator=(const CSQLiteTransaction&) = delete;

    // FALSE with the engine's message when the transaction cannot start.
    bool Begin(std::string& error);
    // Makes the statements since Begin permanent; FALSE with the engine's message when that fails
    // (everything is then rolled back).
    bool Commit(std::string& error);
    void Rollback();

private:
    CSQLiteDatabase* m_pDatabase;
    bool m_bActive = false;
    LockMode m_mode;
    // Begin opened the connection's transaction itself (none was open before).
    bool m_bOutermost = false;
    // That transaction was opened with BEGIN rather than a savepoint, so COMMIT ends it.
    bool m_bBegun = false;
};
