#include "model/log/LogStatus.h"

#include "model/log/LogDepth.h"
#include "model/bus/MsgSend.h"
#include "platform/system/Clock.h"
#include "platform/text/StrUtil.h"

#include <cstring>
#include <vector>

namespace {

// Month/day/year with a two-digit year, spelled out: "%c" would follow the process locale, which
// the GUI toolkit changes, and the log must read the same everywhere.
const std::string& FormatRecordTime(time_t when)
{
    // Lines come many to the second (one for each file of a run): the text of the same local time
    // before is kept, by each thread for its own lines.
    thread_local struct tm last {};
    thread_local std::string lastText;
    const struct tm local = quillon::LocalTime(when);
    if (lastText.empty() || local.tm_sec != last.tm_sec || local.tm_min != last.tm_min || local.tm_hour != last.tm_hour
        || local.tm_mday != last.tm_mday || local.tm_mon != last.tm_mon || local.tm_year != last.tm_year) {
        char text[64];
        const size_t length = strftime(text, sizeof text, "%m/%d/%y %H:%M:%S", &local);
        lastText.assign(text, length);
        last = local;
    }
    return lastText;
}

} // namespace

CLogStatus::CLogStatus() : m_tRecordTime(quillon::Now()) {}

CLogStatus::CLogStatus(const CLogStatus& other) : CObj()
{
    CLogStatus::CopyFrom(other);
}

CLogStatus& CLogStatus::operator=(const CLogStatus& other)
{
    CopyFrom(other);
    return *this;
}

CObj* CLogStatus::CreateNew() const
{
    return new CLogStatus();
}

void CLogStatus::Reset()
{
    CObj::Reset();
    m_tRecordTime = 0;
    m_strTimeText.clear();
    m_nStatusCode = 0;
    m_strStatusName.clear();
    m_strCategory.clear();
    m_strDetail.clear();
    m_nHasFile = 0;
    m_file.Reset();
    m_strMessage.clear();
    m_strLine.clear();
}

void CLogStatus::CopyFrom(const CObj& other)
{
    if (&other == this)
        return;
    CObj::CopyFrom(other);
    const CLogStatus* status = dynamic_cast<const CLogStatus*>(&other);
    if (!status)
        return;
    m_tRecordTime = status->m_tRecordTime;
    m_strTimeText = status->m_strTimeText;
    m_nStatusCode = status->m_nStatusCode;
    m_strStatusName = status->m_strStatusName;
    m_strCategory = status->m_strCategory;
    m_strDetail = status->m_strDetail;
    m_nHasFile = status->m_nHasFile;
    m_file.CopyFrom(status->m_file);
    m_strMessage = status->m_strMessage;
    m_strLine = status->m_strLine;
}

std::string CLogStatus::GetStatusName(int code)
{
    static const char* const names[] = {"None", "RunJob", "EndJob", "Begin", "End", "Start",
        "Done", "OK", "Excluded", "Source", "Destination", "Error", "Status", "Sync"};
    if (code < 0 || code >= static_cast<int>(sizeof names / sizeof names[0]))
        return "(int-ERROR)";
    return names[code];
}

namespace {

// The upper-cased names, made once: a record is set for every file of a run. The one after the
// last code is the name of every unknown code.
const std::string& UpperStatusName(int code)
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> upper;
        for (int known = 0; known <= CLogStatus::kSync; ++known)
            upper.push_back(quillon::ToUpperAscii(CLogStatus::GetStatusName(known)));
        upper.push_back(quillon::ToUpperAscii(CLogStatus::GetStatusName(-1)));
        return upper;
    }();
    return names[code >= 0 && code <= CLogStatus::kSync ? size_t(code) : names.size() - 1];
}

} // namespace

void CLogStatus::Set(int code, const std::string& category, const std::string& detail, int hasFile)
{
    m_nStatusCode = code;
    m_strCategory = category;
    m_strDetail = detail;
    m_nHasFile = hasFile;
    m_tRecordTime = quillon::Now();
    m_strTimeText = FormatRecordTime(m_tRecordTime);
    m_strStatusName = UpperStatusName(code);
}

void CLogStatus::Report(int code, const std::string& category, const std::string& detail,
    const std::string& text, int hasFile)
{
    Compose(code, category, detail, text, hasFile);
    Send();
}

void CLogStatus::ReportFile(int code, const std::string& detail, const CFtpPath& file)
{
    ComposeFile(code, detail, file);
    Send();
}

void CLogStatus::Compose(int code, const std::string& category, const std::string& detail,
    const std::string& text, int hasFile)
{
    Set(code, category, detail, hasFile);
    m_strMessage = text;
    FormatLine();
}

void CLogStatus::ComposeFile(int code, const std::string& detail, const CFtpPath& file)
{
    Set(code, "Sys", detail, 1);
    m_file.CopyFrom(file);
    FormatLine();
}

namespace {

// What "%-<width>s" makes of the text: up to its first NUL, padded with spaces to the width.
void AppendPadded(std::string& line, const std::string& text, size_t width)
{
    const char* const start = text.c_str();
    const size_t length = std::strlen(start);
    line.append(start, length);
    if (length < width)
        line.append(width - length, ' ');
}

// The file's name or path as "%-<width>s" prints it, its control characters shown escaped: a name
// may hold any byte but "/", and one with a line break would otherwise write a line of its own.
void AppendNamePadded(std::string& line, const std::string& name, size_t width)
{
    const size_t start = line.size();
    quillon::AppendEscapedControls(line, name);
    const size_t length = line.size() - start;
    if (length < width)
        line.append(width - length, ' ');
}

} // namespace

void CLogStatus::FormatLine()
{
    // "<time> <category, 6 wide> <indent> <status, 16 wide> <detail> <tail> ", the tail being
    // "<name, 24 wide>  <path>" for a file and the message otherwise. Built by hand: a line is
    // written for every file of a run. A run's reports escape the names in their texts
    // themselves; the file of a record stays as it is for the listeners and is escaped here.
    const int depth = GetLogDepth();
    std::string line;
    line.reserve(128 + m_strTimeText.size() + m_strDetail.size() + m_file.GetPath().size() + m_strMessage.size());
    AppendPadded(line, m_strTimeText, 0);
    line += ' ';
    AppendPadded(line, m_strCategory, 6);
    line += ' ';
    line.append(depth > 0 ? static_cast<size_t>(depth) : 0u, '-');
    line += ' ';
    AppendPadded(line, m_strStatusName, 16);
    line += ' ';
    AppendPadded(line, m_strDetail, 0);
    line += ' ';
    if (m_nHasFile == 1) {
        AppendNamePadded(line, m_file.GetFileName(true), 24);
        line += "  ";
        AppendNamePadded(line, m_file.GetPath(), 0);
    } else {
        AppendPadded(line, m_strMessage, 0);
    }
    line += ' ';
    m_strLine = std::move(line);
}

void CLogStatus::Send() const
{
    CMsgSend send(*this);
}
