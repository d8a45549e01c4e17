#pragma once
// What Korvath's dialog shows: the schedules, the launch history of the selected one and the
// details text, copied out of the program's one engine. Every call but EditProperties is made by
// the dialog while it holds the executer lock; EditProperties takes the lock itself, after the
// user has closed the sheet, so the executer is never kept waiting for a person.

#include "database/tables/DBLaunchOrderSet.h"
#include "database/tables/DBScheduleObjSet.h"
#include "engine/db/VrexEngine.h"
#include "model/bus/Listener.h"

#include <optional>
#include <string>

class IScheduleSheet;

class CScheduleDoc : public CListener {
public:
    // How schedule properties ended: the user cancelled, the row was saved, the executer was busy
    // for the whole lock wait, or the database could not be opened or refused the row (the reason
    // is the engine's last error).
    enum EditOutcome { kEditCancelled, kEditSaved, kEditBusy, kEditNotSaved };

    CScheduleDoc();
    ~CScheduleDoc() override;
    CScheduleDoc(const CScheduleDoc&) = delete;
    CScheduleDoc& operator=(const CScheduleDoc&) = delete;

    // Loads the schedules not marked deleted and copies them into the schedule list. When the
    // database cannot be read the list keeps its rows and the answer is FALSE.
    bool LoadSchedules();
    // The schedule (none clears it) becomes the engine's current one with its launch history and
    // job; the launch list receives the history and the details text the job's description.
    void SelectSchedule(const CDBScheduleObj* schedule);
    // The launch order (none clears it) becomes the engine's current one with its transfer
    // orders; the details text describes them under the launch order's own schedule, read by
    // its ID.
    void SelectLaunchOrder(const CDBLaunchOrder* launchOrder);
    // One description per destination of the current job.
    std::string GetJobDescription() const;
    // The job's description, or the schedule, launch order and transfer orders, as they were
    // when they were selected: the executer works on the same engine between ticks and leaves
    // its own current rows there.
    std::string GetDetails(bool job);
    // Shows the schedule sheet on the row; when it is accepted the row takes the edited values and
    // is saved under the executer lock (with its enable flag off: deleted with its history and
    // job file).
    EditOutcome EditProperties(CDBScheduleObj& schedule, void* parent);

    // Why the last EditProperties did not save (the engine's last error at that moment).
    const std::string& GetEditError() const { return m_strEditError; }

    // The sheet EditProperties shows; without one, properties are never accepted.
    void SetScheduleSheet(IScheduleSheet* sheet) { m_pSheet = sheet; }

    CVrexEngine& GetEngine() { return m_engine; }
    const CDBScheduleObjSet& GetSchedules() const { return m_schedules; }
    const CDBLaunchOrderSet& GetLaunchOrders() const { return m_launchOrders; }
    const std::string& GetDetailsText() const { return m_strDetails; }

private:
    CVrexEngine m_engine;
    CDBScheduleObjSet m_schedules{nullptr};
    CDBLaunchOrderSet m_launchOrders{nullptr};
    // The schedule part of the launch details: the row of that ID in the table, else the
    // selected schedule when it is that row; empty without either.
    std::string ScheduleDescription(int scheduleID);

    std::string m_strDetails;
    std::string m_strJobDetails;
    std::string m_strLaunchDetails;
    // The selected schedule as it was selected.
    std::optional<CDBScheduleObj> m_selected;
    std::string m_strEditError;
    IScheduleSheet* m_pSheet = nullptr;
};
