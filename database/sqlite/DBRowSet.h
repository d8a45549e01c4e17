#pragma once
// The set of a table whose rows are TRow: its load, insert and update are made from the row
// class's column list TRow::Columns(), which names every column but ID (every row has ID from
// CDBObj). The load reads ID and the listed columns in that order; the insert and the update
// write the listed columns. A table with more to do overrides these and calls them.

#include "database/sqlite/DBColumn.h"
#include "database/sqlite/DBObjSet.h"
#include "database/sqlite/SQLiteDatabase.h"
#include "database/sqlite/SQLiteStatement.h"

#include <algorithm>
#include <memory>
#include <span>
#include <string>

template <class TRow>
class CDBRowSet : public CDBObjSet {
public:
    explicit CDBRowSet(CSQLiteDatabase* database) : CDBObjSet(database) {}

    bool Load(const std::string& condition) override
    {
        if (!RunLoad("ID," + ColumnNames(), condition))
            return false;
        while (m_query.HasResults()) {
            auto row = std::make_unique<TRow>();
            m_query.PopInt(row->m_nID);
            for (const CDBColumn<TRow>& column : TRow::Columns())
                column.Pop(m_query, *row);
            AddTail(row.release());
        }
        return true;
    }

    bool Insert(const CDBObj& base) override
    {
        const TRow* row = BeginStatement(base);
        if (!row)
            return false;
        m_query.SqlText() =
            " INSERT INTO " + m_strTableName + " ( " + ColumnNames() + "  )  VALUES ( ";
        const char* separator = "";
        for (const CDBColumn<TRow>& column : TRow::Columns()) {
            m_query.SqlText() += separator;
            column.AppendValue(m_query, *row);
            separator = " , ";
        }
        m_query.SqlText() += "  )";
        return ExecuteInsert();
    }

    // The rows in order, several to a statement, with statements compiled once for the set and
    // their values bound: a run writes its rows by the thousand, and compiling a statement costs
    // several times what running it does. A statement that fails leaves none of its rows, so its
    // rows go again one by one: only a row that is refused stays out, and the others go on. The
    // text of the first refusal goes to refused. A failure that ends the connection's transaction
    // (a full disk) ends the insert, so that no later row lands outside the transaction the caller
    // opened for them all. TRUE when every row landed; it gives no inserted ID.
    bool InsertRows(std::span<const TRow> rows, std::string& refused)
    {
        CSQLiteDatabase* database = GetDatabase();
        const bool grouped = database && database->IsInTransaction();
        const auto ended = [&] { return grouped && !database->IsInTransaction(); };
        bool all = true;
        const auto fail = [&](const CSQLiteStatement& statement) {
            if (all)
                refused = statement.GetErrorText();
            all = false;
        };
        size_t first = 0;
        const size_t perStatement = PrepareInserts();
        if (perStatement == 0) {
            fail(m_insertOne);
            return rows.empty();
        }
        for (; perStatement > 1 && rows.size() - first >= perStatement; first += perStatement) {
            int index = 0;
            for (const TRow& row : rows.subspan(first, perStatement))
                for (const CDBColumn<TRow>& column : TRow::Columns())
                    column.Bind(m_insertMany, ++index, row);
            if (m_insertMany.Run())
                continue;
            if (ended()) {
                fail(m_insertMany);
                return false;
            }
            if (!InsertOneByOne(rows.subspan(first, perStatement), ended, fail))
                return false;
        }
        return InsertOneByOne(rows.subspan(first), ended, fail) && all;
    }

    bool Update(const CDBObj& base) override
    {
        const TRow* row = BeginStatement(base);
        if (!row)
            return false;
        m_query.SqlText() = " UPDATE " + m_strTableName + " SET ";
        const char* separator = "";
        for (const CDBColumn<TRow>& column : TRow::Columns()) {
            m_query.SqlText() += std::string(separator) + column.GetName() + " = ";
            column.AppendValue(m_query, *row);
            separator = " , ";
        }
        m_query.SqlText() += "   WHERE ID = ";
        AppendSqlInt(m_query, row->m_nID);
        return m_query.Execute();
    }

    bool Delete(const CDBObj& row) override { return DeleteRow(row); }

private:
    // The row as this table's row class with the query emptied for its statement; none (and no
    // statement) for a row of another table.
    const TRow* BeginStatement(const CDBObj& base)
    {
        const auto* row = dynamic_cast<const TRow*>(&base);
        if (row)
            m_query.Clear();
        return row;
    }

    // Rows one statement of InsertRows inserts: the statement's values stay far below SQLite's
    // limit on parameters, and beyond a few dozen rows a statement saves little more.
    static constexpr size_t kRowsPerStatement = 64;

    // The insert of rows rows, their values as parameters ?1, ?2, ... row after row in the columns'
    // order.
    std::string InsertText(size_t rows) const
    {
        std::string text = " INSERT INTO " + m_strTableName + " ( " + ColumnNames() + "  )  VALUES ";
        size_t parameter = 0;
        for (size_t row = 0; row < rows; ++row) {
            text += row ? " , ( " : "( ";
            for (size_t i = 0; i < TRow::Columns().size(); ++i)
                text += (i ? " , ?" : "?") + std::to_string(++parameter);
            text += "  )";
        }
        return text;
    }

    // Compiles the inserts InsertRows runs, once for the set: the one of a single row and, where
    // the connection takes that many values in a statement, the one of several. The rows the
    // larger one inserts (1 when there is none), or 0 when not even the single one compiles.
    size_t PrepareInserts()
    {
        if (!m_insertOne.IsPrepared() && !m_insertOne.Prepare(GetDatabase(), InsertText(1)))
            return 0;
        if (m_insertMany.IsPrepared())
            return m_nRowsPerInsert;
        m_nRowsPerInsert = std::min(kRowsPerStatement,
            GetDatabase()->GetParameterLimit() / std::max<size_t>(1, TRow::Columns().size()));
        if (m_nRowsPerInsert < 2 || !m_insertMany.Prepare(GetDatabase(), InsertText(m_nRowsPerInsert)))
            m_nRowsPerInsert = 1;
        return m_nRowsPerInsert;
    }

    // The rows each on their own; FALSE once the caller's transaction has ended.
    template <class Ended, class Fail>
    bool InsertOneByOne(std::span<const TRow> rows, const Ended& ended, const Fail& fail)
    {
        for (const TRow& row : rows) {
            int index = 0;
            for (const CDBColumn<TRow>& column : TRow::Columns())
                column.Bind(m_insertOne, ++index, row);
            if (m_insertOne.Run())
                continue;
            fail(m_insertOne);
            if (ended())
                return false;
        }
        return true;
    }

    // The listed columns' names, separated by "," without blanks.
    static std::string ColumnNames()
    {
        std::string names;
        for (const CDBColumn<TRow>& column : TRow::Columns()) {
            if (!names.empty())
                names += ",";
            names += column.GetName();
        }
        return names;
    }

    // InsertRows' statements, compiled at its first call on the set's connection.
    CSQLiteStatement m_insertOne;
    CSQLiteStatement m_insertMany;
    size_t m_nRowsPerInsert = 1;
};
