// The log rows of a scheduled run reach the database in groups: every row lands, in the order the
// run wrote it and with the values it had when it was written; a stopped run keeps what it wrote;
// a group that cannot be written fails the run; and the other program works on the file while a
// run goes on.

#include "EngineFixture.h"
#include "JobFiles.h"
#include "support/FilePermissionsApply.h"
#include "support/FtpServerFixture.h"
#include "support/RecordingUi.h"
#include "support/TempHome.h"
#include "tests/engine/local/FileFixtures.h"
#include "tests/engine/run/RunFixtures.h"
#include "engine/db/LogRowBatch.h"
#include "engine/ftp/CurlFtpTransport.h"
#include "engine/ftp/FtpTransportFactory.h"
#include "engine/run/RunState.h"
#include "platform/text/StrUtil.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;

namespace {

// More files than the largest group holds, so a run writes several.
constexpr int kManyFiles = static_cast<int>(quillon::CLogRowBatch::kMaxGroupRows) + 77;

// Kills and reaps the forked program, unless the test has (pid 0 or less).
struct ChildReaper {
    pid_t pid;
    ~ChildReaper()
    {
        if (pid <= 0)
            return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
};

class LogRowGroupsTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        m_src = m_dir.Path() / "many";
        MakeFiles(m_src, m_files);
        m_usb = m_dir.Path() / "usb";
        fs::create_directories(m_usb);
    }

    std::string Folder(const fs::path& path) const { return path.string() + "/"; }

    static void MakeFiles(const fs::path& folder, int count)
    {
        for (int i = 0; i < count; ++i)
            WriteFile(folder / ("f" + std::to_string(i) + ".txt"), "file " + std::to_string(i) + "\n");
    }

    CDBScheduleObj ScheduleJob(BackupJob& job, const std::string& name = "many")
    {
        CDBScheduleObj row = MakeSchedule(name, CDBScheduleObj::RepeatDaily, Local(2025, 7, 1, 8, 0));
        WriteScheduledJob(job, row, (m_dir.Path() / (name + ".job")).string());
        return AddSchedule(row);
    }

    RawConnection Raw() { return RawConnection(m_path); }

    // The due launches run by a forked program on its own connection, once setup has run in it.
    pid_t RunDueInChild(const std::function<void()>& setup = {})
    {
        const pid_t child = fork();
        if (child != 0)
            return child;
        if (setup)
            setup();
        CSQLiteDatabase db(m_path);
        CVrexEngine engine(&db);
        engine.RunAllDue();
        _exit(0);
    }

    // "Status Action | FromURL | ToURL | StatusDescription | Date" of every log row, in ID order.
    std::vector<std::string> LogRows()
    {
        return Raw().Query("SELECT Status || ' ' || Action || ' | ' || FromURL || ' | ' || ToURL || ' | ' || "
                           "StatusDescription || ' | ' || Date FROM LogStatus ORDER BY ID");
    }

    // The log rows' IDs, in order.
    std::vector<int> LogIDs()
    {
        std::vector<int> ids;
        for (const std::string& id : Raw().Query("SELECT ID FROM LogStatus ORDER BY ID"))
            ids.push_back(std::stoi(id));
        return ids;
    }

    std::string LaunchStatus(int scheduleID)
    {
        return Raw().Scalar("SELECT Status || ' ' || StatusDescription FROM LaunchOrder WHERE ID_Schedule = " +
                            std::to_string(scheduleID));
    }

    quillon::CRecordingUi m_ui;
    int m_files = kManyFiles;
    fs::path m_src;
    fs::path m_usb;
};

// The paths of the files the run reported copied, in the order it reported them.
Lines CopiedInOrder(const CBusRecorder& bus)
{
    Lines paths;
    const std::string copied = "record OK Sys + | file ";
    for (const std::string& line : bus.lines) {
        if (line.rfind(copied, 0) == 0)
            paths.push_back(line.substr(copied.size()));
    }
    return paths;
}

TEST_F(LogRowGroupsTest, ALocalRunWithASkipAndAnErrorWritesEveryRowInOrder)
{
    PinnedClock clock(Local(2025, 7, 9, 12, 0, 0));
    ASSERT_EQ(mkfifo((m_src / "pipe").c_str(), 0600), 0);
    WriteFile(m_src / "secret.txt", "unreadable\n");
    fs::permissions(m_src / "secret.txt", fs::perms::none);
    BackupJob job(Folder(m_src), Folder(m_usb), Folder(m_dir.Path() / "spare"));
    const CDBScheduleObj schedule = ScheduleJob(job);
    ASSERT_TRUE(m_engine.PlanAllSchedules());
    CBusRecorder bus;
    {
        FilePermissionsApply permissions;
        if (!permissions.Holds())
            GTEST_SKIP() << "root's file powers cannot be put aside here";
        ASSERT_TRUE(m_engine.RunAllDue());
    }
    fs::permissions(m_src / "secret.txt", fs::perms::owner_all);

    const std::string at = " | 07/09/2025 12:00:00";
    const Lines copied = CopiedInOrder(bus);
    ASSERT_EQ(copied.size(), static_cast<size_t>(m_files));
    const std::vector<std::string> rows = LogRows();
    // Begin Job, Begin Trans, a row per file copied, the skip, two rows of the error, End Trans,
    // End Job.
    ASSERT_EQ(rows.size(), copied.size() + 7u);
    EXPECT_EQ(rows.front(), "4 0 | Transfer |  | Begin Job" + at);
    EXPECT_EQ(rows[1], "6 0 | Simple copy folder: | " + Folder(m_src) + " | Begin Trans" + at);
    size_t row = 2;
    size_t file = 0;
    int skips = 0;
    int failures = 0;
    for (; row < rows.size() - 2; ++row) {
        if (rows[row].rfind("3 1 | " + (m_src / "pipe").string() + " |  | EXCLUDED", 0) == 0) {
            ++skips;
            continue;
        }
        if (rows[row].rfind("2 1 | ", 0) == 0) {
            EXPECT_NE(rows[row].find("secret.txt"), std::string::npos) << rows[row];
            ++failures;
            continue;
        }
        ASSERT_LT(file, copied.size()) << rows[row];
        EXPECT_EQ(rows[row], "1 1 | " + copied[file++] + " |  | OK" + at);
    }
    EXPECT_EQ(skips, 1);
    EXPECT_EQ(failures, 2);
    EXPECT_EQ(rows[row], "7 1 | Simple copy folder: | " + Folder(m_src) + " | End Trans" + at);
    EXPECT_EQ(rows[row + 1], "5 1 | Transfer |  | End Job" + at);
    // The IDs follow the order the rows were written in, one after the other.
    const std::vector<int> ids = LogIDs();
    for (size_t i = 1; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], ids[i - 1] + 1);

    // The transfer order and the launch order fail with the error of the last failure row.
    const std::string lastFailure =
        Raw().Scalar("SELECT StatusDescription FROM LogStatus WHERE Status = 2 ORDER BY ID DESC LIMIT 1");
    EXPECT_NE(lastFailure.find("secret.txt"), std::string::npos) << lastFailure;
    EXPECT_EQ(Raw().Scalar("SELECT Status || ' ' || StatusDescription FROM TransOrder"), "4 " + lastFailure);
    EXPECT_EQ(LaunchStatus(schedule.m_nID), "4 FAIL");
}

TEST_F(LogRowGroupsTest, AnUploadWritesTheOpenMediaRowsOfEveryFileInOrder)
{
    // Three rows a file.
    m_files = 150;
    m_src = m_dir.Path() / "fewer";
    MakeFiles(m_src, m_files);
    const FtpServerFixture server;
    PinnedClock clock(Local(2025, 7, 9, 12, 0, 0));
    BackupJob job(Folder(m_src), Folder(m_usb), Folder(m_dir.Path() / "spare"));
    job.usb->GetPoint() = MakeFtpPoint(server.Host(), server.UserHomeOnServer() + "/in/", server.User(),
        server.Password());
    job.usb->GetPoint().GetLogin().SetPort(server.Port());
    fs::create_directories(server.UserHome() / "in");
    const CDBScheduleObj schedule = ScheduleJob(job);
    ASSERT_TRUE(m_engine.PlanAllSchedules());
    CBusRecorder bus;
    ASSERT_TRUE(m_engine.RunAllDue());

    EXPECT_EQ(LaunchStatus(schedule.m_nID), "3 Processed");
    EXPECT_EQ(Raw().Scalar("SELECT Status || ' ' || StatusDescription FROM TransOrder"), "3 Processed");
    const std::string at = " | 07/09/2025 12:00:00";
    const Lines copied = CopiedInOrder(bus);
    ASSERT_EQ(copied.size(), static_cast<size_t>(m_files));
    const std::vector<std::string> rows = LogRows();
    ASSERT_EQ(rows.size(), 3 * copied.size() + 4u);
    EXPECT_EQ(rows.front(), "4 0 | Transfer |  | Begin Job" + at);
    EXPECT_EQ(rows[1].rfind("6 0 | Ftp transfer to: | 127.0.0.1", 0), 0u) << rows[1];
    for (size_t i = 0; i < copied.size(); ++i) {
        SCOPED_TRACE(copied[i]);
        EXPECT_EQ(rows[2 + 3 * i], "8 3 | Open media |  | Start Op" + at);
        EXPECT_EQ(rows[3 + 3 * i], "9 3 | Open media |  | End Op" + at);
        EXPECT_EQ(rows[4 + 3 * i], "1 3 | " + copied[i] + " |  | OK" + at);
    }
    EXPECT_EQ(rows[rows.size() - 2].rfind("7 3 | Ftp transfer to: | 127.0.0.1", 0), 0u) << rows[rows.size() - 2];
    EXPECT_EQ(rows.back(), "5 3 | Transfer |  | End Job" + at);
    const std::vector<int> ids = LogIDs();
    for (size_t i = 1; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], ids[i - 1] + 1);
}

TEST_F(LogRowGroupsTest, AStoppedRunKeepsEveryRowItWrote)
{
    PinnedClock clock(Local(2025, 7, 9, 12, 0, 0));
    BackupJob job(Folder(m_src), Folder(m_usb), Folder(m_dir.Path() / "spare"));
    const CDBScheduleObj schedule = ScheduleJob(job);
    ASSERT_TRUE(m_engine.PlanAllSchedules());
    // The stop comes in the middle of the second group, from the user's Stop.
    int seen = 0;
    struct StopAt : CBusRecorder {
        int* seen;
        void OnMsg(CMsg* msg) override
        {
            CBusRecorder::OnMsg(msg);
            if (lines.back().rfind("record OK", 0) == 0 &&
                ++*seen == static_cast<int>(quillon::CLogRowBatch::kMaxGroupRows) + 10)
                RunState::StopRequested.store(true);
        }
    } stopper;
    stopper.seen = &seen;
    ASSERT_TRUE(m_engine.RunAllDue());

    const Lines copied = CopiedInOrder(stopper);
    ASSERT_LT(copied.size(), static_cast<size_t>(m_files));
    ASSERT_GE(copied.size(), quillon::CLogRowBatch::kMaxGroupRows + 10);
    const std::vector<std::string> rows = LogRows();
    // Every file copied before the stop has its row, then the two rows of the stop and the
    // closing rows.
    ASSERT_EQ(rows.size(), copied.size() + 6u);
    for (size_t i = 0; i < copied.size(); ++i)
        EXPECT_EQ(rows[2 + i].rfind("1 1 | " + copied[i] + " |", 0), 0u) << rows[2 + i];
    for (size_t i = rows.size() - 4; i < rows.size() - 2; ++i) {
        EXPECT_EQ(rows[i].rfind("2 1 | ", 0), 0u) << rows[i];
        EXPECT_NE(rows[i].find("Aborted by user"), std::string::npos) << rows[i];
    }
    EXPECT_EQ(rows[rows.size() - 2].rfind("7 1 | Simple copy folder:", 0), 0u) << rows[rows.size() - 2];
    EXPECT_EQ(rows.back().rfind("5 1 | Transfer |", 0), 0u) << rows.back();
    EXPECT_EQ(Raw().Scalar("SELECT Status FROM TransOrder"), "4");
    EXPECT_EQ(LaunchStatus(schedule.m_nID), "4 FAIL");
}

// A database that refuses a run's log rows: a trigger, or a file that may not grow.
struct RefusedCase {
    const char* name;
    const char* trigger; // empty: the file may not grow
    const char* reason;
};

TEST_F(LogRowGroupsTest, RowsThatCannotBeWrittenFailTheRunWithTheReason)
{
    const RefusedCase cases[] = {
        {"a file that may not grow", "", ""},
        {"a row refused", "CREATE TRIGGER refuse BEFORE INSERT ON LogStatus WHEN NEW.FromURL LIKE '%f300.txt' "
                          "BEGIN SELECT RAISE(ABORT, 'the log refuses f300'); END",
            "the log refuses f300"},
    };
    PinnedClock clock(Local(2025, 7, 9, 12, 0, 0));
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = m_dir.Path() / c.name;
        fs::create_directories(target);
        BackupJob job(Folder(m_src), Folder(target), Folder(m_dir.Path() / "spare"));
        const CDBScheduleObj schedule = ScheduleJob(job, c.name);
        ASSERT_TRUE(m_engine.PlanAllSchedules());
        if (*c.trigger) {
            ASSERT_EQ(Raw().Exec(c.trigger), "");
        }
        {
            std::optional<FileSizeLimit> limit;
            // Room for the copies and the transfer order, none for the pages the log rows need.
            if (!*c.trigger)
                limit.emplace(fs::file_size(m_path) + 16 * 1024);
            m_engine.SetError("");
            EXPECT_TRUE(m_engine.RunAllDue());
        }
        if (*c.trigger) {
            ASSERT_EQ(Raw().Exec("DROP TRIGGER refuse"), "");
        }
        EXPECT_FALSE(m_engine.GetError().empty());
        EXPECT_NE(m_engine.GetError().find(c.reason), std::string::npos) << m_engine.GetError();
        EXPECT_EQ(LaunchStatus(schedule.m_nID), "4 FAIL");
        const std::string launchID =
            Raw().Scalar("SELECT ID FROM LaunchOrder WHERE ID_Schedule = " + std::to_string(schedule.m_nID));
        const std::string order =
            Raw().Scalar("SELECT Status || ' ' || StatusDescription FROM TransOrder WHERE ID_LaunchOrder = " + launchID);
        EXPECT_EQ(order.rfind("4 FAIL", 0), 0u) << order;
        EXPECT_NE(order.find(c.reason), std::string::npos) << order;
        // Every file was copied all the same.
        EXPECT_EQ(Tree(target).size(), static_cast<size_t>(m_files) + 1u);
    }
}

// The small files of the run ("f<n>.txt") in the folder, and whether a file of any name holds at
// least some of the large one's bytes.
std::pair<int, bool> SmallFilesAndLargeOne(const fs::path& folder)
{
    int small = 0;
    bool large = false;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 5 && name[0] == 'f' && name.substr(name.size() - 4) == ".txt")
            ++small;
        else {
            // A temporary name renamed away meanwhile has no size.
            const uintmax_t size = entry.file_size(error);
            large = large || (!error && size >= 4096);
        }
    }
    return {small, large};
}

// A run whose one large file takes as long as it takes to put: the rows of the files put before it
// reach the file while that put goes on, where another connection reads them, and they survive
// the program's death there.
TEST_F(LogRowGroupsTest, RowsReachTheFileWhileOneFileTakesLongToPutAndSurviveAKill)
{
    // The day's launch is due whatever the hour the test runs at; the forked program reads the
    // same clock.
    PinnedClock clock(Local(2025, 7, 9, 12, 0, 0));
    // In the run's (name) order: 59 small files, the large one, 60 small files more.
    m_src = m_dir.Path() / "slow";
    for (int i = 0; i < 119; ++i)
        WriteFile(m_src / quillon::StrFormat("f%03d.txt", i), "file " + std::to_string(i) + "\n");
    WriteFile(m_src / "f059-large.bin", Bytes(1 << 20, 5));
    // The server stops reading an upload after 64 KiB: the small files pass, the large one stalls.
    FtpServerOptions options;
    options.fault = FtpFault::StallMidTransfer;
    options.faultAfterBytes = 65536;
    const FtpServerFixture server(options);
    fs::create_directories(server.UserHome() / "in");
    // Where the run puts the folder's files.
    const fs::path in = server.UserHome() / "in" / "slow";
    BackupJob job(Folder(m_src), Folder(m_usb), Folder(m_dir.Path() / "spare"));
    job.usb->GetPoint() = MakeFtpPoint(server.Host(), server.UserHomeOnServer() + "/in/", server.User(),
        server.Password());
    job.usb->GetPoint().GetLogin().SetPort(server.Port());
    const CDBScheduleObj schedule = ScheduleJob(job);
    ASSERT_TRUE(m_engine.PlanAllSchedules());

    // The stalled upload waits far longer than the test.
    const pid_t child = RunDueInChild([] {
        quillon::SetFtpTransportFactoryForTesting(
            [] { return std::make_unique<quillon::CCurlFtpTransport>(quillon::FtpTimeouts{10000, 3600, 3600}); });
    });
    ChildReaper reaper{child};

    // Wait for the stall: the large file's first bytes are on the server.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    std::pair<int, bool> put;
    while (!(put = SmallFilesAndLargeOne(in)).second && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(put.second) << "the large file's upload never began";
    // While it stalls, the rows of every file put before it and its opening rows reach the file.
    const auto okRows = [this] { return Raw().Scalar("SELECT COUNT(*) FROM LogStatus WHERE Status = 1"); };
    const auto lastRow = [this] {
        return Raw().Scalar("SELECT Status || ' ' || FromURL || ' ' || StatusDescription FROM LogStatus "
                            "ORDER BY ID DESC LIMIT 1");
    };
    ASSERT_EQ(put.first, 59);
    const std::string expected = std::to_string(put.first);
    while ((okRows() != expected || lastRow() != "9 Open media End Op") &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(okRows(), expected);
    EXPECT_EQ(lastRow(), "9 Open media End Op");
    ASSERT_EQ(waitpid(child, nullptr, WNOHANG), 0) << "the run ended before the large file was put";

    // Killed there, the program leaves them all; the cut-off transfer order fails after them.
    ASSERT_EQ(kill(child, SIGKILL), 0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    reaper.pid = -1;
    ASSERT_TRUE(m_engine.RequeueInterruptedLaunches()) << m_engine.GetError();
    EXPECT_EQ(okRows(), expected);
    EXPECT_NE(lastRow().find("Interrupted"), std::string::npos) << lastRow();
    EXPECT_EQ(Raw().Scalar("SELECT Status FROM TransOrder"), "4");
    EXPECT_EQ(LaunchStatus(schedule.m_nID), "1 Pending");
}

TEST_F(LogRowGroupsTest, TheOtherProgramReadsAndWritesTheFileWhileARunGoesOn)
{
    PinnedClock clock(Local(2025, 7, 9, 12, 0, 0));
    BackupJob job(Folder(m_src), Folder(m_usb), Folder(m_dir.Path() / "spare"));
    const CDBScheduleObj schedule = ScheduleJob(job);
    ASSERT_TRUE(m_engine.PlanAllSchedules());
    // The other program's engine on its own connection, working at every hundredth file.
    CSQLiteDatabase otherDb(m_path);
    ASSERT_TRUE(otherDb.IsOpen());
    CVrexEngine other(&otherDb);
    struct Other : CBusRecorder {
        CVrexEngine* engine = nullptr;
        int files = 0;
        std::vector<size_t> seen;
        std::vector<std::string> failures;
        void OnMsg(CMsg* msg) override
        {
            CBusRecorder::OnMsg(msg);
            if (lines.back().rfind("record OK", 0) != 0 || ++files % 100 != 0)
                return;
            CDBLogStatusSet rows(engine->GetDatabase());
            if (!rows.Load("1"))
                failures.push_back(rows.GetErrorText());
            seen.push_back(rows.GetCount());
            if (!engine->LoadSchedules())
                failures.push_back(engine->GetError());
            CDBScheduleObjSet schedules(engine->GetDatabase());
            if (!schedules.Add(MakeSchedule("other " + std::to_string(files), CDBScheduleObj::RepeatNone, 0)))
                failures.push_back(schedules.GetErrorText());
        }
    } listener;
    listener.engine = &other;
    ASSERT_TRUE(m_engine.RunAllDue()) << m_engine.GetError();

    EXPECT_TRUE(listener.failures.empty()) << listener.failures.front();
    ASSERT_EQ(listener.seen.size(), static_cast<size_t>(m_files / 100));
    // It saw the run's rows arrive, never fewer than before, and all of them at the end.
    for (size_t i = 1; i < listener.seen.size(); ++i)
        EXPECT_GE(listener.seen[i], listener.seen[i - 1]);
    CDBLogStatusSet after(&otherDb);
    ASSERT_TRUE(after.Load("1")) << after.GetErrorText();
    EXPECT_EQ(after.GetCount(), static_cast<size_t>(m_files) + 4u);
    EXPECT_EQ(LaunchStatus(schedule.m_nID), "3 Processed");
    EXPECT_EQ(Raw().Scalar("SELECT COUNT(*) FROM Schedule WHERE Name LIKE 'other %'"),
        std::to_string(m_files / 100));
}

// The other program holds the file's write lock while a group of rows becomes due, until the run
// has put its last file: the run goes on putting its files meanwhile (its rows wait for the lock,
// not the run), and once the lock is free every row lands, in order, and the run ends Processed.
TEST_F(LogRowGroupsTest, TheRunGoesOnWhileTheOtherProgramHoldsTheFileAsAGroupBecomesDue)
{
    PinnedClock clock(Local(2025, 7, 9, 12, 0, 0));
    BackupJob job(Folder(m_src), Folder(m_usb), Folder(m_dir.Path() / "spare"));
    const CDBScheduleObj schedule = ScheduleJob(job);
    ASSERT_TRUE(m_engine.PlanAllSchedules());
    // On the run's own thread, as each file is reported: the lock is taken a little before the
    // first group is full and given back at the last file. A run that waited for the lock itself
    // would never get to its last file while the lock is held.
    struct Holder : CBusRecorder {
        RawConnection* other = nullptr;
        int files = 0;
        int takeAt = 0;
        int giveBackAt = 0;
        std::vector<std::string> results;
        void OnMsg(CMsg* msg) override
        {
            CBusRecorder::OnMsg(msg);
            if (lines.back().rfind("record OK", 0) != 0)
                return;
            ++files;
            if (files == takeAt)
                results.push_back("take: " + other->Exec("BEGIN IMMEDIATE"));
            if (files == giveBackAt)
                results.push_back("give back: " + other->Exec("COMMIT"));
        }
    };
    RawConnection other(m_path);
    // The writer of the rows may hold the lock for a moment when the lock is taken.
    ASSERT_EQ(other.Exec("PRAGMA busy_timeout = 20000"), "");
    Holder holder;
    holder.other = &other;
    holder.takeAt = static_cast<int>(quillon::CLogRowBatch::kMaxGroupRows) - 100;
    holder.giveBackAt = m_files;
    ASSERT_TRUE(m_engine.RunAllDue()) << m_engine.GetError();

    EXPECT_EQ(holder.results, (std::vector<std::string>{"take: ", "give back: "}));
    EXPECT_EQ(LaunchStatus(schedule.m_nID), "3 Processed");
    EXPECT_EQ(Raw().Scalar("SELECT Status || ' ' || StatusDescription FROM TransOrder"), "3 Processed");
    const Lines copied = CopiedInOrder(holder);
    ASSERT_EQ(copied.size(), static_cast<size_t>(m_files));
    const std::vector<std::string> rows = LogRows();
    ASSERT_EQ(rows.size(), copied.size() + 4u);
    for (size_t i = 0; i < copied.size(); ++i)
        EXPECT_EQ(rows[2 + i].rfind("1 1 | " + copied[i] + " |", 0), 0u) << rows[2 + i];
    const std::vector<int> ids = LogIDs();
    for (size_t i = 1; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], ids[i - 1] + 1);
}

// The program is killed while the writer lands the groups of a run of many small files: the file
// stays whole, every row that landed is the row of a file that was put (the copy is there, whole),
// none twice, and once the interrupted launch is taken up again it waits to run and its transfer
// order says why it ended.
TEST_F(LogRowGroupsTest, AKillWhileGroupsLandLeavesTheFileWholeAndEveryLandedRowTrue)
{
    PinnedClock clock(Local(2025, 7, 9, 12, 0, 0));
    constexpr int kFiles = 20000;
    m_src = m_dir.Path() / "killed";
    MakeFiles(m_src, kFiles);
    BackupJob job(Folder(m_src), Folder(m_usb), Folder(m_dir.Path() / "spare"));
    const CDBScheduleObj schedule = ScheduleJob(job, "killed");
    ASSERT_TRUE(m_engine.PlanAllSchedules());

    const pid_t child = RunDueInChild();
    ChildReaper reaper{child};
    // Killed as soon as a first group has landed, long before the run's last file.
    // Read as the other program reads, waiting out the moments the writer holds the file.
    RawConnection reader(m_path);
    ASSERT_EQ(reader.Exec("PRAGMA busy_timeout = 20000"), "");
    const auto okRows = [&reader] {
        const std::string count = reader.Scalar("SELECT COUNT(*) FROM LogStatus WHERE Status = 1");
        return count.find_first_not_of("0123456789") == std::string::npos ? std::stoi(count) : -1;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (okRows() <= 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(waitpid(child, nullptr, WNOHANG), 0) << "the run ended before it was killed";
    ASSERT_EQ(kill(child, SIGKILL), 0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    reaper.pid = -1;

    EXPECT_EQ(Raw().Scalar("PRAGMA integrity_check"), "ok");
    const int landed = okRows();
    EXPECT_GT(landed, 0);
    EXPECT_LT(landed, kFiles);
    EXPECT_EQ(Raw().Scalar("SELECT COUNT(DISTINCT FromURL) FROM LogStatus WHERE Status = 1"), std::to_string(landed));
    // The copy rows name the file put; its copy is in the folder's copy on the drive.
    for (const std::string& from : Raw().Query("SELECT FromURL FROM LogStatus WHERE Status = 1")) {
        const fs::path source(from);
        EXPECT_EQ(ReadTextFile(m_usb / "killed" / source.filename()), ReadTextFile(source)) << from;
    }
    ASSERT_TRUE(m_engine.RequeueInterruptedLaunches()) << m_engine.GetError();
    EXPECT_EQ(LaunchStatus(schedule.m_nID), "1 Pending");
    EXPECT_EQ(Raw().Scalar("SELECT Status FROM TransOrder"), "4");
    EXPECT_EQ(okRows(), landed);
    EXPECT_EQ(Raw().Scalar("PRAGMA integrity_check"), "ok");
}

} // namespace
