#pragma once
// The one object through which both programs work on the database: the connection, one loaded set
// per table, the current rows a user interface shows, and the text of the last failure. It decides
// when a schedule is due, plans its launch orders and keeps the schedule rows.
//
// Not thread-safe: each engine belongs to one thread at a time. Two engines (the two programs, or
// two connections in one program) may work on one file at once; planning takes the file's write
// lock for the whole of its read-decide-insert step, so a schedule is planned once however many
// engines look at it.

#include "database/tables/DBLaunchOrder.h"
#include "database/tables/DBLaunchOrderSet.h"
#include "database/tables/DBLogStatus.h"
#include "database/tables/DBLogStatusSet.h"
#include "database/tables/DBScheduleObj.h"
#include "database/tables/DBScheduleObjSet.h"
#include "database/tables/DBSrcPointSet.h"
#include "database/tables/DBTransOrderObj.h"
#include "database/tables/DBTransOrderObjSet.h"

#include <optional>
#include <string>

class CSQLiteDatabase;

class CDBEngine {
public:
    // Every set works on the given connection, which the engine does not own.
    explicit CDBEngine(CSQLiteDatabase* database);
    virtual ~CDBEngine();
    CDBEngine(const CDBEngine&) = delete;
    CDBEngine& operator=(const CDBEngine&) = delete;

    // Current rows. The loads these run are not checked: a failed load leaves its set empty.
    // A launch order becomes the current one (a copy) with its transfer orders loaded; none
    // empties them.
    virtual void SetCurLaunchOrder(const CDBLaunchOrder* launchOrder);
    // The schedule becomes the current one, a copy the engine keeps (the caller may refill the
    // list the row came from), with its launch history newest first; none empties the history.
    virtual void SetCurSchedule(const CDBScheduleObj* schedule);
    // A transfer order becomes the current one (a copy) with its log rows loaded.
    virtual void SetCurTransOrder(const CDBTransOrderObj* transOrder);
    // No current rows and every set empty.
    void ResetCurrent();

    // The due test. Fills next from schedule and answers TRUE when, given the schedule's newest
    // launch order, a new launch order is to be written now. A schedule whose newest launch
    // order is still pending gets none (next is then left as it was).
    virtual bool CalcNextLaunch(const CDBScheduleObj& schedule, const CDBLaunchOrder& newest,
        CDBLaunchOrder& next);
    // Plans every schedule not marked deleted, in load order, stopping at the first failure.
    virtual bool PlanAllSchedules();
    // Writes the schedule's next launch order when the due test asks for one.
    virtual bool PlanSchedule(const CDBScheduleObj& schedule);
    // Whether a launch order of the schedule is to be run now.
    virtual bool IsLaunchDue(const CDBScheduleObj& schedule, const CDBLaunchOrder& launchOrder);

    // Schedule upkeep. Failures leave the failing set's error text as the last error.
    // Loads every schedule not marked deleted into the schedule set.
    bool LoadSchedules();
    // The loaded schedule of that job-tree node, or none.
    CDBScheduleObj* FindScheduleByGuid(const std::string& guid) const;
    bool GetScheduleByGuid(const std::string& guid, CDBScheduleObj& target) const;
    // Deletes the schedule's log, transfer and launch rows, marks it deleted and removes its job
    // file. Statements are not grouped: rows deleted before a failure stay deleted.
    bool DeleteSchedule(const CDBScheduleObj& schedule);
    bool DeleteScheduleByGuid(const std::string& guid);
    // The log rows of the schedule's transfer orders.
    bool DeleteScheduleLogs(const CDBScheduleObj& schedule);
    // Those, then the transfer orders with their filter rows.
    bool DeleteScheduleTransOrders(const CDBScheduleObj& schedule);
    // Those, then the launch orders: the schedule's whole history.
    bool DeleteScheduleLaunchOrders(const CDBScheduleObj& schedule);
    // Stores the edited schedule of a job-tree node (enable flag 1) or deletes it with its job
    // file (then FALSE).
    bool SaveNodeSchedule(const std::string& jobFile, const std::string& guid,
        const CDBScheduleObj& edited);
    // Writes the edited row over the loaded schedule of its node, or adds it for the job file.
    bool StoreSchedule(const std::string& jobFile, const std::string& guid,
        const CDBScheduleObj& edited);
    // The tray program's schedule properties: with the enable flag off the schedule is deleted
    // (then FALSE); otherwise its launch history goes and the row is rewritten.
    bool SaveSchedule(const CDBScheduleObj& edited);

    void SetError(const std::string& text) { m_strLastError = text; }
    const std::string& GetError() const { return m_strLastError; }

    CSQLiteDatabase* GetDatabase() const { return m_pDatabase; }
    // The current schedule, or none.
    const CDBScheduleObj* GetCurSchedule() const;
    const CDBLaunchOrder& GetCurLaunchOrder() const { return m_curLaunchOrder; }
    const CDBTransOrderObj& GetCurTransOrder() const { return m_curTransOrder; }
    const CDBScheduleObjSet& GetScheduleSet() const { return m_schedules; }
    const CDBLaunchOrderSet& GetLaunchOrderSet() const { return m_launchOrders; }
    const CDBTransOrderObjSet& GetTransOrderSet() const { return m_transOrders; }
    const CDBLogStatusSet& GetLogStatusSet() const { return m_logStatuses; }

protected:
    // Copies the set's error text into the last error; FALSE, for the failing return.
    bool FailWith(const CDBObjSet& set);

    CSQLiteDatabase* m_pDatabase;
    std::optional<CDBScheduleObj> m_curSchedule;
    CDBScheduleObjSet m_schedules;
    CDBLaunchOrder m_curLaunchOrder;
    // The current schedule's launch history, or the pending launch orders while they run.
    CDBLaunchOrderSet m_launchOrders;
    CDBTransOrderObj m_curTransOrder;
    // The current launch order's transfer orders.
    CDBTransOrderObjSet m_transOrders;
    CDBSrcPointSet m_srcPoints;
    // The row the run log is written through.
    CDBLogStatus m_curLogStatus;
    // The current transfer order's log rows.
    CDBLogStatusSet m_logStatuses;
    std::string m_strLastError;
};
