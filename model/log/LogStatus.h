#pragma once
// One status record of a run or an FTP connection (a step begins or ends, a file is copied, an
// error happens), formatted into one log line and broadcast on the message bus.

#include "model/location/FilePath.h"
#include "model/core/Obj.h"

#include <ctime>
#include <string>

class CLogStatus : public CObj {
public:
    // The status codes; any other code is named "(int-ERROR)".
    enum {
        kNone = 0, kRunJob, kEndJob, kBegin, kEnd, kStart, kDone, kOk, kExcluded, kSource,
        kDestination, kError, kStatus, kSync
    };

    CLogStatus();
    CLogStatus(const CLogStatus& other);
    CLogStatus& operator=(const CLogStatus& other);
    ~CLogStatus() override = default;

    CObj* CreateNew() const override;
    void Reset() override;
    void CopyFrom(const CObj& other) override;

    // The name of a status code as the table gives it ("RunJob"), "(int-ERROR)" for others.
    static std::string GetStatusName(int code);

    // Stores code, category, detail and the has-file flag, stamps the record with the current
    // local time and looks up the (upper-cased) status name.
    void Set(int code, const std::string& category, const std::string& detail, int hasFile);
    // Set, the message text, FormatLine and Send. The file member is left as it was.
    void Report(int code, const std::string& category, const std::string& detail,
        const std::string& text, int hasFile);
    // Set with category "Sys" and the has-file flag 1, a copy of the file, FormatLine and Send.
    void ReportFile(int code, const std::string& detail, const CFtpPath& file);
    // Report and ReportFile without the Send: the record as they broadcast it.
    void Compose(int code, const std::string& category, const std::string& detail,
        const std::string& text, int hasFile);
    void ComposeFile(int code, const std::string& detail, const CFtpPath& file);
    // Builds the line from the fields and the current log depth.
    void FormatLine();
    // Broadcasts message 13 with a copy of this record.
    void Send() const;
    const std::string& GetLine() const { return m_strLine; }

    time_t GetRecordTime() const { return m_tRecordTime; }
    const std::string& GetTimeText() const { return m_strTimeText; }
    int GetStatusCode() const { return m_nStatusCode; }
    const std::string& GetStatusName() const { return m_strStatusName; }
    const std::string& GetCategory() const { return m_strCategory; }
    const std::string& GetDetail() const { return m_strDetail; }
    int GetHasFile() const { return m_nHasFile; }
    const CFtpPath& GetFile() const { return m_file; }
    const std::string& GetMessageText() const { return m_strMessage; }
    void SetMessageText(const std::string& text) { m_strMessage = text; }

private:
    time_t m_tRecordTime = 0;
    std::string m_strTimeText;
    int m_nStatusCode = 0;
    std::string m_strStatusName;
    std::string m_strCategory;
    std::string m_strDetail;
    int m_nHasFile = 0;
    CFtpPath m_file;
    std::string m_strMessage;
    std::string m_strLine;
};
