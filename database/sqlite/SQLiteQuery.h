#pragma once
// One SQL statement at a time on a connection; every value of every result row comes back as
// text, row after row, each row's values in column order.

#include <ctime>
#include <deque>
#include <string>

class CSQLiteDatabase;

class CSQLiteQuery {
public:
    explicit CSQLiteQuery(CSQLiteDatabase* database);
    virtual ~CSQLiteQuery();
    CSQLiteQuery(const CSQLiteQuery&) = delete;
    CSQLiteQuery& operator=(const CSQLiteQuery&) = delete;

    // Empties the SQL text, the error text and the result values before a statement is built.
    void Clear();
    // The statement being built; the AppendSql helpers add to it.
    std::string& SqlText() { return m_strSQL; }
    const std::string& GetSqlText() const { return m_strSQL; }

    // Runs the statement built in the SQL text.
    bool Execute();
    // Replaces the SQL text and runs it.
    bool Execute(const std::string& sql);

    std::string GetErrorText() const { return m_strErrorText; }
    bool HasResults() const { return !m_results.empty(); }
    size_t GetResultCount() const { return m_results.size(); }

    // Removes and returns the first result value; empty when none is left.
    std::string PopValue();
    // The next value as an integer (atoi: empty or non-numeric gives 0).
    void PopInt(int& value);
    void PopString(std::string& value);
    // The next value read as a database date; a text that is no date gives 0.
    void PopTime(time_t& value);

    CSQLiteDatabase* GetDatabase() const { return m_pDatabase; }

private:
    static int CollectRow(void* context, int columns, char** values, char** names);

    std::string m_strSQL;
    std::string m_strErrorText;
    CSQLiteDatabase* m_pDatabase;
    std::deque<std::string> m_results;
};

// Appends the value in decimal to the query's SQL text.
void AppendSqlInt(CSQLiteQuery& query, int value);
// Appends the local time as "'%m/%d/%Y %H:%M:%S'", quotes included.
void AppendSqlTime(CSQLiteQuery& query, time_t when);
