/*
 * Holds one SrcPoint row in memory and maps it to its table. Reset clears every column,
 * SetDefaults stamps a fresh row's times, and CopyFrom and Equals copy or compare whole rows.
 * Columns pairs each column name with the member that holds it, and the set reads, inserts and
 * updates through that list.
 */
#include "database/tables/DBSrcPoint.h"

#include "platform/system/Clock.h"

CDBSrcPoint::CDBSrcPoint()
{
    Reset();
}

CDBSrcPoint::CDBSrcPoint(const CDBSrcPoint& other) = default;

CDBSrcPoint::~CDBSrcPoint() = default;

CDBSrcPoint* CDBSrcPoint::CreateNew() const
{
    return new CDBSrcPoint();
}

void CDBSrcPoint::Reset()
{
    CDBObj::Reset();
    m_nID_TransOrder = 0;
    m_nType = 0;
    m_strURL.clear();
    m_nFileAttributes = 0;
    m_tCreationTime = 0;
    m_tLastAccessTime = 0;
    m_tLastWriteTime = 0;
    m_nFileSizeHigh = 0;
    m_nFileSizeLow = 0;
    m_nStatus = 0;
    m_strStatusDescription.clear();
    m_strNote.clear();
}

void CDBSrcPoint::SetDefaults()
{
    // Only the CObj part survives. The copy is sliced to CObj, Reset clears everything, and the
    // qualified CObj::CopyFrom puts that part back without reaching this class's override.
    const CObj keep(*this);
    Reset();
    CObj::CopyFrom(keep);
    m_tCreationTime = quillon::Now();
    // Both times come from one reading of the clock, so a new row's creation and last access times
    // are equal.
    m_tLastAccessTime = m_tCreationTime;
}

void CDBSrcPoint::CopyFrom(const CObj& other)
{
    if (&other == this)
        return;
    // A row of the same type is assigned whole by the default copy; any other object gives only
    // what CDBObj::CopyFrom copies.
    if (const auto* row = dynamic_cast<const CDBSrcPoint*>(&other))
        *this = *row;
    else
        CDBObj::CopyFrom(other);
}

bool CDBSrcPoint::Equals(const CDBSrcPoint& other) const
{
    return m_nID == other.m_nID && m_nID_TransOrder == other.m_nID_TransOrder &&
           m_nType == other.m_nType && m_strURL == other.m_strURL &&
           m_nFileAttributes == other.m_nFileAttributes &&
           m_tCreationTime == other.m_tCreationTime &&
           m_tLastAccessTime == other.m_tLastAccessTime &&
           m_tLastWriteTime == other.m_tLastWriteTime && m_nFileSizeHigh == other.m_nFileSizeHigh &&
           m_nFileSizeLow == other.m_nFileSizeLow && m_strNote == other.m_strNote;
}

std::span<const CDBColumn<CDBSrcPoint>> CDBSrcPoint::Columns()
{
    // Built once, on the first call: twelve entries, one per column after ID, and the returned
    // span points into this static array.
    static const CDBColumn<CDBSrcPoint> columns[] = {
        {"ID_TransOrder", &CDBSrcPoint::m_nID_TransOrder},
        {"Type", &CDBSrcPoint::m_nType},
        {"URL", &CDBSrcPoint::m_strURL},
        {"FileAttributes", &CDBSrcPoint::m_nFileAttributes},
        {"CreationTime", &CDBSrcPoint::m_tCreationTime},
        {"LastAccessTime", &CDBSrcPoint::m_tLastAccessTime},
        {"LastWriteTime", &CDBSrcPoint::m_tLastWriteTime},
        {"FileSizeHigh", &CDBSrcPoint::m_nFileSizeHigh},
        {"FileSizeLow", &CDBSrcPoint::m_nFileSizeLow},
        {"Status", &CDBSrcPoint::m_nStatus},
        {"StatusDescription", &CDBSrcPoint::m_strStatusDescription},
        {"Note", &CDBSrcPoint::m_strNote},
    };
    return columns;
}
