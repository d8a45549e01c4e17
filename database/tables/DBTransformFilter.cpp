/*
 * Holds one TransformFilter row, one key and value pair of a transfer order, with the reset, copy,
 * compare and column list that the other row classes have.
 */
#include "database/tables/DBTransformFilter.h"

CDBTransformFilter::CDBTransformFilter()
{
    Reset();
}

CDBTransformFilter::CDBTransformFilter(const CDBTransformFilter& other) = default;

CDBTransformFilter::~CDBTransformFilter() = default;

CDBTransformFilter* CDBTransformFilter::CreateNew() const
{
    return new CDBTransformFilter();
}

void CDBTransformFilter::Reset()
{
    CDBObj::Reset();
    m_nID_TransOrder = 0;
    m_strKey.clear();
    m_strValue.clear();
    m_nStatus = 0;
    m_strStatusDescription.clear();
    m_strNote.clear();
}

void CDBTransformFilter::CopyFrom(const CObj& other)
{
    if (&other == this)
        return;
    // A filter row is assigned whole; any other object gives only what CDBObj::CopyFrom copies,
    // and a copy onto itself does nothing.
    if (const auto* row = dynamic_cast<const CDBTransformFilter*>(&other))
        *this = *row;
    else
        CDBObj::CopyFrom(other);
}

bool CDBTransformFilter::Equals(const CDBTransformFilter& other) const
{
    // Unlike the transfer order and source point rows, every column takes part here, the status
    // and the note included.
    return m_nID == other.m_nID && m_nID_TransOrder == other.m_nID_TransOrder &&
           m_strKey == other.m_strKey && m_strValue == other.m_strValue &&
           m_nStatus == other.m_nStatus && m_strStatusDescription == other.m_strStatusDescription &&
           m_strNote == other.m_strNote;
}

std::span<const CDBColumn<CDBTransformFilter>> CDBTransformFilter::Columns()
{
    // Built once, on the first call: six entries in the table's order after ID, and the returned
    // span points into this static array.
    static const CDBColumn<CDBTransformFilter> columns[] = {
        {"ID_TransOrder", &CDBTransformFilter::m_nID_TransOrder},
        {"Key", &CDBTransformFilter::m_strKey},
        {"Value", &CDBTransformFilter::m_strValue},
        {"Status", &CDBTransformFilter::m_nStatus},
        {"StatusDescription", &CDBTransformFilter::m_strStatusDescription},
        {"Note", &CDBTransformFilter::m_strNote},
    };
    return columns;
}
