/*
 * Fills the dialog's lists and texts from its own engine, opening the database in a CDBOpenScope
 * for each call. Selecting a schedule sets the job and launch texts, and selecting a launch order
 * then replaces the launch text. EditProperties lets the sheet edit a copy and takes the executer
 * lock only after the sheet closes. A lock timeout, an open failure and a failed save each give
 * their own outcome.
 */
#include "scheduler/ScheduleDoc.h"

#include "database/tables/DBTransOrderObjSet.h"

#include "scheduler/DBOpenScope.h"
#include "scheduler/LockExecuter.h"
#include "scheduler/LockExecuterException.h"
#include "scheduler/ScheduleSheet.h"

CScheduleDoc::CScheduleDoc() = default;

CScheduleDoc::~CScheduleDoc() = default;

bool CScheduleDoc::LoadSchedules()
{
    CDBOpenScope scope(m_engine);
    // The engine's LoadSchedules is not called when the database did not open; either failure
    // leaves m_schedules as it was.
    if (!scope.IsOpen() || !m_engine.LoadSchedules())
        return false;
    m_schedules.CopyFrom(m_engine.GetScheduleSet());
    return true;
}

void CScheduleDoc::SelectSchedule(const CDBScheduleObj* schedule)
{
    CDBOpenScope scope(m_engine);
    // Reset first, so a null selection leaves no old copy for ScheduleDescription to fall back on.
    m_selected.reset();
    if (schedule)
        m_selected = *schedule;
    m_engine.SetCurSchedule(schedule);
    m_launchOrders.CopyFrom(m_engine.GetLaunchOrderSet());
    m_strJobDetails = GetJobDescription();
    m_strLaunchDetails = m_engine.GetDetailsText();
    // The shown text follows the job; the launch text is kept for GetDetails(false).
    m_strDetails = m_strJobDetails;
}

void CScheduleDoc::SelectLaunchOrder(const CDBLaunchOrder* launchOrder)
{
    CDBOpenScope scope(m_engine);
    m_engine.SetCurLaunchOrder(launchOrder);
    // Not the engine's current schedule: the executer's checks set that to each schedule in turn.
    const CDBLaunchOrder& current = m_engine.GetCurLaunchOrder();
    // Without a launch order this is the selected schedule's ID, or 0 with none, which gives an
    // empty schedule part.
    const int scheduleID = launchOrder ? current.m_nID_Schedule : (m_selected ? m_selected->m_nID : 0);
    CDBTransOrderObjSet transOrders(nullptr);
    transOrders.CopyFrom(m_engine.GetTransOrderSet());
    m_strLaunchDetails = ScheduleDescription(scheduleID) + current.GetDescription() +
                         transOrders.GetText();
    m_strDetails = m_strLaunchDetails;
}

std::string CScheduleDoc::ScheduleDescription(int scheduleID)
{
    if (scheduleID <= 0)
        return std::string();
    if (CSQLiteDatabase* database = m_engine.GetDatabase(); database && database->IsOpen()) {
        CDBScheduleObjSet rows(database);
        // Read again from the table by ID, so the row as it stands now is used rather than the
        // copy taken at selection.
        if (rows.Load("ID = " + std::to_string(scheduleID))) {
            if (const CDBObj* row = rows.FindByID(scheduleID))
                return static_cast<const CDBScheduleObj*>(row)->GetDescription();
        }
    }
    // Used when the database is closed or the row was not found.
    if (m_selected && m_selected->m_nID == scheduleID)
        return m_selected->GetDescription();
    return std::string();
}

std::string CScheduleDoc::GetJobDescription() const
{
    return m_engine.GetItems().GetDescription();
}

std::string CScheduleDoc::GetDetails(bool job)
{
    return job ? m_strJobDetails : m_strLaunchDetails;
}

CScheduleDoc::EditOutcome CScheduleDoc::EditProperties(CDBScheduleObj& schedule, void* parent)
{
    m_strEditError.clear();
    if (!m_pSheet)
        return kEditCancelled;
    // The sheet works on a copy; a cancelled sheet leaves the caller's row as it was.
    CDBScheduleObj edited = schedule;
    const int result = m_pSheet->Show(schedule, parent, edited);
    if (result != IScheduleSheet::kIdOk && result != IScheduleSheet::kIdWizardFinish)
        return kEditCancelled;
    // From here the caller's row holds the edits, even when the lock times out and nothing is
    // saved.
    schedule = edited;

    try {
        const CLockExecuter lock(CLockExecuter::kDialogWaitMs);
        CDBOpenScope scope(m_engine);
        if (!scope.IsOpen()) {
            m_strEditError = m_engine.GetError();
            return kEditNotSaved;
        }
        // Saving a disabled schedule deletes it and answers FALSE even when every row went; only
        // a failure text tells that one of the deletes failed.
        m_engine.SetError("");
        const bool saved = m_engine.SaveSchedule(schedule);
        // Any value but 1 counts as disabled, so 0 and 2 both take the delete path.
        const bool deleting = schedule.m_nEnabled != 1;
        if (deleting ? !m_engine.GetError().empty() : !saved) {
            m_strEditError = m_engine.GetError();
            return kEditNotSaved;
        }
        return kEditSaved;
    } catch (const CLockExecuterException&) {
        return kEditBusy;
    }
}
