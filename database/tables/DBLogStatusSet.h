#pragma once
// The LogStatus table: the run log of the transfer orders, rendered as aligned lines. The
// ActionDescription column is always written as the text of the row's Action.

#include "database/tables/DBLogStatus.h"
#include "database/sqlite/DBRowSet.h"

class CDBLogStatusSet : public CDBRowSet<CDBLogStatus> {
public:
    explicit CDBLogStatusSet(CSQLiteDatabase* database);
    ~CDBLogStatusSet() override;

    std::string GetTableName() const override;
    // Every row's line, the sources filled to the longest FromURL so the arrows line up.
    std::string GetText() override;

    bool LoadForTransOrder(int transOrderID);
    void CopyRowsFrom(const CDBLogStatusSet& other);
};
