#pragma once
// The TransOrder table with the filter pairs of each order kept in step in TransformFilter. An
// order and its filter rows are written and deleted together, in one transaction.

#include "database/sqlite/DBRowSet.h"
#include "database/tables/DBTransOrderObj.h"

#include <functional>

class CDBScheduleObj;

class CDBTransOrderObjSet : public CDBRowSet<CDBTransOrderObj> {
public:
    explicit CDBTransOrderObjSet(CSQLiteDatabase* database);
    ~CDBTransOrderObjSet() override;

    std::string GetTableName() const override;
    // Loads the orders with their passwords opened and their filter texts. A stored password
    // that cannot be opened leaves that password empty and makes the load answer FALSE.
    bool Load(const std::string& condition) override;
    // Writes the order and its filter rows; the given row is not changed (its ID stays).
    bool Insert(const CDBObj& row) override;
    // Writes the order and rewrites its filter rows.
    bool Update(const CDBObj& row) override;
    // Deletes the order's filter rows and then the order.
    bool Delete(const CDBObj& row) override;

    bool LoadForSchedule(int scheduleID);
    bool LoadForLaunchOrder(int launchOrderID);
    // Deletes the schedule's orders and all their filter rows.
    bool DeleteForSchedule(const CDBScheduleObj& schedule);
    // Writes the current time as DatePerformed with the row's status; the row itself keeps its
    // own DatePerformed.
    bool UpdatePerformed(const CDBTransOrderObj& row);
    bool DeleteFilters(const CDBTransOrderObj& row);
    // Inserts one TransformFilter row per pair of the row's filter text.
    bool WriteFilters(const CDBTransOrderObj& row);
    void CopyRowsFrom(const CDBTransOrderObjSet& other);

private:
    // Runs work as one group of statements: all of it lands, or none of it.
    bool InOneTransaction(const std::function<bool()>& work);
    bool InsertOrder(const CDBTransOrderObj& row);
    bool UpdateOrder(const CDBTransOrderObj& row);
    bool DeleteOrder(const CDBTransOrderObj& row);
    // The row as it is stored: a copy whose three passwords are in their protected form.
    bool ProtectPasswords(const CDBTransOrderObj& row, CDBTransOrderObj& stored);
};
