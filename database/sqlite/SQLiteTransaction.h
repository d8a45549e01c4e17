#pragma once
// Makes a group of statements on one connection all-or-nothing: rolled back unless committed.
// Built on a savepoint, so it also nests inside a transaction the caller already holds.

#include <string>

class CSQLiteDatabase;

class CSQLiteTransaction {
public:
    explicit CSQLiteTransaction(CSQLiteDatabase* database);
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
    // Begin opened the connection's transaction itself (none was open before).
    bool m_bOutermost = false;
};
