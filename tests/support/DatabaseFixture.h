#pragma once
// A real database file created from the shipped schema in a temporary folder, and the small raw
// SQLite helpers the tests use to look behind the table classes.

#include "database/setup/DatabaseSetup.h"
#include "database/sqlite/SQLiteDatabase.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

// Sets TZ for this test process (each test case runs in its own process).
inline void PinTimeZone(const char* zone)
{
    setenv("TZ", zone, 1);
    tzset();
}

inline bool HasZoneInfo(const char* zone)
{
    return std::filesystem::exists(std::filesystem::path("/usr/share/zoneinfo") / zone);
}

// A second, independent connection on the file, straight through the SQLite API.
class RawConnection {
public:
    explicit RawConnection(const std::string& path)
    {
        sqlite3* raw = nullptr;
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        m_db.reset(raw);
    }

    // Runs SQL; the error message on failure, empty on success.
    std::string Exec(const std::string& sql)
    {
        char* message = nullptr;
        const int rc = sqlite3_exec(m_db.get(), sql.c_str(), nullptr, nullptr, &message);
        std::string text = rc == SQLITE_OK ? "" : (message ? message : "error");
        sqlite3_free(message);
        return text;
    }

    // Every value of every row as text (NULL as "<null>").
    std::vector<std::string> Query(const std::string& sql)
    {
        std::vector<std::string> values;
        auto collect = [](void* context, int count, char** row, char**) {
            auto* out = static_cast<std::vector<std::string>*>(context);
            for (int i = 0; i < count; ++i)
                out->push_back(row[i] ? row[i] : "<null>");
            return 0;
        };
        char* message = nullptr;
        if (sqlite3_exec(m_db.get(), sql.c_str(), collect, &values, &message) != SQLITE_OK)
            values.assign(1, std::string("ERROR: ") + (message ? message : ""));
        sqlite3_free(message);
        return values;
    }

    std::string Scalar(const std::string& sql)
    {
        const std::vector<std::string> values = Query(sql);
        return values.empty() ? "<none>" : values.front();
    }

private:
    struct Close {
        void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
    };
    std::unique_ptr<sqlite3, Close> m_db;
};

// The other program writing in the gap between one of our statements and the next: runs its SQL
// on a second connection the moment the watched connection's next write is committed and its lock
// released. The file is put in WAL mode, because that is where SQLite calls a hook right then and
// lets it write.
class OtherProgramWritesAfterCommit {
public:
    OtherProgramWritesAfterCommit(CSQLiteDatabase& watched, const std::string& sql)
        : m_handle(watched.GetHandle()), m_other(watched.GetPath()), m_sql(sql)
    {
        m_error = m_other.Exec("PRAGMA journal_mode=WAL");
        sqlite3_wal_hook(m_handle, &OtherProgramWritesAfterCommit::Hook, this);
    }
    ~OtherProgramWritesAfterCommit() { sqlite3_wal_hook(m_handle, nullptr, nullptr); }
    OtherProgramWritesAfterCommit(const OtherProgramWritesAfterCommit&) = delete;
    OtherProgramWritesAfterCommit& operator=(const OtherProgramWritesAfterCommit&) = delete;

    bool HasWritten() const { return m_written; }
    // Empty unless switching to WAL or the other program's write failed.
    const std::string& GetError() const { return m_error; }

private:
    static int Hook(void* context, sqlite3*, const char*, int)
    {
        auto* self = static_cast<OtherProgramWritesAfterCommit*>(context);
        if (!self->m_written) {
            self->m_written = true;
            self->m_error = self->m_other.Exec(self->m_sql);
        }
        return SQLITE_OK;
    }

    sqlite3* m_handle;
    RawConnection m_other;
    std::string m_sql;
    std::string m_error;
    bool m_written = false;
};

// A fresh database file from the schema, opened through CSQLiteDatabase.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = (m_dir.Path() / "Parvelle.db").string();
        std::string error;
        ASSERT_TRUE(CreateDatabaseFile(m_path, error)) << error;
        ASSERT_TRUE(m_db.Open(m_path)) << m_db.GetErrorText();
    }

    TempHome m_home;
    TempDir m_dir;
    std::string m_path;
    CSQLiteDatabase m_db;
};
