/*
 * Wraps one compiled SQLite statement for repeated use: Prepare compiles it and makes one text
 * slot per parameter, the Bind methods set values for the next Run and record only the first
 * binding failure instead of returning it, and Run reports that failure or steps the statement and
 * resets it for the next values. Calls go Prepare once, then for each row a Bind for each
 * parameter followed by Run.
 */
#include "database/sqlite/SQLiteStatement.h"

#include "database/sqlite/SQLiteDatabase.h"
#include "database/sqlite/SqlText.h"

#include <sqlite3.h>

namespace {

const char kUnknownError[] = "UNKNOWN ERROR";

} // namespace

void CSQLiteStatement::Finalize::operator()(sqlite3_stmt* statement) const
{
    sqlite3_finalize(statement);
}

CSQLiteStatement::~CSQLiteStatement() = default;

bool CSQLiteStatement::Prepare(CSQLiteDatabase* database, const std::string& sql)
{
    // Everything is reset first, so a failed Prepare leaves an unprepared statement with no old
    // values or texts.
    m_statement.reset();
    m_parameters.clear();
    m_bHasLastDate = false;
    m_nBindResult = SQLITE_OK;
    m_strErrorText.clear();
    sqlite3* handle = database ? database->GetHandle() : nullptr;
    if (!handle) {
        m_strErrorText = kUnknownError;
        return false;
    }
    sqlite3_stmt* raw = nullptr;
    // The length includes the terminating NUL, which SQLite can use to skip copying the SQL.
    const int rc = sqlite3_prepare_v2(handle, sql.c_str(), static_cast<int>(sql.size() + 1), &raw, nullptr);
    std::unique_ptr<sqlite3_stmt, Finalize> statement(raw);
    if (rc != SQLITE_OK || !statement) {
        // A text without a statement compiles to nothing, without an error of its own.
        m_strErrorText = rc != SQLITE_OK ? sqlite3_errmsg(handle) : kUnknownError;
        return false;
    }
    // Slot 0 belongs to parameter ?1; the vector is never resized until the next Prepare, so the
    // texts it holds do not move.
    m_parameters.resize(static_cast<size_t>(sqlite3_bind_parameter_count(statement.get())));
    m_statement = std::move(statement);
    return true;
}

CSQLiteStatement::Parameter* CSQLiteStatement::ParameterAt(int index)
{
    // A bad index is recorded as SQLITE_RANGE, so the next Run fails with that engine message.
    if (!m_statement || index < 1 || static_cast<size_t>(index) > m_parameters.size()) {
        NoteBindResult(SQLITE_RANGE);
        return nullptr;
    }
    return &m_parameters[static_cast<size_t>(index) - 1];
}

void CSQLiteStatement::NoteBindResult(int rc)
{
    // Only the first failure since the last Run is kept; later binds cannot hide it.
    if (m_nBindResult == SQLITE_OK)
        m_nBindResult = rc;
}

void CSQLiteStatement::BindInt(int index, long long value)
{
    if (ParameterAt(index))
        NoteBindResult(sqlite3_bind_int64(m_statement.get(), index, value));
}

void CSQLiteStatement::BindOwnText(int index, const Parameter& parameter)
{
    // SQLITE_STATIC lets SQLite keep pointing into the slot's text, which holds because the slot
    // changes only when the same parameter is bound again.
    NoteBindResult(sqlite3_bind_text64(m_statement.get(), index, parameter.text.data(), parameter.text.size(),
        SQLITE_STATIC, SQLITE_UTF8));
}

void CSQLiteStatement::BindText(int index, std::string_view text)
{
    if (Parameter* parameter = ParameterAt(index)) {
        parameter->text.assign(text);
        BindOwnText(index, *parameter);
    }
}

void CSQLiteStatement::BindKeptText(int index, const std::string& text)
{
    if (ParameterAt(index))
        NoteBindResult(sqlite3_bind_text64(m_statement.get(), index, text.data(), text.size(), SQLITE_STATIC,
            SQLITE_UTF8));
}

void CSQLiteStatement::BindDate(int index, time_t when)
{
    Parameter* parameter = ParameterAt(index);
    if (!parameter)
        return;
    // Two rows with the same second format the date once; the second bind reuses m_strLastDate.
    if (!m_bHasLastDate || m_lastDate != when) {
        m_strLastDate = FormatSqlTime(when);
        m_lastDate = when;
        m_bHasLastDate = true;
    }
    // Copied into the slot because m_strLastDate is overwritten by the next different date while
    // the statement may still point at this text.
    parameter->text = m_strLastDate;
    BindOwnText(index, *parameter);
}

bool CSQLiteStatement::Run()
{
    if (!m_statement) {
        m_strErrorText = kUnknownError;
        return false;
    }
    const int bound = m_nBindResult;
    // Cleared before the check so the next round of binds starts fresh even when this Run fails
    // without stepping.
    m_nBindResult = SQLITE_OK;
    if (bound != SQLITE_OK) {
        m_strErrorText = sqlite3_errstr(bound);
        return false;
    }
    const int rc = sqlite3_step(m_statement.get());
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
        // SQLITE_ROW also counts as success; only the first result row is stepped before the
        // reset.
        sqlite3_reset(m_statement.get());
        return true;
    }
    // The message is the connection's until the next call on it.
    m_strErrorText = sqlite3_errmsg(sqlite3_db_handle(m_statement.get()));
    // Reset on failure too, so the statement can run again with new values.
    sqlite3_reset(m_statement.get());
    return false;
}
