#pragma once
// One row of the LaunchOrder table: one launch of a schedule, when it was due, when it was
// carried out and how it ended.

#include "database/sqlite/DBColumn.h"
#include "database/sqlite/DBObj.h"

#include <ctime>
#include <span>
#include <string>

class CDBLaunchOrder : public CDBObj {
public:
    enum { StatusPending = 1, StatusProcessed = 3, StatusFail = 4 };

    CDBLaunchOrder();
    CDBLaunchOrder(const CDBLaunchOrder& other);
    CDBLaunchOrder& operator=(const CDBLaunchOrder& other) = default;
    ~CDBLaunchOrder() override;

    CDBLaunchOrder* CreateNew() const override;
    void Reset() override;
    void CopyFrom(const CObj& other) override;
    std::string GetDescription() const override;
    bool Equals(const CDBLaunchOrder& other) const;

    // The status and its text, followed directly by the detail when one is given.
    void SetStatus(int status, const char* detail = nullptr);
    std::string GetStatusText() const;
    // "%m/%d/%Y %H:%M" in local time, or "NULL" for the time 0.
    std::string GetDateScheduledText() const;
    std::string GetDatePerformedText() const;

    // The columns after ID, in the table's order: what the set loads, inserts and updates.
    static std::span<const CDBColumn<CDBLaunchOrder>> Columns();

    // Columns, in the table's order (ID is CDBObj::m_nID).
    int m_nID_Schedule = 0;
    time_t m_tDateScheduled = 0;
    time_t m_tDatePerformed = 0;
    int m_nStatus = 0;
    std::string m_strStatusDescription;
    std::string m_strNote;
};
