#include "database/tables/DBSrcPointSet.h"

#include "database/sqlite/SqlText.h"

#include <memory>

CDBSrcPointSet::CDBSrcPointSet(CSQLiteDatabase* database) : CDBObjSet(database)
{
    m_strTableName = CDBSrcPointSet::GetTableName();
}

CDBSrcPointSet::~CDBSrcPointSet() = default;

std::string CDBSrcPointSet::GetTableName() const
{
    return "SrcPoint";
}

bool CDBSrcPointSet::Load(const std::string& condition)
{
    if (!RunLoad("ID,ID_TransOrder,Type,URL,FileAttributes,CreationTime,LastAccessTime,"
                 "LastWriteTime,FileSizeHigh,FileSizeLow,Status,StatusDescription,Note",
                 condition))
        return false;
    while (m_query.HasResults()) {
        auto row = std::make_unique<CDBSrcPoint>();
        m_query.PopInt(row->m_nID);
        m_query.PopInt(row->m_nID_TransOrder);
        m_query.PopInt(row->m_nType);
        m_query.PopString(row->m_strURL);
        m_query.PopInt(row->m_nFileAttributes);
        m_query.PopTime(row->m_tCreationTime);
        m_query.PopTime(row->m_tLastAccessTime);
        m_query.PopTime(row->m_tLastWriteTime);
        m_query.PopInt(row->m_nFileSizeHigh);
        m_query.PopInt(row->m_nFileSizeLow);
        m_query.PopInt(row->m_nStatus);
        m_query.PopString(row->m_strStatusDescription);
        m_query.PopString(row->m_strNote);
        AddTail(row.release());
    }
    return true;
}

bool CDBSrcPointSet::Insert(const CDBObj& base)
{
    const auto* row = dynamic_cast<const CDBSrcPoint*>(&base);
    if (!row)
        return false;
    m_query.Clear();
    std::string& sql = m_query.SqlText();
    sql = " INSERT INTO " + m_strTableName +
          " ( ID_TransOrder,Type,URL,FileAttributes,CreationTime,LastAccessTime,LastWriteTime,"
          "FileSizeHigh,FileSizeLow,Status,StatusDescription,Note  )  VALUES ( ";
    AppendSqlInt(m_query, row->m_nID_TransOrder);
    sql += " , ";
    AppendSqlInt(m_query, row->m_nType);
    sql += " , " + SqlQuote(row->m_strURL) + " , ";
    AppendSqlInt(m_query, row->m_nFileAttributes);
    sql += " , ";
    AppendSqlTime(m_query, row->m_tCreationTime);
    sql += " , ";
    AppendSqlTime(m_query, row->m_tLastAccessTime);
    sql += " , ";
    AppendSqlTime(m_query, row->m_tLastWriteTime);
    sql += " , ";
    AppendSqlInt(m_query, row->m_nFileSizeHigh);
    sql += " , ";
    AppendSqlInt(m_query, row->m_nFileSizeLow);
    sql += " , ";
    AppendSqlInt(m_query, row->m_nStatus);
    sql += " , " + SqlQuote(row->m_strStatusDescription) + " , " + SqlQuote(row->m_strNote) +
           "  )";
    return m_query.Execute();
}

bool CDBSrcPointSet::Update(const CDBObj& base)
{
    const auto* row = dynamic_cast<const CDBSrcPoint*>(&base);
    if (!row)
        return false;
    m_query.Clear();
    std::string& sql = m_query.SqlText();
    sql = " UPDATE " + m_strTableName + " SET ID_TransOrder = ";
    AppendSqlInt(m_query, row->m_nID_TransOrder);
    sql += " , Type = ";
    AppendSqlInt(m_query, row->m_nType);
    sql += " , URL = " + SqlQuote(row->m_strURL) + " , FileAttributes = ";
    AppendSqlInt(m_query, row->m_nFileAttributes);
    sql += " , CreationTime = ";
    AppendSqlTime(m_query, row->m_tCreationTime);
    sql += " , LastAccessTime = ";
    AppendSqlTime(m_query, row->m_tLastAccessTime);
    sql += " , LastWriteTime = ";
    AppendSqlTime(m_query, row->m_tLastWriteTime);
    sql += " , FileSizeHigh = ";
    AppendSqlInt(m_query, row->m_nFileSizeHigh);
    sql += " , FileSizeLow = ";
    AppendSqlInt(m_query, row->m_nFileSizeLow);
    sql += " , Status = ";
    AppendSqlInt(m_query, row->m_nStatus);
    sql += " , StatusDescription = " + SqlQuote(row->m_strStatusDescription) +
           " , Note = " + SqlQuote(row->m_strNote) + "   WHERE ID = ";
    AppendSqlInt(m_query, row->m_nID);
    return m_query.Execute();
}

bool CDBSrcPointSet::Delete(const CDBObj& row)
{
    return DeleteRow(row);
}

bool CDBSrcPointSet::Lookup(CDBSrcPoint& row)
{
    const std::string condition = "URL = " + SqlQuote(row.m_strURL) +
                                  " AND ID_TransOrder = " + IntToText(row.m_nID_TransOrder) +
                                  " AND Type = " + IntToText(row.m_nType);
    CDBSrcPointSet stored(GetDatabase());
    if (!stored.Load(condition)) {
        SetErrorText(stored.GetErrorText());
        return false;
    }
    switch (stored.GetCount()) {
    case 0:
        row.m_nStatus = 1;
        row.m_strStatusDescription = "NewObj";
        return true;
    case 1:
        row.CopyFrom(*stored.GetHead());
        return true;
    default:
        SetErrorText("Too many SrcPoint objects");
        return false;
    }
}

bool CDBSrcPointSet::LookupAll()
{
    for (CDBObj* base : m_list) {
        auto* row = dynamic_cast<CDBSrcPoint*>(base);
        if (row && !Lookup(*row))
            return false;
    }
    return true;
}

void CDBSrcPointSet::CopyRowsFrom(const CDBSrcPointSet& other)
{
    CopyRowsAs<CDBSrcPoint>(other);
}
