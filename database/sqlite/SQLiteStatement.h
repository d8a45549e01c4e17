#pragma once
// One SQL statement compiled once and run many times with new values: for the rows a run writes
// one after the other, where compiling a statement costs several times what running it does. The
// values are bound to the statement's parameters, never written into its text, so no value can
// change what the statement does, and a text is stored exactly as it is, as SqlQuote keeps it.

#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CSQLiteDatabase;
struct sqlite3_stmt;

class CSQLiteStatement {
public:
    CSQLiteStatement() = default;
    ~CSQLiteStatement();
    CSQLiteStatement(const CSQLiteStatement&) = delete;
    CSQLiteStatement& operator=(const CSQLiteStatement&) = delete;

    // Compiles the SQL on the connection; FALSE with the engine's message when it cannot.
    bool Prepare(CSQLiteDatabase* database, const std::string& sql);
    bool IsPrepared() const { return m_statement != nullptr; }

    // The value of parameter index (counted from 1) for the next Run.
    void BindInt(int index, long long value);
    // A copy of the text.
    void BindText(int index, std::string_view text);
    // The text itself, without a copy: it must stay as it is until the statement has run.
    void BindKeptText(int index, const std::string& text);
    // The date as FormatSqlTime writes it. Most rows of a run share their second, so the text is
    // made only when the date differs from the one bound before.
    void BindDate(int index, time_t when);

    // Runs the statement once with the values bound and makes it ready for the next values. FALSE
    // with the engine's message when it failed or a value could not be bound.
    bool Run();
    const std::string& GetErrorText() const { return m_strErrorText; }

private:
    struct Finalize {
        void operator()(sqlite3_stmt* statement) const;
    };
    // The text bound to a parameter, kept here so SQLite need not copy it: it lives until the
    // parameter gets its next value.
    struct Parameter {
        std::string text;
    };
    Parameter* ParameterAt(int index);
    void NoteBindResult(int rc);
    // Binds the parameter's own copy of its text.
    void BindOwnText(int index, const Parameter& parameter);

    std::vector<Parameter> m_parameters;
    // The last date bound, and its text.
    time_t m_lastDate = 0;
    std::string m_strLastDate;
    bool m_bHasLastDate = false;
    // After the parameters, so it is finalized before the texts it points to go.
    std::unique_ptr<sqlite3_stmt, Finalize> m_statement;
    // The first value that could not be bound since the last Run.
    int m_nBindResult = 0;
    std::string m_strErrorText;
};
