#include "database/tables/DBLaunchOrderSet.h"

#include "database/tables/DBScheduleObj.h"
#include "database/sqlite/SqlText.h"
#include "platform/StrUtil.h"

#include <memory>

using quillon::StrFormat;

CDBLaunchOrderSet::CDBLaunchOrderSet(CSQLiteDatabase* database) : CDBObjSet(database)
{
    m_strTableName = CDBLaunchOrderSet::GetTableName();
}

CDBLaunchOrderSet::~CDBLaunchOrderSet() = default;

std::string CDBLaunchOrderSet::GetTableName() const
{
    return "LaunchOrder";
}

bool CDBLaunchOrderSet::Load(const std::string& condition)
{
    if (!RunLoad("ID,ID_Schedule,DateScheduled,DatePerformed,Status,StatusDescription,Note",
                 condition))
        return false;
    while (m_query.HasResults()) {
        auto row = std::make_unique<CDBLaunchOrder>();
        m_query.PopInt(row->m_nID);
        m_query.PopInt(row->m_nID_Schedule);
        m_query.PopTime(row->m_tDateScheduled);
        m_query.PopTime(row->m_tDatePerformed);
        m_query.PopInt(row->m_nStatus);
        m_query.PopString(row->m_strStatusDescription);
        m_query.PopString(row->m_strNote);
        AddTail(row.release());
    }
    return true;
}

bool CDBLaunchOrderSet::Insert(const CDBObj& base)
{
    const auto* row = dynamic_cast<const CDBLaunchOrder*>(&base);
    if (!row)
        return false;
    m_query.Clear();
    std::string& sql = m_query.SqlText();
    sql = " INSERT INTO " + m_strTableName +
          " ( ID_Schedule,DateScheduled,DatePerformed,Status,StatusDescription,Note  )  VALUES ( ";
    AppendSqlInt(m_query, row->m_nID_Schedule);
    sql += " , ";
    AppendSqlTime(m_query, row->m_tDateScheduled);
    sql += " , ";
    AppendSqlTime(m_query, row->m_tDatePerformed);
    sql += " , ";
    AppendSqlInt(m_query, row->m_nStatus);
    sql += " , " + SqlQuote(row->m_strStatusDescription) + " , " + SqlQuote(row->m_strNote) +
           "  )";
    return m_query.Execute();
}

bool CDBLaunchOrderSet::Update(const CDBObj& base)
{
    const auto* row = dynamic_cast<const CDBLaunchOrder*>(&base);
    if (!row)
        return false;
    m_query.Clear();
    std::string& sql = m_query.SqlText();
    sql = " UPDATE " + m_strTableName + " SET ID_Schedule = ";
    AppendSqlInt(m_query, row->m_nID_Schedule);
    sql += " , DateScheduled = ";
    AppendSqlTime(m_query, row->m_tDateScheduled);
    sql += " , DatePerformed = ";
    AppendSqlTime(m_query, row->m_tDatePerformed);
    sql += " , Status = ";
    AppendSqlInt(m_query, row->m_nStatus);
    sql += " , StatusDescription = " + SqlQuote(row->m_strStatusDescription) +
           " , Note = " + SqlQuote(row->m_strNote) + "   WHERE ID = ";
    AppendSqlInt(m_query, row->m_nID);
    return m_query.Execute();
}

bool CDBLaunchOrderSet::Delete(const CDBObj& row)
{
    return DeleteRow(row);
}

bool CDBLaunchOrderSet::LoadLatest(const CDBScheduleObj& schedule, CDBLaunchOrder& target)
{
    if (!Load(StrFormat("ID = (SELECT MAX(ID) FROM %s where ID_Schedule = %d)",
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
