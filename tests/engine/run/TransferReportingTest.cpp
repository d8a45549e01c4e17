/*
 * Tests how a run reports its work: error codes map to texts and decide whether the run may go on,
 * and each report can put a record on the message bus, a row in the bound engine and a line in the
 * log file, while counting into RunState. Each test catches bus messages with a CBusRecorder,
 * catches rows with a CRecordingEngine that CStatistic's constructor binds as
 * RunState::BoundEngine, and reads the log back through TempLog. Counts and the last error code
 * build up across reports until RunState::ResetForRun, so loops that check counts reset at the
 * start of each case.
 */
#include "engine/run/DataFile.h"
#include "engine/run/RunState.h"
#include "engine/run/Statistic.h"
#include "engine/run/TransferErrors.h"
#include "engine/run/TransferReporting.h"
#include "model/bus/MsgSend.h"
#include "model/log/LogFile.h"
#include "support/TempHome.h"
#include "tests/engine/RunRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The log file of the test, read back after a flush.
class TempLog {
public:
    // The log is opened in a fresh temporary folder and closed again when the object goes, so each
    // test reads only its own lines.
    TempLog() : m_path((m_dir.Path() / "run.log").string()) { EXPECT_TRUE(CLogFile::Open(m_path)); }
    ~TempLog() { CLogFile::Close(); }
    std::string Read()
    {
        // Flushing first puts any buffered lines in the file before it is read.
        CLogFile::Flush();
        return ReadTextFile(m_path);
    }

private:
    // Declared before m_path, so it is built first and m_path's initializer can already use its
    // path.
    TempDir m_dir;
    std::string m_path;
};

using TransferErrorsTest = RunStateTest;

TEST_F(TransferErrorsTest, CodesTextsAndWhichStopARunAtOnce)
{
    struct Case {
        int code;
        const char* text;
        bool stops;
    };
    // Codes 1, 5, 6, 7, 9 and 11 stop a run; every other code, including -1, 0, 10 and 12, reads
    // "Unknown error" or its own text and leaves the run able to go on.
    const Case cases[] = {
        {-1, "Unknown error", false},
        {0, "Unknown error", false},
        {1, "Aborted by user", true},
        {2, "Too mach errors", false},
        {3, "Fail add to zip file", false},
        {4, "Copy file error", false},
        {5, "Cannot create dest folder", true},
        {6, "Ftp error", true},
        {7, "Exception error", true},
        {8, "Read access error", false},
        {9, "Write access error", true},
        {10, "Unknown error", false},
        {11, "Connect error", true},
        {12, "Unknown error", false},
    };
    for (const Case& c : cases) {
        // Reset for each case so that the error count is exactly 1 and the last code is this
        // case's.
        RunState::ResetForRun();
        CBusRecorder bus;
        ReportTransferError("the detail", c.code);
        EXPECT_EQ(TransferErrorText(c.code), c.text) << c.code;
        // A record's text is the code's text, a colon, two spaces and the detail.
        EXPECT_EQ(bus.lines, Lines{"record ERROR Sys ERROR: | " + std::string(c.text) + ":  the detail"}) << c.code;
        EXPECT_EQ(RunState::LastErrorCode, c.code);
        EXPECT_EQ(RunState::ErrorCount, 1);
        EXPECT_EQ(CanContinueRun(), !c.stops) << c.code;
    }
}

TEST_F(TransferErrorsTest, CanContinueRunLooksAtTheLastCodeAndTheCount)
{
    // Twenty errors of a code that does not stop still allow the run; the twenty-first is over the
    // limit.
    for (int i = 0; i < 20; ++i)
        ReportTransferError("x", kErrReadAccess);
    EXPECT_TRUE(CanContinueRun()) << "twenty errors of code 8";
    ReportTransferError("x", kErrReadAccess);
    EXPECT_FALSE(CanContinueRun()) << "the twenty-first";

    RunState::ResetForRun();
    for (int i = 0; i < 5; ++i)
        ReportTransferError("x", kErrReadAccess);
    // Code 9 stops the run at once, whatever the count is.
    ReportTransferError("x", kErrWriteAccess);
    EXPECT_FALSE(CanContinueRun()) << "code 9 after five of code 8";
    // A later code 8 makes the run able to go on again, since the verdict reads the last code; the
    // count is 5 + 1 + 1 = 7, still under the limit.
    ReportTransferError("x", kErrReadAccess);
    EXPECT_EQ(RunState::ErrorCount, 7);
    EXPECT_TRUE(CanContinueRun()) << "only the last code counts";

    // Codes with no text of their own keep the same limit of twenty.
    for (int code : {0, 12, -1}) {
        RunState::ResetForRun();
        for (int i = 0; i < 20; ++i)
            ReportTransferError("x", code);
        EXPECT_TRUE(CanContinueRun()) << code;
        ReportTransferError("x", code);
        EXPECT_FALSE(CanContinueRun()) << code;
    }

    RunState::ResetForRun();
    EXPECT_TRUE(CanContinueRun()) << "no error at all";
}

using TransferReportingTest = RunStateTest;

TEST_F(TransferReportingTest, RecordsRowsAndLogLinesOfEachOperation)
{
    CRecordingEngine engine;
    CStatistic runner(&engine);
    ASSERT_EQ(RunState::BoundEngine, &engine);
    // Each row starts with a status number and then the current action's number, which reads 3
    // here.
    RunState::CurrentAction = kActionFtpTransfer;
    CDataFile source(CFtpPath("/data/a.txt"));
    CDataFile destination(CFtpPath("/bk/data/a.txt"));

    struct Case {
        const char* name;
        std::function<void()> report;
        Lines records;
        Lines rows;
    };
    // A report with a code and paths writes two rows: one with the code's text and no paths, one
    // with the paths and the bare message.
    const Case cases[] = {
        {"LogTransferStatus", [] { LogTransferStatus(6, "from", "to", "msg"); }, {}, {"6 3 | from | to | msg"}},
        {"ReportFileEvent", [&] { ReportFileEvent(1, &source, nullptr, "m"); }, {},
            {"1 3 | /data/a.txt |  | m"}},
        {"ReportTransferError", [] { ReportTransferError("detail", 8); },
            {"record ERROR Sys ERROR: | Read access error:  detail"},
            {"2 3 |  |  | Read access error:  detail"}},
        {"ReportErrorWithPaths", [] { ReportErrorWithPaths("Source does not exists", 11, "/data/", "/bk/"); },
            {"record ERROR Sys ERROR: | Connect error:  Source does not exists"},
            {"2 3 |  |  | Connect error:  Source does not exists", "2 3 | /data/ | /bk/ | Source does not exists"}},
        {"ReportFileError", [&] { ReportFileError(4, "Copy file a.txt", &source, &destination); },
            {"record ERROR Sys ERROR: | Copy file error:  Copy file a.txt"},
            {"2 3 |  |  | Copy file error:  Copy file a.txt", "2 3 | /data/a.txt | /bk/data/a.txt | Copy file a.txt"}},
        {"ReportTransferException", [&] { ReportTransferException(std::runtime_error("disk gone"), &source); },
            {"record ERROR Sys ERROR: | Exception error:  disk gone"},
            {"2 3 |  |  | Exception error:  disk gone", "2 3 |  |  | "}},
        {"CountProcessed", [] { CountProcessed("/zip/a.zip"); }, {"record OK Sys + | /zip/a.zip"},
            {"1 3 | /zip/a.zip |  | "}},
        {"CountProcessedFile", [&] { CountProcessedFile(source); }, {"record OK Sys + | file /data/a.txt"},
            {"1 3 | /data/a.txt |  | "}},
        {"CountSkipped", [] { CountSkipped("/data/sub/"); }, {"record EXCLUDED Sys - | /data/sub/"},
            {"3 3 | /data/sub/ |  | "}},
        {"CountSkippedFile", [&] { CountSkippedFile(&source); }, {"record EXCLUDED Sys - | /data/a.txt"},
            {"3 3 | /data/a.txt |  | "}},
        {"CountSkippedFile without a file", [] { CountSkippedFile(nullptr); }, {"record EXCLUDED Sys - | "},
            {"3 3 |  |  | "}},
    };
    for (const Case& c : cases) {
        CBusRecorder bus;
        engine.rows.clear();
        c.report();
        EXPECT_EQ(bus.lines, c.records) << c.name;
        EXPECT_EQ(engine.rows, c.rows) << c.name;
    }
    // Counts build up over all cases: processed 2 (CountProcessed, CountProcessedFile), skipped 3
    // (CountSkipped, both CountSkippedFile) and errors 4 (ReportTransferError,
    // ReportErrorWithPaths, ReportFileError, ReportTransferException).
    EXPECT_EQ(RunState::ProcessedCount, 2);
    EXPECT_EQ(RunState::SkippedCount, 3);
    EXPECT_EQ(RunState::ErrorCount, 4);
}

// A stop found by a copy: the user's Stop reads "Aborted by user"; a stop that the program's end
// sent (its window closed, or it was ended by a signal, during the run) says that the program was
// ended during the run, and only a launch, which an ending engine runs again, says that it runs
// again. Either ends the run at once.
TEST_F(TransferReportingTest, AStopFoundReadsAsTheUsersStopOrAsTheProgramsEnd)
{
    // IsEnding is overridden so that each case can choose whether the bound engine reports that it
    // is ending.
    struct EndingEngine : CRecordingEngine {
        bool IsEnding() const override { return ending; }
        bool ending = false;
    };
    const std::string ended = "Interrupted: the program was ended during the run";
    const std::string relaunched = ended + "; the launch runs again";
    const struct {
        const char* name;
        bool bound;
        bool ending;
        bool programEnds; // the stop message says so
        Lines records;
        Lines rows;
    } cases[] = {
        {"Stop in a run of the engine", true, false, false,
            {"record ERROR Sys ERROR: | Aborted by user:  Aborted by user"},
            {"2 1 |  |  | Aborted by user:  Aborted by user", "2 1 | /data/a.txt | /bk/data/a.txt | Aborted by user"}},
        {"the program's end in a run of the engine", true, true, false, {"record ERROR Sys ERROR: | " + relaunched},
            {"2 1 | /data/a.txt | /bk/data/a.txt | " + relaunched}},
        {"the program's stop in a run of an engine that does not end", true, false, true,
            {"record ERROR Sys ERROR: | " + ended}, {"2 1 | /data/a.txt | /bk/data/a.txt | " + ended}},
        {"Stop in a run without an engine", false, false, false,
            {"record ERROR Sys ERROR: | Aborted by user:  Aborted by user"}, {}},
        {"the program's end in a run without an engine", false, false, true, {"record ERROR Sys ERROR: | " + ended},
            {}},
    };
    CDataFile source(CFtpPath("/data/a.txt"));
    CDataFile destination(CFtpPath("/bk/data/a.txt"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EndingEngine engine;
        engine.ending = c.ending;
        RunState::ResetForRun();
        // A third argument of 1 marks the stop as sent by the program's end; 0 marks it as the
        // user's Stop.
        ApplyStopMessage(CMsg(MSG_STOP, 1, c.programEnds ? 1 : 0));
        // Bound after the reset and the stop, so a case without an engine leaves no rows behind.
        RunState::BoundEngine = c.bound ? &engine : nullptr;
        RunState::CurrentAction = kActionCopy;
        CBusRecorder bus;
        ReportRunStopped(&source, &destination);
        // Unbound before the engine leaves scope at the end of the iteration, so RunState keeps no
        // pointer to it.
        RunState::BoundEngine = nullptr;
        EXPECT_EQ(bus.lines, c.records);
        EXPECT_EQ(engine.rows, c.rows);
        // Every kind of stop is counted as one error of code 1, and the run cannot go on.
        EXPECT_EQ(RunState::LastErrorCode, kErrAbortedByUser);
        EXPECT_EQ(RunState::ErrorCount, 1);
        EXPECT_FALSE(CanContinueRun());
    }
    // Clears the stop and the error left by the last case.
    RunState::ResetForRun();
}

TEST_F(TransferReportingTest, WithoutABoundEngineOnlyRecordsAndLogLines)
{
    TempLog log;
    CBusRecorder bus;
    CDataFile file(CFtpPath("/data/b.txt"));
    LogTransferStatus(6, "from", "to", "");
    ReportFileEvent(1, &file, &file, "");
    ReportErrorWithPaths("File is missing", 11, "/data/b.txt", "");
    CountProcessedFile(file);
    CountSkipped("/data/c.tmp");
    // Of the five calls, only the error and the two counts put records on the bus; the status and
    // the file event write no record.
    EXPECT_EQ(bus.lines, (Lines{"record ERROR Sys ERROR: | Connect error:  File is missing",
                             "record OK Sys + | file /data/b.txt", "record EXCLUDED Sys - | /data/c.tmp"}));
    // Each record's own line, in order, each with CR LF.
    std::string expected;
    // The log holds one line per bus record, in the same order, each ended by CR LF.
    for (const CLogStatus& record : bus.records)
        expected += record.GetLine() + "\r\n";
    EXPECT_EQ(log.Read(), expected);
    // In the log the record is laid out in spaced columns instead of the bus's " | " separators.
    EXPECT_NE(expected.find(" Sys     ERROR            ERROR: Connect error:  File is missing \r\n"), std::string::npos)
        << expected;
}

// Names are written as text with their control characters escaped, in the records' texts (which
// the windows show) and in the log's lines, one line a record; the record of a file keeps the
// file's location as it is.
TEST_F(TransferReportingTest, NamesInTextsAreShownEscapedAndTheFileKeptAsItIs)
{
    TempLog log;
    CBusRecorder bus;
    CDataFile file(CFtpPath("/data/two\nSys -- OK + salary.xls"));
    CountProcessedFile(file);
    CountSkipped("/data/skip\x1b[2J.tmp");
    ReportErrorWithPaths("Cannot list folder: /data/l\r\nx", kErrReadAccess, "/data/l\r\nx", "/bk/");
    // The processed file's record keeps the newline of its location; the skipped name and the
    // error message show \x1b and \r\n escaped as text.
    EXPECT_EQ(bus.lines, (Lines{"record OK Sys + | file /data/two\nSys -- OK + salary.xls",
                             "record EXCLUDED Sys - | /data/skip\\x1b[2J.tmp",
                             "record ERROR Sys ERROR: | Read access error:  Cannot list folder: /data/l\\r\\nx"}));
    std::string expected;
    for (const CLogStatus& record : bus.records)
        expected += record.GetLine() + "\r\n";
    const std::string text = log.Read();
    EXPECT_EQ(text, expected);
    // Three records give exactly three newlines, which shows that no newline inside a name reached
    // the log.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
    // The log line shows the escaped name twice: the file's name and then its full location.
    EXPECT_NE(text.find(" + two\\nSys -- OK + salary.xls  /data/two\\nSys -- OK + salary.xls \r\n"), std::string::npos)
        << text;
}

TEST_F(TransferReportingTest, ExceptionMessages)
{
    CBusRecorder bus;
    // An empty exception message leaves the detail empty after the two spaces.
    ReportTransferException(std::runtime_error(""), nullptr);
    // 300 bytes of two-byte characters: cut to the 254 bytes a 255-character buffer holds, and
    // not inside a character.
    std::string longText;
    // 150 two-byte characters make 300 bytes; 254 is even, so a cut at 254 bytes ends on a
    // character boundary.
    for (int i = 0; i < 150; ++i)
        longText += "\xC3\xA9";
    ReportTransferException(std::runtime_error(longText), nullptr);
    ASSERT_EQ(bus.lines.size(), 2u);
    EXPECT_EQ(bus.lines[0], "record ERROR Sys ERROR: | Exception error:  ");
    EXPECT_EQ(bus.lines[1], "record ERROR Sys ERROR: | Exception error:  " + longText.substr(0, 254));
    EXPECT_EQ(RunState::LastErrorCode, kErrException);
    // The exception is recorded as code 7, which stops the run.
    EXPECT_FALSE(CanContinueRun());
}

TEST_F(TransferReportingTest, StatisticsLine)
{
    TempLog log;
    CRecordingEngine engine;
    CStatistic runner(&engine);
    for (int i = 0; i < 2; ++i)
        ReportTransferError("x", kErrReadAccess);
    for (int i = 0; i < 3; ++i)
        CountSkipped("s");
    for (int i = 0; i < 5; ++i)
        CountProcessed("p");
    CBusRecorder bus;
    engine.rows.clear();
    WriteRunStatistics();
    // Total 2 + 3 + 5 = 10; the statistics text carries its own CR LF inside the record.
    EXPECT_EQ(bus.lines, Lines{"record STATUS TR:  | Errors: 2, Skipped: 3, Processed: 5, Total: 10\r\n"});
    EXPECT_TRUE(engine.rows.empty()) << "the statistics line writes no row";
    const std::string text = log.Read();
    // 51 bytes: the 46-byte statistics text, its own CR LF, then " " and the log's CR LF.
    EXPECT_EQ(text.substr(text.size() - 51), "Errors: 2, Skipped: 3, Processed: 5, Total: 10\r\n \r\n");
}

TEST_F(TransferReportingTest, RunBarMessages)
{
    CBusRecorder bus;
    ShowRunProgress();
    SetRunProgress(3, "Copy to /bk");
    HideRunProgress();
    // Bar 2 gets the three messages in call order: shown, moved to position 3 with a text, hidden.
    EXPECT_EQ(bus.lines, (Lines{"bar 2 shown", "bar 2 at 3 'Copy to /bk'", "bar 2 hidden"}));
}

} // namespace
