#pragma once
// One row of the Schedule table: when a job runs unattended, and which job file and node it runs.

#include "database/sqlite/DBColumn.h"
#include "database/sqlite/DBObj.h"

#include <ctime>
#include <span>
#include <string>

class CDBScheduleObj : public CDBObj {
public:
    // Repeat codes.
    enum { RepeatNone = 0, RepeatOnce = 1, RepeatDaily = 2, RepeatWeekly = 3, RepeatMonthly = 4,
           RepeatTimer = 5, RepeatManually = 6 };
    // Status codes.
    enum { StatusNew = 0, StatusDeleted = 1, StatusModified = 2 };

    CDBScheduleObj();
    CDBScheduleObj(const CDBScheduleObj& other);
    CDBScheduleObj& operator=(const CDBScheduleObj& other) = default;
    ~CDBScheduleObj() override;

    CDBScheduleObj* CreateNew() const override;
    // Every column cleared, the start time set to now, the enabled flag 0.
    void Reset() override;
    void CopyFrom(const CObj& other) override;
    std::string GetDescription() const override;
    // ID, Name, Description, StartDateTime, TargetFile, TargetGUID, Repeat, Status and Note.
    bool Equals(const CDBScheduleObj& other) const;

    void SetStatus(int status);
    std::string GetStatusText() const;
    std::string GetRepeatText() const;
    std::string GetWhenText() const;
    std::string GetDaysOfMonth() const { return m_strDaysOfMonth; }
    // The checks the schedule page runs before saving; the first failure gives its text.
    bool Validate(std::string& error) const;

    // The columns after ID, in the table's order: what the set loads, inserts and updates.
    static std::span<const CDBColumn<CDBScheduleObj>> Columns();

    // Columns, in the table's order (ID is CDBObj::m_nID).
    std::string m_strName;
    std::string m_strDescription;
    time_t m_tStartDateTime = 0;
    std::string m_strTargetFile;
    std::string m_strTargetGUID;
    int m_nRepeat = 0;
    int m_nDaysOfWeek = 0;
    std::string m_strDaysOfMonth;
    int m_nTimer = 0;
    int m_nStatus = 0;
    std::string m_strStatusDescription;
    std::string m_strNote;
    // Not a column: the schedule page's "Enable Schedule" box; rows read from the table have 1.
    int m_nEnabled = 0;
};
