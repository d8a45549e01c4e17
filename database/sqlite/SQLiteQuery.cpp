/*
 * Runs SQL text with sqlite3_exec and gathers every value of every result row as a string in one
 * queue that the Pop methods consume from the front. Clear empties text, error and results before
 * a statement is built; Execute drops earlier results before it runs, so values must be read
 * before the next statement on the same query.
 */
#include "database/sqlite/SQLiteQuery.h"

#include "database/sqlite/SQLiteDatabase.h"
#include "database/sqlite/SqlText.h"
#include "platform/text/StrUtil.h"

#include <sqlite3.h>

#include <memory>

CSQLiteQuery::CSQLiteQuery(CSQLiteDatabase* database) : m_pDatabase(database) {}

CSQLiteQuery::~CSQLiteQuery() = default;

void CSQLiteQuery::Clear()
{
    m_strSQL.clear();
    m_strErrorText.clear();
    m_results.clear();
}

int CSQLiteQuery::CollectRow(void* context, int columns, char** values, char**)
{
    auto* query = static_cast<CSQLiteQuery*>(context);
    // An exception must not cross SQLite's C frames; answering non-zero ends the statement with
    // an error instead.
    try {
        for (int i = 0; i < columns; ++i)
            query->m_results.emplace_back(values && values[i] ? values[i] : "");
    } catch (...) {
        return 1;
    }
    return 0;
}

bool CSQLiteQuery::Execute()
{
    m_results.clear();
    // With no database or a closed connection it fails with a fixed text without calling SQLite.
    sqlite3* handle = m_pDatabase ? m_pDatabase->GetHandle() : nullptr;
    if (!handle) {
        m_strErrorText = "UNKNOWN ERROR";
        return false;
    }
    char* rawMessage = nullptr;
    const int rc = sqlite3_exec(handle, m_strSQL.c_str(), &CSQLiteQuery::CollectRow, this,
                                &rawMessage);
    // SQLite allocates the message, so it is freed with sqlite3_free on the success and the
    // failure path alike.
    std::unique_ptr<char, decltype(&sqlite3_free)> message(rawMessage, &sqlite3_free);
    if (rc == SQLITE_OK)
        return true;
    // Only a failure writes the error text; a success leaves an earlier one until Clear.
    m_strErrorText = message ? message.get() : "UNKNOWN ERROR";
    return false;
}

bool CSQLiteQuery::Execute(const std::string& sql)
{
    m_strSQL = sql;
    return Execute();
}

std::string CSQLiteQuery::PopValue()
{
    // Reading past the last value gives "", which PopInt turns into 0 and PopTime into 0.
    if (m_results.empty())
        return std::string();
    std::string value = std::move(m_results.front());
    m_results.pop_front();
    return value;
}

void CSQLiteQuery::PopInt(int& value)
{
    value = quillon::AtoiAscii(PopValue());
}

void CSQLiteQuery::PopString(std::string& value)
{
    value = PopValue();
}

void CSQLiteQuery::PopTime(time_t& value)
{
    value = ParseSqlTime(PopValue());
}

void AppendSqlInt(CSQLiteQuery& query, int value)
{
    query.SqlText() += quillon::StrFormat("%d", value);
}

void AppendSqlTime(CSQLiteQuery& query, time_t when)
{
    query.SqlText() += SqlQuote(FormatSqlTime(when));
}
