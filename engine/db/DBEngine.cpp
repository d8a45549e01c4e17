#include "engine/db/DBEngine.h"

#include "database/sqlite/SQLiteDatabase.h"
#include "database/sqlite/SQLiteTransaction.h"
#include "database/sqlite/SqlText.h"
#include "engine/job/ZemItem.h"
#include "engine/job/ZemItems.h"
#include "engine/sources/Mover.h"
#include "engine/run/RunState.h"
#include "engine/run/TransferReporting.h"
#include "model/log/LogFile.h"
#include "model/log/LogStatus.h"
#include "model/location/FilePath.h"
#include "model/schedule/Date.h"
#include "model/schedule/DayOfWeek.h"
#include "model/schedule/Month.h"
#include "platform/system/Clock.h"
#include "platform/text/StrUtil.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace {

// A claimed launch order while its run goes on. Planning reads the time it was taken as the time
// it was performed, so no engine plans the schedule again meanwhile. A run that never ends (the
// program was killed) leaves it so with its lease slot free, and the next planning puts it back.
constexpr int kLaunchRunning = 2;
const char kLaunchRunningText[] = "Processing";
const char kLaunchTaken[] = "The launch order is no longer pending: another run has taken it";
const char kProgramEnding[] = "The program is ending: no launch order starts";
const char kInterrupted[] =
    "Interrupted: the program that ran it ended before the run did; the launch runs again";
// The mark a schedule's move to a new time leaves in its launch history: nothing of the new plan
// was performed yet. It is never run, and it stays in the history with the launches before it.
constexpr int kLaunchReplaced = 5;
const char kLaunchReplacedText[] = "Replaced";

// Whether the two rows plan the same launches: their kind of repeat, their start, and the days or
// the interval that kind reads (the page keeps the others, which plan nothing).
bool SamePlan(const CDBScheduleObj& a, const CDBScheduleObj& b)
{
    if (a.m_nRepeat != b.m_nRepeat || a.m_tStartDateTime != b.m_tStartDateTime)
        return false;
    switch (a.m_nRepeat) {
    case CDBScheduleObj::RepeatWeekly:
        return a.m_nDaysOfWeek == b.m_nDaysOfWeek;
    case CDBScheduleObj::RepeatMonthly:
        return a.m_strDaysOfMonth == b.m_strDaysOfMonth;
    case CDBScheduleObj::RepeatTimer:
        return a.m_nTimer == b.m_nTimer;
    default:
        return true;
    }
}

std::string WithSlashes(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

} // namespace

CDBEngine::CDBEngine(CSQLiteDatabase* database)
    : m_pDatabase(database),
      m_schedules(database),
      m_launchOrders(database),
      m_transOrders(database),
      m_srcPoints(database),
      m_logStatuses(database),
      m_logRows(database)
{
}

CDBEngine::~CDBEngine() = default;

bool CDBEngine::FailWith(const CDBObjSet& set)
{
    SetError(set.GetErrorText());
    return false;
}

bool CDBEngine::InWriteLock(const std::function<bool()>& work)
{
    CSQLiteTransaction group(m_pDatabase, CSQLiteTransaction::LockMode::Immediate);
    std::string error;
    if (!group.Begin(error)) {
        SetError(error);
        return false;
    }
    // Leaving without the commit rolls the group back.
    if (!work())
        return false;
    if (!group.Commit(error)) {
        SetError(error);
        return false;
    }
    return true;
}

bool CDBEngine::Guarded(const std::function<bool()>& work)
{
    try {
        return work();
    } catch (const std::exception& error) {
        SetError(error.what());
    } catch (...) {
        SetError(kExceptionText);
    }
    return false;
}

const CDBScheduleObj* CDBEngine::GetCurSchedule() const
{
    return m_curSchedule ? &*m_curSchedule : nullptr;
}

void CDBEngine::SetCurLaunchOrder(const CDBLaunchOrder* launchOrder)
{
    if (launchOrder) {
        m_curLaunchOrder.CopyFrom(*launchOrder);
        m_transOrders.LoadForLaunchOrder(m_curLaunchOrder.m_nID);
    } else {
        m_curLaunchOrder.Reset();
        m_transOrders.DeleteAll();
    }
}

void CDBEngine::SetCurSchedule(const CDBScheduleObj* schedule)
{
    // Copied first: the row may live in the launch history or schedule list this replaces.
    std::optional<CDBScheduleObj> chosen;
    if (schedule)
        chosen = *schedule;
    SetCurLaunchOrder(nullptr);
    m_curSchedule = std::move(chosen);
    m_launchOrders.DeleteAll();
    if (m_curSchedule)
        m_launchOrders.LoadForSchedule(m_curSchedule->m_nID);
}

void CDBEngine::SetCurTransOrder(const CDBTransOrderObj* transOrder)
{
    if (transOrder) {
        // The rows loaded are all the rows written.
        std::string error;
        if (!m_logRows.Flush(error))
            SetError(error);
        m_curTransOrder.CopyFrom(*transOrder);
        m_logStatuses.LoadForTransOrder(m_curTransOrder.m_nID);
    } else {
        m_curTransOrder.Reset();
        m_logStatuses.DeleteAll();
    }
}

void CDBEngine::ResetCurrent()
{
    m_curSchedule.reset();
    m_curLaunchOrder.Reset();
    m_curTransOrder.Reset();
    m_curLogStatus.Reset();
    m_schedules.DeleteAll();
    m_launchOrders.DeleteAll();
    m_transOrders.DeleteAll();
    m_srcPoints.DeleteAll();
    m_logStatuses.DeleteAll();
}

bool CDBEngine::CalcNextLaunch(const CDBScheduleObj& schedule, const CDBLaunchOrder& newest,
    CDBLaunchOrder& next)
{
    if (newest.m_nStatus == CDBLaunchOrder::StatusPending)
        return false;

    const time_t now = quillon::Now();
    next.m_nID_Schedule = schedule.m_nID;
    next.m_tDateScheduled = schedule.m_tStartDateTime;
    next.m_tDatePerformed = 0;
    next.SetStatus(CDBLaunchOrder::StatusPending);

    // Days are the days of the local calendar, so a change of daylight saving time moves no
    // launch to another day.
    const time_t performed = newest.m_tDatePerformed;
    const bool performedEarlierDay = CDate(performed).IsBefore(now);
    switch (schedule.m_nRepeat) {
    case CDBScheduleObj::RepeatOnce:
        return CDate(performed).IsEqual(0) && CDate(now).IsEqual(schedule.m_tStartDateTime);
    case CDBScheduleObj::RepeatDaily: {
        if (!performedEarlierDay)
            return false;
        // Today at the start's time of day on the wall clock, whatever the offset from UTC is
        // today and was on the start day. A time the clock skips today still falls on today.
        const struct tm today = quillon::LocalTime(now);
        const struct tm start = quillon::LocalTime(schedule.m_tStartDateTime);
        next.m_tDateScheduled = quillon::MakeLocalTime(today.tm_year + 1900, today.tm_mon + 1,
            today.tm_mday, start.tm_hour, start.tm_min, start.tm_sec);
        return true;
    }
    case CDBScheduleObj::RepeatWeekly:
        return performedEarlierDay &&
               CDayOfWeek(now).IsInWeekdayMask(schedule.m_nDaysOfWeek);
    case CDBScheduleObj::RepeatMonthly:
        return performedEarlierDay && CMonth(now).IsInDayList(schedule.m_strDaysOfMonth);
    case CDBScheduleObj::RepeatTimer: {
        // Calendar times count real seconds, so the hour a clock change adds or skips is no
        // part of the interval.
        const int64_t minutes =
            (static_cast<int64_t>(now) - static_cast<int64_t>(performed)) / 60;
        if (minutes < schedule.m_nTimer)
            return false;
        next.m_tDateScheduled =
            static_cast<time_t>(static_cast<int64_t>(performed) + int64_t{schedule.m_nTimer} * 60);
        return true;
    }
    default:
        // None, Manually and unknown kinds start only when the user asks.
        return false;
    }
}

bool CDBEngine::IsLaunchDue(const CDBScheduleObj& schedule, const CDBLaunchOrder& launchOrder)
{
    switch (schedule.m_nRepeat) {
    case CDBScheduleObj::RepeatOnce:
    case CDBScheduleObj::RepeatDaily:
    case CDBScheduleObj::RepeatWeekly:
    case CDBScheduleObj::RepeatMonthly:
        return static_cast<int64_t>(quillon::Now()) >=
               static_cast<int64_t>(launchOrder.m_tDateScheduled);
    case CDBScheduleObj::RepeatTimer:
        return true;
    default:
        return false;
    }
}

bool CDBEngine::PlanSchedule(const CDBScheduleObj& schedule)
{
    // The newest launch order is read and the next one written under one write lock: the other
    // program planning at the same moment waits, then sees the new pending launch order and
    // plans nothing, instead of both writing one.
    return InWriteLock([&] {
        CDBLaunchOrderSet launchOrders(m_pDatabase);
        CDBLaunchOrder newest;
        CDBLaunchOrder next;
        if (!launchOrders.LoadLatest(schedule, newest))
            return FailWith(launchOrders);
        if (!CalcNextLaunch(schedule, newest, next))
            return true;
        if (!launchOrders.Insert(next))
            return FailWith(launchOrders);
        return true;
    });
}

std::string CDBEngine::GetLeaseFile() const
{
    return m_pDatabase && !m_pDatabase->GetPath().empty() ? m_pDatabase->GetPath() + "-runs"
                                                          : std::string();
}

bool CDBEngine::RequeueInterruptedLaunches()
{
    std::vector<CDBLaunchOrder> requeued;
    // Under the write lock, so the status read here is the one the run's end would change: a run
    // stores its final status before it gives its slot back.
    const bool done = Guarded([&] {
        return InWriteLock([&] {
            CDBLaunchOrderSet running(m_pDatabase);
            if (!running.Load("Status = " + IntToText(kLaunchRunning) + " ORDER BY ID"))
                return FailWith(running);
            for (const CDBObj* row : running) {
                const auto* launch = dynamic_cast<const CDBLaunchOrder*>(row);
                quillon::CRunLease probe;
                // A slot that is busy, or a lease file nobody can lock, may belong to a live run.
                if (!launch || probe.Take(GetLeaseFile(), launch->m_nID) != quillon::CRunLease::Result::kTaken)
                    continue;
                if (!FailUnfinishedTransOrders(launch->m_nID, kInterrupted))
                    return false;
                CDBLaunchOrder waiting(*launch);
                waiting.SetStatus(CDBLaunchOrder::StatusPending);
                waiting.m_tDatePerformed = 0;
                if (!running.Update(waiting))
                    return FailWith(running);
                requeued.push_back(waiting);
            }
            return true;
        });
    });
    for (const CDBLaunchOrder& launch : requeued) {
        ReportStatus(CLogStatus::kStatus, "Sys", "Launch " + IntToText(launch.m_nID),
            kInterrupted);
    }
    CLogFile::Flush();
    return done;
}

bool CDBEngine::FailUnfinishedTransOrders(int launchOrderID, const std::string& reason,
    int noteTransOrder)
{
    // The IDs only: a load would open the stored passwords, which a new key may no longer open.
    CDBTransOrderObjSet orders(m_pDatabase);
    CSQLiteQuery& query = orders.GetQuery();
    query.Clear();
    query.SqlText() = " SELECT ID FROM " + orders.GetTableName() + " WHERE ID_LaunchOrder = " +
                      IntToText(launchOrderID) + " AND Status = " +
                      IntToText(CDBTransOrderObj::StatusPending) + " ORDER BY ID";
    if (!query.Execute())
        return FailWith(orders);
    std::vector<int> unfinished;
    while (query.HasResults()) {
        int id = 0;
        query.PopInt(id);
        unfinished.push_back(id);
    }
    CDBTransOrderObj failed;
    failed.SetStatus(CDBTransOrderObj::StatusFail);
    failed.m_strStatusDescription += reason + ": ";
    for (const int id : unfinished) {
        failed.m_nID = id;
        if (!orders.UpdatePerformed(failed))
            return FailWith(orders);
    }
    // The note goes with the transfer order the run was in: the one named, else the first one it
    // had not finished.
    if (noteTransOrder == kNoNote || (noteTransOrder == 0 && unfinished.empty()))
        return true;
    CDBLogStatus note;
    note.m_nID_TransOrder = noteTransOrder != 0 ? noteTransOrder : unfinished.front();
    note.m_tDate = quillon::Now();
    note.SetStatus(kRowFail);
    note.m_strStatusDescription += reason + ": ";
    CDBLogStatusSet logs(m_pDatabase);
    if (!logs.Insert(note))
        return FailWith(logs);
    return true;
}

bool CDBEngine::PlanAllSchedules()
{
    // A cut-off launch order is pending again before planning looks at it, so no second one is
    // planned beside it. A failure here keeps no schedule from being planned.
    RequeueInterruptedLaunches();
    ResetCurrent();
    if (!m_schedules.LoadActive())
        return FailWith(m_schedules);
    for (CDBObj* row : m_schedules) {
        const auto* schedule = dynamic_cast<const CDBScheduleObj*>(row);
        if (schedule && !PlanSchedule(*schedule))
            return false;
    }
    return true;
}

bool CDBEngine::LoadSchedules()
{
    if (!m_schedules.LoadActive())
        return FailWith(m_schedules);
    return true;
}

CDBScheduleObj* CDBEngine::FindScheduleByGuid(const std::string& guid) const
{
    return m_schedules.FindByTargetGuid(guid);
}

bool CDBEngine::GetScheduleByGuid(const std::string& guid, CDBScheduleObj& target) const
{
    const CDBScheduleObj* found = FindScheduleByGuid(guid);
    if (!found)
        return false;
    target.CopyFrom(*found);
    return true;
}

bool CDBEngine::DeleteScheduleLogs(const CDBScheduleObj& schedule)
{
    // The log rows are found through the transfer orders' IDs alone. Loading the orders would
    // open their stored passwords, and a password that no longer opens (a new key) must not keep
    // a schedule from being deleted.
    CDBLogStatusSet logs(m_pDatabase);
    const CDBTransOrderObjSet orders(m_pDatabase);
    CSQLiteQuery& query = logs.GetQuery();
    query.Clear();
    query.SqlText() = " DELETE FROM " + logs.GetTableName() +
                      " WHERE ID_TransOrder IN ( SELECT ID FROM " + orders.GetTableName() +
                      " WHERE ID_Schedule = " + IntToText(schedule.m_nID) + " )";
    if (!query.Execute())
        return FailWith(logs);
    return true;
}

bool CDBEngine::DeleteScheduleTransOrders(const CDBScheduleObj& schedule)
{
    if (!DeleteScheduleLogs(schedule))
        return false;
    CDBTransOrderObjSet orders(m_pDatabase);
    if (!orders.DeleteForSchedule(schedule))
        return FailWith(orders);
    return true;
}

bool CDBEngine::DeleteScheduleLaunchOrders(const CDBScheduleObj& schedule)
{
    if (!DeleteScheduleTransOrders(schedule))
        return false;
    CDBLaunchOrderSet launchOrders(m_pDatabase);
    if (!launchOrders.DeleteForSchedule(schedule))
        return FailWith(launchOrders);
    return true;
}

bool CDBEngine::DeleteSchedule(const CDBScheduleObj& schedule)
{
    // The row may be one of the loaded set, which Remove deletes.
    const CDBScheduleObj row(schedule);
    if (!DeleteScheduleLaunchOrders(row))
        return false;
    if (!m_schedules.Remove(row))
        return FailWith(m_schedules);
    // The job file goes with its schedule; a file already gone is no failure.
    if (!row.m_strTargetFile.empty())
        DeleteFileByName(row.m_strTargetFile);
    return true;
}

bool CDBEngine::DeleteScheduleByGuid(const std::string& guid)
{
    const CDBScheduleObj* found = FindScheduleByGuid(guid);
    return found && DeleteSchedule(*found);
}

bool CDBEngine::StoreSchedule(const std::string& jobFile, const std::string& guid,
    const CDBScheduleObj& edited)
{
    if (CDBScheduleObj* loaded = FindScheduleByGuid(guid)) {
        // The edited columns go over the node's row; which row it is and which job file it runs
        // stay: an edited row that never was that row (no ID) would otherwise update nothing and
        // leave the job file unnamed.
        CDBScheduleObj written(edited);
        written.m_nID = loaded->m_nID;
        written.m_strTargetFile = loaded->m_strTargetFile;
        written.m_strTargetGUID = loaded->m_strTargetGUID;
        // A launch planned for the old times would still run at them: it goes with the row's
        // change, under one write lock, so no run claims it in between and the next planning
        // plans by the new times. A Once schedule moved to a new time is planned afresh, as if
        // it had never run. A row stored with the times it has keeps its plan. The row is written
        // last, as the loaded copy changes with it.
        return Guarded([&] {
            return InWriteLock([&] {
                CDBScheduleObjSet stored(m_pDatabase);
                if (!stored.Load("ID = " + IntToText(written.m_nID)))
                    return FailWith(stored);
                const auto* before = dynamic_cast<const CDBScheduleObj*>(stored.GetTail());
                if (!before || !SamePlan(*before, written)) {
                    if (!DropWaitingLaunches(written.m_nID))
                        return false;
                    const bool movedOnce = written.m_nRepeat == CDBScheduleObj::RepeatOnce &&
                                           (!before || before->m_nRepeat != CDBScheduleObj::RepeatOnce ||
                                               before->m_tStartDateTime != written.m_tStartDateTime);
                    if (movedOnce && !MarkNewPlan(written, before ? before->m_tStartDateTime : 0))
                        return false;
                }
                return m_schedules.Modify(written) || FailWith(m_schedules);
            });
        });
    }
    CDBScheduleObj added(edited);
    added.m_strTargetFile = jobFile;
    added.m_strTargetGUID = guid;
    if (!m_schedules.Add(added))
        return FailWith(m_schedules);
    return true;
}

bool CDBEngine::DropWaitingLaunches(int scheduleID)
{
    // The waiting launches planned by time. One started with "Run Job Now" runs whatever the
    // times say, and keeps waiting. A launch that runs now, or ran, is no longer pending.
    const std::string waiting = " SELECT ID FROM LaunchOrder WHERE ID_Schedule = " +
                                IntToText(scheduleID) + " AND Status = " +
                                IntToText(CDBLaunchOrder::StatusPending) +
                                " AND COALESCE(Note, '') <> " + SqlQuote(kManualStartNote);
    // A waiting launch cut off by a program's end has the rows of that attempt: they go with it.
    // By IDs alone, as a load would open the stored passwords.
    const std::string attempts = " SELECT ID FROM TransOrder WHERE ID_LaunchOrder IN (" + waiting + ")";
    const std::string statements[] = {
        " DELETE FROM LogStatus WHERE ID_TransOrder IN (" + attempts + ")",
        " DELETE FROM TransformFilter WHERE ID_TransOrder IN (" + attempts + ")",
        " DELETE FROM TransOrder WHERE ID_LaunchOrder IN (" + waiting + ")",
        " DELETE FROM LaunchOrder WHERE ID IN (" + waiting + ")",
    };
    CDBLaunchOrderSet launchOrders(m_pDatabase);
    CSQLiteQuery& query = launchOrders.GetQuery();
    for (const std::string& statement : statements) {
        query.Clear();
        query.SqlText() = statement;
        if (!query.Execute())
            return FailWith(launchOrders);
    }
    return true;
}

bool CDBEngine::MarkNewPlan(const CDBScheduleObj& schedule, time_t replaced)
{
    // The due test reads the newest launch order: when that one tells of a run, or is one that
    // runs or waits, a mark goes after it. Without any launch order, or with the mark newest,
    // nothing is needed.
    CDBLaunchOrderSet launchOrders(m_pDatabase);
    CDBLaunchOrder newest;
    if (!launchOrders.LoadLatest(schedule, newest))
        return FailWith(launchOrders);
    if (newest.m_nID == 0 || newest.m_nStatus == kLaunchReplaced)
        return true;
    CDBLaunchOrder mark;
    mark.m_nID_Schedule = schedule.m_nID;
    mark.m_tDateScheduled = replaced;
    mark.m_tDatePerformed = 0;
    mark.m_nStatus = kLaunchReplaced;
    mark.m_strStatusDescription = kLaunchReplacedText;
    if (!launchOrders.Insert(mark))
        return FailWith(launchOrders);
    return true;
}

bool CDBEngine::SaveNodeSchedule(const std::string& jobFile, const std::string& guid,
    const CDBScheduleObj& edited)
{
    if (edited.m_nEnabled == 1)
        return StoreSchedule(jobFile, guid, edited);
    DeleteScheduleByGuid(guid);
    return false;
}

bool CDBEngine::SaveSchedule(const CDBScheduleObj& edited)
{
    if (edited.m_nEnabled != 1) {
        DeleteSchedule(edited);
        return false;
    }
    if (!DeleteScheduleLaunchOrders(edited))
        return false;
    if (!m_schedules.Modify(edited))
        return FailWith(m_schedules);
    return true;
}

bool CDBEngine::PlanAndRunAllDue()
{
    // Each step takes the write lock it needs inside this transaction. Without it (the file
    // stays locked), each goes on as on its own.
    auto plans = std::make_unique<CSQLiteTransaction>(m_pDatabase, CSQLiteTransaction::LockMode::Immediate);
    std::string error;
    if (plans->Begin(error))
        m_plans = std::move(plans);
    // The plans land whatever ends the steps, an exception too.
    struct Landing {
        CDBEngine& engine;
        ~Landing() { engine.Guarded([this] { return engine.CommitPlans(); }); }
    } landing{*this};
    const bool planned = PlanAllSchedules();
    const bool ran = RunAllDue();
    return CommitPlans() && planned && ran;
}

bool CDBEngine::CommitPlans()
{
    if (!m_plans)
        return true;
    const std::unique_ptr<CSQLiteTransaction> plans = std::move(m_plans);
    std::string error;
    if (plans->Commit(error))
        return true;
    SetError(error);
    return false;
}

bool CDBEngine::RunAllDue()
{
    ResetCurrent();
    if (!m_schedules.LoadActive())
        return FailWith(m_schedules);
    for (const CDBObj* row : m_schedules) {
        const auto* schedule = dynamic_cast<const CDBScheduleObj*>(row);
        if (!schedule)
            continue;
        if (IsEnding())
            break;
        // Only the row: its history and job file are read when a launch order of it runs.
        m_curSchedule = *schedule;
        if (!RunScheduleDue(*m_curSchedule))
            return false;
    }
    return true;
}

bool CDBEngine::RunScheduleDue(const CDBScheduleObj& schedule)
{
    if (!m_launchOrders.LoadPending(schedule))
        return FailWith(m_launchOrders);
    // Copies: a run writes through the same set.
    std::vector<CDBLaunchOrder> pending;
    for (const CDBObj* row : m_launchOrders) {
        if (const auto* launchOrder = dynamic_cast<const CDBLaunchOrder*>(row))
            pending.push_back(*launchOrder);
    }
    for (const CDBLaunchOrder& launchOrder : pending) {
        // Those not started stay pending for the next start of the program.
        if (IsEnding())
            break;
        m_curLaunchOrder.CopyFrom(launchOrder);
        // A "Run Job Now" still pending (its run was cut off) was asked for already: it is due
        // whatever the schedule's repeat.
        if (m_curLaunchOrder.m_strNote == kManualStartNote || IsLaunchDue(schedule, m_curLaunchOrder))
            RunLaunchOrder(schedule, m_curLaunchOrder);
    }
    return true;
}

bool CDBEngine::RunNow(const CDBScheduleObj*)
{
    return false;
}

bool CDBEngine::RunLaunchOrder(const CDBScheduleObj& scheduleRow, const CDBLaunchOrder& launchRow)
{
    const CDBScheduleObj schedule(scheduleRow);
    CDBLaunchOrder launchOrder(launchRow);
    // A failure before the run rolls the claim back: the launch order is pending again.
    const bool taken = Guarded([&] {
        return InWriteLock([&] {
            return ClaimLaunchOrder(launchOrder) &&
                   (m_transOrders.LoadForSchedule(schedule.m_nID) || FailWith(m_transOrders));
        }) && CommitPlans();
    });
    if (!taken) {
        ReleaseClaim();
        return false;
    }
    return RunClaimedLaunchOrder(launchOrder);
}

bool CDBEngine::CheckLaunchOrderPending(int launchOrderID)
{
    CDBLaunchOrderSet stored(m_pDatabase);
    if (!stored.Load("ID = " + IntToText(launchOrderID)))
        return FailWith(stored);
    const auto* row = dynamic_cast<const CDBLaunchOrder*>(stored.GetTail());
    if (!row || row->m_nStatus != CDBLaunchOrder::StatusPending) {
        SetError(kLaunchTaken);
        return false;
    }
    return true;
}

bool CDBEngine::ClaimLaunchOrder(CDBLaunchOrder& launchOrder)
{
    if (IsEnding()) {
        SetError(kProgramEnding);
        return false;
    }
    if (!CheckLaunchOrderPending(launchOrder.m_nID))
        return false;
    // A busy slot is a live run of a launch order of the same ID, which cannot be: another
    // database file shares the name. Without a lease file the run goes on unguarded, as it did
    // before there were leases; a launch order it leaves running is then left alone.
    if (m_claim.Take(GetLeaseFile(), launchOrder.m_nID) == quillon::CRunLease::Result::kBusy) {
        SetError(kLaunchTaken);
        return false;
    }
    launchOrder.m_nStatus = kLaunchRunning;
    launchOrder.m_strStatusDescription = kLaunchRunningText;
    if (!m_launchOrders.UpdatePerformed(launchOrder))
        return FailWith(m_launchOrders);
    return true;
}

bool CDBEngine::FinishPendingLaunchOrder(const CDBLaunchOrder& launchOrder)
{
    return InWriteLock([&] {
        return CheckLaunchOrderPending(launchOrder.m_nID) &&
               (m_launchOrders.UpdatePerformed(launchOrder) || FailWith(m_launchOrders));
    });
}

bool CDBEngine::CreateTransOrders(const CDBLaunchOrder& launchOrder, const CZemItems& operations,
    CDBTransOrderObjSet& set)
{
    set.DeleteAll();
    for (const CZemItem* item : operations) {
        if (!item)
            continue;
        auto row = std::make_unique<CDBTransOrderObj>();
        ItemToTransOrder(*item, *row);
        row->m_nID_Schedule = launchOrder.m_nID_Schedule;
        row->m_nID_LaunchOrder = launchOrder.m_nID;
        row->m_tDateScheduled = launchOrder.m_tDateScheduled;
        row->SetStatus(CDBTransOrderObj::StatusPending);
        set.AddTail(row.release());
    }
    // All rows or none: a launch order left pending by a failure is taken up again at the next
    // check and must not find the rows of the failed attempt.
    return InWriteLock([&] { return set.InsertAll() || FailWith(set); });
}

namespace {

// The columns of one end of a transfer order (kind, name, URL, login, password), as references
// into the row. Only an FTP point has a login.
template <class Row>
auto FromColumns(Row& row)
{
    return std::tie(row.m_nFromType, row.m_strFromName, row.m_strFromURL, row.m_strFromLogin,
        row.m_strFromPWD);
}

template <class Row>
auto ToColumns(Row& row)
{
    return std::tie(row.m_nToType, row.m_strToName, row.m_strToURL, row.m_strToLogin,
        row.m_strToPWD);
}

// The URL column of a point. The row has no column for an FTP site's port: one other than 21
// goes into the URL, or a scheduled run would log in on port 21, to whatever answers there.
std::string RowUrl(const CTansPoint& point)
{
    std::string url = point.GetUrl();
    const int port = point.GetLogin().GetPort();
    constexpr size_t kScheme = 6; // "ftp://"
    const size_t slash = url.find('/', kScheme);
    if (!point.IsFtp() || port == 21 || port <= 0 || slash == std::string::npos)
        return url;
    std::string host = url.substr(kScheme, slash - kScheme);
    if (host.find(':') != std::string::npos)
        host = "[" + host + "]";
    return url.substr(0, kScheme) + host + ":" + std::to_string(port) + url.substr(slash);
}

// The port a row's FTP URL names after its host, or 0 for none.
int RowUrlPort(const std::string& url)
{
    constexpr size_t kScheme = 6;
    if (url.size() < kScheme || !quillon::EqualsNoCaseAscii(std::string_view(url).substr(0, kScheme), "ftp://"))
        return 0;
    const std::string authority = url.substr(kScheme, url.find('/', kScheme) - kScheme);
    const size_t close = authority.rfind(']');
    const size_t colon = authority.find(':', close == std::string::npos ? 0 : close);
    const std::string digits = colon == std::string::npos ? std::string() : authority.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    const int port = std::stoi(digits);
    return port <= 65535 ? port : 0;
}

void PointToRow(const CTansPoint& point, auto columns)
{
    columns = std::make_tuple(point.GetType(), point.GetName(), RowUrl(point),
        point.GetLoginName(), point.GetPassword());
}

void RowToPoint(const auto& columns, CTansPoint& point)
{
    const auto& [type, name, url, login, password] = columns;
    point.Reset();
    // The kind first: only an FTP point takes its host and folder from the URL and keeps a login.
    point.SetType(type);
    point.SetName(name);
    point.SetUrl(url);
    if (const int port = point.IsFtp() ? RowUrlPort(url) : 0)
        point.GetLogin().SetPort(port);
    point.SetLoginName(login);
    point.SetPassword(password);
}

} // namespace

void CDBEngine::ItemToTransOrder(const CZemItem& item, CDBTransOrderObj& row) const
{
    row.Reset();
    PointToRow(item.GetFromPoint(), FromColumns(row));
    const CTansform& transform = item.GetTransform();
    row.m_nTransformType = transform.GetType();
    row.m_nID_TransformFilter = 0;
    transform.GetFilter().WriteAttributes(row.m_strFilterText);
    row.m_strTransformPWD = transform.GetZipPassword();
    row.m_strTransformFile = transform.GetArchiveFile();
    PointToRow(item.GetToPoint(), ToColumns(row));
}

void CDBEngine::TransOrderToItem(const CDBTransOrderObj& row, CZemItem& item)
{
    RowToPoint(FromColumns(row), item.GetFromPoint());
    RowToPoint(ToColumns(row), item.GetToPoint());
    CTansform& transform = item.GetTransform();
    transform.Reset();
    transform.SetType(row.m_nTransformType);
    CTansFilter& filter = transform.GetFilter();
    filter.ParseAttributes(row.m_strFilterText);
    // The pairs keep the exclude text as written; the extensions it names are what the filter
    // tests.
    filter.SplitExcludeText();
    transform.SetZipPassword(row.m_strTransformPWD);
    transform.SetArchiveFile(row.m_strTransformFile);
}

bool CDBEngine::IsDatabaseOpen() const
{
    return m_pDatabase && m_pDatabase->IsOpen();
}

bool CDBEngine::WriteLogStatus(int status, const std::string& source,
    const std::string& destination, int action, const std::string& text)
{
    m_curLogStatus.Reset();
    m_curLogStatus.m_nID_TransOrder = m_curTransOrder.m_nID;
    m_curLogStatus.m_tDate = quillon::Now();
    m_curLogStatus.m_nPhase = 0;
    m_curLogStatus.m_strService.clear();
    m_curLogStatus.m_nAction = action;
    // The rows are read by people (the Details, the database's own tools) and never again as paths:
    // the names in them are shown with their control characters escaped, as in the log.
    m_curLogStatus.m_strFromURL = quillon::EscapeControls(WithSlashes(source));
    m_curLogStatus.m_strToURL = quillon::EscapeControls(WithSlashes(destination));
    m_curLogStatus.SetStatus(status);
    if (!text.empty())
        m_curLogStatus.m_strStatusDescription += quillon::EscapeControls(text) + ": ";
    // A failure reported without a text (an exception's closing row) must not hide the error
    // reported just before it.
    if (status == kRowFail && !text.empty()) {
        m_nFailRowTransOrder = m_curTransOrder.m_nID;
        m_strFailRowDescription = m_curLogStatus.m_strStatusDescription;
    }
    std::string error;
    if (!m_logRows.Write(m_curLogStatus, error)) {
        SetError(error);
        return false;
    }
    return true;
}

bool CDBEngine::FinishTransOrder(int status)
{
    // The last transfer order of a launch's run is stamped in the run's closing transaction,
    // which stays open for the launch order's status and the run's last rows: one commit's syncs
    // at the end of the run instead of two. The writer is done by then: the run's thread writes
    // the rows that come until the end inside that transaction.
    if (m_bRunningLaunch && !m_closing && IsLastTransOrder()) {
        m_logRows.HaltWriter();
        auto closing = std::make_unique<CSQLiteTransaction>(m_pDatabase, CSQLiteTransaction::LockMode::Immediate);
        std::string error;
        if (closing->Begin(error)) {
            m_closing = std::move(closing);
            m_closedTransOrder = StampTransOrder(status);
            return m_closedTransOrder->second;
        }
    }
    // The transfer order is stamped after its rows are in the file, in the same transaction (one
    // commit's syncs instead of two). The rows' writer lands the group it holds first, then waits
    // until the transaction is over.
    const auto hold = m_logRows.Hold();
    CSQLiteTransaction together(m_pDatabase, CSQLiteTransaction::LockMode::Immediate);
    std::string error;
    const bool grouped = together.Begin(error);
    const bool stamped = StampTransOrder(status).second;
    if (grouped && !together.Commit(error)) {
        FailLostStamp(m_curTransOrder, error);
        return false;
    }
    return stamped;
}

std::pair<CDBTransOrderObj, bool> CDBEngine::StampTransOrder(int status)
{
    // One whose rows could not all be written did not end as it should have: it fails, with the
    // transfer's own error when it has one, else with the reason the rows were lost.
    std::string error;
    if (!m_logRows.Flush(error))
        SetError(error);
    const std::string loss = m_logRows.TakeLoss();
    if (!loss.empty()) {
        // The writer may have met the loss: the engine tells it all the same.
        SetError(loss);
        status = CDBTransOrderObj::StatusFail;
    }
    m_curTransOrder.SetStatus(status);
    // By now the run has written the transfer's closing rows; the error is in its last failure
    // row.
    if (status == CDBTransOrderObj::StatusFail && !m_strFailRowDescription.empty() &&
        m_nFailRowTransOrder == m_curTransOrder.m_nID)
        m_curTransOrder.m_strStatusDescription = m_strFailRowDescription;
    else if (!loss.empty())
        m_curTransOrder.m_strStatusDescription += loss + ": ";
    // A stamp that fails leaves the rows to land all the same.
    const bool stamped = m_transOrders.UpdatePerformed(m_curTransOrder) || FailWith(m_transOrders);
    return {m_curTransOrder, stamped};
}

void CDBEngine::FailLostStamp(CDBTransOrderObj& transOrder, const std::string& error)
{
    // The rows are lost and the stamp with them: the transfer order is stamped again, on its
    // own, as failed for that reason.
    m_logRows.NoteLoss(error);
    SetError(error);
    transOrder.SetStatus(CDBTransOrderObj::StatusFail);
    transOrder.m_strStatusDescription += error + ": ";
    if (!m_transOrders.UpdatePerformed(transOrder))
        FailWith(m_transOrders);
}

bool CDBEngine::IsLastTransOrder() const
{
    const auto* last = dynamic_cast<const CDBTransOrderObj*>(m_transOrders.GetTail());
    return last && m_curTransOrder.m_nID != 0 && last->m_nID == m_curTransOrder.m_nID;
}

bool CDBEngine::RunClaimedLaunchOrder(CDBLaunchOrder& launchOrder)
{
    // Nothing of an earlier run is this run's: neither its failure row nor its last transfer
    // order, which an exception before the first row would otherwise fail.
    m_nFailRowTransOrder = 0;
    m_strFailRowDescription.clear();
    SetCurTransOrder(nullptr);
    bool processed = false;
    bool thrown = false;
    std::string failure;
    m_logRows.Start();
    m_bRunningLaunch = true;
    try {
        CMover mover(this);
        try {
            mover.RunTransOrders();
        } catch (const std::exception& error) {
            thrown = true;
            failure = error.what();
            ReportTransferException(error, &mover);
        } catch (...) {
            thrown = true;
            failure = kExceptionText;
            ReportTransferException(std::runtime_error(""), &mover);
        }
        // The transfer order the exception left unfinished is failed with its error; the ones
        // after it stay pending, as after any run that stopped.
        if (thrown && m_curTransOrder.m_nID != 0 &&
            m_curTransOrder.m_nStatus == CDBTransOrderObj::StatusPending)
            FinishTransOrder(CDBTransOrderObj::StatusFail);
        // A run in which any file failed failed, even when it could go on to its end.
        processed = !thrown && CanContinueRun() && RunState::ErrorCount == 0;
    } catch (const std::exception& error) {
        thrown = true;
        failure = error.what();
    } catch (...) {
        thrown = true;
        failure = kExceptionText;
    }
    // Every row of the run is in the file before the launch order says how the run ended; a run
    // whose log could not be written whole did not end Processed.
    // The last rows and the launch order land in one transaction, written by this thread alone:
    // the one the last transfer order's stamp opened, or one of their own.
    m_bRunningLaunch = false;
    m_logRows.HaltWriter();
    std::unique_ptr<CSQLiteTransaction> together = std::move(m_closing);
    std::optional<std::pair<CDBTransOrderObj, bool>> closed = std::move(m_closedTransOrder);
    m_closedTransOrder.reset();
    std::string error;
    bool grouped = together != nullptr;
    if (!together) {
        together = std::make_unique<CSQLiteTransaction>(m_pDatabase, CSQLiteTransaction::LockMode::Immediate);
        grouped = together->Begin(error);
    }
    if (!m_logRows.Finish(error))
        SetError(error);
    if (m_logRows.LostAny())
        processed = false;
    // Stopped because the program is ending (Exit, the remote "exit", a logout's SIGTERM): the
    // same launch order waits again, to run at the next check, and its log says why. Only the
    // user's own stop of the run fails it.
    const bool endedByProgram = !processed && IsEnding() && RunState::StopRequested.load();
    bool stored = false;
    if (endedByProgram) {
        launchOrder.SetStatus(CDBLaunchOrder::StatusPending);
        launchOrder.m_tDatePerformed = 0;
        // The transfer order the run was in says why already when a copy found the stop; a note
        // goes on it only when nothing of the run did.
        const bool told = m_curTransOrder.m_nID != 0 && m_nFailRowTransOrder == m_curTransOrder.m_nID &&
                          m_strFailRowDescription.find(kRunEndedByProgram) != std::string::npos;
        stored = FailUnfinishedTransOrders(launchOrder.m_nID, kRunEndedByProgram,
                     told ? kNoNote : m_curTransOrder.m_nID) &&
                 (m_launchOrders.Update(launchOrder) || FailWith(m_launchOrders));
    } else {
        launchOrder.SetStatus(processed ? CDBLaunchOrder::StatusProcessed : CDBLaunchOrder::StatusFail);
        stored = m_launchOrders.UpdatePerformed(launchOrder) || FailWith(m_launchOrders);
    }
    if (grouped && !together->Commit(error)) {
        SetError(error);
        if (endedByProgram) {
            // Left "Processing" with its slot given back below: the next planning puts it back.
            stored = false;
        } else {
            // The last rows are lost and the status with them: the run failed, written on its own,
            // and so did the transfer order stamped with them.
            if (closed)
                FailLostStamp(closed->first, error);
            SetError(error);
            processed = false;
            launchOrder.SetStatus(CDBLaunchOrder::StatusFail);
            stored = m_launchOrders.UpdatePerformed(launchOrder);
            if (!stored)
                FailWith(m_launchOrders);
        }
    }
    // Only now: a free slot with the launch order still running means a run cut off.
    ReleaseClaim();
    if (endedByProgram && stored) {
        ReportStatus(CLogStatus::kStatus, "Sys", "Launch " + IntToText(launchOrder.m_nID),
            kRunEndedByProgram);
        CLogFile::Flush();
    }
    if (!stored)
        return false;
    if (thrown)
        SetError(failure.empty() ? std::string(kExceptionText) : failure);
    return processed;
}
