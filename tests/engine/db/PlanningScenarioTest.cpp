// Schedules followed through days with a moving clock: planning, the due test and the due runs
// one check after the other, across both changes of daylight saving time. The schedules name no
// job file, so each run ends at once, performed (FAIL) at the time of its check.

#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// The engine as it is; the time of every run is noted per schedule.
class RunNotingEngine : public CVrexEngine {
public:
    explicit RunNotingEngine(CSQLiteDatabase* database, std::map<int, std::vector<time_t>>& runs)
        : CVrexEngine(database), m_runs(runs)
    {
    }
    bool RunLaunchOrder(const CDBScheduleObj& schedule, const CDBLaunchOrder& launchOrder) override
    {
        m_runs[schedule.m_nID].push_back(quillon::Now());
        return CVrexEngine::RunLaunchOrder(schedule, launchOrder);
    }

private:
    std::map<int, std::vector<time_t>>& m_runs;
};

class PlanningScenarioTest : public EngineTest {
protected:
    // One check of the tray program: plan, then run what is due.
    void Check()
    {
        ASSERT_TRUE(m_running.PlanAllSchedules()) << m_running.GetError();
        ASSERT_TRUE(m_running.RunAllDue()) << m_running.GetError();
    }

    // Checks every step seconds from first up to (not including) end.
    void CheckEvery(PinnedClock& clock, time_t first, time_t end, time_t step)
    {
        for (time_t t = first; t < end; t += step) {
            clock.Set(t);
            ASSERT_NO_FATAL_FAILURE(Check());
        }
    }

    std::vector<time_t> RunsOf(const CDBScheduleObj& schedule) { return m_runs[schedule.m_nID]; }

    std::map<int, std::vector<time_t>> m_runs;
    RunNotingEngine m_running{&m_db, m_runs};
};

TEST_F(PlanningScenarioTest, DailyWaitsForItsTimeRunsOnceAndIsPlannedAgainNextDay)
{
    PinnedClock clock(Local(2025, 5, 6, 8, 0));
    const CDBScheduleObj daily = AddSchedule(
        MakeSchedule("daily", CDBScheduleObj::RepeatDaily, Local(2025, 4, 1, 10, 0)));

    // Planned at the first check, for today at 10:00; not run before then.
    Check();
    ASSERT_EQ(Launches(daily.m_nID).size(), 1u);
    EXPECT_EQ(Launches(daily.m_nID)[0].m_tDateScheduled, Local(2025, 5, 6, 10, 0));
    clock.Set(Local(2025, 5, 6, 9, 59, 59));
    Check();
    EXPECT_TRUE(RunsOf(daily).empty());
    ASSERT_EQ(Launches(daily.m_nID).size(), 1u);

    clock.Set(Local(2025, 5, 6, 10, 0));
    Check();
    EXPECT_EQ(RunsOf(daily), std::vector<time_t>{Local(2025, 5, 6, 10, 0)});
    // Later the same day nothing new is planned.
    clock.Set(Local(2025, 5, 6, 23, 59, 59));
    Check();
    EXPECT_EQ(Launches(daily.m_nID).size(), 1u);

    // The first check of the next day plans the next launch; it waits for 10:00 again.
    clock.Set(Local(2025, 5, 7, 0, 0, 30));
    Check();
    ASSERT_EQ(Launches(daily.m_nID).size(), 2u);
    EXPECT_EQ(Launches(daily.m_nID)[1].m_tDateScheduled, Local(2025, 5, 7, 10, 0));
    EXPECT_EQ(RunsOf(daily).size(), 1u);
}

TEST_F(PlanningScenarioTest, DailyLeftPendingRunsAtOnceNextDayAndIsNotPlannedTwice)
{
    // Planned on the 6th, and then the program did not run until the 7th at 07:00.
    PinnedClock clock(Local(2025, 5, 6, 8, 0));
    const CDBScheduleObj daily = AddSchedule(
        MakeSchedule("daily", CDBScheduleObj::RepeatDaily, Local(2025, 4, 1, 10, 0)));
    ASSERT_TRUE(m_engine.PlanAllSchedules()) << m_engine.GetError();

    clock.Set(Local(2025, 5, 7, 7, 0));
    Check();
    EXPECT_EQ(RunsOf(daily), std::vector<time_t>{Local(2025, 5, 7, 7, 0)});
    EXPECT_EQ(Launches(daily.m_nID).size(), 1u);
    // It ran today, so today's 10:00 is not planned any more.
    CheckEvery(clock, Local(2025, 5, 7, 7, 30), Local(2025, 5, 8, 0, 0), 30 * 60);
    EXPECT_EQ(RunsOf(daily).size(), 1u);
    EXPECT_EQ(Launches(daily.m_nID).size(), 1u);
}

TEST_F(PlanningScenarioTest, FailedDailyIsNotRetriedTheSameDay)
{
    PinnedClock clock(Local(2025, 5, 6, 10, 0));
    const CDBScheduleObj daily = AddSchedule(
        MakeSchedule("daily", CDBScheduleObj::RepeatDaily, Local(2025, 4, 1, 10, 0)));
    AddLaunch(daily, CDBLaunchOrder::StatusFail, Local(2025, 5, 6, 10, 0), Local(2025, 5, 6, 10, 1));

    CheckEvery(clock, Local(2025, 5, 6, 10, 5), Local(2025, 5, 7, 0, 0), 30 * 60);
    EXPECT_EQ(Launches(daily.m_nID).size(), 1u);
    clock.Set(Local(2025, 5, 7, 0, 0));
    Check();
    ASSERT_EQ(Launches(daily.m_nID).size(), 2u);
    EXPECT_EQ(Launches(daily.m_nID)[1].m_nStatus, CDBLaunchOrder::StatusPending);
}

TEST_F(PlanningScenarioTest, TimerOfAnHourPerformedAtTenIsPlannedAndRunAtEleven)
{
    PinnedClock clock(Local(2025, 5, 6, 10, 59, 59));
    const CDBScheduleObj timer = [&] {
        CDBScheduleObj row = MakeSchedule("timer", CDBScheduleObj::RepeatTimer, 0);
        row.m_nTimer = 60;
        return AddSchedule(row);
    }();
    AddLaunch(timer, CDBLaunchOrder::StatusProcessed, Local(2025, 5, 6, 9, 0),
        Local(2025, 5, 6, 10, 0));

    Check();
    EXPECT_EQ(Launches(timer.m_nID).size(), 1u);
    clock.Set(Local(2025, 5, 6, 11, 0));
    Check();
    ASSERT_EQ(Launches(timer.m_nID).size(), 2u);
    EXPECT_EQ(Launches(timer.m_nID)[1].m_tDateScheduled, Local(2025, 5, 6, 11, 0));
    EXPECT_EQ(RunsOf(timer), std::vector<time_t>{Local(2025, 5, 6, 11, 0)});
}

TEST_F(PlanningScenarioTest, WeeklyStartingLaterWaitsForItsStartOnAMatchingDay)
{
    // Wednesday 7 May 2025; the schedule starts on Wednesday the 14th at 09:00.
    PinnedClock clock(Local(2025, 5, 7, 8, 0));
    CDBScheduleObj row = MakeSchedule("weekly", CDBScheduleObj::RepeatWeekly,
        Local(2025, 5, 14, 9, 0));
    row.m_nDaysOfWeek = 8;
    const CDBScheduleObj weekly = AddSchedule(row);

    CheckEvery(clock, Local(2025, 5, 7, 8, 0), Local(2025, 5, 14, 8, 0), 60 * 60);
    ASSERT_EQ(Launches(weekly.m_nID).size(), 1u);
    EXPECT_EQ(Launches(weekly.m_nID)[0].m_tDateScheduled, Local(2025, 5, 14, 9, 0));
    EXPECT_TRUE(RunsOf(weekly).empty());
    CheckEvery(clock, Local(2025, 5, 14, 8, 0), Local(2025, 5, 15, 0, 0), 30 * 60);
    EXPECT_EQ(RunsOf(weekly), std::vector<time_t>{Local(2025, 5, 14, 9, 0)});
}

// Walks three days around a change of daylight saving time in steps of five minutes with a Daily
// schedule inside the hour the change moves (02:30), one at 10:00, and a Timer of an hour.
class DaylightSavingDayTest : public PlanningScenarioTest,
                              public ::testing::WithParamInterface<int> {};

TEST_P(DaylightSavingDayTest, DailyRunsOncePerDayAndTimerCountsRealHours)
{
    const int month = GetParam();
    const int changeDay = month == 3 ? 30 : 26; // the last Sundays of March and October 2025
    const time_t first = Local(2025, month, changeDay - 1, 0, 0);
    const time_t end = Local(2025, month, changeDay + 2, 0, 0);
    PinnedClock clock(first);

    const CDBScheduleObj early = AddSchedule(
        MakeSchedule("early", CDBScheduleObj::RepeatDaily, Local(2025, 1, 10, 2, 30)));
    const CDBScheduleObj morning = AddSchedule(
        MakeSchedule("morning", CDBScheduleObj::RepeatDaily, Local(2025, 1, 10, 10, 0)));
    CDBScheduleObj timerRow = MakeSchedule("timer", CDBScheduleObj::RepeatTimer, 0);
    timerRow.m_nTimer = 60;
    const CDBScheduleObj timer = AddSchedule(timerRow);
    AddLaunch(timer, CDBLaunchOrder::StatusProcessed, first - 3600, first - 3600);

    ASSERT_NO_FATAL_FAILURE(CheckEvery(clock, first, end, 5 * 60));

    // Each Daily schedule ran once on each of the three days, at its time on the wall clock.
    for (const CDBScheduleObj* daily : {&early, &morning}) {
        SCOPED_TRACE(daily->m_strName);
        const std::vector<time_t> runs = RunsOf(*daily);
        ASSERT_EQ(runs.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            const struct tm when = quillon::LocalTime(runs[i]);
            EXPECT_EQ(when.tm_mday, changeDay - 1 + i) << LocalText(runs[i]);
            if (daily == &morning) {
                EXPECT_EQ(when.tm_hour * 60 + when.tm_min, 10 * 60) << LocalText(runs[i]);
            } else if (when.tm_mday != changeDay) {
                EXPECT_EQ(when.tm_hour * 60 + when.tm_min, 2 * 60 + 30) << LocalText(runs[i]);
            } else {
                // On the change day 02:30 is skipped (March) or comes twice (October): the
                // launch runs once, in the small hours.
                EXPECT_GE(when.tm_hour, 1) << LocalText(runs[i]);
                EXPECT_LE(when.tm_hour, 3) << LocalText(runs[i]);
            }
        }
    }

    // The Timer ran every 3600 real seconds: 23 times on the short day. The long day has 25
    // hours, but the database keeps local times without their offset, so the launch performed
    // at the first 02:00 reads back as the second 02:00 and the next one comes an hour late:
    // never early, never twice.
    const std::vector<time_t> runs = RunsOf(timer);
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.front(), first);
    std::map<int, int> perDay;
    int lateRuns = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (i > 0 && runs[i] - runs[i - 1] != 3600) {
            ++lateRuns;
            EXPECT_EQ(runs[i] - runs[i - 1], 7200) << LocalText(runs[i]);
            EXPECT_EQ(LocalText(runs[i]), "2025-10-26 03:00:00 CET");
        }
        ++perDay[quillon::LocalTime(runs[i]).tm_mday];
    }
    EXPECT_EQ(lateRuns, month == 3 ? 0 : 1);
    EXPECT_EQ(perDay[changeDay - 1], 24);
    EXPECT_EQ(perDay[changeDay], month == 3 ? 23 : 24);
    EXPECT_EQ(perDay[changeDay + 1], 24);
}

INSTANTIATE_TEST_SUITE_P(ChangeDays, DaylightSavingDayTest, ::testing::Values(3, 10),
    [](const ::testing::TestParamInfo<int>& info) {
        return info.param == 3 ? std::string("SpringForward") : std::string("FallBack");
    });

TEST_F(PlanningScenarioTest, TimerAcrossAChangeCountsRealMinutes)
{
    CDBScheduleObj row = MakeSchedule("timer", CDBScheduleObj::RepeatTimer, 0);
    row.m_nTimer = 60;
    const CDBScheduleObj timer = AddSchedule(row);
    const struct {
        time_t performed;
        time_t due;         // an hour of real time later
        const char* dueText;
    } cases[] = {
        // 01:30 winter time; an hour later the clock shows 03:30 summer time.
        {Local(2025, 3, 30, 1, 30), Local(2025, 3, 30, 3, 30), "2025-03-30 03:30:00 CEST"},
        // 01:30 summer time; an hour later the clock shows 02:30 for the first time.
        {Local(2025, 10, 26, 1, 30), Local(2025, 10, 26, 1, 30) + 3600,
         "2025-10-26 02:30:00 CEST"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dueText);
        PinnedClock clock(c.due - 1);
        CDBLaunchOrder performed, next;
        performed.m_tDatePerformed = c.performed;
        performed.SetStatus(CDBLaunchOrder::StatusProcessed);
        EXPECT_FALSE(m_engine.CalcNextLaunch(timer, performed, next));
        clock.Set(c.due);
        ASSERT_TRUE(m_engine.CalcNextLaunch(timer, performed, next));
        EXPECT_EQ(LocalText(next.m_tDateScheduled), c.dueText);
        EXPECT_TRUE(m_engine.IsLaunchDue(timer, next));
    }
}

TEST_F(PlanningScenarioTest, DailyOnAChangeDayIsScheduledAtItsWallClockTime)
{
    // The planned time is today's date at the start's time of day, whatever the offset of the
    // start day was: a start in winter keeps its 10:00 in summer, and on both change days.
    const CDBScheduleObj daily = AddSchedule(
        MakeSchedule("daily", CDBScheduleObj::RepeatDaily, Local(2025, 1, 10, 10, 0)));
    PinnedClock clock(Local(2025, 3, 30, 0, 30));
    CDBLaunchOrder none, next;
    ASSERT_TRUE(m_engine.CalcNextLaunch(daily, none, next));
    EXPECT_EQ(next.m_tDateScheduled, Local(2025, 3, 30, 10, 0)) << LocalText(next.m_tDateScheduled);
    EXPECT_EQ(LocalText(next.m_tDateScheduled), "2025-03-30 10:00:00 CEST");
    clock.Set(Local(2025, 10, 26, 0, 30));
    ASSERT_TRUE(m_engine.CalcNextLaunch(daily, none, next));
    EXPECT_EQ(LocalText(next.m_tDateScheduled), "2025-10-26 10:00:00 CET");
}

} // namespace
