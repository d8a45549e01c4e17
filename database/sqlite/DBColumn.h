#pragma once
// One column of a table as its row class holds it: the column's name, the kind of value the SQL
// text writes (an integer, a quoted text or a quoted date) and the row member behind it. The kind
// follows from the member's type, so a column cannot be written in another kind than it is read,
// and the load, insert and update of a table are all made from one list of its columns.

#include "database/sqlite/SQLiteQuery.h"
#include "database/sqlite/SQLiteStatement.h"
#include "database/sqlite/SqlText.h"

#include <ctime>
#include <string>
#include <type_traits>

// The date columns are told from the integer ones by their member type.
static_assert(!std::is_same_v<time_t, int>, "time_t must differ from int");

template <class TRow>
class CDBColumn {
public:
    enum class Kind { Integer, Text, Date };
    // A text written from the row in place of the member (the member is still what a load fills).
    using WrittenText = std::string (*)(const TRow& row);

    constexpr CDBColumn(const char* name, int TRow::*member)
        : m_pszName(name), m_kind(Kind::Integer), m_pInteger(member)
    {
    }
    constexpr CDBColumn(const char* name, std::string TRow::*member, WrittenText written = nullptr)
        : m_pszName(name), m_kind(Kind::Text), m_pText(member), m_pWritten(written)
    {
    }
    constexpr CDBColumn(const char* name, time_t TRow::*member)
        : m_pszName(name), m_kind(Kind::Date), m_pDate(member)
    {
    }

    const char* GetName() const { return m_pszName; }
    Kind GetKind() const { return m_kind; }

    // Takes the next result value into the row's member.
    void Pop(CSQLiteQuery& query, TRow& row) const
    {
        switch (m_kind) {
        case Kind::Integer: query.PopInt(row.*m_pInteger); break;
        case Kind::Text: query.PopString(row.*m_pText); break;
        case Kind::Date: query.PopTime(row.*m_pDate); break;
        }
    }

    // Appends the row's value to the query's SQL text in the column's kind.
    void AppendValue(CSQLiteQuery& query, const TRow& row) const
    {
        switch (m_kind) {
        case Kind::Integer: AppendSqlInt(query, row.*m_pInteger); break;
        case Kind::Text:
            query.SqlText() += SqlQuote(m_pWritten ? m_pWritten(row) : row.*m_pText);
            break;
        case Kind::Date: AppendSqlTime(query, row.*m_pDate); break;
        }
    }

    // Binds the row's value to the statement's parameter in the column's kind: the values
    // AppendValue writes into a statement's text. The row must stay as it is until the statement
    // has run.
    void Bind(CSQLiteStatement& statement, int index, const TRow& row) const
    {
        switch (m_kind) {
        case Kind::Integer: statement.BindInt(index, row.*m_pInteger); break;
        case Kind::Text:
            if (m_pWritten)
                statement.BindText(index, m_pWritten(row));
            else
                statement.BindKeptText(index, row.*m_pText);
            break;
        case Kind::Date: statement.BindDate(index, row.*m_pDate); break;
        }
    }

private:
    const char* m_pszName;
    Kind m_kind;
    int TRow::*m_pInteger = nullptr;
    std::string TRow::*m_pText = nullptr;
    time_t TRow::*m_pDate = nullptr;
    WrittenText m_pWritten = nullptr;
};
