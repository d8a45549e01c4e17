#pragma once
// The Schedule table. Rows are never removed by the user interfaces: removing marks a row
// deleted, and LoadActive skips such rows.

#include "database/sqlite/DBRowSet.h"
#include "database/tables/DBScheduleObj.h"

class CDBScheduleObjSet : public CDBRowSet<CDBScheduleObj> {
public:
    explicit CDBScheduleObjSet(CSQLiteDatabase* database);
    ~CDBScheduleObjSet() override;

    std::string GetTableName() const override;
    // Rows read from the table are enabled.
    bool Load(const std::string& condition) override;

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
