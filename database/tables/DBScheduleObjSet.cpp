/*
 * Manages the Schedule table and a list of its rows held in memory. Loading marks each row as
 * enabled. Add, Modify and Remove write to the table first and change the list only after the
 * write succeeds. Remove does not delete the row from the table: it sets the row's status to
 * Deleted, which LoadActive then leaves out.
 */
#include "database/tables/DBScheduleObjSet.h"

#include "database/sqlite/SqlText.h"
#include "platform/text/StrUtil.h"

#include <memory>

CDBScheduleObjSet::CDBScheduleObjSet(CSQLiteDatabase* database) : CDBRowSet(database)
{
    m_strTableName = CDBScheduleObjSet::GetTableName();
}

CDBScheduleObjSet::~CDBScheduleObjSet() = default;

std::string CDBScheduleObjSet::GetTableName() const
{
    return "Schedule";
}

bool CDBScheduleObjSet::Load(const std::string& condition)
{
    if (!CDBRowSet::Load(condition))
        return false;
    // Every row in the list after the load is marked enabled, matching the schedule page's box.
    for (CDBObj* row : m_list)
        static_cast<CDBScheduleObj*>(row)->m_nEnabled = 1;
    return true;
}

bool CDBScheduleObjSet::LoadActive()
{
    // Removed schedules stay in the table with the Deleted status; this condition skips them.
    return Load(quillon::StrFormat("Status != %d", CDBScheduleObj::StatusDeleted));
}

bool CDBScheduleObjSet::UpdateStatus(const CDBScheduleObj& row)
{
    // The statement is rebuilt from scratch: the status, then the quoted description, then the ID
    // of the row to change.
    m_query.Clear();
    std::string& sql = m_query.SqlText();
    sql = " UPDATE " + m_strTableName + " SET Status = ";
    AppendSqlInt(m_query, row.m_nStatus);
    sql += " , StatusDescription = " + SqlQuote(row.m_strStatusDescription) + "  WHERE ID = ";
    AppendSqlInt(m_query, row.m_nID);
    return m_query.Execute();
}

CDBScheduleObj* CDBScheduleObjSet::Add(const CDBScheduleObj& row)
{
    // The caller's row is left as it is. If the insert fails, the copy is freed and nullptr
    // returned. On success it takes the inserted ID, and the list takes ownership of it.
    auto copy = std::make_unique<CDBScheduleObj>(row);
    copy->SetStatus(CDBScheduleObj::StatusNew);
    if (!Insert(*copy))
        return nullptr;
    copy->m_nID = GetInsertedID();
    CDBScheduleObj* added = copy.release();
    AddTail(added);
    return added;
}

CDBScheduleObj* CDBScheduleObjSet::Modify(const CDBScheduleObj& row)
{
    // Only a row already in the list can be modified; otherwise the error text is set and nothing
    // is written.
    auto* loaded = dynamic_cast<CDBScheduleObj*>(FindByID(row.m_nID));
    if (!loaded) {
        SetErrorText("Schedule object not found");
        return nullptr;
    }
    CDBScheduleObj written(row);
    written.SetStatus(CDBScheduleObj::StatusModified);
    if (!Update(written))
        return nullptr;
    // The list row receives the written values, the Modified status included, only after the
    // update succeeds.
    loaded->CopyFrom(written);
    return loaded;
}

bool CDBScheduleObjSet::Remove(const CDBScheduleObj& row)
{
    // The lookup comes first, but a row absent from the list is still marked Deleted in the table.
    CDBObj* loaded = FindByID(row.m_nID);
    CDBScheduleObj deleted(row);
    deleted.SetStatus(CDBScheduleObj::StatusDeleted);
    if (!UpdateStatus(deleted))
        return false;
    if (loaded) {
        // The list row is unlinked and freed only after the status update succeeds. Any pointer
        // that Add or Modify returned for it becomes invalid.
        CStdList::Remove(loaded);
        delete loaded;
    }
    return true;
}

CDBScheduleObj* CDBScheduleObjSet::FindByTargetGuid(const std::string& guid) const
{
    // Returns the first match in list order; an empty guid matches the first row whose GUID is
    // empty.
    for (CDBObj* base : m_list) {
        auto* row = dynamic_cast<CDBScheduleObj*>(base);
        if (row && row->m_strTargetGUID == guid)
            return row;
    }
    return nullptr;
}

void CDBScheduleObjSet::CopyRowsFrom(const CDBScheduleObjSet& other)
{
    CopyRowsAs<CDBScheduleObj>(other);
}
