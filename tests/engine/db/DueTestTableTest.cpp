// The due test and planning over every kind of schedule, with the clock pinned to a Wednesday,
// 9 July 2025, 12:00 summer time.

#include "EngineFixture.h"

#include <gtest/gtest.h>

namespace {

// Which launch order, if any, is newest for a case's schedule before planning. The switch below
// inserts the rows for each value. Pending also puts an older processed row beneath the pending
// one.
enum class Newest {
    None,         // never performed: the schedule has no launch order
    EarlierDay,   // Processed yesterday 18:00
    Today,        // Processed today 09:00
    TodayFailed,  // FAIL today 09:00
    TodayRecent,  // Processed today 11:30
    Pending,      // still Pending, scheduled yesterday 08:00 and never run
};

// One row of the table: the schedule's fields, then what a single planning pass must do. planned
// says whether exactly one launch order is added. scheduled is checked only when planned is true,
// and due only when the newest order is pending after planning.
struct DueCase {
    const char* name;
    int repeat;
    Newest newest;
    time_t start;
    int daysOfWeek;
    const char* daysOfMonth;
    // Minutes between timer runs. With 60, the planned DateScheduled is one hour after the newest
    // DatePerformed: 18:00 yesterday gives 19:00 yesterday, 09:00 today gives 10:00, and never
    // performed gives 3600.
    int timer;
    bool planned;
    // DateScheduled of the planned launch order.
    time_t scheduled;
    // IsLaunchDue now for the schedule's newest launch order, when that one is pending after
    // planning.
    bool due;
};

class DueTestTableTest : public EngineTest {};

// Builds one schedule per case and runs one planning pass. It then checks each case's launch
// count, the planned order's fields and the due test, and finally checks that a second pass adds
// nothing.
TEST_F(DueTestTableTest, EveryRepeatAgainstWhatWasPerformedAndWhenItStarts)
{
    const time_t now = Local(2025, 7, 9, 12, 0);
    // Every engine call below reads noon on this Wednesday as now, until the clock goes out of
    // scope.
    PinnedClock clock(now);

    // Relative to noon, the start's time of day decides the planned date. "daily never before"
    // gets today 08:00, which is already due; "daily never after" gets today 15:00, which is not
    // due yet.
    const time_t before = Local(2025, 7, 9, 8, 0);      // start earlier today
    const time_t after = Local(2025, 7, 9, 15, 0);      // start later today
    const time_t yesterday = Local(2025, 7, 8, 8, 0);   // start day already passed
    const time_t tomorrow = Local(2025, 7, 10, 8, 0);
    // The table shows both starts handled differently by kind. "daily start next week" and "daily
    // start in winter" are still planned for today 08:00 summer time. "weekly start to come" is
    // planned for nextWeek itself, and "weekly start long ago" for winter itself.
    const time_t nextWeek = Local(2025, 7, 16, 8, 0);   // a Wednesday to come
    const time_t winter = Local(2025, 1, 15, 8, 0);     // standard time, not summer time
    // The pinned day is a Wednesday. Mask 8 plans the weekly rows, while mask 2 | 32 ("weekly
    // other days") and mask 0 ("weekly no day") plan nothing.
    const int wednesday = 8, mondayFriday = 2 | 32;
    // Short aliases keep the columns aligned. The last row's repeat 7 is none of these kinds and
    // must neither plan nor be due.
    const auto None = CDBScheduleObj::RepeatNone, Once = CDBScheduleObj::RepeatOnce,
               Daily = CDBScheduleObj::RepeatDaily, Weekly = CDBScheduleObj::RepeatWeekly,
               Monthly = CDBScheduleObj::RepeatMonthly, Timer = CDBScheduleObj::RepeatTimer,
               Manually = CDBScheduleObj::RepeatManually;
    using N = Newest;

    // How to read a row: "daily earlier before" was processed yesterday and starts at 08:00, so
    // planning adds a pending order for today 08:00, due at noon. "daily today before" and "daily
    // failed today" already ran today, so nothing is added. None and Manually never plan. A
    // pending newest order blocks planning for every kind, yet counts as due for all but None and
    // Manually. Monthly day text "3;9 20" plans on the 9th, but "1,15,19" does not.
    const std::vector<DueCase> cases = {
        // name                     repeat  newest         start   dow  dom  timer planned scheduled due
        {"none never before",       None,   N::None,       before, 0,   "",  0,  false, 0,      false},
        {"none never after",        None,   N::None,       after,  0,   "",  0,  false, 0,      false},
        {"none earlier before",     None,   N::EarlierDay, before, 0,   "",  0,  false, 0,      false},
        {"none earlier after",      None,   N::EarlierDay, after,  0,   "",  0,  false, 0,      false},
        {"none today before",       None,   N::Today,      before, 0,   "",  0,  false, 0,      false},
        {"none today after",        None,   N::Today,      after,  0,   "",  0,  false, 0,      false},
        {"none left pending",       None,   N::Pending,    before, 0,   "",  0,  false, 0,      false},

        {"once never before",       Once,   N::None,       before, 0,   "",  0,  true,  before, true},
        {"once never after",        Once,   N::None,       after,  0,   "",  0,  true,  after,  false},
        {"once earlier before",     Once,   N::EarlierDay, before, 0,   "",  0,  false, 0,      false},
        {"once earlier after",      Once,   N::EarlierDay, after,  0,   "",  0,  false, 0,      false},
        {"once today before",       Once,   N::Today,      before, 0,   "",  0,  false, 0,      false},
        {"once today after",        Once,   N::Today,      after,  0,   "",  0,  false, 0,      false},
        {"once day passed",         Once,   N::None,       yesterday, 0, "", 0,  false, 0,      false},
        {"once day to come",        Once,   N::None,       tomorrow, 0, "",  0,  false, 0,      false},
        {"once pending",            Once,   N::Pending,    before, 0,   "",  0,  false, 0,      true},

        {"daily never before",      Daily,  N::None,       before, 0,   "",  0,  true,  before, true},
        {"daily never after",       Daily,  N::None,       after,  0,   "",  0,  true,  after,  false},
        {"daily earlier before",    Daily,  N::EarlierDay, before, 0,   "",  0,  true,  before, true},
        {"daily earlier after",     Daily,  N::EarlierDay, after,  0,   "",  0,  true,  after,  false},
        {"daily today before",      Daily,  N::Today,      before, 0,   "",  0,  false, 0,      false},
        {"daily today after",       Daily,  N::Today,      after,  0,   "",  0,  false, 0,      false},
        {"daily failed today",      Daily,  N::TodayFailed, before, 0,  "",  0,  false, 0,      false},
        {"daily start in winter",   Daily,  N::None,       winter, 0,   "",  0,  true,  before, true},
        {"daily start next week",   Daily,  N::EarlierDay, nextWeek, 0, "",  0,  true,  before, true},
        {"daily left pending",      Daily,  N::Pending,    before, 0,   "",  0,  false, 0,      true},

        {"weekly never before",     Weekly, N::None,       before, wednesday, "", 0, true, before, true},
        {"weekly never after",      Weekly, N::None,       after,  wednesday, "", 0, true, after, false},
        {"weekly earlier before",   Weekly, N::EarlierDay, before, wednesday, "", 0, true, before, true},
        {"weekly earlier after",    Weekly, N::EarlierDay, after,  wednesday, "", 0, true, after, false},
        {"weekly today before",     Weekly, N::Today,      before, wednesday, "", 0, false, 0,    false},
        {"weekly today after",      Weekly, N::Today,      after,  wednesday, "", 0, false, 0,    false},
        {"weekly start long ago",   Weekly, N::EarlierDay, winter, wednesday, "", 0, true, winter, true},
        {"weekly start to come",    Weekly, N::None,       nextWeek, wednesday, "", 0, true, nextWeek, false},
        {"weekly other days",       Weekly, N::EarlierDay, before, mondayFriday, "", 0, false, 0, false},
        {"weekly no day",           Weekly, N::None,       before, 0,   "",  0,  false, 0,      false},
        {"weekly pending",          Weekly, N::Pending,    before, wednesday, "", 0, false, 0,   true},

        {"monthly never before",    Monthly, N::None,      before, 0, "9",   0,  true,  before, true},
        {"monthly never after",     Monthly, N::None,      after,  0, "9",   0,  true,  after,  false},
        {"monthly earlier before",  Monthly, N::EarlierDay, before, 0, "9",  0,  true,  before, true},
        {"monthly earlier after",   Monthly, N::EarlierDay, after, 0, "9",   0,  true,  after,  false},
        {"monthly today before",    Monthly, N::Today,     before, 0, "9",   0,  false, 0,      false},
        {"monthly today after",     Monthly, N::Today,     after,  0, "9",   0,  false, 0,      false},
        {"monthly in a list",       Monthly, N::EarlierDay, before, 0, "3;9 20", 0, true, before, true},
        {"monthly other days",      Monthly, N::EarlierDay, before, 0, "1,15,19", 0, false, 0,  false},
        {"monthly pending",         Monthly, N::Pending,   before, 0, "9",   0,  false, 0,      true},

        // A Timer launch is due whatever its date says; never performed counts from time 0.
        {"timer never",             Timer,  N::None,       before, 0,   "",  60, true,  3600,   true},
        {"timer never after",       Timer,  N::None,       after,  0,   "",  60, true,  3600,   true},
        {"timer earlier",           Timer,  N::EarlierDay, before, 0,   "",  60, true,
         Local(2025, 7, 8, 19, 0), true},
        {"timer earlier after",     Timer,  N::EarlierDay, after,  0,   "",  60, true,
         Local(2025, 7, 8, 19, 0), true},
        {"timer today",             Timer,  N::Today,      before, 0,   "",  60, true,
         Local(2025, 7, 9, 10, 0), true},
        {"timer today after",       Timer,  N::Today,      after,  0,   "",  60, true,
         Local(2025, 7, 9, 10, 0), true},
        {"timer too recent",        Timer,  N::TodayRecent, before, 0,  "",  60, false, 0,      false},
        {"timer pending",           Timer,  N::Pending,    before, 0,   "",  60, false, 0,      true},

        {"manually never before",   Manually, N::None,     before, 0,   "",  0,  false, 0,      false},
        {"manually never after",    Manually, N::None,     after,  0,   "",  0,  false, 0,      false},
        {"manually earlier before", Manually, N::EarlierDay, before, 0, "",  0,  false, 0,      false},
        {"manually earlier after",  Manually, N::EarlierDay, after, 0,  "",  0,  false, 0,      false},
        {"manually today before",   Manually, N::Today,    before, 0,   "",  0,  false, 0,      false},
        {"manually today after",    Manually, N::Today,    after,  0,   "",  0,  false, 0,      false},
        {"manually left pending",   Manually, N::Pending,  before, 0,   "",  0,  false, 0,      false},
        {"unknown repeat",          7,      N::None,       before, 0,   "",  0,  false, 0,      false},
    };

    // Every case is one schedule of the file; one planning pass decides them all.
    std::vector<CDBScheduleObj> schedules;
    // Each schedule's launch count before planning. Both passes are then checked against this
    // count plus one for planned cases.
    std::vector<size_t> launchesBefore;
    for (const DueCase& c : cases) {
        // The stored row returned by AddSchedule carries the ID that AddLaunch needs, so the
        // schedule must be added before the switch inserts its launch orders.
        CDBScheduleObj schedule = MakeSchedule(c.name, c.repeat, c.start);
        schedule.m_nDaysOfWeek = c.daysOfWeek;
        schedule.m_strDaysOfMonth = c.daysOfMonth;
        schedule.m_nTimer = c.timer;
        schedule = AddSchedule(schedule);
        switch (c.newest) {
        case Newest::None:
            break;
        case Newest::EarlierDay:
            AddLaunch(schedule, CDBLaunchOrder::StatusProcessed, Local(2025, 7, 8, 8, 0),
                Local(2025, 7, 8, 18, 0));
            break;
        case Newest::Today:
            AddLaunch(schedule, CDBLaunchOrder::StatusProcessed, Local(2025, 7, 9, 8, 0),
                Local(2025, 7, 9, 9, 0));
            break;
        case Newest::TodayFailed:
            AddLaunch(schedule, CDBLaunchOrder::StatusFail, Local(2025, 7, 9, 8, 0),
                Local(2025, 7, 9, 9, 0));
            break;
        case Newest::TodayRecent:
            AddLaunch(schedule, CDBLaunchOrder::StatusProcessed, Local(2025, 7, 9, 11, 0),
                Local(2025, 7, 9, 11, 30));
            break;
        case Newest::Pending:
            // An older launch performed long ago lies under it; the newest one decides.
            AddLaunch(schedule, CDBLaunchOrder::StatusProcessed, Local(2025, 6, 1, 8, 0),
                Local(2025, 6, 1, 8, 5));
            // DatePerformed 0 is how a planned but never-run order looks. It is scheduled
            // yesterday 08:00, so the calendar kinds find it due at noon.
            AddLaunch(schedule, CDBLaunchOrder::StatusPending, yesterday, 0);
            break;
        }
        schedules.push_back(schedule);
        launchesBefore.push_back(Launches(schedule.m_nID).size());
    }

    // Success alone is not enough. The error text must also stay empty, so no case may leave an
    // error behind a passing pass.
    ASSERT_TRUE(m_engine.PlanAllSchedules()) << m_engine.GetError();
    EXPECT_EQ(m_engine.GetError(), "");

    for (size_t i = 0; i < cases.size(); ++i) {
        const DueCase& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::vector<CDBLaunchOrder> launches = Launches(schedules[i].m_nID);
        // An ASSERT failure here returns from the whole test, so a wrong count stops the checks of
        // every later case too; the trace names the case.
        ASSERT_EQ(launches.size(), launchesBefore[i] + (c.planned ? 1 : 0));
        // Cases that started with no launch order and were not planned ("none never", "manually
        // never", unknown kinds) have nothing more to check.
        if (launches.empty())
            continue;
        // Launches sorts by ID, so back() is the planned order when one was added, and otherwise
        // the seeded newest row.
        const CDBLaunchOrder& newest = launches.back();
        if (c.planned) {
            EXPECT_EQ(newest.m_nStatus, CDBLaunchOrder::StatusPending);
            EXPECT_EQ(newest.m_strStatusDescription, "Pending");
            EXPECT_EQ(newest.m_nID_Schedule, schedules[i].m_nID);
            EXPECT_EQ(newest.m_tDatePerformed, 0);
            EXPECT_EQ(newest.m_tDateScheduled, c.scheduled)
                << LocalText(newest.m_tDateScheduled) << " instead of " << LocalText(c.scheduled);
        }
        // Due is tested on whichever newest order is pending. "once never after" got a new order
        // for 15:00, which is not due at noon. "once pending" kept its seed from yesterday 08:00,
        // which is due.
        if (newest.m_nStatus == CDBLaunchOrder::StatusPending) {
            EXPECT_EQ(m_engine.IsLaunchDue(schedules[i], newest), c.due);
        }
    }

    // A second pass plans nothing more: every planned schedule now has its pending launch order.
    ASSERT_TRUE(m_engine.PlanAllSchedules()) << m_engine.GetError();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(Launches(schedules[i].m_nID).size(),
            launchesBefore[i] + (cases[i].planned ? 1 : 0));
    }
}

// Calls CalcNextLaunch directly with a pending newest order. It must return false and leave next
// exactly as it was given. next is filled with values planning would never choose, so any write to
// it would show.
TEST_F(DueTestTableTest, PendingNewestLeavesTheNewLaunchOrderAsItWas)
{
    PinnedClock clock(Local(2025, 7, 9, 12, 0));
    CDBScheduleObj schedule = MakeSchedule("daily", CDBScheduleObj::RepeatDaily,
        Local(2025, 7, 1, 8, 0));
    // ID 5 differs from next's 77, so copying the schedule's ID into next would be caught.
    schedule.m_nID = 5;
    CDBLaunchOrder newest;
    newest.SetStatus(CDBLaunchOrder::StatusPending);
    CDBLaunchOrder next;
    next.m_nID_Schedule = 77;
    next.m_strNote = "kept";
    next.m_tDateScheduled = 1234;
    EXPECT_FALSE(m_engine.CalcNextLaunch(schedule, newest, next));
    EXPECT_EQ(next.m_nID_Schedule, 77);
    EXPECT_EQ(next.m_strNote, "kept");
    EXPECT_EQ(next.m_tDateScheduled, 1234);
    // next's status was never set here, so 0 shows that CalcNextLaunch did not mark it Pending.
    EXPECT_EQ(next.m_nStatus, 0);
}

// A schedule removed through the set gets no launch order and is absent from the engine's schedule
// set and from its lookup by GUID, while its live neighbour is planned as usual.
TEST_F(DueTestTableTest, DeletedScheduleIsNeitherPlannedNorListed)
{
    PinnedClock clock(Local(2025, 7, 9, 12, 0));
    const CDBScheduleObj kept = AddSchedule(
        MakeSchedule("kept", CDBScheduleObj::RepeatDaily, Local(2025, 7, 1, 8, 0)));
    const CDBScheduleObj removed = AddSchedule(
        MakeSchedule("removed", CDBScheduleObj::RepeatDaily, Local(2025, 7, 1, 8, 0)));
    CDBScheduleObjSet set(&m_db);
    ASSERT_TRUE(set.Remove(removed)) << set.GetErrorText();

    ASSERT_TRUE(m_engine.PlanAllSchedules()) << m_engine.GetError();
    EXPECT_EQ(Launches(kept.m_nID).size(), 1u);
    EXPECT_TRUE(Launches(removed.m_nID).empty());
    // After planning, the engine's loaded schedule set holds exactly one row, the kept schedule.
    ASSERT_EQ(m_engine.GetScheduleSet().GetCount(), 1u);
    EXPECT_EQ(m_engine.FindScheduleByGuid(removed.m_strTargetGUID), nullptr);
}

// With no schedule rows, a planning pass still reports success and writes no LaunchOrder row. A
// separate raw connection counts the rows.
TEST_F(DueTestTableTest, NoSchedulesPlansNothingAndSucceeds)
{
    PinnedClock clock(Local(2025, 7, 9, 12, 0));
    EXPECT_TRUE(m_engine.PlanAllSchedules());
    RawConnection raw(m_path);
    EXPECT_EQ(raw.Scalar("SELECT COUNT(*) FROM LaunchOrder"), "0");
}

// For the four calendar kinds, due flips exactly when now reaches DateScheduled: one second
// earlier it is false, at that second true. Each schedule starts at the launch's own date.
TEST_F(DueTestTableTest, DueTestFollowsTheScheduledTimeToTheSecond)
{
    const time_t at = Local(2025, 7, 9, 10, 0);
    PinnedClock clock(at - 1);
    CDBLaunchOrder launch;
    launch.m_tDateScheduled = at;
    for (int repeat : {CDBScheduleObj::RepeatOnce, CDBScheduleObj::RepeatDaily,
             CDBScheduleObj::RepeatWeekly, CDBScheduleObj::RepeatMonthly}) {
        SCOPED_TRACE(repeat);
        const CDBScheduleObj schedule = MakeSchedule("s", repeat, at);
        // The loop leaves the clock at `at`, so each kind sets it back one second before testing.
        clock.Set(at - 1);
        EXPECT_FALSE(m_engine.IsLaunchDue(schedule, launch));
        clock.Set(at);
        EXPECT_TRUE(m_engine.IsLaunchDue(schedule, launch));
    }
    // A Timer launch is due even before its date; None, Manually and unknown kinds never are.
    clock.Set(at - 3600);
    // An hour before DateScheduled, the timer launch is already due.
    EXPECT_TRUE(m_engine.IsLaunchDue(MakeSchedule("t", CDBScheduleObj::RepeatTimer, at), launch));
    // An hour past the date, these kinds are still never due. Besides None and Manually, both 7
    // and -1 lie outside the named kinds.
    clock.Set(at + 3600);
    for (int repeat : {int{CDBScheduleObj::RepeatNone}, int{CDBScheduleObj::RepeatManually}, 7, -1})
        EXPECT_FALSE(m_engine.IsLaunchDue(MakeSchedule("n", repeat, at), launch)) << repeat;
}

} // namespace
