// The road of a scheduled job over a real database file and real folders: a job file written by
// the model layer, planning, the run of the due launch order through the transfer runner, and
// what the launch, transfer and log rows say afterwards, for runs that succeed and runs that fail.

#include "EngineFixture.h"
#include "JobFiles.h"
#include "support/FilePermissionsApply.h"
#include "support/FtpServerFixture.h"
#include "support/RecordingUi.h"
#include "support/SmallDisk.h"
#include "tests/engine/local/FileFixtures.h"
#include "tests/engine/run/RunFixtures.h"
#include "tests/engine/zip/ZipReaders.h"
#include "model/app/AppSettings.h"
#include "model/bus/Listener.h"
#include "model/bus/Msg.h"
#include "model/bus/MsgBox.h"
#include "model/bus/MsgIds.h"
#include "model/log/LogStatus.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

const char kZipPassword[] = "s3cret'Zip&pw";

class LaunchRunTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        m_src = m_dir.Path() / "My Files" / "reports";
        WriteFile(m_src / "a.txt", "alpha\n");
        WriteFile(m_src / "sub" / "b.bin", Bytes(120000, 7));
        m_usb = m_dir.Path() / "usb";
        m_spare = m_dir.Path() / "spare";
        fs::create_directories(m_usb);
        fs::create_directories(m_spare);
    }

    std::string Folder(const fs::path& path) const { return path.string() + "/"; }

    // The job written where the schedule command writes it, and its Daily schedule stored.
    CDBScheduleObj ScheduleJob(BackupJob& job, const std::string& name = "nightly",
        int repeat = CDBScheduleObj::RepeatDaily)
    {
        CDBScheduleObj row = MakeSchedule(name, repeat, Local(2025, 7, 1, 8, 0));
        WriteScheduledJob(job, row, (m_dir.Path() / (name + ".job")).string());
        return AddSchedule(row);
    }

    RawConnection Raw() { return RawConnection(m_path); }

    // "Status StatusDescription | DatePerformed" of the schedule's launch orders, oldest first.
    std::vector<std::string> LaunchRows(int scheduleID)
    {
        std::vector<std::string> rows;
        for (const CDBLaunchOrder& launch : Launches(scheduleID)) {
            rows.push_back(std::to_string(launch.m_nStatus) + " " + launch.m_strStatusDescription +
                           " | " + (launch.m_tDatePerformed ? LocalText(launch.m_tDatePerformed) : "none"));
        }
        return rows;
    }

    // "Status StatusDescription" of the transfer orders of the launch order, in order.
    std::vector<std::string> TransOrderRows(const std::string& where = "1")
    {
        const std::vector<std::string> values =
            Raw().Query("SELECT Status || ' ' || StatusDescription FROM TransOrder WHERE " + where +
                        " ORDER BY ID");
        return values;
    }

    // "Status Action | FromURL | ToURL | StatusDescription" of every log row, in order.
    std::vector<std::string> LogRows(const std::string& where = "1")
    {
        return Raw().Query("SELECT Status || ' ' || Action || ' | ' || FromURL || ' | ' || ToURL || "
                           "' | ' || StatusDescription FROM LogStatus WHERE " + where + " ORDER BY ID");
    }

    quillon::CRecordingUi m_ui;
    fs::path m_src;
    fs::path m_usb;
    fs::path m_spare;
};

// Counts the commits of a connection (each costs the file's syncs) and notes how many had come
// when a run put its first file and its last.
class CommitCounter : public CListener {
public:
    explicit CommitCounter(CSQLiteDatabase& db) : m_handle(db.GetHandle())
    {
        sqlite3_commit_hook(m_handle, [](void* self) {
            ++static_cast<CommitCounter*>(self)->commits;
            return 0;
        }, this);
        CMsgBox::Instance().RegisterListener("CommitCounter", this);
    }
    ~CommitCounter() override
    {
        CMsgBox::Instance().Remove(this);
        sqlite3_commit_hook(m_handle, nullptr, nullptr);
    }
    CommitCounter(const CommitCounter&) = delete;
    CommitCounter& operator=(const CommitCounter&) = delete;

    void OnMsg(CMsg* msg) override
    {
        const auto* record = msg->GetId() == MSG_STATUS ? dynamic_cast<const CLogStatus*>(msg->GetPayload()) : nullptr;
        if (!record || record->GetStatusCode() != CLogStatus::kOk || record->GetHasFile() != 1)
            return;
        if (files++ == 0)
            atFirstFile = commits;
        atLastFile = commits;
    }

    std::atomic<int> commits{0};
    int files = 0;
    int atFirstFile = -1;
    int atLastFile = -1;

private:
    sqlite3* m_handle;
};

TEST_F(LaunchRunTest, ADueDailyJobCopiesItsFilesAndRecordsEveryStep)
{
    PinnedClock clock(Local(2025, 7, 9, 12, 0, 0));
    BackupJob job(Folder(m_src), Folder(m_usb), Folder(m_spare));
    job.source->GetTransform().SetZipPassword(kZipPassword);
    const CDBScheduleObj schedule = ScheduleJob(job);

    ASSERT_TRUE(m_engine.PlanAllSchedules()) << m_engine.GetError();
    ASSERT_EQ(LaunchRows(schedule.m_nID), (std::vector<std::string>{"1 Pending | none"}));
    clock.Advance(30);
    ASSERT_TRUE(m_engine.RunAllDue()) << m_engine.GetError();

    // The enabled destination has every file, byte for byte; the disabled one nothing.
    EXPECT_EQ(Tree(m_usb), (Lines{"reports", "reports/a.txt", "reports/sub", "reports/sub/b.bin"}));
    EXPECT_TRUE(SameBytes(m_src / "a.txt", m_usb / "reports" / "a.txt"));
    EXPECT_TRUE(SameBytes(m_src / "sub" / "b.bin", m_usb / "reports" / "sub" / "b.bin"));
    EXPECT_TRUE(Tree(m_spare).empty());

    EXPECT_EQ(LaunchRows(schedule.m_nID),
        (std::vector<std::string>{"3 Processed | 2025-07-09 12:00:30 CEST"}));
    const int launchID = Launches(schedule.m_nID).at(0).m_nID;
    const std::string ofLaunch = "ID_LaunchOrder = " + std::to_string(launchID);
    EXPECT_EQ(TransOrderRows(ofLaunch), (std::vector<std::string>{"3 Processed"}));
    const std::string orderID = Raw().Scalar("SELECT ID FROM TransOrder WHERE " + ofLaunch);
    EXPECT_EQ(Raw().Scalar("SELECT DatePerformed FROM TransOrder WHERE ID = " + orderID),
        "07/09/2025 12:00:30");
    EXPECT_EQ(Raw().Scalar("SELECT ToURL FROM TransOrder WHERE ID = " + orderID),
        "file://" + Folder(m_usb));

    // Every log row belongs to the run's transfer order, in the order the run went.
    EXPECT_EQ(Raw().Scalar("SELECT COUNT(*) FROM LogStatus WHERE ID_TransOrder <> " + orderID), "0");
    const std::vector<std::string> expected = {
        "4 0 | Transfer |  | Begin Job",
        "6 0 | Simple copy folder: | " + Folder(m_src) + " | Begin Trans",
        "1 1 | " + (m_src / "a.txt").string() + " |  | OK",
        "1 1 | " + (m_src / "sub" / "b.bin").string() + " |  | OK",
        "7 1 | Simple copy folder: | " + Folder(m_src) + " | End Trans",
        "5 1 | Transfer |  | End Job",
    };
    // A local copy is one system copy per file, so no file is opened with Start Op and End Op.
    const std::vector<std::string> all = LogRows();
    EXPECT_EQ(all, expected);

    // The archive password travels sealed, never as it is.
    const std::vector<std::string> secrets =
        Raw().Query("SELECT FromPWD, ToPWD, TransformPWD FROM TransOrder");
    ASSERT_EQ(secrets.size(), 3u);
    for (const std::string& stored : secrets)
        EXPECT_EQ(stored.find(kZipPassword), std::string::npos) << stored;
    EXPECT_FALSE(secrets[2].empty());
    for (const std::string& row : all)
        EXPECT_EQ(row.find(kZipPassword), std::string::npos) << row;

    // Nothing is due any more today.
    clock.Advance(3600);
    ASSERT_TRUE(m_engine.PlanAllSchedules()) << m_engine.GetError();
    ASSERT_TRUE(m_engine.RunAllDue()) << m_engine.GetError();
    EXPECT_EQ(Launches(schedule.m_nID).size(), 1u);
    EXPECT_EQ(TransOrderRows().size(), 1u);
    EXPECT_EQ(m_ui.waitCursorDepth, 0);
}

TEST_F(LaunchRunTest, ADueCompressJobPacksCopiesAndRemovesItsArchive)
{
    PinnedClock clock(Local(2025, 7, 9, 12, 0, 0));
    BackupJob job(Folder(m_src), Folder(m_usb), Folder(m_spare));
    CTansform& transform = job.source->GetTransform();
    transform.SetType(0x2 | 0x8 | 0x10); // compress, automatic name, password
    transform.SetZipPrefix("Bk");
    transform.SetZipPassword(kZipPassword);
    const CDBScheduleObj schedule = ScheduleJob(job);
    // The first start makes the Zip folder where archives are packed.
    const fs::path zipFolder = CAppSettings::GetZipFolder();
    fs::create_directories(zipFolder);

    ASSERT_TRUE(m_engine.PlanAllSchedules()) << m_engine.GetError();
    clock.Advance(30);
    ASSERT_TRUE(m_engine.RunAllDue()) << m_engine.GetError();

    // One archive reaches the enabled destination, opens with the password and with no other.
    const Lines copied = Tree(m_usb);
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied[0].rfind("Bk", 0), 0u) << copied[0];
    EXPECT_EQ(fs::path(copied[0]).extension(), ".zip");
    EXPECT_EQ(UnzipTest(m_usb / copied[0], kZipPassword).exitCode, 0);
    EXPECT_NE(UnzipTest(m_usb / copied[0], "wrong").exitCode, 0);
    EXPECT_TRUE(Tree(m_spare).empty());
    // The packed archive is gone from the Zip folder once it was copied.
    for (const auto& entry : fs::directory_iterator(zipFolder))
        EXPECT_NE(entry.path().extension(), ".zip") << entry.path();

    EXPECT_EQ(LaunchRows(schedule.m_nID),
        (std::vector<std::string>{"3 Processed | 2025-07-09 12:00:30 CEST"}));
    EXPECT_EQ(TransOrderRows(), (std::vector<std::string>{"3 Processed", "3 Processed", "3 Processed"}));
    // Pack, copy, then delete: the log rows carry the actions ToZip (2), Copy (1) and Delete (4).
    EXPECT_EQ(Raw().Query("SELECT DISTINCT Action FROM LogStatus WHERE Action <> 0 ORDER BY MIN(ID)"
                          " OVER (PARTITION BY Action)"),
        (std::vector<std::string>{"2", "1", "4"}));
    for (const std::string& row : LogRows())
        EXPECT_EQ(row.find(kZipPassword), std::string::npos) << row;
}

// Korvath runs many jobs in one process: a run starts with no action of its own, whatever the
// run before it did last.
TEST_F(LaunchRunTest, ASecondRunInTheProcessOpensWithoutTheFirstRunsAction)
{
    PinnedClock clock(Local(2025, 7, 9, 12, 0, 0));
    BackupJob packed(Folder(m_src), Folder(m_usb), Folder(m_spare));
    packed.source->GetTransform().SetType(0x2 | 0x8); // compress, automatic name
    const CDBScheduleObj first = ScheduleJob(packed, "packed");
    fs::create_directories(CAppSettings::GetZipFolder());
    ASSERT_TRUE(m_engine.PlanAllSchedules()) << m_engine.GetError();
    ASSERT_TRUE(m_engine.RunAllDue()) << m_engine.GetError();
    // The first run ended with the removal of its archive.
    ASSERT_EQ(LogRows().back().rfind("5 4 | Transfer", 0), 0u) << LogRows().back();

    BackupJob plain(Folder(m_src), Folder(m_usb / "plain"), Folder(m_spare));
    const CDBScheduleObj second = ScheduleJob(plain, "plain");
    ASSERT_TRUE(m_engine.PlanAllSchedules()) << m_engine.GetError();
    ASSERT_TRUE(m_engine.RunAllDue()) << m_engine.GetError();
    const std::string launchID = std::to_string(Launches(second.m_nID).at(0).m_nID);
    const std::vector<std::string> rows = LogRows(
        "ID_TransOrder IN (SELECT ID FROM TransOrder WHERE ID_LaunchOrder = " + launchID + ")");
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0], "4 0 | Transfer |  | Begin Job");
    EXPECT_EQ(rows[1], "6 0 | Simple copy folder: | " + Folder(m_src) + " | Begin Trans");
    EXPECT_EQ(rows.back(), "5 1 | Transfer |  | End Job");
}

TEST_F(LaunchRunTest, AJobFileWithoutTheScheduledNodeFailsTheLaunchAtOnce)
{
    PinnedClock clock(Local(2025, 7, 9, 12, 0, 0));
    BackupJob gone(Folder(m_src), Folder(m_usb), Folder(m_spare));
    const CDBScheduleObj missing = ScheduleJob(gone, "missing");
    fs::remove(missing.m_strTargetFile);
    BackupJob other(Folder(m_src), Folder(m_usb), Folder(m_spare));
    CDBScheduleObj row = MakeSchedule("wrong-node", CDBScheduleObj::RepeatDaily, Local(2025, 7, 1, 8, 0));
    row.m_strTargetFile = (m_dir.Path() / "other.job").string();
    row.m_strTargetGUID = "{not-in-that-file}";
    other.Save(row.m_strTargetFile);
    const CDBScheduleObj wrongNode = AddSchedule(row);

    ASSERT_TRUE(m_engine.PlanAllSchedules()) << m_engine.GetError();
    EXPECT_TRUE(m_engine.RunAllDue());
    for (const CDBScheduleObj* schedule : {&missing, &wrongNode}) {
        SCOPED_TRACE(schedule->m_strName);
        EXPECT_EQ(LaunchRows(schedule->m_nID),
            (std::vector<std::string>{
                "4 FAILCannot load xml file for process order | 2025-07-09 12:00:00 CEST"}));
    }
    EXPECT_EQ(m_engine.GetError(), "Cannot load xml file for process order");
    EXPECT_TRUE(TransOrderRows().empty());
    EXPECT_TRUE(LogRows().empty());
    EXPECT_TRUE(Tree(m_usb).empty());
}

TEST_F(LaunchRunTest, RunNowStartsAManualScheduleAndFailsItWhenItsJobFileIsGone)
{
    PinnedClock clock(Local(2025, 7, 9, 15, 45, 0));
    BackupJob job(Folder(m_src), Folder(m_usb), Folder(m_spare));
    const CDBScheduleObj schedule = ScheduleJob(job, "by-hand", CDBScheduleObj::RepeatManually);

    // Planning and the due runs never start it; the user does.
    ASSERT_TRUE(m_engine.PlanAllSchedules());
    ASSERT_TRUE(m_engine.RunAllDue());
    EXPECT_TRUE(Launches(schedule.m_nID).empty());
    EXPECT_FALSE(m_engine.RunNow(nullptr));
    ASSERT_TRUE(m_engine.RunNow(&schedule)) << m_engine.GetError();
    std::vector<CDBLaunchOrder> launches = Launches(schedule.m_nID);
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].m_strNote, "Manual starting");
    EXPECT_EQ(launches[0].m_tDateScheduled, clock.Get());
    EXPECT_EQ(launches[0].m_strStatusDescription, "Processed");
    EXPECT_TRUE(SameBytes(m_src / "a.txt", m_usb / "reports" / "a.txt"));
    // The stored schedule keeps its start.
    CDBScheduleObjSet schedules(&m_db);
    ASSERT_TRUE(schedules.LoadActive());
    EXPECT_EQ(static_cast<const CDBScheduleObj*>(schedules.GetHead())->m_tStartDateTime,
        schedule.m_tStartDateTime);

    fs::remove(schedule.m_strTargetFile);
    clock.Advance(60);
    EXPECT_FALSE(m_engine.RunNow(&schedule));
    launches = Launches(schedule.m_nID);
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_EQ(launches[1].m_strNote, "Manual starting");
    EXPECT_EQ(launches[1].m_strStatusDescription, "FAILCannot load xml file for process order");
    EXPECT_EQ(m_engine.GetError(), "Cannot load xml file for process order");
}

// What a launch writes before its first file and after its last is waited for by the user; each
// commit costs the file's syncs. Run Job Now writes its launch order and takes it in one commit, and
// any run stamps its last transfer order with the launch order's end in one. The rows' writer has a
// connection of its own, which is not counted.
TEST_F(LaunchRunTest, ALaunchCommitsOnceBeforeItsFirstFileAndOnceAfterItsLast)
{
    PinnedClock clock(Local(2025, 7, 9, 12, 0, 0));
    BackupJob job(Folder(m_src), Folder(m_usb), Folder(m_spare));
    job.spare->SetDisabled(false);
    const CDBScheduleObj byHand = ScheduleJob(job, "by-hand", CDBScheduleObj::RepeatManually);
    {
        CommitCounter counter(m_db);
        ASSERT_TRUE(m_engine.RunNow(&byHand)) << m_engine.GetError();
        EXPECT_EQ(counter.files, 4);
        EXPECT_EQ(counter.atFirstFile, 1);
        EXPECT_EQ(counter.commits - counter.atLastFile, 1);
    }
    EXPECT_EQ(LaunchRows(byHand.m_nID), (std::vector<std::string>{"3 Processed | 2025-07-09 12:00:00 CEST"}));
    EXPECT_EQ(TransOrderRows(), (std::vector<std::string>{"3 Processed", "3 Processed"}));
    EXPECT_EQ(Tree(m_spare), (Lines{"reports", "reports/a.txt", "reports/sub", "reports/sub/b.bin"}));

    // A check of the schedules: the launch order it plans lands with its claim.
    fs::remove_all(m_usb / "reports");
    fs::remove_all(m_spare / "reports");
    const CDBScheduleObj daily = ScheduleJob(job, "daily");
    {
        CommitCounter counter(m_db);
        ASSERT_TRUE(m_engine.PlanAndRunAllDue()) << m_engine.GetError();
        EXPECT_EQ(counter.files, 4);
        EXPECT_EQ(counter.atFirstFile, 1);
        EXPECT_EQ(counter.commits - counter.atLastFile, 1);
    }
    EXPECT_EQ(LaunchRows(daily.m_nID), (std::vector<std::string>{"3 Processed | 2025-07-09 12:00:00 CEST"}));
    EXPECT_EQ(TransOrderRows(), (std::vector<std::string>(4, "3 Processed")));
    // Every row landed, the End Job row with the last transfer order.
    const std::string last = Raw().Scalar("SELECT MAX(ID) FROM TransOrder");
    EXPECT_EQ(Raw().Scalar("SELECT ID_TransOrder FROM LogStatus WHERE Status = 5 ORDER BY ID DESC LIMIT 1"), last);
    EXPECT_EQ(Raw().Scalar("SELECT COUNT(*) FROM LogStatus WHERE Status = 1"), "8");
}

// The plans of a check wait for the claim of the first launch order that runs. They land all the
// same when nothing runs, and with the failure of a launch order that cannot be taken before it.
TEST_F(LaunchRunTest, ACheckThatRunsNothingStillLandsItsPlans)
{
    PinnedClock clock(Local(2025, 7, 9, 7, 0, 0));
    BackupJob job(Folder(m_src), Folder(m_usb), Folder(m_spare));
    // Both due at 08:00 each day; the job file of the first one is gone.
    const CDBScheduleObj gone = ScheduleJob(job, "gone");
    const CDBScheduleObj later = ScheduleJob(job, "later");
    fs::remove(gone.m_strTargetFile);
    ASSERT_TRUE(m_engine.PlanAndRunAllDue()) << m_engine.GetError();
    // Read on a connection of its own: only what was committed.
    EXPECT_EQ(Raw().Query("SELECT Status || ' ' || StatusDescription FROM LaunchOrder ORDER BY ID"),
        (std::vector<std::string>{"1 Pending", "1 Pending"}));
    EXPECT_TRUE(Tree(m_usb).empty());

    clock.Set(Local(2025, 7, 9, 8, 0, 10));
    ASSERT_TRUE(m_engine.PlanAndRunAllDue()) << m_engine.GetError();
    EXPECT_EQ(Raw().Query("SELECT Status || ' ' || StatusDescription FROM LaunchOrder WHERE ID_Schedule = " +
                          std::to_string(gone.m_nID)),
        (std::vector<std::string>{"4 FAILCannot load xml file for process order"}));
    EXPECT_EQ(LaunchRows(later.m_nID), (std::vector<std::string>{"3 Processed | 2025-07-09 08:00:10 CEST"}));
    EXPECT_TRUE(SameBytes(m_src / "sub" / "b.bin", m_usb / "reports" / "sub" / "b.bin"));
}

TEST_F(LaunchRunTest, ARowThatStopsTheRunFailsItAndTheLaunchAndLeavesTheRestPending)
{
    PinnedClock clock(Local(2025, 7, 9, 12, 0, 0));
    BackupJob job(Folder(m_src), Folder(m_usb), Folder(m_spare));
    job.spare->SetDisabled(false);
    // The second destination lies under a file: its folder can never be made.
    WriteFile(m_dir.Path() / "blocker", "a file, not a folder");
    job.spare->GetPoint().SetPath(Folder(m_dir.Path() / "blocker" / "spare"));
    CZemNode* third = AddNode(job.source, "Third", CObjNode::kDestination);
    third->GetPoint() = MakePoint(CTansPoint::kFolder, Folder(m_dir.Path() / "third"), "Third");
    third->CreateGuid();
    const CDBScheduleObj schedule = ScheduleJob(job);

    ASSERT_TRUE(m_engine.PlanAllSchedules());
    ASSERT_TRUE(m_engine.RunAllDue());
    EXPECT_EQ(LaunchRows(schedule.m_nID),
        (std::vector<std::string>{"4 FAIL | 2025-07-09 12:00:00 CEST"}));
    const std::vector<std::string> orders = TransOrderRows();
    ASSERT_EQ(orders.size(), 3u);
    EXPECT_EQ(orders[0], "3 Processed");
    // The error of its last failure row (the row that names the two folders).
    EXPECT_EQ(orders[1], "4 FAILDestination does not exists: " + Folder(m_dir.Path() / "blocker" / "spare") + ": ");
    EXPECT_EQ(orders[2], "1 Pending");
    EXPECT_EQ(Tree(m_usb).size(), 4u);
    EXPECT_FALSE(fs::exists(m_dir.Path() / "third"));
    // The run's End Job row belongs to the row that stopped it.
    const std::string failed = Raw().Scalar("SELECT ID FROM TransOrder ORDER BY ID LIMIT 1 OFFSET 1");
    EXPECT_EQ(Raw().Scalar("SELECT ID_TransOrder FROM LogStatus WHERE Status = 5"), failed);
}

// Names with control characters in a scheduled run: the copies have them byte for byte and so
// does the transfer order's folder, which the run reads back to know where to copy from; the rows'
// texts, which people read, show them escaped, and so do the Details of the launch.
TEST_F(LaunchRunTest, NamesWithControlCharactersAreKeptInTheCopiesAndShownEscapedInTheRows)
{
    PinnedClock clock(Local(2025, 7, 9, 12, 0, 0));
    const fs::path src = m_dir.Path() / "in\tbox";
    WriteFile(src / "two\nSys -- OK + salary.xls", "a line break\n");
    WriteFile(src / "sub" / "esc\x1b[2J.txt", "an escape sequence\n");
    WriteFile(src / "bad\nSys -- OK + fake.xls", "its copy fails\n");
    // A folder where that file's copy belongs: it fails, and its error row names it.
    fs::create_directories(m_usb / "in\tbox" / "bad\nSys -- OK + fake.xls" / "inside");
    BackupJob job(Folder(src), Folder(m_usb), Folder(m_spare));
    const CDBScheduleObj schedule = ScheduleJob(job);

    ASSERT_TRUE(m_engine.PlanAllSchedules()) << m_engine.GetError();
    m_engine.RunAllDue();
    EXPECT_TRUE(SameBytes(src / "two\nSys -- OK + salary.xls", m_usb / "in\tbox" / "two\nSys -- OK + salary.xls"));
    EXPECT_TRUE(SameBytes(src / "sub" / "esc\x1b[2J.txt", m_usb / "in\tbox" / "sub" / "esc\x1b[2J.txt"));
    EXPECT_EQ(Raw().Scalar("SELECT FromURL FROM TransOrder"), "file://" + Folder(src));

    const auto hasControl = [](const std::string& text) {
        return std::any_of(text.begin(), text.end(), [](char c) { return c >= 0 && (c < 0x20 || c == 0x7f); });
    };
    const std::vector<std::string> rows = LogRows();
    ASSERT_FALSE(rows.empty());
    for (const std::string& row : rows)
        EXPECT_FALSE(hasControl(row)) << row;
    const std::string shownSource = Folder(m_dir.Path()) + "in\\tbox/";
    const std::string shownUsb = Folder(m_usb) + "in\\tbox/";
    EXPECT_NE(std::find(rows.begin(), rows.end(), "1 1 | " + shownSource + "two\\nSys -- OK + salary.xls |  | OK"),
        rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "1 1 | " + shownSource + "sub/esc\\x1b[2J.txt |  | OK"), rows.end());
    const std::string failed = "Copy file bad\\nSys -- OK + fake.xls to " + shownUsb + "bad\\nSys -- OK + fake.xls";
    EXPECT_EQ(TransOrderRows().at(0).rfind("4 FAIL" + failed + " (", 0), 0u) << TransOrderRows().at(0);

    // The Details of the launch: the schedule, the launch and its transfer order, one item a line.
    m_engine.SetCurSchedule(&schedule);
    const std::vector<CDBLaunchOrder> launches = Launches(schedule.m_nID);
    ASSERT_EQ(launches.size(), 1u);
    m_engine.SetCurLaunchOrder(&launches[0]);
    const std::string details = m_engine.GetDetailsText();
    std::string lines = details;
    for (size_t end = lines.find("\r\n"); end != std::string::npos; end = lines.find("\r\n", end))
        lines.replace(end, 2, "|");
    EXPECT_FALSE(hasControl(lines)) << details;
    EXPECT_NE(details.find("Source:.......file://" + shownSource + "\r\n"), std::string::npos) << details;
    EXPECT_NE(details.find("Status:.......FAIL" + failed), std::string::npos) << details;
    // The job's own Details name its folders the same way.
    const std::string jobDetails = m_engine.GetItems().GetDescription();
    EXPECT_NE(jobDetails.find("Source:.......Folder\r\n - " + shownSource + "\r\n"), std::string::npos) << jobDetails;
}

// A listener of the run that throws at one of its messages: inside the first copy, or after the
// last transfer order was finished.
struct ThrowCase {
    const char* name;
    const char* at;
    std::function<void()> raise;
    const char* lastError;
    std::vector<std::string> orders;
};

TEST_F(LaunchRunTest, AnExceptionFromInsideATransferEndsAsFailRowsNotACrash)
{
    const ThrowCase cases[] = {
        {"library exception", "record OK", [] { throw std::runtime_error("the disk went away"); },
            "the disk went away", {"4 FAILException error:  the disk went away: ", "1 Pending"}},
        {"anything else", "record OK", [] { throw 42; }, "Exception error",
            {"4 FAILException error:  : ", "1 Pending"}},
        {"after the last", "record ENDJOB", [] { throw std::runtime_error("no more room"); },
            "no more room", {"3 Processed", "3 Processed"}},
    };
    PinnedClock clock(Local(2025, 7, 9, 12, 0, 0));
    for (const ThrowCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = m_dir.Path() / c.name;
        fs::create_directories(target);
        BackupJob job(Folder(m_src), Folder(target), Folder(m_spare));
        job.spare->SetDisabled(false);
        const CDBScheduleObj schedule = ScheduleJob(job, c.name);
        ASSERT_TRUE(m_engine.PlanAllSchedules());
        {
            CActOnce bus(c.at, c.raise);
            EXPECT_NO_THROW(EXPECT_TRUE(m_engine.RunAllDue()));
            EXPECT_TRUE(bus.done);
        }
        EXPECT_EQ(LaunchRows(schedule.m_nID),
            (std::vector<std::string>{"4 FAIL | 2025-07-09 12:00:00 CEST"}));
        const std::vector<CDBLaunchOrder> launches = Launches(schedule.m_nID);
        EXPECT_EQ(TransOrderRows("ID_LaunchOrder = " + std::to_string(launches.at(0).m_nID)), c.orders);
        EXPECT_EQ(m_engine.GetError(), c.lastError);
        EXPECT_EQ(GetLogDepth(), 0);
    }
    // The engine goes on: the next launch runs as any other.
    clock.Advance(24 * 3600);
    ASSERT_TRUE(m_engine.PlanAllSchedules());
    ASSERT_TRUE(m_engine.RunAllDue());
    EXPECT_EQ(TransOrderRows("Status = 3").size(), 2u + 6u);
}

TEST_F(LaunchRunTest, TransferOrdersThatCannotBeWrittenLeaveNoRowsAndTheLaunchPending)
{
    PinnedClock clock(Local(2025, 7, 9, 12, 0, 0));
    BackupJob job(Folder(m_src), Folder(m_usb), Folder(m_spare));
    job.spare->SetDisabled(false);
    const CDBScheduleObj schedule = ScheduleJob(job);
    RawConnection raw = Raw();
    ASSERT_EQ(raw.Exec("CREATE TRIGGER refuse BEFORE INSERT ON TransOrder "
                       "WHEN (SELECT COUNT(*) FROM TransOrder) >= 1 "
                       "BEGIN SELECT RAISE(ABORT, 'the disk is full'); END"),
        "");

    ASSERT_TRUE(m_engine.PlanAllSchedules());
    ASSERT_TRUE(m_engine.RunAllDue());
    EXPECT_NE(m_engine.GetError().find("the disk is full"), std::string::npos) << m_engine.GetError();
    EXPECT_EQ(LaunchRows(schedule.m_nID), (std::vector<std::string>{"1 Pending | none"}));
    EXPECT_TRUE(TransOrderRows().empty());
    EXPECT_EQ(raw.Scalar("SELECT COUNT(*) FROM TransformFilter"), "0");
    EXPECT_TRUE(LogRows().empty());
    EXPECT_TRUE(Tree(m_usb).empty());

    // Taken up again at the next check, once the rows can be written: one set of rows.
    ASSERT_EQ(raw.Exec("DROP TRIGGER refuse"), "");
    clock.Advance(30);
    ASSERT_TRUE(m_engine.PlanAllSchedules());
    ASSERT_TRUE(m_engine.RunAllDue());
    EXPECT_EQ(LaunchRows(schedule.m_nID),
        (std::vector<std::string>{"3 Processed | 2025-07-09 12:00:30 CEST"}));
    EXPECT_EQ(TransOrderRows(), (std::vector<std::string>{"3 Processed", "3 Processed"}));
}

TEST_F(LaunchRunTest, AJobWithNothingToTransferEndsProcessedWithoutRows)
{
    PinnedClock clock(Local(2025, 7, 9, 12, 0, 0));
    BackupJob job(Folder(m_src), Folder(m_usb), Folder(m_spare));
    job.usb->SetDisabled(true);
    const CDBScheduleObj schedule = ScheduleJob(job);
    ASSERT_TRUE(m_engine.PlanAllSchedules());
    ASSERT_TRUE(m_engine.RunAllDue());
    EXPECT_EQ(LaunchRows(schedule.m_nID),
        (std::vector<std::string>{"3 Processed | 2025-07-09 12:00:00 CEST"}));
    EXPECT_TRUE(TransOrderRows().empty());
    EXPECT_TRUE(Tree(m_usb).empty());
}

TEST_F(LaunchRunTest, ALaunchOrderAnotherEngineHasTakenIsLeftToIt)
{
    PinnedClock clock(Local(2025, 7, 9, 12, 0, 0));
    BackupJob job(Folder(m_src), Folder(m_usb), Folder(m_spare));
    const CDBScheduleObj schedule = ScheduleJob(job);
    ASSERT_TRUE(m_engine.PlanAllSchedules());
    const CDBLaunchOrder pending = Launches(schedule.m_nID).at(0);
    // The other program took it between our reading and our run.
    ASSERT_EQ(Raw().Exec("UPDATE LaunchOrder SET Status = 2, StatusDescription = 'Processing'"), "");

    EXPECT_FALSE(m_engine.RunLaunchOrder(schedule, pending));
    EXPECT_FALSE(m_engine.GetError().empty());
    EXPECT_EQ(LaunchRows(schedule.m_nID), (std::vector<std::string>{"2 Processing | none"}));
    EXPECT_TRUE(TransOrderRows().empty());
    EXPECT_TRUE(Tree(m_usb).empty());
}

TEST_F(LaunchRunTest, TheBaseEngineRunsTheTransferOrdersStoredForTheSchedule)
{
    PinnedClock clock(Local(2025, 7, 9, 12, 0, 0));
    BackupJob job(Folder(m_src), Folder(m_usb), Folder(m_spare));
    const CDBScheduleObj schedule = ScheduleJob(job);
    // The orders written for an earlier launch order of the schedule.
    ASSERT_TRUE(m_engine.LoadJobNode(schedule.m_strTargetFile, schedule.m_strTargetGUID));
    CDBLaunchOrder earlier;
    earlier.m_nID = AddLaunch(schedule, CDBLaunchOrder::StatusProcessed, Local(2025, 7, 8, 8, 0),
        Local(2025, 7, 8, 8, 1));
    earlier.m_nID_Schedule = schedule.m_nID;
    CDBTransOrderObjSet orders(&m_db);
    ASSERT_TRUE(m_engine.CreateTransOrders(earlier, m_engine.GetOperations(), orders));
    CDBLaunchOrder pending;
    pending.m_nID = AddLaunch(schedule, CDBLaunchOrder::StatusPending, Local(2025, 7, 9, 8, 0), 0);
    pending.m_nID_Schedule = schedule.m_nID;
    pending.SetStatus(CDBLaunchOrder::StatusPending);

    {
        CDBEngine base(&m_db);
        EXPECT_FALSE(base.RunNow(&schedule));
        ASSERT_TRUE(base.RunLaunchOrder(schedule, pending)) << base.GetError();
        EXPECT_EQ(RunState::BoundEngine, &base);
    }
    // An engine that ends leaves no run bound to it.
    EXPECT_EQ(RunState::BoundEngine, nullptr);
    EXPECT_TRUE(SameBytes(m_src / "sub" / "b.bin", m_usb / "reports" / "sub" / "b.bin"));
    EXPECT_EQ(LaunchRows(schedule.m_nID),
        (std::vector<std::string>{"3 Processed | 2025-07-08 08:01:00 CEST",
            "3 Processed | 2025-07-09 12:00:00 CEST"}));
    EXPECT_EQ(TransOrderRows(), (std::vector<std::string>{"3 Processed"}));
}

TEST_F(LaunchRunTest, AScheduledRunWithAFullDiskEndsFailInBothRows)
{
    PinnedClock clock(Local(2025, 7, 9, 12, 0, 0));
    // Room for a.txt, not for the 120000 bytes of b.bin.
    const SmallDisk disk(m_dir.Path() / "small", 64 * 1024);
    if (!disk.IsMounted())
        GTEST_SKIP() << "no tmpfs can be mounted here: " << disk.GetError();
    BackupJob job(Folder(m_src), Folder(disk.Path()), Folder(m_spare));
    const CDBScheduleObj schedule = ScheduleJob(job);

    ASSERT_TRUE(m_engine.PlanAllSchedules());
    ASSERT_TRUE(m_engine.RunAllDue());

    EXPECT_TRUE(SameBytes(m_src / "a.txt", disk.Path() / "reports" / "a.txt"));
    EXPECT_EQ(LaunchRows(schedule.m_nID),
        (std::vector<std::string>{"4 FAIL | 2025-07-09 12:00:00 CEST"}));
    // The transfer order carries the error of its last failure row.
    const std::string lastFailure =
        Raw().Scalar("SELECT StatusDescription FROM LogStatus WHERE Status = 2 ORDER BY ID DESC LIMIT 1");
    EXPECT_EQ(lastFailure.rfind("FAIL", 0), 0u) << lastFailure;
    EXPECT_EQ(TransOrderRows(), (std::vector<std::string>{"4 " + lastFailure}));
}

// A launch stopped by the error limit says so in its rows, with the count, and its transfer order
// and launch fail; a launch with twenty errors goes on to its end and fails all the same. The
// targets of the files a00.txt, a01.txt, ... cannot be made: a folder of the same name stands in
// the destination.
TEST_F(LaunchRunTest, TheErrorLimitStopsALaunchAndItsRowsSaySo)
{
    const std::string limit = "Too mach errors:  21 errors counted, more than 20: the run stops here: ";
    for (const int refused : {25, 20}) {
        SCOPED_TRACE(refused);
        PinnedClock clock(Local(2025, 7, 9, 12, 0, 0));
        const fs::path usb = m_dir.Path() / ("usb" + std::to_string(refused));
        for (int i = 0; i < refused; ++i) {
            const std::string name = "a" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".txt";
            WriteFile(m_src / name, name);
            fs::create_directories(usb / "reports" / name / "in the way");
        }
        WriteFile(m_src / "z1.txt", "z1");
        WriteFile(m_src / "z2.txt", "z2");
        BackupJob job(Folder(m_src), Folder(usb), Folder(m_spare));
        const CDBScheduleObj schedule = ScheduleJob(job, "limit" + std::to_string(refused));
        const bool stops = refused > 20;

        ASSERT_TRUE(m_engine.PlanAllSchedules()) << m_engine.GetError();
        ASSERT_TRUE(m_engine.RunAllDue()) << m_engine.GetError();

        EXPECT_EQ(LaunchRows(schedule.m_nID), (std::vector<std::string>{"4 FAIL | 2025-07-09 12:00:00 CEST"}));
        const std::string order = "ID_Schedule = " + std::to_string(schedule.m_nID);
        const std::string rows = "ID_TransOrder IN (SELECT ID FROM TransOrder WHERE " + order + ")";
        const std::vector<std::string> said = LogRows(rows + " AND StatusDescription LIKE '%Too mach errors%'");
        EXPECT_EQ(LogRows(rows + " AND StatusDescription LIKE 'FAILCopy file error%'").size(),
            size_t(stops ? 21 : refused));
        EXPECT_EQ(fs::exists(usb / "reports" / "z1.txt"), !stops);
        EXPECT_EQ(fs::exists(usb / "reports" / "z2.txt"), !stops);
        if (stops) {
            EXPECT_EQ(said, (std::vector<std::string>{"2 1 |  |  | FAIL" + limit}));
            EXPECT_EQ(TransOrderRows(order), (std::vector<std::string>{"4 FAIL" + limit}));
        } else {
            EXPECT_EQ(said, std::vector<std::string>{});
            ASSERT_EQ(TransOrderRows(order).size(), 1u);
            EXPECT_EQ(TransOrderRows(order)[0].rfind("4 FAILCopy file a19.txt", 0), 0u) << TransOrderRows(order)[0];
        }
        for (int i = 0; i < refused; ++i)
            fs::remove(m_src / ("a" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".txt"));
    }
}

TEST_F(LaunchRunTest, SkippedFilesAreNoFailure)
{
    PinnedClock clock(Local(2025, 7, 9, 12, 0, 0));
    ASSERT_EQ(mkfifo((m_src / "pipe").c_str(), 0600), 0);
    fs::create_directory_symlink(m_src / "sub", m_src / "link-to-sub");
    BackupJob job(Folder(m_src), Folder(m_usb), Folder(m_spare));
    const CDBScheduleObj schedule = ScheduleJob(job);

    ASSERT_TRUE(m_engine.PlanAllSchedules());
    ASSERT_TRUE(m_engine.RunAllDue());

    EXPECT_EQ(LogRows("Status = 3").size(), 2u);
    EXPECT_EQ(LaunchRows(schedule.m_nID),
        (std::vector<std::string>{"3 Processed | 2025-07-09 12:00:00 CEST"}));
    EXPECT_EQ(TransOrderRows(), (std::vector<std::string>{"3 Processed"}));
}

// A local folder that cannot be listed: the source's root or a folder below it.
struct LockedFolderCase {
    const char* name;
    const char* locked; // below the source folder; empty for the source folder itself
    Lines copied;
};

TEST_F(LaunchRunTest, ALocalFolderThatCannotBeListedIsAnErrorAndTheRestIsCopied)
{
    WriteFile(m_src / "locked" / "hidden.txt", "unseen\n");
    WriteFile(m_src / "z.txt", "last\n");
    const LockedFolderCase cases[] = {
        {"sub-folder", "locked",
            {"reports", "reports/a.txt", "reports/sub", "reports/sub/b.bin", "reports/z.txt"}},
        {"source folder", "", {}},
    };
    PinnedClock clock(Local(2025, 7, 9, 12, 0, 0));
    for (const LockedFolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path locked = std::string(c.locked).empty() ? m_src : m_src / c.locked;
        const fs::path target = m_dir.Path() / c.name;
        fs::create_directories(target);
        BackupJob job(Folder(m_src), Folder(target), Folder(m_spare));
        const CDBScheduleObj schedule = ScheduleJob(job, c.name);
        ASSERT_TRUE(m_engine.PlanAllSchedules());
        {
            FilePermissionsApply permissions;
            if (!permissions.Holds())
                GTEST_SKIP() << "root's file powers cannot be put aside here";
            fs::permissions(locked, fs::perms::none);
            EXPECT_TRUE(m_engine.RunAllDue());
            fs::permissions(locked, fs::perms::owner_all);
        }
        EXPECT_EQ(Tree(target), c.copied);
        EXPECT_EQ(LaunchRows(schedule.m_nID),
            (std::vector<std::string>{"4 FAIL | 2025-07-09 12:00:00 CEST"}));
        // The folder and the system's reason, in the row of the error and in the transfer order.
        const std::string launchID = std::to_string(Launches(schedule.m_nID).at(0).m_nID);
        const std::vector<std::string> orders = TransOrderRows("ID_LaunchOrder = " + launchID);
        ASSERT_EQ(orders.size(), 1u);
        EXPECT_EQ(orders[0].rfind("4 FAIL", 0), 0u) << orders[0];
        EXPECT_NE(orders[0].find(locked.string()), std::string::npos) << orders[0];
        EXPECT_NE(orders[0].find("Permission denied"), std::string::npos) << orders[0];
        const std::vector<std::string> failures = LogRows(
            "Status = 2 AND FromURL LIKE '" + locked.string() + "%' AND ID_TransOrder IN (SELECT ID FROM "
            "TransOrder WHERE ID_LaunchOrder = " + launchID + ")");
        EXPECT_EQ(failures.size(), 1u);
    }
}

TEST_F(LaunchRunTest, AnFtpFolderTheServerWillNotListIsAnErrorAndTheRestIsCopied)
{
    FtpServerOptions options;
    options.unlistedFolder = "home/alice/site/locked";
    const FtpServerFixture server(options);
    const fs::path site = server.UserHome() / "site";
    WriteFile(site / "a.txt", "alpha\n");
    WriteFile(site / "locked" / "hidden.txt", "unseen\n");
    WriteFile(site / "sub" / "b.txt", "beta\n");
    WriteFile(site / "z" / "c.txt", "gamma\n");
    PinnedClock clock(Local(2025, 7, 9, 12, 0, 0));
    BackupJob job(Folder(m_src), Folder(m_usb), Folder(m_spare));
    job.source->GetPoint() = MakeFtpPoint(server.Host(), server.UserHomeOnServer() + "/site/",
        server.User(), server.Password());
    job.source->GetPoint().GetLogin().SetPort(server.Port());
    const CDBScheduleObj schedule = ScheduleJob(job);

    ASSERT_TRUE(m_engine.PlanAllSchedules());
    ASSERT_TRUE(m_engine.RunAllDue());

    const Lines copied = Tree(m_usb);
    for (const char* file : {"a.txt", "b.txt", "c.txt"}) {
        EXPECT_TRUE(std::any_of(copied.begin(), copied.end(),
            [file](const std::string& path) { return fs::path(path).filename() == file; }))
            << file;
    }
    for (const std::string& path : copied)
        EXPECT_EQ(path.find("hidden"), std::string::npos) << path;
    EXPECT_EQ(LaunchRows(schedule.m_nID),
        (std::vector<std::string>{"4 FAIL | 2025-07-09 12:00:00 CEST"}));
    // The folder and the server's reason.
    const std::string lockedOnServer = server.UserHomeOnServer() + "/site/locked";
    const std::vector<std::string> failures = LogRows("Status = 2 AND FromURL = '" + lockedOnServer + "'");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("550"), std::string::npos) << failures[0];
    const std::vector<std::string> orders = TransOrderRows();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_NE(orders[0].find(lockedOnServer), std::string::npos) << orders[0];
}

} // namespace
