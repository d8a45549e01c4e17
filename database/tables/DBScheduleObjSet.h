#pragma once
// The Schedule table. Rows are never removed by the user interfaces: removing marks a row
// deleted, and LoadActive skips such rows.

#include "database/sqlite/DBObjSet.h"
#include "database/tables/DBScheduleObj.h"

class CDBScheduleObjSet : public CDBObjSet {
public:
    explicit CDBScheduleObjSet(CSQLiteDatabase* database);
    ~CDBScheduleObjSet() override;

    std::string GetTableName() const override;
    bool Load(const std::string& condition) override;
    bool Insert(const CDBObj& row) override;
    bool Update(const CDBObj& row) override;
    bool Delete(const CDBObj& row) override;

    // Every schedule not marked deleted.
    bool LoadActive();
    // Writes only the row's Status and StatusDescription.
    bool UpdateStatus(const CDBScheduleObj& row);
    // Stores a copy with status "New" and appends it with the ID the table gave it; none on
    // failure.
    CDBScheduleObj* Add(const CDBScheduleObj& row);
    // Writes the row with status "Modifyed" over the loaded row of the same ID and returns that
    // loaded row; none when the set did not load it or the statement fails.
    CDBScheduleObj* Modify(const CDBScheduleObj& row);
    // Marks the row deleted in the table and drops it from the set.
    bool Remove(const CDBScheduleObj& row);
    CDBScheduleObj* FindByTargetGuid(const std::string& guid) const;
    void CopyRowsFrom(const CDBScheduleObjSet& other);
};
