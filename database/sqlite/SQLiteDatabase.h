#pragma once
// One connection to the system's database file, with the message of the last failed open.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

struct sqlite3;

class CSQLiteDatabase {
public:
    // Opens the file at once when a path is given; check IsOpen or GetErrorText afterwards.
    explicit CSQLiteDatabase(const std::string& path = std::string());
    virtual ~CSQLiteDatabase();
    CSQLiteDatabase(const CSQLiteDatabase&) = delete;
    CSQLiteDatabase& operator=(const CSQLiteDatabase&) = delete;

    // Opens an existing database file for reading and writing; a missing file is an error, the
    // file is only ever created by the start-up step. An open connection is closed first.
    bool Open(const std::string& path);
    // Closes the connection but keeps the path, so the same file can be opened again.
    void Close();

    bool IsOpen() const { return m_handle != nullptr; }
    sqlite3* GetHandle() const { return m_handle.get(); }
    const std::string& GetPath() const { return m_strPath; }
    const std::string& GetErrorText() const { return m_strErrorText; }
    // The most values one statement may take on this connection (0 when it is not open).
    size_t GetParameterLimit() const;
    // Whether a transaction of this connection is open (BEGIN, or a savepoint outside one).
    bool IsInTransaction() const;
    // The row ID SQLite gave the last row inserted on this connection (0 when none was).
    long long GetLastInsertRowID() const;

    // How long a statement waits for the other program's lock before it fails.
    static constexpr int kBusyTimeoutMs = 5000;

private:
    // SQLite's busy handler: TRUE (wait and try again) until the wait has lasted kBusyTimeoutMs.
    static int WaitForLock(void* context, int attempt);

    struct CloseHandle {
        void operator()(sqlite3* handle) const;
    };

    std::string m_strPath;
    std::string m_strErrorText;
    std::unique_ptr<sqlite3, CloseHandle> m_handle;
    // When the current wait for a lock began.
    std::chrono::steady_clock::time_point m_busySince;
};
