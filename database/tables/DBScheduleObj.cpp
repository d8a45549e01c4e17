/*
 * Holds one Schedule row: when a job runs unattended and what it runs. It turns the repeat and
 * status codes into texts for the description, and Validate checks the fields that depend on the
 * repeat kind before saving. The column table maps the members to the table. The enabled flag is
 * no column; it is set by the schedule set when it loads rows.
 */
#include "database/tables/DBScheduleObj.h"

#include "database/sqlite/SqlText.h"
#include "model/core/TextUtils.h"
#include "model/schedule/Month.h"
#include "platform/system/Clock.h"
#include "platform/text/StrUtil.h"

using quillon::StrFormat;

CDBScheduleObj::CDBScheduleObj()
{
    Reset();
}

CDBScheduleObj::CDBScheduleObj(const CDBScheduleObj& other) = default;

CDBScheduleObj::~CDBScheduleObj() = default;

CDBScheduleObj* CDBScheduleObj::CreateNew() const
{
    return new CDBScheduleObj();
}

void CDBScheduleObj::Reset()
{
    CDBObj::Reset();
    m_strName.clear();
    m_strDescription.clear();
    // The start time becomes now rather than 0, so the When text of a fresh Once or periodic
    // schedule shows a time instead of "NULL".
    m_tStartDateTime = quillon::Now();
    m_strTargetFile.clear();
    m_strTargetGUID.clear();
    m_nRepeat = 0;
    m_nDaysOfWeek = 0;
    m_strDaysOfMonth.clear();
    m_nTimer = 0;
    m_nStatus = 0;
    m_strStatusDescription.clear();
    m_strNote.clear();
    m_nEnabled = 0;
}

void CDBScheduleObj::CopyFrom(const CObj& other)
{
    if (&other == this)
        return;
    if (const auto* row = dynamic_cast<const CDBScheduleObj*>(&other))
        *this = *row;
    else
        CDBObj::CopyFrom(other);
}

bool CDBScheduleObj::Equals(const CDBScheduleObj& other) const
{
    // DaysOfWeek, DaysOfMonth, Timer, StatusDescription and the enabled flag are left out of the
    // comparison.
    return m_nID == other.m_nID && m_strName == other.m_strName &&
           m_strDescription == other.m_strDescription &&
           m_tStartDateTime == other.m_tStartDateTime &&
           m_strTargetFile == other.m_strTargetFile && m_strTargetGUID == other.m_strTargetGUID &&
           m_nRepeat == other.m_nRepeat && m_nStatus == other.m_nStatus &&
           m_strNote == other.m_strNote;
}

void CDBScheduleObj::SetStatus(int status)
{
    m_nStatus = status;
    // The description is always derived from the code, so an unknown code stores "ERROR".
    m_strStatusDescription = GetStatusText();
}

std::string CDBScheduleObj::GetStatusText() const
{
    switch (m_nStatus) {
    case StatusNew: return "New";
    case StatusDeleted: return "Deleted";
    case StatusModified: return "Modifyed";
    default: return "ERROR";
    }
}

std::string CDBScheduleObj::GetRepeatText() const
{
    switch (m_nRepeat) {
    case RepeatNone: return "None";
    case RepeatOnce: return "Once";
    case RepeatDaily: return "Daily";
    case RepeatWeekly: return "Weekly";
    case RepeatMonthly: return "Monthly";
    case RepeatTimer: return "Timer";
    case RepeatManually: return "Manually";
    default: return "ERROR";
    }
}

std::string CDBScheduleObj::GetWhenText() const
{
    // The repeat kind decides the form. Once shows date and time. The periodic kinds show only the
    // time of day, since the date part recurs. Timer shows its minutes. A start time of 0 gives
    // "NULL".
    switch (m_nRepeat) {
    case RepeatNone:
        return "None";
    case RepeatOnce:
        return m_tStartDateTime != 0 ? FormatLocalTime(m_tStartDateTime, "%m/%d/%Y %H:%M")
                                     : "NULL";
    case RepeatDaily:
    case RepeatWeekly:
    case RepeatMonthly:
        return m_tStartDateTime != 0 ? FormatLocalTime(m_tStartDateTime, "%H:%M") : "NULL";
    case RepeatTimer:
        return StrFormat("%d minutes", m_nTimer);
    case RepeatManually:
        return "Not supported";
    default:
        return "NULL";
    }
}

std::string CDBScheduleObj::GetDescription() const
{
    // A daily schedule at 08:30 gives
    // "Schedule:\r\nRepeat:.......Daily\r\nWhen?.........08:30\r\n".
    return "Schedule:\r\nRepeat:......." + GetRepeatText() + "\r\nWhen?........." + GetWhenText() +
           "\r\n";
}

bool CDBScheduleObj::Validate(std::string& error) const
{
    // A name of only white space counts as missing.
    if (TrimCopy(m_strName).empty()) {
        error = "Name is missing";
        return false;
    }
    // The accepted range is 0 to 5, so RepeatManually (6) fails here as a wrong type.
    if (m_nRepeat < RepeatNone || m_nRepeat > RepeatTimer) {
        error = "Wrong Schedule Type";
        return false;
    }
    switch (m_nRepeat) {
    case RepeatWeekly:
        // Only the low seven bits count, one per weekday, so a mask with only higher bits set
        // counts as no day selected.
        if ((m_nDaysOfWeek & 0x7f) == 0) {
            error = "Week selection is missing";
            return false;
        }
        break;
    case RepeatMonthly: {
        const std::string days = TrimCopy(m_strDaysOfMonth);
        // After trimming, a list with no character other than a space is rejected before any token
        // is read.
        if (days.find_first_not_of(' ') == std::string::npos) {
            error = "Wrong monnth format";
            return false;
        }
        // The due test splits the list at white space too, so "1 5" is the 1st and the 5th; the
        // check splits the same way, or it would accept a list that runs on other days than it
        // shows.
        for (const std::string& token : CMonth::SplitDayList(days)) {
            const int value = quillon::AtoiAscii(token);
            // A token must be digits only and lie between 1 and 31, so "0", "32" and "5a" each
            // fail; the value from AtoiAscii counts only once the digit test passes.
            if (!ConsistsOf(token, "0123456789") || value < 1 || value > 31) {
                error = "Wrong monnth format: '" + token + "'";
                return false;
            }
        }
        break;
    }
    case RepeatTimer:
        // 30 minutes itself passes; 29 fails.
        if (m_nTimer < 30) {
            error = "Wrong Timer format, Timer value must be more than 30 minutes";
            return false;
        }
        break;
    default:
        break;
    }
    return true;
}

std::span<const CDBColumn<CDBScheduleObj>> CDBScheduleObj::Columns()
{
    // ID is not in the list, and neither is the enabled flag, which has no column.
    static const CDBColumn<CDBScheduleObj> columns[] = {
        {"Name", &CDBScheduleObj::m_strName},
        {"Description", &CDBScheduleObj::m_strDescription},
        {"StartDateTime", &CDBScheduleObj::m_tStartDateTime},
        {"TargetFile", &CDBScheduleObj::m_strTargetFile},
        {"TargetGUID", &CDBScheduleObj::m_strTargetGUID},
        {"Repeat", &CDBScheduleObj::m_nRepeat},
        {"DaysOfWeek", &CDBScheduleObj::m_nDaysOfWeek},
        {"DaysOfMonth", &CDBScheduleObj::m_strDaysOfMonth},
        {"Timer", &CDBScheduleObj::m_nTimer},
        {"Status", &CDBScheduleObj::m_nStatus},
        {"StatusDescription", &CDBScheduleObj::m_strStatusDescription},
        {"Note", &CDBScheduleObj::m_strNote},
    };
    return columns;
}
