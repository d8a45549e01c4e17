#pragma once
// The LaunchOrder table: the launches of the schedules.

#include "database/tables/DBLaunchOrder.h"
#include "database/sqlite/DBRowSet.h"

class CDBScheduleObj;

class CDBLaunchOrderSet : public CDBRowSet<CDBLaunchOrder> {
public:
    explicit CDBLaunchOrderSet(CSQLiteDatabase* database);
    ~CDBLaunchOrderSet() override;

    std::string GetTableName() const override;

    // Loads the schedule's newest launch order and copies it into target; target is left as it
    // was when the schedule has none. The newest is the row of this set's last insert when that
    // is one of the schedule's and still stored, otherwise the largest ID of the schedule's.
    bool LoadLatest(const CDBScheduleObj& schedule, CDBLaunchOrder& target);
    // The schedule's launch orders still pending.
    bool LoadPending(const CDBScheduleObj& schedule);
    // The schedule's launch orders, newest performed first.
    bool LoadForSchedule(int scheduleID);
    bool DeleteForSchedule(const CDBScheduleObj& schedule);
    // Writes the current time as DatePerformed with the row's status; the row itself keeps its
    // own DatePerformed.
    bool UpdatePerformed(const CDBLaunchOrder& row);
    void CopyRowsFrom(const CDBLaunchOrderSet& other);
};
