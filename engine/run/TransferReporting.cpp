#include "engine/run/TransferReporting.h"

#include "engine/run/DataFile.h"
#include "engine/run/RunEngine.h"
#include "engine/run/RunState.h"
#include "engine/run/Statistic.h"
#include "engine/run/TransferErrors.h"
#include "model/bus/MsgIds.h"
#include "model/bus/MsgProgress.h"
#include "model/bus/MsgSend.h"
#include "model/bus/ProgressMessages.h"
#include "model/log/LogFile.h"
#include "model/log/LogStatus.h"
#include "platform/text/StrUtil.h"
#include "platform/desktop/UiService.h"

#include <algorithm>
#include <climits>

namespace {

// The smallest work whose progress shows on bar 0: a few pieces of a copy. Quicker work only lets
// the window's events through when it takes long.
constexpr uint64_t kFileProgressFromBytes = uint64_t(16) << 20;

void AppendToLog(const CLogStatus& record)
{
    CLogFile::AppendLine(record.GetLine());
}

// Broadcasts the record, then writes its line to the log. The message carries the record itself,
// so nothing of it is copied for the listeners.
void SendAndLog(std::unique_ptr<CLogStatus> record)
{
    const CLogStatus& sent = *record;
    const CMsgSend send(std::move(record));
    AppendToLog(sent);
}

std::string LocationText(const CDataFile* file)
{
    return file ? file->GetLocationText() : std::string();
}

// Broadcasts and logs a record whose texts are written as they are.
void SendRecord(int code, const std::string& category, const std::string& detail, const std::string& text,
    int hasFile)
{
    auto record = std::make_unique<CLogStatus>();
    record->Compose(code, category, detail, text, hasFile);
    SendAndLog(std::move(record));
}

} // namespace

std::string ExceptionMessageText(const std::exception& error)
{
    return quillon::CutUtf8(error.what() ? error.what() : "", kMaxMessageBytes);
}

void ReportStatus(int code, const std::string& category, const std::string& detail, const std::string& text,
    int hasFile)
{
    // The texts name files and folders, whose names may hold control characters: escaped, so that
    // the log and the windows get one line for the record, whatever the names.
    SendRecord(code, category, quillon::EscapeControls(detail), quillon::EscapeControls(text), hasFile);
}

void ReportStatusOncePerRun(const std::string& key, const std::string& detail, const std::string& text)
{
    if (RunState::NotesGiven.insert(key).second)
        ReportStatus(CLogStatus::kStatus, "Sys", detail, text, 2);
}

void ReportFileStatus(int code, const std::string& detail, const CFtpPath& file)
{
    auto record = std::make_unique<CLogStatus>();
    record->ComposeFile(code, detail, file);
    SendAndLog(std::move(record));
}

void LogTransferStatus(int status, const std::string& source, const std::string& destination,
    const std::string& message)
{
    if (IRunEngine* engine = RunState::BoundEngine)
        engine->WriteLogStatus(status, source, destination, RunState::CurrentAction, message);
}

void ReportFileEvent(int status, const CDataFile* source, const CDataFile* destination, const std::string& message)
{
    if (RunState::BoundEngine)
        LogTransferStatus(status, LocationText(source), LocationText(destination), message);
}

void ReportTransferError(const std::string& detail, int code)
{
    RunState::LastErrorCode = code;
    ++RunState::ErrorCount;
    const std::string text = TransferErrorText(code) + ":  " + detail;
    ReportStatus(CLogStatus::kError, "Sys", "ERROR:", text);
    LogTransferStatus(kRowFail, "", "", text);
}

void ReportErrorWithPaths(const std::string& detail, int code, const std::string& source, const std::string& destination)
{
    ReportTransferError(detail, code);
    LogTransferStatus(kRowFail, source, destination, detail);
}

void ReportFileError(int code, const std::string& detail, const CDataFile* source, const CDataFile* destination)
{
    ReportTransferError(detail, code);
    ReportFileEvent(kRowFail, source, destination, detail);
}

void ReportRunStopped(const CDataFile* source, const CDataFile* destination)
{
    // The program's end stops an engine's run only after it told the engine that it is ending, so
    // a stop found while the engine is ending is the end's, and its launch runs again. Another
    // run's stop is the end's when the stop message said so.
    const IRunEngine* engine = RunState::BoundEngine;
    const bool launchRunsAgain = engine && engine->IsEnding();
    if (!launchRunsAgain && !RunState::StopEndsProgram.load()) {
        ReportFileError(kErrAbortedByUser, "Aborted by user", source, destination);
        return;
    }
    // Counted as the user's stop is, so the run ends at once and does not end Processed.
    RunState::LastErrorCode = kErrAbortedByUser;
    ++RunState::ErrorCount;
    const char* const text = launchRunsAgain ? kRunEndedByProgram : kRunInterrupted;
    ReportStatus(CLogStatus::kError, "Sys", "ERROR:", text);
    ReportFileEvent(kRowFail, source, destination, text);
}

bool RunEndedByProgram()
{
    return RunState::LastErrorCode == kErrAbortedByUser && RunState::StopEndsProgram.load();
}

void ReportTransferException(const std::exception& error, const CStatistic* reporter)
{
    ReportTransferError(ExceptionMessageText(error), kErrException);
    ReportFileEvent(kRowFail, nullptr, nullptr, reporter ? reporter->GetTitle() : std::string());
}

void CountProcessed(const std::string& text)
{
    ++RunState::ProcessedCount;
    ReportStatus(CLogStatus::kOk, "Sys", "+", text);
    LogTransferStatus(kRowOk, text, "", "");
}

void CountProcessedFile(const CDataFile& file)
{
    ++RunState::ProcessedCount;
    ReportFileStatus(CLogStatus::kOk, "+", file.GetLocation());
    LogTransferStatus(kRowOk, file.GetLocationText(), "", "");
}

void CountSkipped(const std::string& text)
{
    ++RunState::SkippedCount;
    ReportStatus(CLogStatus::kExcluded, "Sys", "-", text);
    LogTransferStatus(kRowExcluded, text, "", "");
}

void CountSkippedFile(const CDataFile* file)
{
    CountSkipped(LocationText(file));
}

void WriteRunStatistics()
{
    const std::string line = quillon::StrFormat("Errors: %d, Skipped: %d, Processed: %d, Total: %d",
        RunState::ErrorCount, RunState::SkippedCount, RunState::ProcessedCount,
        RunState::ErrorCount + RunState::SkippedCount + RunState::ProcessedCount);
    // Numbers only, and a line end of its own that ends the run's block of lines.
    SendRecord(CLogStatus::kStatus, "TR:", "", line + "\r\n", 0);
}

bool CanContinueRun()
{
    if (StopsRunAtOnce(RunState::LastErrorCode))
        return false;
    return RunState::ErrorCount <= kMaxRunErrors;
}

bool CanContinueRunOrSayWhy()
{
    if (CanContinueRun())
        return true;
    // The key cannot be one of a note's, which begin with their kind's word.
    if (!StopsRunAtOnce(RunState::LastErrorCode) && RunState::NotesGiven.insert("\n error limit").second) {
        RunState::LastErrorCode = kErrTooManyErrors;
        const std::string text = TransferErrorText(kErrTooManyErrors) + ":  "
            + quillon::StrFormat("%d errors counted, more than %d: the run stops here", RunState::ErrorCount,
                kMaxRunErrors);
        ReportStatus(CLogStatus::kError, "Sys", "ERROR:", text);
        LogTransferStatus(kRowFail, "", "", text);
    }
    return false;
}

void ShowRunProgress()
{
    CMsgProgress{1, PROGRESS_BAR_RUN, PROGRESS_SHOW, 0};
}

void HideRunProgress()
{
    CMsgProgress{0, PROGRESS_BAR_RUN, PROGRESS_HIDE, 0};
}

void SetRunProgress(int position, const std::string& text)
{
    CMsgProgress{PROGRESS_BAR_RUN, position, text};
}

CFileProgress::~CFileProgress()
{
    if (m_bShown)
        CMsgProgress{0, PROGRESS_BAR_FILE, PROGRESS_HIDE, 0};
}

bool CFileProgress::GoOn(uint64_t done)
{
    const auto now = std::chrono::steady_clock::now();
    if (!m_bStarted) {
        m_bStarted = true;
        m_due = now + kFileProgressEvery;
    } else if (now >= m_due) {
        if (m_size >= kFileProgressFromBytes) {
            if (!m_bShown) {
                m_bShown = true;
                // Bar values are ints: a file of 2 GiB or more is counted in larger units.
                while ((m_size >> m_shift) > uint64_t(INT_MAX))
                    ++m_shift;
                CMsgProgress{0, PROGRESS_BAR_FILE, PROGRESS_RANGE, static_cast<int>(m_size >> m_shift)};
                ShowFileProgress();
            }
            SetFileProgress(static_cast<int>(std::min(done, m_size) >> m_shift), "");
        }
        // The windows that show the bar let their events through as it moves; a run shown by none
        // still has them handled here.
        quillon::Ui().PumpMessages();
        m_due = std::chrono::steady_clock::now() + kFileProgressEvery;
    }
    return !RunState::StopRequested.load();
}
