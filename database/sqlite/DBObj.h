#pragma once
// One row of a database table. Every table's row class starts with the table's ID column, which
// lives here so any row's ID reads the same way.

#include "model/core/Obj.h"

#include <string>

class CDBObj : public CObj {
public:
    CDBObj() = default;
    CDBObj(const CDBObj& other) = default;
    CDBObj& operator=(const CDBObj& other) = default;
    ~CDBObj() override = default;

    CDBObj* CreateNew() const override;
    void Reset() override;
    void CopyFrom(const CObj& other) override;
    // A multi-line text of the row for the user interfaces; empty for a plain row.
    virtual std::string GetDescription() const;

    int GetID() const { return m_nID; }
    void SetID(int id) { m_nID = id; }

    // The ID column; assigned by the database on insert, never written by an insert.
    int m_nID = 0;
};
