/*
 * Holds the owned rows of one table's set, builds that table's row delete, schedule delete, load,
 * max lookup and "performed" update as SQL text in the set's own query, and keeps the set's error
 * text in the list's name. The base Load, Insert, Delete and Update only answer FALSE; table sets
 * override them, using RunLoad to fill the query's results before reading them and ExecuteInsert
 * once the insert text is built.
 */
#include "database/sqlite/DBObjSet.h"

#include "database/sqlite/SQLiteDatabase.h"
#include "database/sqlite/SqlText.h"
#include "platform/system/Clock.h"
#include "platform/text/StrUtil.h"

#include <climits>
#include <memory>
#include <string>

CDBObjSet::CDBObjSet(CSQLiteDatabase* database) : m_query(database)
{
    // Each table's set takes its own name in its constructor; a virtual call here would only
    // reach this class.
    m_strTableName = CDBObjSet::GetTableName();
}

CDBObjSet::~CDBObjSet() = default;

void CDBObjSet::CopyFrom(const CDBObjSet& other)
{
    // Without this guard DeleteAll would free the very rows about to be copied.
    if (&other == this)
        return;
    m_strName = other.m_strName;
    DeleteAll();
    for (const CDBObj* row : other.m_list) {
        if (!row)
            continue;
        // Clone yields a CObj; holding it here deletes a clone that is not a CDBObj, and release
        // happens only after the cast succeeds so AddTail takes it over.
        std::unique_ptr<CObj> copy(row->Clone());
        if (auto* typed = dynamic_cast<CDBObj*>(copy.get())) {
            copy.release();
            AddTail(typed);
        }
    }
    m_strTableName = other.m_strTableName;
}

CDBObj* CDBObjSet::CreateElement()
{
    return new CDBObj();
}

std::string CDBObjSet::GetTableName() const
{
    return std::string();
}

bool CDBObjSet::InsertAll()
{
    for (const CDBObj* row : m_list) {
        if (row && !Insert(*row))
            return false;
    }
    return true;
}

std::string CDBObjSet::GetText()
{
    std::string text;
    for (const CDBObj* row : m_list) {
        if (row)
            text += row->GetDescription();
        // Added even for a null row, so each list entry gives exactly one line.
        text += "\r\n";
    }
    text += "\r\n";
    return text;
}

bool CDBObjSet::Load(const std::string&)
{
    return false;
}

bool CDBObjSet::Insert(const CDBObj&)
{
    return false;
}

bool CDBObjSet::Delete(const CDBObj&)
{
    return false;
}

bool CDBObjSet::Update(const CDBObj&)
{
    return false;
}

bool CDBObjSet::DeleteRow(const CDBObj& row)
{
    m_query.Clear();
    m_query.SqlText() = " DELETE FROM " + m_strTableName + " WHERE ID = ";
    AppendSqlInt(m_query, row.m_nID);
    return m_query.Execute();
}

bool CDBObjSet::GetMaxValue(const std::string& column, int& value)
{
    // A query of its own on the same connection leaves m_query's text and pending results
    // untouched, which is why its error is copied into the set's error text.
    CSQLiteQuery query(GetDatabase());
    if (!query.Execute(" SELECT CAST((MAX(" + column + ")) AS INT) FROM " + m_strTableName)) {
        SetErrorText(query.GetErrorText());
        return false;
    }
    // On an empty table MAX gives NULL, CollectRow turns it into "", and PopInt makes that 0.
    query.PopInt(value);
    return true;
}

CDBObj* CDBObjSet::FindByID(int id) const
{
    for (CDBObj* row : m_list) {
        if (row && row->m_nID == id)
            return row;
    }
    return nullptr;
}

std::string CDBObjSet::GetErrorText() const
{
    // For example "Load failed" and a query error "no such table" give "Load failed\nno such
    // table".
    std::string text = m_strName;
    const std::string queryError = m_query.GetErrorText();
    if (!queryError.empty())
        text += "\n" + queryError;
    return text;
}

bool CDBObjSet::RunLoad(const std::string& columns, const std::string& condition)
{
    DeleteAll();
    m_query.Clear();
    m_query.SqlText() = " SELECT " + columns + "  FROM " + m_strTableName;
    if (!condition.empty())
        m_query.SqlText() += " WHERE " + condition;
    return m_query.Execute();
}

bool CDBObjSet::ExecuteInsert()
{
    // Reset first so a failed insert reports 0 rather than the previous row's ID.
    m_nInsertedID = 0;
    if (!m_query.Execute())
        return false;
    const long long id = GetDatabase()->GetLastInsertRowID();
    // The row ID is 64-bit while sets keep int IDs: 3000000000 exceeds INT_MAX and is refused with
    // this text, and 0 means no row was inserted.
    if (id <= 0 || id > INT_MAX) {
        SetErrorText("The new row's ID " + std::to_string(id) + " is out of range");
        return false;
    }
    m_nInsertedID = static_cast<int>(id);
    return true;
}

bool CDBObjSet::DeleteRowsOfSchedule(int scheduleID)
{
    m_query.Clear();
    m_query.SqlText() = " DELETE FROM " + m_strTableName + " WHERE ID_Schedule = ";
    AppendSqlInt(m_query, scheduleID);
    return m_query.Execute();
}

bool CDBObjSet::UpdateRowPerformed(int rowID, int status, const std::string& statusDescription)
{
    m_query.Clear();
    // sql refers to the query's own text, so the AppendSql calls below add to the same string and
    // the pieces must come in this order.
    std::string& sql = m_query.SqlText();
    sql = " UPDATE " + m_strTableName + " SET DatePerformed = ";
    AppendSqlTime(m_query, quillon::Now());
    sql += " , Status = ";
    AppendSqlInt(m_query, status);
    // The description goes in quoted by SqlQuote; the integers are appended in decimal.
    sql += " , StatusDescription = " + SqlQuote(statusDescription) + "   WHERE ID = ";
    AppendSqlInt(m_query, rowID);
    return m_query.Execute();
}
