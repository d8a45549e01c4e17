#pragma once
// The set of a table whose rows are TRow: its load, insert and update are made from the row
// class's column list TRow::Columns(), which names every column but ID (every row has ID from
// CDBObj). The load reads ID and the listed columns in that order; the insert and the update
// write the listed columns. A table with more to do overrides these and calls them.

#include "database/sqlite/DBColumn.h"
#include "database/sqlite/DBObjSet.h"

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

    // Every row in one statement, in order: parsed once, not once a row. The statement lands
    // whole or not at all; it gives no inserted ID.
    bool InsertRows(std::span<const TRow> rows)
    {
        m_query.Clear();
        m_query.SqlText() = " INSERT INTO " + m_strTableName + " ( " + ColumnNames() + "  )  VALUES ";
        const char* rowSeparator = "";
        for (const TRow& row : rows) {
            m_query.SqlText() += rowSeparator;
            m_query.SqlText() += "( ";
            const char* separator = "";
            for (const CDBColumn<TRow>& column : TRow::Columns()) {
                m_query.SqlText() += separator;
                column.AppendValue(m_query, row);
                separator = " , ";
            }
            m_query.SqlText() += "  )";
            rowSeparator = " , ";
        }
        return rows.empty() || m_query.Execute();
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
};
