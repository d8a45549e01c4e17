#pragma once
// The LogStatus table: the run log of the transfer orders, rendered as aligned lines.

#include "database/tables/DBLogStatus.h"
#include "database/sqlite/DBObjSet.h"

class CDBLogStatusSet : public CDBObjSet {
public:
    explicit CDBLogStatusSet(CSQLiteDatabase* database);
    ~CDBLogStatusSet() override;

    std::string GetTableName() const override;
    bool Load(const std::string& condition) override;
    // ActionDescription is always written as the text of the row's Action.
    bool Insert(const CDBObj& row) override;
    bool Update(const CDBObj& row) override;
    bool Delete(const CDBObj& row) override;
    // Every row's line, the sources filled to the longest FromURL so the arrows line up.
    std::string GetText() override;

    bool LoadForTransOrder(int transOrderID);
    void CopyRowsFrom(const CDBLogStatusSet& other);
};
