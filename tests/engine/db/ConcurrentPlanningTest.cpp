// Parvelle's and Korvath's engines planning on one database file at the same moment.

#include "EngineFixture.h"
#include "database/setup/DatabaseSetup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <latch>
#include <thread>

namespace {

// The fixture supplies the pinned clock, the database file at m_path, its connection m_db and the
// helpers used below, with no additions.
class ConcurrentPlanningTest : public EngineTest {};

TEST_F(ConcurrentPlanningTest, TwoEnginesPlanEachScheduleOnceWithoutLockFailures)
{
    // At noon on 9 July, the daily and weekly schedules that started on 1 July at 08:00 are due to
    // be planned. A timer with no launch order is also due.
    PinnedClock clock(Local(2025, 7, 9, 12, 0));
    constexpr int kSchedules = 40;
    constexpr int kPasses = 5;
    std::vector<CDBScheduleObj> schedules;
    for (int i = 0; i < kSchedules; ++i) {
        // Every kind that plans: all due at the pinned time.
        CDBScheduleObj row = MakeSchedule("s" + std::to_string(i), CDBScheduleObj::RepeatDaily,
            Local(2025, 7, 1, 8, 0));
        // i % 3 spreads the schedules over three kinds. 0 stays daily, 1 becomes a 30-minute
        // timer, and 2 becomes weekly with all seven low day bits set in 0x7f.
        if (i % 3 == 1) {
            row.m_nRepeat = CDBScheduleObj::RepeatTimer;
            row.m_nTimer = 30;
        } else if (i % 3 == 2) {
            row.m_nRepeat = CDBScheduleObj::RepeatWeekly;
            row.m_nDaysOfWeek = 0x7f;
        }
        schedules.push_back(AddSchedule(row));
    }

    // Each engine has its own connection, as each program has.
    CSQLiteDatabase otherConnection(m_path);
    ASSERT_TRUE(otherConnection.IsOpen()) << otherConnection.GetErrorText();
    SlowDecidingEngine mine(&m_db);
    SlowDecidingEngine other(&otherConnection);
    CVrexEngine* engines[2] = {&mine, &other};
    std::vector<std::string> failures[2];
    // The latch releases both threads only once each has arrived, so the two engines plan together
    // instead of one finishing first.
    std::latch start(2);
    auto plan = [&](int which) {
        start.arrive_and_wait();
        for (int pass = 0; pass < kPasses; ++pass) {
            // Each engine keeps its own error texts, so a lock failure shows up in the expectation
            // below.
            if (!engines[which]->PlanAllSchedules())
                failures[which].push_back(engines[which]->GetError());
        }
    };
    std::thread first(plan, 0);
    std::thread second(plan, 1);
    first.join();
    second.join();

    EXPECT_EQ(failures[0], std::vector<std::string>{});
    EXPECT_EQ(failures[1], std::vector<std::string>{});
    for (const CDBScheduleObj& schedule : schedules) {
        SCOPED_TRACE(schedule.m_strName);
        // After ten passes in all, a second launch order would mean both engines read the same
        // newest order before either wrote.
        EXPECT_EQ(Launches(schedule.m_nID).size(), 1u);
    }
}

} // namespace
