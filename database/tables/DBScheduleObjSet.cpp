#include "database/tables/DBScheduleObjSet.h"

#include "database/sqlite/SqlText.h"
#include "platform/StrUtil.h"

#include <memory>

namespace {

const char kColumns[] =
    "ID,Name,Description,StartDateTime,TargetFile,TargetGUID,Repeat,DaysOfWeek,DaysOfMonth,Timer,"
    "Status,StatusDescription,Note";

} // namespace

CDBScheduleObjSet::CDBScheduleObjSet(CSQLiteDatabase* database) : CDBObjSet(database)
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
    if (!RunLoad(kColumns, condition))
        return false;
    while (m_query.HasResults()) {
        auto row = std::make_unique<CDBScheduleObj>();
        m_query.PopInt(row->m_nID);
        m_query.PopString(row->m_strName);
        m_query.PopString(row->m_strDescription);
        m_query.PopTime(row->m_tStartDateTime);
        m_query.PopString(row->m_strTargetFile);
        m_query.PopString(row->m_strTargetGUID);
        m_query.PopInt(row->m_nRepeat);
        m_query.PopInt(row->m_nDaysOfWeek);
        m_query.PopString(row->m_strDaysOfMonth);
        m_query.PopInt(row->m_nTimer);
        m_query.PopInt(row->m_nStatus);
        m_query.PopString(row->m_strStatusDescription);
        m_query.PopString(row->m_strNote);
        row->m_nEnabled = 1;
        AddTail(row.release());
    }
    return true;
}

bool CDBScheduleObjSet::LoadActive()
{
    return Load(quillon::StrFormat("Status != %d", CDBScheduleObj::StatusDeleted));
}

bool CDBScheduleObjSet::Insert(const CDBObj& base)
{
    const auto* row = dynamic_cast<const CDBScheduleObj*>(&base);
    if (!row)
        return false;
    m_query.Clear();
    std::string& sql = m_query.SqlText();
    sql = " INSERT INTO " + m_strTableName +
          " ( Name,Description,StartDateTime,TargetFile,TargetGUID,Repeat,DaysOfWeek,DaysOfMonth,"
          "Timer,Status,StatusDescription,Note  )  VALUES ( ";
    sql += SqlQuote(row->m_strName) + " , " + SqlQuote(row->m_strDescription) + " , ";
    AppendSqlTime(m_query, row->m_tStartDateTime);
    sql += " , " + SqlQuote(row->m_strTargetFile) + " , " + SqlQuote(row->m_strTargetGUID) + " , ";
    AppendSqlInt(m_query, row->m_nRepeat);
    sql += " , ";
    AppendSqlInt(m_query, row->m_nDaysOfWeek);
    sql += " , " + SqlQuote(row->m_strDaysOfMonth) + " , ";
    AppendSqlInt(m_query, row->m_nTimer);
    sql += " , ";
    AppendSqlInt(m_query, row->m_nStatus);
    sql += " , " + SqlQuote(row->m_strStatusDescription) + " , " + SqlQuote(row->m_strNote) +
           "  )";
    return m_query.Execute();
}

bool CDBScheduleObjSet::Update(const CDBObj& base)
{
    const auto* row = dynamic_cast<const CDBScheduleObj*>(&base);
    if (!row)
        return false;
    m_query.Clear();
    std::string& sql = m_query.SqlText();
    sql = " UPDATE " + m_strTableName + " SET Name = " + SqlQuote(row->m_strName) +
          " , Description = " + SqlQuote(row->m_strDescription) + " , StartDateTime = ";
    AppendSqlTime(m_query, row->m_tStartDateTime);
    sql += " , TargetFile = " + SqlQuote(row->m_strTargetFile) +
           " , TargetGUID = " + SqlQuote(row->m_strTargetGUID) + " , Repeat = ";
    AppendSqlInt(m_query, row->m_nRepeat);
    sql += " , DaysOfWeek = ";
    AppendSqlInt(m_query, row->m_nDaysOfWeek);
    sql += " , DaysOfMonth = " + SqlQuote(row->m_strDaysOfMonth) + " , Timer = ";
    AppendSqlInt(m_query, row->m_nTimer);
    sql += " , Status = ";
    AppendSqlInt(m_query, row->m_nStatus);
    sql += " , StatusDescription = " + SqlQuote(row->m_strStatusDescription) +
           " , Note = " + SqlQuote(row->m_strNote) + "   WHERE ID = ";
    AppendSqlInt(m_query, row->m_nID);
    return m_query.Execute();
}

bool CDBScheduleObjSet::Delete(const CDBObj& row)
{
    return DeleteRow(row);
}

bool CDBScheduleObjSet::UpdateStatus(const CDBScheduleObj& row)
{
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
    auto copy = std::make_unique<CDBScheduleObj>(row);
    copy->SetStatus(CDBScheduleObj::StatusNew);
    if (!Insert(*copy))
        return nullptr;
    CDBScheduleObj* added = copy.release();
    AddTail(added);
    CSQLiteQuery query(GetDatabase());
    if (!query.Execute(" SELECT MAX(ID) FROM " + m_strTableName)) {
        SetErrorText(query.GetErrorText());
        return nullptr;
    }
    query.PopInt(added->m_nID);
    return added;
}

CDBScheduleObj* CDBScheduleObjSet::Modify(const CDBScheduleObj& row)
{
    auto* loaded = dynamic_cast<CDBScheduleObj*>(FindByID(row.m_nID));
    if (!loaded) {
        SetErrorText("Schedule object not found");
        return nullptr;
    }
    CDBScheduleObj written(row);
    written.SetStatus(CDBScheduleObj::StatusModified);
    if (!Update(written))
        return nullptr;
    loaded->CopyFrom(written);
    return loaded;
}

bool CDBScheduleObjSet::Remove(const CDBScheduleObj& row)
{
    CDBObj* loaded = FindByID(row.m_nID);
    CDBScheduleObj deleted(row);
    deleted.SetStatus(CDBScheduleObj::StatusDeleted);
    if (!UpdateStatus(deleted))
        return false;
    if (loaded) {
        CStdList::Remove(loaded);
        delete loaded;
    }
    return true;
}

CDBScheduleObj* CDBScheduleObjSet::FindByTargetGuid(const std::string& guid) const
{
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
