#include "database/tables/DBLaunchOrderSet.h"

#include "database/tables/DBScheduleObj.h"
#include "database/sqlite/SqlText.h"
#include "platform/text/StrUtil.h"

using quillon::StrFormat;

CDBLaunchOrderSet::CDBLaunchOrderSet(CSQLiteDatabase* database) : CDBRowSet(database)
{
    m_strTableName = CDBLaunchOrderSet::GetTableName();
}

CDBLaunchOrderSet::~CDBLaunchOrderSet() = default;

std::string CDBLaunchOrderSet::GetTableName() const
{
    return "LaunchOrder";
}

bool CDBLaunchOrderSet::LoadLatest(const CDBScheduleObj& schedule, CDBLaunchOrder& target)
{
    // The row this set has just inserted is read back by the ID SQLite gave it: by then the
    // largest ID may be a launch the other program inserted for the same schedule.
    bool loaded = false;
    if (GetInsertedID() > 0) {
        if (!Load("ID = " + IntToText(GetInsertedID())))
            return false;
        const auto* own = static_cast<const CDBLaunchOrder*>(GetTail());
        loaded = own && own->m_nID_Schedule == schedule.m_nID;
    }
    if (!loaded && !Load(StrFormat("ID = (SELECT MAX(ID) FROM %s where ID_Schedule = %d)",
                                   m_strTableName.c_str(), schedule.m_nID)))
        return false;
    if (const CDBObj* latest = GetTail())
        target.CopyFrom(*latest);
    return true;
}

bool CDBLaunchOrderSet::LoadPending(const CDBScheduleObj& schedule)
{
    return Load("ID_Schedule = " + IntToText(schedule.m_nID) +
                " AND Status = " + IntToText(CDBLaunchOrder::StatusPending));
}

bool CDBLaunchOrderSet::LoadForSchedule(int scheduleID)
{
    if (!Load("ID_Schedule = " + IntToText(scheduleID) + " order by DatePerformed desc"))
        return false;
    // The stored dates are month/day/year texts, so the database's order would put December of
    // one year above January of the next. The list is meant newest first, so the dates decide;
    // launches performed at the same second keep the newer launch first.
    m_list.sort([](const CDBObj* a, const CDBObj* b) {
        const auto* left = static_cast<const CDBLaunchOrder*>(a);
        const auto* right = static_cast<const CDBLaunchOrder*>(b);
        if (left->m_tDatePerformed != right->m_tDatePerformed)
            return left->m_tDatePerformed > right->m_tDatePerformed;
        return left->m_nID > right->m_nID;
    });
    return true;
}

bool CDBLaunchOrderSet::DeleteForSchedule(const CDBScheduleObj& schedule)
{
    return DeleteRowsOfSchedule(schedule.m_nID);
}

bool CDBLaunchOrderSet::UpdatePerformed(const CDBLaunchOrder& row)
{
    return UpdateRowPerformed(row.m_nID, row.m_nStatus, row.m_strStatusDescription);
}

void CDBLaunchOrderSet::CopyRowsFrom(const CDBLaunchOrderSet& other)
{
    CopyRowsAs<CDBLaunchOrder>(other);
}
