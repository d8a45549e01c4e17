// Storing, editing and deleting schedules on a real database file, with their history and job
// files, and the current rows the user interfaces show.

#include "EngineFixture.h"
#include "engine/job/ZemNode.h"
#include "database/sqlite/SqlText.h"
#include "platform/process/RunLease.h"
#include "platform/desktop/SecretProtector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

class ScheduleUpkeepTest : public EngineTest {
protected:
    // A schedule with a job file, two launch orders and, for each, two transfer orders with
    // filter rows and three log rows each.
    CDBScheduleObj AddScheduleWithHistory(const std::string& name)
    {
        const fs::path jobFile = m_dir.Path() / (name + ".txt");
        WriteTextFile(jobFile, "<NODE  name='TASK' type='3' ></NODE>");
        CDBScheduleObj row = MakeSchedule(name, CDBScheduleObj::RepeatDaily, 1751954400);
        row.m_strTargetFile = jobFile.string();
        const CDBScheduleObj schedule = AddSchedule(row);
        CDBTransOrderObjSet orders(&m_db);
        for (int launch = 0; launch < 2; ++launch) {
            const int launchID = AddLaunch(schedule, CDBLaunchOrder::StatusProcessed, 1751954400,
                1751954460);
            for (int i = 0; i < 2; ++i) {
                CDBTransOrderObj order;
                order.m_nID_Schedule = schedule.m_nID;
                order.m_nID_LaunchOrder = launchID;
                order.m_strFromURL = "/data/" + name;
                order.m_strToURL = "/backup/" + name;
                order.m_strFromPWD = "from-pass";
                order.m_strFilterText = " ffilter-incsubfolders='1'  ffilter-exclude='tmp' ";
                order.SetStatus(CDBTransOrderObj::StatusProcessed);
                EXPECT_TRUE(orders.Insert(order)) << orders.GetErrorText();
                RawConnection raw(m_path);
                const std::string orderID = raw.Scalar("SELECT MAX(ID) FROM TransOrder");
                for (int log = 0; log < 3; ++log)
                    EXPECT_EQ(raw.Exec("INSERT INTO LogStatus (ID_TransOrder, Status) VALUES (" +
                                       orderID + ", 1)"),
                        "");
            }
        }
        return schedule;
    }

    // Rows of each table that belong to the schedule.
    std::vector<std::string> RowCounts(const CDBScheduleObj& schedule)
    {
        RawConnection raw(m_path);
        const std::string id = std::to_string(schedule.m_nID);
        const std::string orders = "(SELECT ID FROM TransOrder WHERE ID_Schedule = " + id + ")";
        return {raw.Scalar("SELECT COUNT(*) FROM LaunchOrder WHERE ID_Schedule = " + id),
            raw.Scalar("SELECT COUNT(*) FROM TransOrder WHERE ID_Schedule = " + id),
            raw.Scalar("SELECT COUNT(*) FROM TransformFilter WHERE ID_TransOrder IN " + orders),
            raw.Scalar("SELECT COUNT(*) FROM LogStatus WHERE ID_TransOrder IN " + orders)};
    }

    std::string StatusOf(const CDBScheduleObj& schedule)
    {
        RawConnection raw(m_path);
        const std::vector<std::string> values = raw.Query(
            "SELECT Status, StatusDescription FROM Schedule WHERE ID = " +
            std::to_string(schedule.m_nID));
        return values.size() == 2 ? values[0] + " " + values[1] : "<missing>";
    }

    // Log rows whose transfer order no longer exists.
    std::string OrphanLogs()
    {
        RawConnection raw(m_path);
        return raw.Scalar(
            "SELECT COUNT(*) FROM LogStatus WHERE ID_TransOrder NOT IN (SELECT ID FROM TransOrder)");
    }

    const std::vector<std::string> kNoRows{"0", "0", "0", "0"};
    const std::vector<std::string> kHistory{"2", "4", "8", "12"};
};

TEST_F(ScheduleUpkeepTest, DeleteScheduleTakesItsHistoryAndJobFileAndNothingElse)
{
    const CDBScheduleObj doomed = AddScheduleWithHistory("doomed");
    const CDBScheduleObj other = AddScheduleWithHistory("other");
    ASSERT_EQ(RowCounts(doomed), kHistory);
    ASSERT_TRUE(m_engine.LoadSchedules()) << m_engine.GetError();

    // The row handed in is the loaded one, which the deletion drops from the set.
    CDBScheduleObj* loaded = m_engine.FindScheduleByGuid(doomed.m_strTargetGUID);
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(m_engine.DeleteSchedule(*loaded)) << m_engine.GetError();

    EXPECT_EQ(RowCounts(doomed), kNoRows);
    EXPECT_EQ(OrphanLogs(), "0");
    EXPECT_EQ(StatusOf(doomed), "1 Deleted");
    EXPECT_FALSE(fs::exists(doomed.m_strTargetFile));
    EXPECT_EQ(m_engine.FindScheduleByGuid(doomed.m_strTargetGUID), nullptr);
    EXPECT_EQ(m_engine.GetScheduleSet().GetCount(), 1u);

    EXPECT_EQ(RowCounts(other), kHistory);
    EXPECT_EQ(StatusOf(other), "0 New");
    EXPECT_TRUE(fs::exists(other.m_strTargetFile));

    // Marked deleted, it is listed no more.
    ASSERT_TRUE(m_engine.LoadSchedules());
    EXPECT_EQ(m_engine.GetScheduleSet().GetCount(), 1u);
}

TEST_F(ScheduleUpkeepTest, DeleteScheduleWhoseJobFileIsGoneOrAFolder)
{
    CDBScheduleObj gone = AddScheduleWithHistory("gone");
    fs::remove(gone.m_strTargetFile);
    ASSERT_TRUE(m_engine.LoadSchedules());
    EXPECT_TRUE(m_engine.DeleteSchedule(gone)) << m_engine.GetError();
    EXPECT_EQ(StatusOf(gone), "1 Deleted");

    // A job file name that names a folder never removes the folder.
    CDBScheduleObj row = MakeSchedule("folder", CDBScheduleObj::RepeatDaily, 0);
    row.m_strTargetFile = m_dir.Str();
    const CDBScheduleObj folder = AddSchedule(row);
    ASSERT_TRUE(m_engine.LoadSchedules());
    EXPECT_TRUE(m_engine.DeleteSchedule(folder)) << m_engine.GetError();
    EXPECT_TRUE(fs::is_directory(m_dir.Path()));
}

TEST_F(ScheduleUpkeepTest, DeleteScheduleWhosePasswordsNoLongerOpen)
{
    // A transfer order whose stored password cannot be opened (written under another key) must
    // not keep its schedule from going.
    const CDBScheduleObj schedule = AddScheduleWithHistory("sealed");
    std::string stored, error;
    ASSERT_TRUE(quillon::ProtectSecret("secret", stored, error)) << error;
    stored.resize(stored.size() - 8);
    RawConnection raw(m_path);
    ASSERT_EQ(raw.Exec("UPDATE TransOrder SET FromPWD = " + SqlQuote(stored)), "");
    CDBTransOrderObjSet check(&m_db);
    ASSERT_FALSE(check.LoadForSchedule(schedule.m_nID)) << "the orders should not load";

    ASSERT_TRUE(m_engine.LoadSchedules());
    ASSERT_TRUE(m_engine.DeleteSchedule(schedule)) << m_engine.GetError();
    EXPECT_EQ(RowCounts(schedule), kNoRows);
    EXPECT_EQ(OrphanLogs(), "0");
}

TEST_F(ScheduleUpkeepTest, DeleteStepsOnTheirOwn)
{
    const CDBScheduleObj schedule = AddScheduleWithHistory("steps");
    ASSERT_TRUE(m_engine.DeleteScheduleLogs(schedule)) << m_engine.GetError();
    EXPECT_EQ(RowCounts(schedule), (std::vector<std::string>{"2", "4", "8", "0"}));
    ASSERT_TRUE(m_engine.DeleteScheduleTransOrders(schedule)) << m_engine.GetError();
    EXPECT_EQ(RowCounts(schedule), (std::vector<std::string>{"2", "0", "0", "0"}));
    ASSERT_TRUE(m_engine.DeleteScheduleLaunchOrders(schedule)) << m_engine.GetError();
    EXPECT_EQ(RowCounts(schedule), kNoRows);
    EXPECT_EQ(StatusOf(schedule), "0 New");
    EXPECT_TRUE(fs::exists(schedule.m_strTargetFile));
}

TEST_F(ScheduleUpkeepTest, FailingDeleteLeavesTheSetsErrorAndTheScheduleListed)
{
    const CDBScheduleObj schedule = AddScheduleWithHistory("stuck");
    ASSERT_TRUE(m_engine.LoadSchedules());
    RawConnection raw(m_path);
    ASSERT_EQ(raw.Exec("CREATE TRIGGER keep BEFORE DELETE ON LaunchOrder "
                       "BEGIN SELECT RAISE(ABORT, 'launch orders are kept'); END"),
        "");
    EXPECT_FALSE(m_engine.DeleteSchedule(schedule));
    EXPECT_NE(m_engine.GetError().find("launch orders are kept"), std::string::npos)
        << m_engine.GetError();
    // The steps before the failure stay done; the schedule and its job file stay.
    EXPECT_EQ(RowCounts(schedule), (std::vector<std::string>{"2", "0", "0", "0"}));
    EXPECT_EQ(StatusOf(schedule), "0 New");
    EXPECT_NE(m_engine.FindScheduleByGuid(schedule.m_strTargetGUID), nullptr);
    EXPECT_TRUE(fs::exists(schedule.m_strTargetFile));
}

TEST_F(ScheduleUpkeepTest, NodeScheduleIsAddedThenEditedThenDeleted)
{
    PinnedClock clock(Local(2025, 7, 9, 12, 0));
    const std::string jobFile = (m_dir.Path() / "{node-1}.txt").string();
    WriteTextFile(jobFile, "<NODE  name='TASK' type='3' ></NODE>");
    ASSERT_TRUE(m_engine.LoadSchedules());

    CDBScheduleObj edited = MakeSchedule("Nightly", CDBScheduleObj::RepeatDaily,
        Local(2025, 7, 10, 22, 0));
    edited.m_strTargetFile.clear();
    edited.m_strTargetGUID.clear();
    ASSERT_TRUE(m_engine.SaveNodeSchedule(jobFile, "{node-1}", edited)) << m_engine.GetError();
    CDBScheduleObj stored;
    ASSERT_TRUE(m_engine.GetScheduleByGuid("{node-1}", stored));
    EXPECT_GT(stored.m_nID, 0);
    EXPECT_EQ(stored.m_strTargetFile, jobFile);
    EXPECT_EQ(stored.m_strTargetGUID, "{node-1}");
    EXPECT_EQ(StatusOf(stored), "0 New");
    EXPECT_FALSE(m_engine.GetScheduleByGuid("{node-2}", stored));

    // Edited as the schedule page does: a copy of the stored row.
    CDBScheduleObj again;
    ASSERT_TRUE(m_engine.GetScheduleByGuid("{node-1}", again));
    again.m_nRepeat = CDBScheduleObj::RepeatWeekly;
    again.m_nDaysOfWeek = 2;
    again.m_strName = "Mondays";
    ASSERT_TRUE(m_engine.SaveNodeSchedule("/elsewhere.txt", "{node-1}", again))
        << m_engine.GetError();
    EXPECT_EQ(StatusOf(again), "2 Modifyed");
    CDBScheduleObjSet check(&m_db);
    ASSERT_TRUE(check.LoadActive());
    ASSERT_EQ(check.GetCount(), 1u);
    const auto* row = static_cast<const CDBScheduleObj*>(check.GetHead());
    EXPECT_EQ(row->m_strName, "Mondays");
    EXPECT_EQ(row->m_nDaysOfWeek, 2);
    EXPECT_EQ(row->m_strTargetFile, jobFile) << "the first job file stays";

    // A fresh row for the same node (no ID, no job file) still edits that node's row.
    CDBScheduleObj fresh = MakeSchedule("Fresh", CDBScheduleObj::RepeatTimer, 0);
    fresh.m_nTimer = 15;
    fresh.m_strTargetFile.clear();
    ASSERT_TRUE(m_engine.SaveNodeSchedule("/other.txt", "{node-1}", fresh))
        << m_engine.GetError();
    ASSERT_TRUE(check.LoadActive());
    ASSERT_EQ(check.GetCount(), 1u);
    row = static_cast<const CDBScheduleObj*>(check.GetHead());
    EXPECT_EQ(row->m_nID, stored.m_nID);
    EXPECT_EQ(row->m_strName, "Fresh");
    EXPECT_EQ(row->m_nTimer, 15);
    EXPECT_EQ(row->m_strTargetFile, jobFile);
    EXPECT_EQ(row->m_strTargetGUID, "{node-1}");

    // Enable flag off: the schedule goes with its job file, and the answer is FALSE.
    ASSERT_TRUE(m_engine.PlanAllSchedules());
    ASSERT_TRUE(m_engine.LoadSchedules());
    CDBScheduleObj off = fresh;
    off.m_nEnabled = 0;
    EXPECT_FALSE(m_engine.SaveNodeSchedule(jobFile, "{node-1}", off));
    EXPECT_EQ(StatusOf(stored), "1 Deleted");
    EXPECT_EQ(RowCounts(stored), kNoRows);
    EXPECT_FALSE(fs::exists(jobFile));
    // Off for a node without a schedule: nothing to do, still FALSE.
    EXPECT_FALSE(m_engine.SaveNodeSchedule(jobFile, "{node-9}", off));
}

TEST_F(ScheduleUpkeepTest, TrayPropertiesRewriteTheRowAndDropItsHistory)
{
    const CDBScheduleObj schedule = AddScheduleWithHistory("tray");
    const CDBScheduleObj other = AddScheduleWithHistory("neighbour");
    ASSERT_TRUE(m_engine.LoadSchedules());
    CDBScheduleObj edited = *m_engine.FindScheduleByGuid(schedule.m_strTargetGUID);
    edited.m_strDescription = "edited in the tray";
    ASSERT_TRUE(m_engine.SaveSchedule(edited)) << m_engine.GetError();
    EXPECT_EQ(RowCounts(schedule), kNoRows);
    EXPECT_EQ(StatusOf(schedule), "2 Modifyed");
    EXPECT_EQ(m_engine.FindScheduleByGuid(schedule.m_strTargetGUID)->m_strDescription,
        "edited in the tray");
    EXPECT_TRUE(fs::exists(schedule.m_strTargetFile));
    EXPECT_EQ(RowCounts(other), kHistory);

    // A row the engine has not loaded is not written.
    CDBScheduleObj stranger = edited;
    stranger.m_nID = 999;
    EXPECT_FALSE(m_engine.SaveSchedule(stranger));
    EXPECT_EQ(m_engine.GetError(), "Schedule object not found");

    // Enable flag off: deleted with its job file, and FALSE.
    edited.m_nEnabled = 0;
    EXPECT_FALSE(m_engine.SaveSchedule(edited));
    EXPECT_EQ(StatusOf(schedule), "1 Deleted");
    EXPECT_FALSE(fs::exists(schedule.m_strTargetFile));
    EXPECT_EQ(RowCounts(other), kHistory);
}

TEST_F(ScheduleUpkeepTest, DeleteNodeSchedulesTakesEverySourceBelowTheNode)
{
    CZemNode root("Backups", CObjNode::kSolution);
    CZemNode* job = AttachChildNode(&root, new CZemNode("Nightly", CObjNode::kJob));
    CZemNode* first = AttachChildNode(job, new CZemNode("Reports", CObjNode::kSource));
    CZemNode* second = AttachChildNode(job, new CZemNode("Photos", CObjNode::kSource));
    AttachChildNode(first, new CZemNode("Usb", CObjNode::kDestination))->SetGuid("{usb}");
    CZemNode* lone = AttachChildNode(&root, new CZemNode("Mail", CObjNode::kSource));
    first->SetGuid("{guid-reports}");
    second->SetGuid("{guid-photos}");
    lone->SetGuid("{guid-mail}");

    const CDBScheduleObj reports = AddScheduleWithHistory("reports");
    const CDBScheduleObj photos = AddScheduleWithHistory("photos");
    const CDBScheduleObj mail = AddScheduleWithHistory("mail");
    ASSERT_TRUE(m_engine.LoadSchedules());

    // With the database closed nothing is deleted, but the project path is kept.
    m_db.Close();
    m_engine.DeleteNodeSchedules("/projects/a.dat", job);
    EXPECT_EQ(m_engine.GetProjectFile(), "/projects/a.dat");
    ASSERT_TRUE(m_db.Open(m_path));
    EXPECT_EQ(StatusOf(reports), "0 New");

    m_engine.DeleteNodeSchedules("/projects/b.dat", job);
    EXPECT_EQ(m_engine.GetProjectFile(), "/projects/b.dat");
    EXPECT_EQ(StatusOf(reports), "1 Deleted");
    EXPECT_EQ(StatusOf(photos), "1 Deleted");
    EXPECT_EQ(RowCounts(reports), kNoRows);
    EXPECT_FALSE(fs::exists(photos.m_strTargetFile));
    EXPECT_EQ(StatusOf(mail), "0 New");
    EXPECT_EQ(RowCounts(mail), kHistory);

    m_engine.DeleteNodeSchedules("/projects/c.dat", nullptr);
    EXPECT_EQ(m_engine.GetProjectFile(), "/projects/c.dat");
    EXPECT_EQ(StatusOf(mail), "0 New");
}

TEST_F(ScheduleUpkeepTest, CurrentScheduleIsTheEnginesOwnCopy)
{
    const CDBScheduleObj schedule = AddScheduleWithHistory("current");
    ASSERT_TRUE(m_engine.LoadSchedules());
    m_engine.SetCurSchedule(m_engine.FindScheduleByGuid(schedule.m_strTargetGUID));
    // The tray program refreshes its list while the engine holds the row.
    ASSERT_TRUE(m_engine.LoadSchedules());
    ASSERT_TRUE(m_engine.LoadSchedules());
    ASSERT_NE(m_engine.GetCurSchedule(), nullptr);
    EXPECT_EQ(m_engine.GetCurSchedule()->m_strName, "current");
    EXPECT_EQ(m_engine.GetLaunchOrderSet().GetCount(), 2u);
    EXPECT_EQ(m_engine.GetTransOrderSet().GetCount(), 0u);

    // A launch order of the history becomes current with its transfer orders.
    const auto* launch = static_cast<const CDBLaunchOrder*>(m_engine.GetLaunchOrderSet().GetHead());
    m_engine.SetCurLaunchOrder(launch);
    EXPECT_EQ(m_engine.GetTransOrderSet().GetCount(), 2u);
    const auto* order = static_cast<const CDBTransOrderObj*>(m_engine.GetTransOrderSet().GetHead());
    m_engine.SetCurTransOrder(order);
    EXPECT_EQ(m_engine.GetCurTransOrder().m_strFromURL, "/data/current");
    EXPECT_EQ(m_engine.GetLogStatusSet().GetCount(), 3u);

    const std::string details = m_engine.GetDetailsText();
    const std::string expected = m_engine.GetCurSchedule()->GetDescription() +
                                 m_engine.GetCurLaunchOrder().GetDescription();
    EXPECT_EQ(details.substr(0, expected.size()), expected);
    EXPECT_NE(details.find("Source:......./data/current"), std::string::npos) << details;
    EXPECT_EQ(details.find("from-pass"), std::string::npos);

    // Another schedule drops the launch order and its transfer orders.
    m_engine.SetCurSchedule(nullptr);
    EXPECT_EQ(m_engine.GetCurSchedule(), nullptr);
    EXPECT_EQ(m_engine.GetLaunchOrderSet().GetCount(), 0u);
    EXPECT_EQ(m_engine.GetTransOrderSet().GetCount(), 0u);
    EXPECT_EQ(m_engine.GetCurLaunchOrder().m_nID, 0);
    EXPECT_EQ(m_engine.GetDetailsText(), CDBLaunchOrder().GetDescription() + "\r\n");

    m_engine.SetCurTransOrder(nullptr);
    EXPECT_EQ(m_engine.GetLogStatusSet().GetCount(), 0u);
    m_engine.ResetCurrent();
    EXPECT_EQ(m_engine.GetScheduleSet().GetCount(), 0u);
}

// The schedule page stores an edited schedule over its row; the launch planned for the old time
// must not stay waiting beside it, or the schedule runs at a time it no longer says.
TEST_F(ScheduleUpkeepTest, AScheduleStoredWithANewTimePlansItsLaunchAtTheNewTime)
{
    const time_t noon = Local(2025, 7, 9, 12, 0);
    const struct {
        const char* name;
        int repeat;
        time_t first;
        time_t planned;
        time_t second;
        time_t replanned;
        bool ranBefore;
    } cases[] = {
        {"once", CDBScheduleObj::RepeatOnce, Local(2025, 7, 9, 23, 50), Local(2025, 7, 9, 23, 50),
            Local(2025, 7, 9, 12, 2), Local(2025, 7, 9, 12, 2), false},
        // A daily time is today's, whatever day the start names; yesterday's run is history.
        {"daily", CDBScheduleObj::RepeatDaily, Local(2025, 7, 1, 23, 50), Local(2025, 7, 9, 23, 50),
            Local(2025, 7, 1, 12, 2), Local(2025, 7, 9, 12, 2), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PinnedClock clock(noon);
        const CDBScheduleObj schedule = AddSchedule(MakeSchedule(c.name, c.repeat, c.first));
        const int ran = c.ranBefore ? AddLaunch(schedule, CDBLaunchOrder::StatusProcessed,
                                          Local(2025, 7, 8, 23, 50), Local(2025, 7, 8, 23, 51))
                                    : 0;
        const size_t count = c.ranBefore ? 2 : 1;
        ASSERT_TRUE(m_engine.PlanAllSchedules()) << m_engine.GetError();
        std::vector<CDBLaunchOrder> launches = Launches(schedule.m_nID);
        ASSERT_EQ(launches.size(), count);
        ASSERT_EQ(launches.back().m_nStatus, CDBLaunchOrder::StatusPending);
        ASSERT_EQ(LocalText(launches.back().m_tDateScheduled), LocalText(c.planned));

        // As the schedule page stores it: a copy of the loaded row with the new time.
        CDBScheduleObj edited;
        ASSERT_TRUE(m_engine.GetScheduleByGuid(schedule.m_strTargetGUID, edited));
        edited.m_tStartDateTime = c.second;
        ASSERT_TRUE(m_engine.SaveNodeSchedule("/elsewhere.txt", schedule.m_strTargetGUID, edited))
            << m_engine.GetError();
        ASSERT_TRUE(m_engine.PlanAllSchedules()) << m_engine.GetError();

        launches = Launches(schedule.m_nID);
        ASSERT_EQ(launches.size(), count);
        if (c.ranBefore) {
            EXPECT_EQ(launches.front().m_nID, ran);
            EXPECT_EQ(launches.front().m_nStatus, CDBLaunchOrder::StatusProcessed);
        }
        EXPECT_EQ(launches.back().m_nStatus, CDBLaunchOrder::StatusPending);
        EXPECT_EQ(LocalText(launches.back().m_tDateScheduled), LocalText(c.replanned));
        // Due at the new time, not before.
        EXPECT_FALSE(m_engine.IsLaunchDue(edited, launches.back()));
        PinnedClock later(c.replanned);
        EXPECT_TRUE(m_engine.IsLaunchDue(edited, launches.back()));
    }
}

// What storing a schedule leaves: the launch a program runs now, the launches that ran with their
// rows, and a "Run Job Now" still waiting. A waiting launch whose run a program's end cut off goes
// with the rows of that attempt.
TEST_F(ScheduleUpkeepTest, StoringAScheduleKeepsTheRunningLaunchItsHistoryAndARunJobNow)
{
    PinnedClock clock(Local(2025, 7, 9, 12, 0));
    const CDBScheduleObj schedule = AddScheduleWithHistory("kept");
    const std::vector<std::string> history = RowCounts(schedule);
    const int running = AddLaunch(schedule, 2, Local(2025, 7, 9, 11, 0), Local(2025, 7, 9, 11, 0));
    // The program that runs it holds its slot.
    quillon::CRunLease live;
    ASSERT_EQ(live.Take(m_path + "-runs", running), quillon::CRunLease::Result::kTaken);
    const int byHand = AddLaunch(schedule, CDBLaunchOrder::StatusPending, Local(2025, 7, 9, 11, 30), 0,
        "Manual starting");
    const int cutOff = AddLaunch(schedule, CDBLaunchOrder::StatusPending, Local(2025, 7, 9, 11, 45), 0);
    {
        RawConnection raw(m_path);
        ASSERT_EQ(raw.Exec("INSERT INTO TransOrder (ID_Schedule, ID_LaunchOrder, Status) VALUES (" +
                           std::to_string(schedule.m_nID) + ", " + std::to_string(cutOff) + ", 4)"),
            "");
        const std::string order = raw.Scalar("SELECT MAX(ID) FROM TransOrder");
        ASSERT_EQ(raw.Exec("INSERT INTO LogStatus (ID_TransOrder, Status) VALUES (" + order + ", 2)"), "");
        ASSERT_EQ(raw.Exec("INSERT INTO TransformFilter (ID_TransOrder) VALUES (" + order + ")"), "");
    }
    ASSERT_TRUE(m_engine.LoadSchedules());
    CDBScheduleObj edited;
    ASSERT_TRUE(m_engine.GetScheduleByGuid(schedule.m_strTargetGUID, edited));
    edited.m_tStartDateTime = Local(2025, 7, 9, 12, 30);
    ASSERT_TRUE(m_engine.SaveNodeSchedule("/elsewhere.txt", schedule.m_strTargetGUID, edited))
        << m_engine.GetError();

    const std::vector<CDBLaunchOrder> launches = Launches(schedule.m_nID);
    ASSERT_EQ(launches.size(), 4u);
    EXPECT_EQ(launches[0].m_nStatus, CDBLaunchOrder::StatusProcessed);
    EXPECT_EQ(launches[1].m_nStatus, CDBLaunchOrder::StatusProcessed);
    EXPECT_EQ(launches[2].m_nID, running);
    EXPECT_EQ(launches[2].m_nStatus, 2);
    EXPECT_EQ(LocalText(launches[2].m_tDatePerformed), LocalText(Local(2025, 7, 9, 11, 0)));
    EXPECT_EQ(launches[3].m_nID, byHand);
    EXPECT_EQ(launches[3].m_nStatus, CDBLaunchOrder::StatusPending);
    // The two launches that ran keep every row; the cut-off attempt's rows went with it.
    EXPECT_EQ(RowCounts(schedule), (std::vector<std::string>{"4", history[1], history[2], history[3]}));
    EXPECT_EQ(OrphanLogs(), "0");
    RawConnection raw(m_path);
    EXPECT_EQ(raw.Scalar("SELECT COUNT(*) FROM TransformFilter WHERE ID_TransOrder NOT IN (SELECT ID FROM "
                         "TransOrder)"),
        "0");
    EXPECT_EQ(StatusOf(schedule), "2 Modifyed");
}

// A Once schedule runs once: any launch performed (a "Run Job Now" too) keeps it from being planned
// again. Moved to a new time by the schedule page, it is a new plan, which runs at its new time
// once whatever ran before the move; the launches that ran stay in its history. Stored with its
// times as they were, it keeps its plan: a waiting launch stays, one that ran still counts.
TEST_F(ScheduleUpkeepTest, AOnceScheduleMovedToANewTimeRunsThereOnceWhateverRanBefore)
{
    const time_t noon = Local(2025, 7, 9, 12, 0);
    const time_t first = Local(2025, 7, 9, 11, 0);
    const time_t moved = Local(2025, 7, 9, 13, 0);
    const time_t tomorrow = Local(2025, 7, 10, 9, 0);
    enum Edit { kNone, kMove, kRename };
    const struct {
        const char* name;
        bool waiting;     // its launch planned for the first time waits
        int byHand;       // "Run Job Now" launches that ran
        bool ranAtItsTime;
        Edit edit;
        time_t newTime;
        time_t planned; // the launch planned by the check at noon, or 0 for none
    } cases[] = {
        {"moved after three Run Job Now", true, 3, false, kMove, moved, moved},
        {"moved after it ran at its time", false, 0, true, kMove, moved, moved},
        {"moved before anything ran", true, 0, false, kMove, moved, moved},
        {"moved to another day", true, 1, false, kMove, tomorrow, 0},
        {"not edited after a Run Job Now", false, 1, false, kNone, 0, 0},
        {"renamed after three Run Job Now", true, 3, false, kRename, 0, first},
        {"renamed after it ran at its time", false, 0, true, kRename, 0, 0},
        {"stored at the time it has after it ran", false, 0, true, kMove, first, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PinnedClock clock(Local(2025, 7, 9, 9, 0));
        CDBScheduleObj schedule = AddSchedule(MakeSchedule(c.name, CDBScheduleObj::RepeatOnce, first));
        std::vector<int> kept;
        if (c.ranAtItsTime)
            kept.push_back(AddLaunch(schedule, CDBLaunchOrder::StatusProcessed, first, first + 60));
        int waiting = 0;
        if (c.waiting) {
            ASSERT_TRUE(m_engine.PlanAllSchedules()) << m_engine.GetError();
            ASSERT_EQ(Launches(schedule.m_nID).size(), 1u);
            waiting = Launches(schedule.m_nID).back().m_nID;
        }
        for (int i = 0; i < c.byHand; ++i)
            kept.push_back(AddLaunch(schedule, CDBLaunchOrder::StatusProcessed, noon - 600 + i * 60,
                noon - 590 + i * 60, "Manual starting"));

        clock.Set(noon);
        ASSERT_TRUE(m_engine.LoadSchedules()) << m_engine.GetError();
        CDBScheduleObj edited;
        ASSERT_TRUE(m_engine.GetScheduleByGuid(schedule.m_strTargetGUID, edited));
        if (c.edit == kMove)
            edited.m_tStartDateTime = c.newTime;
        if (c.edit == kRename) {
            // What the page keeps of the other kinds of repeat plans nothing for a Once schedule.
            edited.m_strName = "renamed";
            edited.m_nDaysOfWeek = 0x7f;
            edited.m_strDaysOfMonth = "1,15";
            edited.m_nTimer = 90;
        }
        if (c.edit != kNone) {
            ASSERT_TRUE(m_engine.SaveNodeSchedule("/elsewhere.txt", schedule.m_strTargetGUID, edited))
                << m_engine.GetError();
        }
        ASSERT_TRUE(m_engine.PlanAllSchedules()) << m_engine.GetError();
        ASSERT_TRUE(m_engine.PlanAllSchedules()) << m_engine.GetError();

        std::vector<int> pending;
        std::vector<CDBLaunchOrder> launches = Launches(schedule.m_nID);
        for (const CDBLaunchOrder& launch : launches) {
            if (launch.m_nStatus == CDBLaunchOrder::StatusPending)
                pending.push_back(launch.m_nID);
        }
        // What ran is kept, untouched.
        for (const int id : kept) {
            const auto found = std::find_if(launches.begin(), launches.end(),
                [id](const CDBLaunchOrder& launch) { return launch.m_nID == id; });
            ASSERT_NE(found, launches.end()) << "launch " << id << " went";
            EXPECT_EQ(found->m_nStatus, CDBLaunchOrder::StatusProcessed);
            EXPECT_NE(found->m_tDatePerformed, 0);
        }
        if (c.planned == 0) {
            EXPECT_TRUE(pending.empty()) << "planned " << pending.size();
        } else if (pending.size() != 1) {
            ADD_FAILURE() << "planned " << pending.size() << ", not one";
        } else {
            const CDBLaunchOrder& next = *std::find_if(launches.begin(), launches.end(),
                [&](const CDBLaunchOrder& launch) { return launch.m_nID == pending.front(); });
            EXPECT_EQ(LocalText(next.m_tDateScheduled), LocalText(c.planned));
            // The waiting launch of a schedule stored as it was is the one that runs.
            if (c.edit == kRename) {
                EXPECT_EQ(next.m_nID, waiting);
            }
            CDBScheduleObj stored;
            ASSERT_TRUE(m_engine.LoadSchedules());
            ASSERT_TRUE(m_engine.GetScheduleByGuid(schedule.m_strTargetGUID, stored));
            clock.Set(c.planned - 60);
            EXPECT_FALSE(m_engine.IsLaunchDue(stored, next)) << "due before its time";
            clock.Set(c.planned);
            EXPECT_TRUE(m_engine.IsLaunchDue(stored, next));
        }
        if (c.planned == 0 && c.newTime == tomorrow) {
            // Planned on its day.
            clock.Set(Local(2025, 7, 10, 8, 0));
            ASSERT_TRUE(m_engine.PlanAllSchedules()) << m_engine.GetError();
            launches = Launches(schedule.m_nID);
            EXPECT_EQ(launches.back().m_nStatus, CDBLaunchOrder::StatusPending);
            EXPECT_EQ(LocalText(launches.back().m_tDateScheduled), LocalText(tomorrow));
        }
    }
}

TEST_F(ScheduleUpkeepTest, FailedLoadOrPlanLeavesTheReason)
{
    const CDBScheduleObj first = AddSchedule(MakeSchedule("first", CDBScheduleObj::RepeatDaily, 0));
    const CDBScheduleObj second =
        AddSchedule(MakeSchedule("second", CDBScheduleObj::RepeatDaily, 0));
    const CDBScheduleObj third = AddSchedule(MakeSchedule("third", CDBScheduleObj::RepeatDaily, 0));
    RawConnection raw(m_path);
    ASSERT_EQ(raw.Exec("CREATE TRIGGER refuse BEFORE INSERT ON LaunchOrder WHEN NEW.ID_Schedule = " +
                       std::to_string(second.m_nID) +
                       " BEGIN SELECT RAISE(ABORT, 'no launch for you'); END"),
        "");
    PinnedClock clock(Local(2025, 7, 9, 12, 0));
    EXPECT_FALSE(m_engine.PlanAllSchedules());
    EXPECT_NE(m_engine.GetError().find("no launch for you"), std::string::npos)
        << m_engine.GetError();
    // Planning ends at the failing schedule.
    EXPECT_EQ(Launches(first.m_nID).size(), 1u);
    EXPECT_EQ(Launches(third.m_nID).size(), 0u);
    // Nothing of the failed step holds the file: another connection writes at once.
    EXPECT_EQ(raw.Exec("INSERT INTO LaunchOrder (ID_Schedule) VALUES (" +
                       std::to_string(third.m_nID) + ")"),
        "");

    ASSERT_EQ(raw.Exec("DROP TABLE Schedule"), "");
    EXPECT_FALSE(m_engine.LoadSchedules());
    EXPECT_NE(m_engine.GetError().find("no such table"), std::string::npos) << m_engine.GetError();
    m_engine.SetError("");
    EXPECT_FALSE(m_engine.PlanAllSchedules());
    EXPECT_NE(m_engine.GetError().find("no such table"), std::string::npos) << m_engine.GetError();
}

} // namespace
