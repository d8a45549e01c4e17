#pragma once
// The one object through which both programs work on the database: the connection, one loaded set
// per table, the current rows a user interface shows, and the text of the last failure. It decides
// when a schedule is due, plans its launch orders and keeps the schedule rows.
//
// Not thread-safe: each engine belongs to one thread at a time. Two engines (the two programs, or
// two connections in one program) may work on one file at once; planning takes the file's write
// lock for the whole of its read-decide-insert step, so a schedule is planned once however many
// engines look at it. Running a launch order claims it under the same lock, so a launch order is
// run once however many engines find it due. The claim also holds the launch order's slot in the
// database's lease file while the run goes on: a launch order left running with its slot free
// belongs to a program that ended mid-run, and planning puts it back to waiting.

#include "database/tables/DBLaunchOrder.h"
#include "database/tables/DBLaunchOrderSet.h"
#include "database/tables/DBLogStatus.h"
#include "database/tables/DBLogStatusSet.h"
#include "database/tables/DBScheduleObj.h"
#include "database/tables/DBScheduleObjSet.h"
#include "database/tables/DBSrcPointSet.h"
#include "database/tables/DBTransOrderObj.h"
#include "database/tables/DBTransOrderObjSet.h"
#include "engine/db/LogRowBatch.h"
#include "engine/run/RunEngine.h"
#include "platform/process/RunLease.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class CSQLiteDatabase;
class CSQLiteTransaction;
class CZemItem;
class CZemItems;

class CDBEngine : public IRunEngine {
public:
    // Every set works on the given connection, which the engine does not own.
    explicit CDBEngine(CSQLiteDatabase* database);
    ~CDBEngine() override;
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
    void SetCurTransOrder(const CDBTransOrderObj* transOrder) override;
    // No current rows and every set empty.
    void ResetCurrent();

    // The due test. Fills next from schedule and answers TRUE when, given the schedule's newest
    // launch order, a new launch order is to be written now. A schedule whose newest launch
    // order is still pending gets none (next is then left as it was).
    virtual bool CalcNextLaunch(const CDBScheduleObj& schedule, const CDBLaunchOrder& newest,
        CDBLaunchOrder& next);
    // Plans every schedule not marked deleted, in load order, stopping at the first failure.
    // Launch orders whose run was cut off are put back to waiting first.
    virtual bool PlanAllSchedules();
    // Every launch order left running by a program that no longer runs goes back to pending, to
    // run again at its next check as if never started; its unfinished transfer orders fail as
    // interrupted, and a log row and a log line say so. One that a live program runs is left.
    bool RequeueInterruptedLaunches();
    // Writes the schedule's next launch order when the due test asks for one.
    virtual bool PlanSchedule(const CDBScheduleObj& schedule);
    // Whether a launch order of the schedule is to be run now.
    virtual bool IsLaunchDue(const CDBScheduleObj& schedule, const CDBLaunchOrder& launchOrder);

    // Runs the due pending launch orders of every schedule not marked deleted, stopping at the
    // first schedule whose launch orders cannot be read.
    virtual bool RunAllDue();
    // PlanAllSchedules, then RunAllDue, as a check of the schedules makes them, but what the
    // planning writes lands with the claim of the first launch order that runs, in one commit
    // instead of two before its run (or on its own once none runs). FALSE when either failed.
    bool PlanAndRunAllDue();
    // Runs each pending launch order of the schedule that is due, in load order; a failed run
    // does not stop the others.
    virtual bool RunScheduleDue(const CDBScheduleObj& schedule);
    // Starts the schedule at once; only the program's engine can.
    virtual bool RunNow(const CDBScheduleObj* schedule);
    // The program is ending: from now on no launch order starts (those not started stay pending)
    // and a run that begins all the same stops at once. Safe from any thread. Resume undoes it,
    // for a new start of work on the engine.
    void StopLaunching() { m_bEnding.store(true); }
    void ResumeLaunching() { m_bEnding.store(false); }
    bool IsEnding() const override { return m_bEnding.load(); }
    // Runs the schedule's stored transfer orders for the launch order and records how it ended.
    // TRUE when it ended Processed. No exception leaves it.
    virtual bool RunLaunchOrder(const CDBScheduleObj& schedule, const CDBLaunchOrder& launchOrder);

    // Transfer orders and the services the transfer runner calls.
    // Writes one Pending row per operation for the launch order into set (emptied first) and
    // stores them all, or none.
    bool CreateTransOrders(const CDBLaunchOrder& launchOrder, const CZemItems& operations,
        CDBTransOrderObjSet& set);
    // One operation as a transfer order row, and back.
    void ItemToTransOrder(const CZemItem& item, CDBTransOrderObj& row) const;
    void TransOrderToItem(const CDBTransOrderObj& row, CZemItem& item) override;
    // A log row for the current transfer order, backslashes in both locations turned into
    // slashes. During a run the row may wait for its group (see CLogRowBatch); FALSE then means
    // that rows of the group it completed could not be written.
    bool WriteLogStatus(int status, const std::string& source, const std::string& destination,
        int action, const std::string& text) override;
    // Stamps the current transfer order performed now with the status; a FAIL carries the error
    // of its last failure row. Its waiting log rows are written first; when some of them could
    // not be, it fails with the reason.
    bool FinishTransOrder(int status) override;
    bool IsDatabaseOpen() const override;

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
    // When the edit changes its times, its launches still waiting for them are dropped with the
    // change, so that the next planning plans by the new times; the launch that runs, the
    // launches that ran and one waiting from "Run Job Now" stay. A Once schedule moved to a new
    // time is a new plan: it runs at that time once, whatever ran before. A row stored with the
    // times it has keeps its waiting launch, and a Once schedule that ran stays done.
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
    const CDBTransOrderObjSet& GetTransOrderSet() const override { return m_transOrders; }
    const CDBLogStatusSet& GetLogStatusSet() const { return m_logStatuses; }

protected:
    // Copies the set's error text into the last error; FALSE, for the failing return.
    bool FailWith(const CDBObjSet& set);
    // Runs the work under the file's write lock, taken at once (waiting for the other program's),
    // as one group of statements: all of it lands or, when the work answers FALSE, none of it.
    bool InWriteLock(const std::function<bool()>& work);
    // The work's answer; an exception becomes the last error and FALSE.
    bool Guarded(const std::function<bool()>& work);
    // FALSE (with the last error) when the stored launch order is no longer pending or cannot be
    // read.
    bool CheckLaunchOrderPending(int launchOrderID);
    // Inside the caller's write lock: takes the launch order for this engine's run when it is
    // still pending, stamping it "Processing" now. FALSE (with the last error) when it is not
    // pending any more or cannot be read or written.
    bool ClaimLaunchOrder(CDBLaunchOrder& launchOrder);
    // Gives back the slot of the claimed launch order, once its final status is stored or the
    // claim was not.
    void ReleaseClaim() { m_claim.Release(); }
    // Commits what PlanAndRunAllDue's planning wrote, when it still waits: with a claim, before
    // its run, and at the end of the check. FALSE with the last error when that fails (what
    // waited, the claim with it, is then rolled back).
    bool CommitPlans();
    // The lease file of the database: the launches that live programs run hold their slots in it.
    std::string GetLeaseFile() const;
    // Inside the caller's write lock: deletes the schedule's pending launch orders that its
    // times planned, with the rows of an attempt cut off. FALSE with the last error on a failure.
    bool DropWaitingLaunches(int scheduleID);
    // Inside the caller's write lock: marks the schedule's launch history so that the due test
    // reads the launches before as none (a launch order that never runs, its status "Replaced",
    // scheduled at the replaced time), unless it reads so already. FALSE with the last error on a
    // failure.
    bool MarkNewPlan(const CDBScheduleObj& schedule, time_t replaced);
    // Writes the launch order's final status, but only while no engine has taken it.
    bool FinishPendingLaunchOrder(const CDBLaunchOrder& launchOrder);
    // Runs the loaded transfer orders of a claimed launch order and stamps it Processed or FAIL.
    // TRUE when it ended Processed. An exception of the run fails the current transfer order and
    // the launch order with its text and goes no further. A run stopped because the program is
    // ending fails nothing of the launch order: it waits again, as one cut off by a crash does.
    bool RunClaimedLaunchOrder(CDBLaunchOrder& launchOrder);

    // Flushes the current transfer order's waiting rows and stamps it with the status (failed
    // when rows were lost) in the caller's transaction: the stamp and whether it was written.
    std::pair<CDBTransOrderObj, bool> StampTransOrder(int status);
    // The transaction that held the transfer order's stamp did not commit: it is stamped failed
    // with the reason on its own, and the loss is noted.
    void FailLostStamp(CDBTransOrderObj& transOrder, const std::string& error);
    // Whether the current transfer order is the last one loaded, which the run finishes last.
    bool IsLastTransOrder() const;

    // Inside the caller's write lock: the launch order's transfer orders still pending fail with
    // the reason, and a log row says so: on the transfer order noteTransOrder names, or without
    // one (0) on the first of those that failed; kNoNote writes no row.
    static constexpr int kNoNote = -1;
    bool FailUnfinishedTransOrders(int launchOrderID, const std::string& reason,
        int noteTransOrder = 0);

    // The note of a launch order that "Run Job Now" started.
    static constexpr const char* kManualStartNote = "Manual starting";
    // The last error for an exception that carries no text of its own.
    static constexpr const char* kExceptionText = "Exception error";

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
    // The log rows of the run going on, on their way to the file.
    quillon::CLogRowBatch m_logRows;
    std::string m_strLastError;
    // The slot of the launch order this engine runs.
    quillon::CRunLease m_claim;
    // While a claimed launch order's transfer orders run; then the last one's stamp opens the
    // run's closing transaction, which the end of the run commits, and keeps the stamp.
    bool m_bRunningLaunch = false;
    std::unique_ptr<CSQLiteTransaction> m_closing;
    // The transaction PlanAndRunAllDue's planning writes in, until a claim or the check's end
    // commits it.
    std::unique_ptr<CSQLiteTransaction> m_plans;
    std::optional<std::pair<CDBTransOrderObj, bool>> m_closedTransOrder;
    std::atomic<bool> m_bEnding{false};
    // The description of the last failure row that carried an error text, and the transfer order
    // it was written for: a failed transfer order shows why.
    int m_nFailRowTransOrder = 0;
    std::string m_strFailRowDescription;
};
