#pragma once
// One row of the SrcPoint table: one source file of a transfer order as it was seen, so a later
// run can look up what was stored before.

#include "database/sqlite/DBColumn.h"
#include "database/sqlite/DBObj.h"

#include <ctime>
#include <span>
#include <string>

class CDBSrcPoint : public CDBObj {
public:
    CDBSrcPoint();
    CDBSrcPoint(const CDBSrcPoint& other);
    CDBSrcPoint& operator=(const CDBSrcPoint& other) = default;
    ~CDBSrcPoint() override;

    CDBSrcPoint* CreateNew() const override;
    void Reset() override;
    // Every column 0 or empty, but the creation and last access times are now.
    void SetDefaults() override;
    void CopyFrom(const CObj& other) override;
    // Every column except Status and StatusDescription.
    bool Equals(const CDBSrcPoint& other) const;

    // The columns after ID, in the table's order: what the set loads, inserts and updates.
    static std::span<const CDBColumn<CDBSrcPoint>> Columns();

    // Columns, in the table's order (ID is CDBObj::m_nID).
    int m_nID_TransOrder = 0;
    int m_nType = 0;
    std::string m_strURL;
    int m_nFileAttributes = 0;
    time_t m_tCreationTime = 0;
    time_t m_tLastAccessTime = 0;
    time_t m_tLastWriteTime = 0;
    int m_nFileSizeHigh = 0;
    int m_nFileSizeLow = 0;
    int m_nStatus = 0;
    std::string m_strStatusDescription;
    std::string m_strNote;
};
