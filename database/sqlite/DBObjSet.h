#pragma once
// A loaded set of rows of one table, with the table's load, insert, update and delete statements.
// The set owns its rows; the list's name holds the set's last error text.

#include "database/sqlite/DBObj.h"
#include "database/sqlite/SQLiteQuery.h"
#include "model/core/StdList.h"

#include <string>

class CSQLiteDatabase;

class CDBObjSet : public CStdList<CDBObj, CDBObj*> {
public:
    explicit CDBObjSet(CSQLiteDatabase* database);
    ~CDBObjSet() override;

    // Takes the other set's error text and table name and replaces the own rows by copies made
    // through each row's own class, so no row loses its columns.
    virtual void CopyFrom(const CDBObjSet& other);
    CDBObj* CreateElement() override;
    virtual std::string GetTableName() const;
    // Insert for every row in order, stopping at the first failure.
    virtual bool InsertAll();
    // Every row's description followed by "\r\n", and one more "\r\n".
    virtual std::string GetText();
    // Replaces the rows by those matching the condition (all rows when it is empty). The
    // condition is SQL built by the caller from SqlQuote and integers only.
    virtual bool Load(const std::string& condition);
    virtual bool Insert(const CDBObj& row);
    virtual bool Delete(const CDBObj& row);
    virtual bool Update(const CDBObj& row);

    // " DELETE FROM " + table + " WHERE ID = " + ID.
    bool DeleteRow(const CDBObj& row);
    // The largest value of an integer column (0 for an empty table).
    bool GetMaxValue(const std::string& column, int& value);
    CDBObj* FindByID(int id) const;
    // The ID the database gave the row of this set's last successful insert; 0 before one.
    int GetInsertedID() const { return m_nInsertedID; }

    void SetErrorText(const std::string& text) { m_strName = text; }
    // The set's error text, then "\n" and the query's error text when it holds one.
    std::string GetErrorText() const;

    CSQLiteQuery& GetQuery() { return m_query; }
    const CSQLiteQuery& GetQuery() const { return m_query; }
    CSQLiteDatabase* GetDatabase() const { return m_query.GetDatabase(); }

protected:
    // Runs the set's load statement and leaves the result values in the query; the rows are
    // deleted first, so a failed load leaves the set empty.
    bool RunLoad(const std::string& columns, const std::string& condition);
    // Runs the insert built in the query and keeps the new row's ID as SQLite reports it for this
    // connection: reading the largest ID instead could give a row the other program inserted
    // in the meantime.
    bool ExecuteInsert();
    // " DELETE FROM <table> WHERE ID_Schedule = <id>" on the set's query.
    bool DeleteRowsOfSchedule(int scheduleID);
    // Stamps one row performed now with the given status: the statement launch and transfer
    // orders share.
    bool UpdateRowPerformed(int rowID, int status, const std::string& statusDescription);

    // The body of every table's CopyRowsFrom: copies made with TRow's copy constructor.
    template <class TRow>
    void CopyRowsAs(const CDBObjSet& other)
    {
        if (&other == this)
            return;
        m_strName = other.m_strName;
        DeleteAll();
        for (const CDBObj* row : other.m_list) {
            if (const auto* typed = dynamic_cast<const TRow*>(row))
                AddTail(new TRow(*typed));
        }
    }

    std::string m_strTableName;
    CSQLiteQuery m_query;
    int m_nInsertedID = 0;
};
