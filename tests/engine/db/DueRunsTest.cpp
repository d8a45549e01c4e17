// Which pending launch orders the due runs take up, and in which order.

#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// The engine as it is, but a run only notes which launch order of which schedule it was given.
class NotingEngine : public CVrexEngine {
public:
    using CVrexEngine::CVrexEngine;
    bool RunLaunchOrder(const CDBScheduleObj& schedule, const CDBLaunchOrder& launchOrder) override
    {
        runs.emplace_back(schedule.m_strName, launchOrder.m_nID);
        return answer;
    }
    std::vector<std::pair<std::string, int>> runs;
    bool answer = true;
};

class DueRunsTest : public EngineTest {
protected:
    NotingEngine m_noting{&m_db};
};

TEST_F(DueRunsTest, EachDuePendingLaunchOrderOfALiveScheduleRunsInLoadOrder)
{
    PinnedClock clock(Local(2025, 7, 9, 12, 0));
    const CDBScheduleObj daily =
        AddSchedule(MakeSchedule("daily", CDBScheduleObj::RepeatDaily, Local(2025, 7, 1, 8, 0)));
    // One planned, one left by a "Run Job Now" that was interrupted.
    const int planned = AddLaunch(daily, CDBLaunchOrder::StatusPending, Local(2025, 7, 9, 8, 0), 0);
    const int manual = AddLaunch(daily, CDBLaunchOrder::StatusPending, Local(2025, 7, 8, 17, 3), 0,
        "Manual starting");
    AddLaunch(daily, CDBLaunchOrder::StatusProcessed, Local(2025, 7, 8, 8, 0), Local(2025, 7, 8, 8, 1));

    // Still to come today.
    const CDBScheduleObj evening =
        AddSchedule(MakeSchedule("evening", CDBScheduleObj::RepeatDaily, Local(2025, 7, 1, 20, 0)));
    AddLaunch(evening, CDBLaunchOrder::StatusPending, Local(2025, 7, 9, 20, 0), 0);

    // Started by hand only, and a timer, which is due whenever it is pending.
    const CDBScheduleObj manually =
        AddSchedule(MakeSchedule("manually", CDBScheduleObj::RepeatManually, Local(2025, 7, 1, 8, 0)));
    AddLaunch(manually, CDBLaunchOrder::StatusPending, Local(2025, 7, 9, 8, 0), 0);
    CDBScheduleObj timerRow = MakeSchedule("timer", CDBScheduleObj::RepeatTimer, Local(2025, 7, 1, 8, 0));
    timerRow.m_nTimer = 60;
    const CDBScheduleObj timer = AddSchedule(timerRow);
    const int timerLaunch = AddLaunch(timer, CDBLaunchOrder::StatusPending, Local(2025, 7, 9, 13, 0), 0);

    // Marked deleted, with a pending launch order left.
    const CDBScheduleObj deleted =
        AddSchedule(MakeSchedule("deleted", CDBScheduleObj::RepeatDaily, Local(2025, 7, 1, 8, 0)));
    AddLaunch(deleted, CDBLaunchOrder::StatusPending, Local(2025, 7, 9, 8, 0), 0);
    CDBScheduleObjSet schedules(&m_db);
    ASSERT_TRUE(schedules.Remove(deleted));

    // A failed run ends neither the schedule's loop nor the pass.
    m_noting.answer = false;
    ASSERT_TRUE(m_noting.RunAllDue()) << m_noting.GetError();
    const std::vector<std::pair<std::string, int>> expected = {
        {"daily", planned}, {"daily", manual}, {"timer", timerLaunch}};
    EXPECT_EQ(m_noting.runs, expected);
}

TEST_F(DueRunsTest, SchedulesThatCannotBeReadEndThePassWithTheReason)
{
    AddSchedule(MakeSchedule("daily", CDBScheduleObj::RepeatDaily, Local(2025, 7, 1, 8, 0)));
    RawConnection raw(m_path);
    ASSERT_EQ(raw.Exec("ALTER TABLE LaunchOrder RENAME TO Gone"), "");
    EXPECT_FALSE(m_noting.RunAllDue());
    EXPECT_NE(m_noting.GetError().find("LaunchOrder"), std::string::npos) << m_noting.GetError();
    ASSERT_EQ(raw.Exec("DROP TABLE Schedule"), "");
    EXPECT_FALSE(m_noting.RunAllDue());
    EXPECT_NE(m_noting.GetError().find("Schedule"), std::string::npos) << m_noting.GetError();
    EXPECT_TRUE(m_noting.runs.empty());
}

} // namespace
