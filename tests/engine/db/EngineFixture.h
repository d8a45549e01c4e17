#pragma once
// A database engine over a real database file, a clock the test sets, a time zone with daylight
// saving time, and small helpers to put schedules and launch orders into the file and read back
// what the engine wrote.

#include "database/tables/DBLaunchOrderSet.h"
#include "database/tables/DBScheduleObjSet.h"
#include "engine/db/VrexEngine.h"
#include "platform/system/Clock.h"
#include "support/DatabaseFixture.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <string>
#include <vector>

// Central European rules: summer time from the last Sunday of March, 02:00 -> 03:00, to the last
// Sunday of October, 03:00 -> 02:00. Written as a rule, so no zone database is needed.
inline constexpr const char kDaylightSavingZone[] = "CET-1CEST,M3.5.0,M10.5.0/3";

// The time every engine reads while it lives; the real clock again afterwards.
class PinnedClock {
public:
    explicit PinnedClock(time_t now) : m_now(now)
    {
        quillon::SetClockForTesting([this] { return m_now.load(); });
    }
    ~PinnedClock() { quillon::SetClockForTesting({}); }
    PinnedClock(const PinnedClock&) = delete;
    PinnedClock& operator=(const PinnedClock&) = delete;

    void Set(time_t now) { m_now = now; }
    void Advance(time_t seconds) { m_now += seconds; }
    time_t Get() const { return m_now; }

private:
    std::atomic<time_t> m_now;
};

// A local wall-clock time of the pinned zone (never one of a repeated hour).
inline time_t Local(int year, int month, int day, int hour, int minute, int second = 0)
{
    return quillon::MakeLocalTime(year, month, day, hour, minute, second);
}

inline std::string LocalText(time_t when)
{
    const struct tm parts = quillon::LocalTime(when);
    char text[64];
    strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %Z", &parts);
    return text;
}

inline CDBScheduleObj MakeSchedule(const std::string& name, int repeat, time_t start)
{
    CDBScheduleObj schedule;
    schedule.m_strName = name;
    schedule.m_nRepeat = repeat;
    schedule.m_tStartDateTime = start;
    schedule.m_strTargetFile = "/nonexistent/" + name + ".txt";
    schedule.m_strTargetGUID = "{guid-" + name + "}";
    schedule.m_nEnabled = 1;
    return schedule;
}

// The engine as it is, only slower to decide, as on a busy machine: the time between reading a
// schedule's newest launch order and writing the next one is where two engines could meet.
class SlowDecidingEngine : public CVrexEngine {
public:
    using CVrexEngine::CVrexEngine;
    bool CalcNextLaunch(const CDBScheduleObj& schedule, const CDBLaunchOrder& newest,
        CDBLaunchOrder& next) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return CVrexEngine::CalcNextLaunch(schedule, newest, next);
    }
};

// The engine of a program over the fixture's database file, in the zone with daylight saving.
class EngineTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        PinTimeZone(kDaylightSavingZone);
        DatabaseTest::SetUp();
    }

    // Stores the schedule and gives back the stored row (with its ID).
    CDBScheduleObj AddSchedule(const CDBScheduleObj& schedule)
    {
        CDBScheduleObjSet set(&m_db);
        const CDBScheduleObj* added = set.Add(schedule);
        EXPECT_NE(added, nullptr) << set.GetErrorText();
        return added ? *added : CDBScheduleObj();
    }

    // Stores a launch order of the schedule as the programs leave it.
    int AddLaunch(const CDBScheduleObj& schedule, int status, time_t scheduled, time_t performed,
        const std::string& note = "")
    {
        CDBLaunchOrderSet set(&m_db);
        CDBLaunchOrder order;
        order.m_nID_Schedule = schedule.m_nID;
        order.SetStatus(status);
        order.m_tDateScheduled = scheduled;
        order.m_tDatePerformed = performed;
        order.m_strNote = note;
        EXPECT_TRUE(set.Insert(order)) << set.GetErrorText();
        return set.GetInsertedID();
    }

    // The schedule's launch orders, oldest first.
    std::vector<CDBLaunchOrder> Launches(int scheduleID)
    {
        CDBLaunchOrderSet set(&m_db);
        EXPECT_TRUE(set.Load("ID_Schedule = " + std::to_string(scheduleID) + " ORDER BY ID"))
            << set.GetErrorText();
        std::vector<CDBLaunchOrder> launches;
        for (const CDBObj* row : set)
            launches.push_back(*static_cast<const CDBLaunchOrder*>(row));
        return launches;
    }

    CVrexEngine m_engine{&m_db};
};
