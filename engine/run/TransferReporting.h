#pragma once
// The reporting operations of a transfer run. Each event becomes a status record (broadcast as
// message 13 and appended to the log) and, while an engine is bound to the run, a LogStatus row.
// They run on the thread of the run.

#include "platform/files/CopyWatch.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

class CDataFile;
class CFtpPath;
class CStatistic;

// The longest message text the reports carry: the fixed buffers of 255 characters that held them.
constexpr size_t kMaxMessageBytes = 254;
// An exception's message cut to kMaxMessageBytes, never inside a UTF-8 sequence.
std::string ExceptionMessageText(const std::exception& error);

// A status record with a text, broadcast, and its line with "\r\n" appended to the log. hasFile is
// the record's has-file flag (1 would print a file instead of the text). Control characters in the
// detail and the text (the names of files and folders) are shown escaped.
void ReportStatus(int code, const std::string& category, const std::string& detail, const std::string& text,
    int hasFile = 0);
// A status record of category "Sys" told once in a run for each key (what a run meets at every
// file of one destination is told at the first); later ones of the same key are left out.
void ReportStatusOncePerRun(const std::string& key, const std::string& detail, const std::string& text);
// The same for a record about a file (category "Sys").
void ReportFileStatus(int code, const std::string& detail, const CFtpPath& file);

// A LogStatus row with the running step's action, when an engine is bound; otherwise nothing.
void LogTransferStatus(int status, const std::string& source, const std::string& destination,
    const std::string& message);
// LogTransferStatus with the location texts of the files (empty for a missing one).
void ReportFileEvent(int status, const CDataFile* source, const CDataFile* destination, const std::string& message);

// Counts an error: the last code becomes code, the error count grows, and the code's text with
// ":  " and the detail is reported as an error record and a FAIL row.
void ReportTransferError(const std::string& detail, int code);
// ReportTransferError, then a FAIL row with the two texts and the detail.
void ReportErrorWithPaths(const std::string& detail, int code, const std::string& source, const std::string& destination);
// ReportTransferError, then a FAIL row with the two files and the detail.
void ReportFileError(int code, const std::string& detail, const CDataFile* source, const CDataFile* destination);
// A stop found by a copy, which ends the run at once (code 1). The user's Stop reports "Aborted by
// user" as ReportFileError does. A stop the program's end made reports kRunInterrupted in the
// error record and a FAIL row with the two files; when it stopped an engine run, the launch runs
// again, and they say so in kRunEndedByProgram.
void ReportRunStopped(const CDataFile* source, const CDataFile* destination);
// What a run says of itself when the program's end cut it off.
inline constexpr const char kRunInterrupted[] = "Interrupted: the program was ended during the run";
// What a launch's rows say of a run the program's end cut off.
inline constexpr const char kRunEndedByProgram[] =
    "Interrupted: the program was ended during the run; the launch runs again";
// Whether the run that ended last was cut off by the program's end (its stop said so and was
// found), not by the user's Stop.
bool RunEndedByProgram();
// An exception caught at an operation: its message (at most 254 bytes) reported with code 7, then a
// FAIL row with the reporter's title.
void ReportTransferException(const std::exception& error, const CStatistic* reporter);

// A processed step or file: the count grows, an OK record ("+") and an OK row.
void CountProcessed(const std::string& text);
void CountProcessedFile(const CDataFile& file);
// A skipped entry: the count grows, an Excluded record ("-") and an EXCLUDED row.
void CountSkipped(const std::string& text);
void CountSkippedFile(const CDataFile* file);

// The statistics line "Errors: %d, Skipped: %d, Processed: %d, Total: %d" as a status record of
// category "TR:"; no row.
void WriteRunStatistics();
// FALSE when the last error stops a run at once, or more than 20 errors were counted.
bool CanContinueRun();
// CanContinueRun for a loop of the run that stops on FALSE. When it is the count of errors that
// stops the run, an error record and a FAIL row say so once in the run ("Too mach errors", with
// the count), and that is the run's last error; the count stays.
bool CanContinueRunOrSayWhy();

// Bar 2, the operations of the whole run.
void ShowRunProgress();
void HideRunProgress();
void SetRunProgress(int position, const std::string& text);

// How often a long piece of work on the run's thread shows how far it got and lets the window's
// events through: a bar that moves ten times a second, and a Stop heard at once.
inline constexpr std::chrono::milliseconds kFileProgressEvery {100};

// The progress on bar 0 of one long piece of work on the run's thread (one large file's copy, a
// wait for a copy made ahead), told between its pieces. At most every kFileProgressEvery the bar
// shows how far the work got (shown, with its range, the first time) and the window's events are
// let through: that is where a Stop pressed in the window is heard. The stop is looked at after
// them, at every piece. Work that ends before the first report is due sends nothing: a file that
// is copied quickly costs a clock read or two. Work of less than 16 MiB that takes long (a slow
// disk) only lets the window's events through; its bar would say little.
class CFileProgress : public quillon::ICopyWatch {
public:
    // size: the bytes of the whole work.
    explicit CFileProgress(uint64_t size) : m_size(size) {}
    // Hides the bar when it was shown.
    ~CFileProgress() override;
    CFileProgress(const CFileProgress&) = delete;
    CFileProgress& operator=(const CFileProgress&) = delete;
    // done: the bytes so far. FALSE once a stop was asked for.
    bool GoOn(uint64_t done) override;

private:
    uint64_t m_size;
    unsigned m_shift = 0; // bar values are the byte counts shifted right by this
    bool m_bStarted = false;
    bool m_bShown = false;
    std::chrono::steady_clock::time_point m_due;
};
