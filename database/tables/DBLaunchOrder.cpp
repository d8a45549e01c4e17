/*
 * Holds one LaunchOrder row: its fields, reset, copying and comparison, the status and date texts
 * used in its description, and the column table through which the row set maps each member to its
 * column.
 */
#include "database/tables/DBLaunchOrder.h"

#include "database/sqlite/SqlText.h"

namespace {

std::string DateText(time_t when)
{
    // The time 0 marks an unset date and is shown as "NULL". Other dates are shown to the minute
    // only.
    return when != 0 ? FormatLocalTime(when, "%m/%d/%Y %H:%M") : "NULL";
}

} // namespace

CDBLaunchOrder::CDBLaunchOrder()
{
    // Construction goes through Reset, so a new row and a reset one start from the same state, the
    // base fields included.
    Reset();
}

CDBLaunchOrder::CDBLaunchOrder(const CDBLaunchOrder& other) = default;

CDBLaunchOrder::~CDBLaunchOrder() = default;

CDBLaunchOrder* CDBLaunchOrder::CreateNew() const
{
    return new CDBLaunchOrder();
}

void CDBLaunchOrder::Reset()
{
    CDBObj::Reset();
    m_nID_Schedule = 0;
    m_tDateScheduled = 0;
    m_tDatePerformed = 0;
    m_nStatus = 0;
    m_strStatusDescription.clear();
    m_strNote.clear();
}

void CDBLaunchOrder::CopyFrom(const CObj& other)
{
    if (&other == this)
        return;
    // For another CDBLaunchOrder the defaulted assignment copies every member. Any other CObj
    // gives only what CDBObj::CopyFrom copies.
    if (const auto* row = dynamic_cast<const CDBLaunchOrder*>(&other))
        *this = *row;
    else
        CDBObj::CopyFrom(other);
}

bool CDBLaunchOrder::Equals(const CDBLaunchOrder& other) const
{
    // ID and all six columns take part.
    return m_nID == other.m_nID && m_nID_Schedule == other.m_nID_Schedule &&
           m_tDateScheduled == other.m_tDateScheduled &&
           m_tDatePerformed == other.m_tDatePerformed && m_nStatus == other.m_nStatus &&
           m_strStatusDescription == other.m_strStatusDescription && m_strNote == other.m_strNote;
}

void CDBLaunchOrder::SetStatus(int status, const char* detail)
{
    m_nStatus = status;
    // The text always comes from the new code, so an unknown code such as 2 gives "ERROR". The
    // detail is appended with no separator: StatusFail with ": timeout" gives "FAIL: timeout".
    m_strStatusDescription = GetStatusText();
    if (detail)
        m_strStatusDescription += detail;
}

std::string CDBLaunchOrder::GetStatusText() const
{
    switch (m_nStatus) {
    case StatusPending: return "Pending";
    case StatusProcessed: return "Processed";
    case StatusFail: return "FAIL";
    default: return "ERROR";
    }
}

std::string CDBLaunchOrder::GetDateScheduledText() const
{
    return DateText(m_tDateScheduled);
}

std::string CDBLaunchOrder::GetDatePerformedText() const
{
    return DateText(m_tDatePerformed);
}

std::string CDBLaunchOrder::GetDescription() const
{
    // A row with no performed date gives "Scheduled:....<date>\r\nPerformed:....NULL\r\n".
    return "Scheduled:...." + GetDateScheduledText() + "\r\nPerformed:...." +
           GetDatePerformedText() + "\r\n";
}

std::span<const CDBColumn<CDBLaunchOrder>> CDBLaunchOrder::Columns()
{
    // Built once and shared by every row. The order must follow the table's columns after ID,
    // because the set loads, inserts and updates by it.
    static const CDBColumn<CDBLaunchOrder> columns[] = {
        {"ID_Schedule", &CDBLaunchOrder::m_nID_Schedule},
        {"DateScheduled", &CDBLaunchOrder::m_tDateScheduled},
        {"DatePerformed", &CDBLaunchOrder::m_tDatePerformed},
        {"Status", &CDBLaunchOrder::m_nStatus},
        {"StatusDescription", &CDBLaunchOrder::m_strStatusDescription},
        {"Note", &CDBLaunchOrder::m_strNote},
    };
    return columns;
}
