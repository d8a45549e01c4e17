#pragma once
// The SrcPoint table: the source files seen by the transfer orders.

#include "database/sqlite/DBRowSet.h"
#include "database/tables/DBSrcPoint.h"

class CDBSrcPointSet : public CDBRowSet<CDBSrcPoint> {
public:
    explicit CDBSrcPointSet(CSQLiteDatabase* database);
    ~CDBSrcPointSet() override;

    std::string GetTableName() const override;

    // Looks the row up by URL, order and type: none found marks it "NewObj" (Status 1); one
    // found replaces the row by the stored one, ID and status included; more than one is an
    // error ("Too many SrcPoint objects").
    bool Lookup(CDBSrcPoint& row);
    // Lookup for every row of the set, stopping at the first failure.
    bool LookupAll();
    void CopyRowsFrom(const CDBSrcPointSet& other);
};
