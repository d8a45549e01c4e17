/*
 * Base row behaviour: a reset zeroes the ID along with the CObj part. A copy takes the ID only
 * from another row and keeps its own when copying from a plain CObj.
 */
#include "database/sqlite/DBObj.h"

CDBObj* CDBObj::CreateNew() const
{
    return new CDBObj();
}

void CDBObj::Reset()
{
    CObj::Reset();
    m_nID = 0;
}

void CDBObj::CopyFrom(const CObj& other)
{
    CObj::CopyFrom(other);
    if (const auto* row = dynamic_cast<const CDBObj*>(&other))
        m_nID = row->m_nID;
}

std::string CDBObj::GetDescription() const
{
    return std::string();
}
