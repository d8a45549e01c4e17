#include "database/tables/DBLogStatusSet.h"

#include "database/sqlite/SqlText.h"

#include <algorithm>
#include <memory>

CDBLogStatusSet::CDBLogStatusSet(CSQLiteDatabase* database) : CDBObjSet(database)
{
    m_strTableName = CDBLogStatusSet::GetTableName();
}

CDBLogStatusSet::~CDBLogStatusSet() = default;

std::string CDBLogStatusSet::GetTableName() const
{
    return "LogStatus";
}

bool CDBLogStatusSet::Load(const std::string& condition)
{
    if (!RunLoad("ID,ID_TransOrder,Date,Phase,Service,Action,ActionDescription,FromURL,ToURL,"
                 "Status,StatusDescription,Note",
                 condition))
        return false;
    while (m_query.HasResults()) {
        auto row = std::make_unique<CDBLogStatus>();
        m_query.PopInt(row->m_nID);
        m_query.PopInt(row->m_nID_TransOrder);
        m_query.PopTime(row->m_tDate);
        m_query.PopInt(row->m_nPhase);
        m_query.PopString(row->m_strService);
        m_query.PopInt(row->m_nAction);
        m_query.PopString(row->m_strActionDescription);
        m_query.PopString(row->m_strFromURL);
        m_query.PopString(row->m_strToURL);
        m_query.PopInt(row->m_nStatus);
        m_query.PopString(row->m_strStatusDescription);
        m_query.PopString(row->m_strNote);
        AddTail(row.release());
    }
    return true;
}

bool CDBLogStatusSet::LoadForTransOrder(int transOrderID)
{
    return Load("ID_TransOrder = " + IntToText(transOrderID));
}

bool CDBLogStatusSet::Insert(const CDBObj& base)
{
    const auto* row = dynamic_cast<const CDBLogStatus*>(&base);
    if (!row)
        return false;
    m_query.Clear();
    std::string& sql = m_query.SqlText();
    sql = " INSERT INTO " + m_strTableName +
          " ( ID_TransOrder,Date,Phase,Service,Action,ActionDescription,FromURL,ToURL,Status,"
          "StatusDescription,Note  )  VALUES ( ";
    AppendSqlInt(m_query, row->m_nID_TransOrder);
    sql += " , ";
    AppendSqlTime(m_query, row->m_tDate);
    sql += " , ";
    AppendSqlInt(m_query, row->m_nPhase);
    sql += " , " + SqlQuote(row->m_strService) + " , ";
    AppendSqlInt(m_query, row->m_nAction);
    sql += " , " + SqlQuote(row->GetActionText()) + " , " + SqlQuote(row->m_strFromURL) + " , " +
           SqlQuote(row->m_strToURL) + " , ";
    AppendSqlInt(m_query, row->m_nStatus);
    sql += " , " + SqlQuote(row->m_strStatusDescription) + " , " + SqlQuote(row->m_strNote) +
           "  )";
    return m_query.Execute();
}

bool CDBLogStatusSet::Update(const CDBObj& base)
{
    const auto* row = dynamic_cast<const CDBLogStatus*>(&base);
    if (!row)
        return false;
    m_query.Clear();
    std::string& sql = m_query.SqlText();
    sql = " UPDATE " + m_strTableName + " SET ID_TransOrder = ";
    AppendSqlInt(m_query, row->m_nID_TransOrder);
    sql += " , Date = ";
    AppendSqlTime(m_query, row->m_tDate);
    sql += " , Phase = ";
    AppendSqlInt(m_query, row->m_nPhase);
    sql += " , Service = " + SqlQuote(row->m_strService) + " , Action = ";
    AppendSqlInt(m_query, row->m_nAction);
    sql += " , ActionDescription = " + SqlQuote(row->GetActionText()) +
           " , FromURL = " + SqlQuote(row->m_strFromURL) +
           " , ToURL = " + SqlQuote(row->m_strToURL) + " , Status = ";
    AppendSqlInt(m_query, row->m_nStatus);
    sql += " , StatusDescription = " + SqlQuote(row->m_strStatusDescription) +
           " , Note = " + SqlQuote(row->m_strNote) + "   WHERE ID = ";
    AppendSqlInt(m_query, row->m_nID);
    return m_query.Execute();
}

bool CDBLogStatusSet::Delete(const CDBObj& row)
{
    return DeleteRow(row);
}

std::string CDBLogStatusSet::GetText()
{
    size_t width = 0;
    for (const CDBObj* base : m_list) {
        if (const auto* row = dynamic_cast<const CDBLogStatus*>(base))
            width = std::max(width, row->m_strFromURL.size());
    }
    std::string text;
    for (CDBObj* base : m_list) {
        if (auto* row = dynamic_cast<CDBLogStatus*>(base)) {
            row->m_nFillWidth = static_cast<int>(width);
            text += row->GetDescription();
        }
        text += "\r\n";
    }
    text += "\r\n";
    return text;
}

void CDBLogStatusSet::CopyRowsFrom(const CDBLogStatusSet& other)
{
    CopyRowsAs<CDBLogStatus>(other);
}
