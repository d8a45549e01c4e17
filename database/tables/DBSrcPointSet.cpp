/*
 * Keeps the SrcPoint table and matches in-memory source points with their stored rows by URL,
 * order and type, either one row at a time or for the whole loaded list.
 */
#include "database/tables/DBSrcPointSet.h"

#include "database/sqlite/SqlText.h"

CDBSrcPointSet::CDBSrcPointSet(CSQLiteDatabase* database) : CDBRowSet(database)
{
    m_strTableName = CDBSrcPointSet::GetTableName();
}

CDBSrcPointSet::~CDBSrcPointSet() = default;

std::string CDBSrcPointSet::GetTableName() const
{
    return "SrcPoint";
}

bool CDBSrcPointSet::Lookup(CDBSrcPoint& row)
{
    const std::string condition = "URL = " + SqlQuote(row.m_strURL) +
                                  " AND ID_TransOrder = " + IntToText(row.m_nID_TransOrder) +
                                  " AND Type = " + IntToText(row.m_nType);
    // A separate set, so the lookup leaves this set's own rows in place; the found row is copied
    // out before that set and its rows go away.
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
        // Rows that are not source points are skipped, and rows looked up before a failure keep
        // what their lookup gave them.
        if (row && !Lookup(*row))
            return false;
    }
    return true;
}

void CDBSrcPointSet::CopyRowsFrom(const CDBSrcPointSet& other)
{
    CopyRowsAs<CDBSrcPoint>(other);
}
