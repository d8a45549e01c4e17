#pragma once
// One row of the TransformFilter table: one filter pair of a transfer order.

#include "database/sqlite/DBColumn.h"
#include "database/sqlite/DBObj.h"

#include <span>
#include <string>

class CDBTransformFilter : public CDBObj {
public:
    CDBTransformFilter();
    CDBTransformFilter(const CDBTransformFilter& other);
    CDBTransformFilter& operator=(const CDBTransformFilter& other) = default;
    ~CDBTransformFilter() override;

    CDBTransformFilter* CreateNew() const override;
    void Reset() override;
    void CopyFrom(const CObj& other) override;
    bool Equals(const CDBTransformFilter& other) const;

    // The columns after ID, in the table's order: what the set loads, inserts and updates.
    static std::span<const CDBColumn<CDBTransformFilter>> Columns();

    // Columns, in the table's order (ID is CDBObj::m_nID).
    int m_nID_TransOrder = 0;
    std::string m_strKey;
    std::string m_strValue;
    int m_nStatus = 0;
    std::string m_strStatusDescription;
    std::string m_strNote;
};
