/*
 * Holds one LogStatus row of a transfer order's run log. Besides reset, copy and comparison, it
 * turns its status and action codes into texts and renders itself as one aligned line. The width
 * it pads to is not stored in the table: the log set sets it on each row before asking for that
 * row's description.
 */
#include "database/tables/DBLogStatus.h"

#include "database/sqlite/SqlText.h"
#include "platform/text/StrUtil.h"

CDBLogStatus::CDBLogStatus()
{
    Reset();
}

CDBLogStatus::CDBLogStatus(const CDBLogStatus& other) = default;

CDBLogStatus::~CDBLogStatus() = default;

CDBLogStatus* CDBLogStatus::CreateNew() const
{
    return new CDBLogStatus();
}

void CDBLogStatus::Reset()
{
    CDBObj::Reset();
    m_nID_TransOrder = 0;
    m_tDate = 0;
    m_nPhase = 0;
    m_strService.clear();
    m_nAction = 0;
    m_strActionDescription.clear();
    m_strFromURL.clear();
    m_strToURL.clear();
    m_nStatus = 0;
    m_strStatusDescription.clear();
    m_strNote.clear();
    // The fill width returns to 0, so a reset row has no dot padding until a set gives it a width
    // again.
    m_nFillWidth = 0;
}

void CDBLogStatus::CopyFrom(const CObj& other)
{
    if (&other == this)
        return;
    if (const auto* row = dynamic_cast<const CDBLogStatus*>(&other))
        *this = *row;
    else
        CDBObj::CopyFrom(other);
}

bool CDBLogStatus::Equals(const CDBLogStatus& other) const
{
    // The fill width is not compared either, so two rows that differ only in padding are equal.
    return m_nID == other.m_nID && m_nID_TransOrder == other.m_nID_TransOrder &&
           m_tDate == other.m_tDate && m_nPhase == other.m_nPhase &&
           m_strService == other.m_strService && m_nAction == other.m_nAction &&
           m_strFromURL == other.m_strFromURL && m_strToURL == other.m_strToURL &&
           m_nStatus == other.m_nStatus && m_strStatusDescription == other.m_strStatusDescription &&
           m_strNote == other.m_strNote;
}

void CDBLogStatus::SetStatus(int status)
{
    // Indexed by the status code: 0 is "UNK", 1 "OK", through 10 "Sync".
    static const char* const kTexts[] = {"UNK",         "OK",        "FAIL",     "EXCLUDED",
                                         "Begin Job",   "End Job",   "Begin Trans",
                                         "End Trans",   "Start Op",  "End Op",   "Sync"};
    m_nStatus = status;
    const int count = static_cast<int>(sizeof(kTexts) / sizeof(kTexts[0]));
    // The table holds eleven texts, so any code outside 0..10, such as -1 or 11, gives "ERROR".
    m_strStatusDescription = (status >= 0 && status < count) ? kTexts[status] : "ERROR";
}

std::string CDBLogStatus::GetActionText() const
{
    // Only codes 0 to 4 have a name; every other code shows as "ERROR", both here and in the
    // ActionDescription column.
    switch (m_nAction) {
    case 0: return "None";
    case 1: return "Copy";
    case 2: return "ToZip";
    case 3: return "Ftp Transfer";
    case 4: return "Delete";
    default: return "ERROR";
    }
}

std::string CDBLogStatus::GetDescription() const
{
    std::string source = m_strFromURL;
    // Padding and the arrow appear only when a width is set and there is a destination. A row
    // without a destination shows its source as it is.
    if (m_nFillWidth > 0 && !m_strToURL.empty()) {
        // The difference is taken as a signed value, so a source longer than the width gets no
        // dots instead of wrapping. For example, with width 12 and source "a.txt" (5), 7 dots come
        // before "->".
        const long dots = static_cast<long>(m_nFillWidth) - static_cast<long>(m_strFromURL.size());
        if (dots > 0)
            source.append(static_cast<size_t>(dots), '.');
        source += "->";
    }
    // %5s and %8s right-align the action and status texts to at least 5 and 8 columns; longer
    // texts such as "Ftp Transfer" widen the line. The date carries seconds and is empty when it
    // cannot be broken down.
    return quillon::StrFormat("%s %5s %8s  %s %s",
                              FormatLocalTime(m_tDate, "%m/%d/%Y %H:%M:%S").c_str(),
                              GetActionText().c_str(), m_strStatusDescription.c_str(),
                              source.c_str(), m_strToURL.c_str());
}

std::span<const CDBColumn<CDBLogStatus>> CDBLogStatus::Columns()
{
    // Order follows the table's columns after ID, because the set loads, inserts and updates by
    // it.
    static const CDBColumn<CDBLogStatus> columns[] = {
        {"ID_TransOrder", &CDBLogStatus::m_nID_TransOrder},
        {"Date", &CDBLogStatus::m_tDate},
        {"Phase", &CDBLogStatus::m_nPhase},
        {"Service", &CDBLogStatus::m_strService},
        {"Action", &CDBLogStatus::m_nAction},
        // Always the text of the row's Action, whatever the member holds.
        {"ActionDescription", &CDBLogStatus::m_strActionDescription,
         [](const CDBLogStatus& row) { return row.GetActionText(); }},
        {"FromURL", &CDBLogStatus::m_strFromURL},
        {"ToURL", &CDBLogStatus::m_strToURL},
        {"Status", &CDBLogStatus::m_nStatus},
        {"StatusDescription", &CDBLogStatus::m_strStatusDescription},
        {"Note", &CDBLogStatus::m_strNote},
    };
    return columns;
}
