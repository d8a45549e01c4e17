// A Once schedule that ran by "Run Job Now" and was then moved to a new time in Parvelle: Korvath's
// executer plans and runs it at the new time, once, and the launches that ran stay in its history
// with their rows.

#include "KorvathFixture.h"
#include "scheduler/LockExecuter.h"

#include <atomic>

using namespace korvath_test;
using namespace std::chrono_literals;

namespace {

std::vector<std::string> Repeated(const std::string& line, size_t times)
{
    return std::vector<std::string>(times, line);
}

} // namespace

TEST_F(KorvathTest, AOnceScheduleMovedInParvelleAfterRunJobNowRunsAtItsNewTime)
{
    // The fixture's clock reads 12:00.
    const time_t first = Local(2025, 7, 9, 12, 30);
    const time_t moved = Local(2025, 7, 9, 13, 0);
    const CDBScheduleObj once = ScheduleJob("once", CDBScheduleObj::RepeatOnce, first);
    std::atomic<int> used{0};
    m_executer = std::make_unique<CScheduleExecuter>(&m_doc.GetEngine());
    m_executer->SetTickLength(10ms);
    m_executer->SetRequestUsedNotice([&used] { ++used; });
    // The start plans the launch at 12:30.
    m_executer->Start();
    ASSERT_EQ(LaunchRows(once.m_nID), (std::vector<std::string>{"1 Pending "}));

    // Run Job Now, three times, each a run of the job.
    for (int i = 0; i < 3; ++i) {
        const int before = used;
        {
            const CLockExecuter lock(CLockExecuter::kDialogWaitMs);
            m_executer->RequestRun(&once);
        }
        ASSERT_TRUE(WaitUntil([&] { return used > before; }));
    }
    std::vector<std::string> history = {"1 Pending "};
    for (const std::string& row : Repeated("3 Processed Manual starting", 3))
        history.push_back(row);
    ASSERT_EQ(LaunchRows(once.m_nID), history);
    const std::string orders = "SELECT COUNT(*) FROM TransOrder WHERE ID_Schedule = " + std::to_string(once.m_nID);
    const std::string logRows = "SELECT COUNT(*) FROM LogStatus WHERE ID_TransOrder IN (SELECT ID FROM TransOrder "
                                "WHERE ID_Schedule = " + std::to_string(once.m_nID) + ")";
    const std::string ordersBefore = Scalar(orders);
    const std::string logRowsBefore = Scalar(logRows);
    ASSERT_NE(ordersBefore, "0");

    // Parvelle stores it moved to 13:00 (Prop > Schedule, Yes, Save): its document's engine over
    // its own connection, as the schedule page leaves the row.
    {
        CSQLiteDatabase db(m_dbPath);
        CVrexEngine parvelle(&db);
        ASSERT_TRUE(parvelle.LoadSchedules()) << parvelle.GetError();
        CDBScheduleObj edited;
        ASSERT_TRUE(parvelle.GetScheduleByGuid(once.m_strTargetGUID, edited));
        edited.m_tStartDateTime = moved;
        ASSERT_TRUE(parvelle.SaveNodeSchedule(JobFile("elsewhere"), once.m_strTargetGUID, edited))
            << parvelle.GetError();
    }
    fs::remove_all(m_usb / "reports");

    // A check before 13:00 plans the launch at 13:00 and runs nothing.
    m_clock.Set(Local(2025, 7, 9, 12, 59, 30));
    const std::string plannedAtNewTime = "SELECT COUNT(*) FROM LaunchOrder WHERE Status = 1 AND ID_Schedule = " +
                                         std::to_string(once.m_nID) + " AND DateScheduled = '07/09/2025 13:00:00'";
    ASSERT_TRUE(WaitUntil([&] { return Scalar(plannedAtNewTime) == "1"; }))
        << ::testing::PrintToString(LaunchRows(once.m_nID));
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(Scalar(plannedAtNewTime), "1") << "run before its time";
    EXPECT_FALSE(fs::exists(m_usb / "reports"));

    // At 13:00 it runs.
    m_clock.Set(Local(2025, 7, 9, 13, 0, 30));
    ASSERT_TRUE(WaitUntil([&] { return Scalar(plannedAtNewTime) == "0"; }));
    ASSERT_TRUE(WaitUntil([&] {
        return Scalar("SELECT COUNT(*) FROM LaunchOrder WHERE Status IN (3, 4) AND COALESCE(Note, '') = '' "
                      "AND ID_Schedule = " + std::to_string(once.m_nID)) == "1";
    }));
    EXPECT_TRUE(SameBytes(m_src / "a.txt", m_usb / "reports" / "a.txt"));
    EXPECT_TRUE(SameBytes(m_src / "sub" / "b.bin", m_usb / "reports" / "sub" / "b.bin"));

    // Once: later checks plan it no more. The launches that ran keep their rows; the one planned
    // for 12:30 never ran and reads as replaced.
    m_clock.Set(Local(2025, 7, 9, 18, 0));
    std::this_thread::sleep_for(1500ms);
    history = Repeated("3 Processed Manual starting", 3);
    history.push_back("5 Replaced ");
    history.push_back("3 Processed ");
    EXPECT_EQ(LaunchRows(once.m_nID), history);
    EXPECT_GT(std::stoi(Scalar(orders)), std::stoi(ordersBefore));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TransOrder WHERE ID_Schedule = " + std::to_string(once.m_nID) +
                     " AND ID_LaunchOrder IN (SELECT ID FROM LaunchOrder WHERE Note = 'Manual starting')"),
        ordersBefore);
    EXPECT_GT(std::stoi(Scalar(logRows)), std::stoi(logRowsBefore));
}
