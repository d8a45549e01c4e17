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
