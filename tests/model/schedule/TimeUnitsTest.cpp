/*
 * Checks the schedule time units, which all derive from CDate and are built from a time_t read in
 * local time. Compare returns the difference of the first calendar component that differs, and
 * IsEqual and IsBefore must agree with it. CDayOfWeek and CMonth also test weekday masks and day
 * lists. The fixture sets a time zone with daylight saving and builds times through
 * quillon::MakeLocalTime. The last test checks that times too large for a broken-down calendar
 * time give fixed fallback results.
 */
#include "model/schedule/Date.h"
#include "model/schedule/DayOfWeek.h"
#include "model/schedule/Month.h"
#include "model/schedule/TimeOfDay.h"
#include "model/schedule/Week.h"
#include "platform/system/Clock.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace {

class TimeUnitsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Berlin has daylight saving, so a wrong time zone handling shows up around it.
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }

    // Hours default to noon, so date-only cases stay clear of midnight and of the daylight saving
    // switch.
    static time_t At(int year, int month, int day, int hour = 12, int minute = 0, int second = 0)
    {
        return quillon::MakeLocalTime(year, month, day, hour, minute, second);
    }

    // A time in about the middle of the given year, for years no broken-down time can be built for.
    static time_t AboutYear(long long year) { return (year - 1970) * 31556952 + 15778476; }
};

TEST_F(TimeUnitsTest, CompareGivesTheFirstComponentDifference)
{
    enum Unit { Date, TimeOfDay, Week, DayOfWeek, Month };
    // Every unit is returned as a CDate pointer, so each case calls Compare through the base type.
    auto make = [](Unit unit, time_t when) -> std::unique_ptr<CDate> {
        switch (unit) {
        case Date: return std::make_unique<CDate>(when);
        case TimeOfDay: return std::make_unique<CTimeOfDay>(when);
        case Week: return std::make_unique<CWeek>(when);
        case DayOfWeek: return std::make_unique<CDayOfWeek>(when);
        default: return std::make_unique<CMonth>(when);
        }
    };
    // Components are compared from the largest down, so dates two years apart give 2 whatever
    // their months, and times on one day compare equal even across the daylight saving switch. For
    // weeks and weekdays, the week within the month comes before the weekday.
    const struct {
        const char* name;
        Unit unit;
        time_t mine;
        time_t other;
        // When the year difference does not fit in an int, as 1444975053 - (-1148162602) =
        // 2593137655, the expected result is clamped to INT_MAX or INT_MIN.
        int compare;
    } cases[] = {
        {"date 23:59 before 00:01 next day", Date, At(2026, 4, 3, 23, 59), At(2026, 4, 4, 0, 1), -1},
        {"date same day other hours", Date, At(2026, 4, 3, 8), At(2026, 4, 3, 20), 0},
        {"date a week apart", Date, At(2026, 4, 3), At(2026, 4, 10), -7},
        {"date years apart", Date, At(2026, 4, 3), At(2024, 12, 31), 2},
        {"date across DST change", Date, At(2026, 3, 29, 1), At(2026, 3, 29, 23), 0},
        {"time of day ignores the date", TimeOfDay, At(2026, 4, 2, 10), At(2026, 4, 3, 10), 0},
        {"time of day minutes", TimeOfDay, At(2026, 4, 3, 10, 0), At(2026, 1, 1, 10, 30), -30},
        {"time of day seconds", TimeOfDay, At(2026, 4, 3, 10, 0, 9), At(2026, 4, 3, 10, 0, 2), 7},
        {"week: 6th and 7th differ", Week, At(2026, 4, 6), At(2026, 4, 7), -1},
        {"week: 1st and 6th same", Week, At(2026, 4, 1), At(2026, 4, 6), 0},
        {"week: 28th and 31st same", Week, At(2026, 3, 28), At(2026, 3, 31), 0},
        {"week: other month", Week, At(2026, 5, 1), At(2026, 4, 1), 1},
        {"weekday: 1st and 6th differ by weekday", DayOfWeek, At(2026, 4, 1), At(2026, 4, 6), 2},
        {"weekday: 6th and 7th differ by week", DayOfWeek, At(2026, 4, 6), At(2026, 4, 7), -1},
        {"weekday: same day", DayOfWeek, At(2026, 4, 3, 1), At(2026, 4, 3, 23), 0},
        {"month: March against January", Month, At(2026, 3, 15), At(2026, 1, 2), 2},
        {"month: same month", Month, At(2026, 3, 1), At(2026, 3, 31), 0},
        {"date: years too far apart for an int", Date, AboutYear(1444975053),
         AboutYear(-1148162602), INT_MAX},
        {"week: years too far apart for an int", Week, AboutYear(-1148162602),
         AboutYear(1444975053), INT_MIN},
        {"month: a year beyond the int range", Month, AboutYear(2147483647LL + 950),
         At(2026, 3, 1), -2026},
    };
    for (const auto& c : cases) {
        const std::unique_ptr<CDate> unit = make(c.unit, c.mine);
        // Each case also checks that IsEqual and IsBefore agree with the sign of Compare.
        EXPECT_EQ(unit->Compare(c.other), c.compare) << c.name;
        EXPECT_EQ(unit->IsEqual(c.other), c.compare == 0) << c.name;
        EXPECT_EQ(unit->IsBefore(c.other), c.compare < 0) << c.name;
    }
}

TEST_F(TimeUnitsTest, WeekdayMask)
{
    // 5 to 11 April 2026 run Sunday to Saturday.
    for (int day = 5; day <= 11; ++day) {
        const CDayOfWeek unit(At(2026, 4, day));
        // Bit 0 is Sunday and bit 6 Saturday, so the mask 127 holds all seven days.
        const int bit = 1 << (day - 5);
        EXPECT_FALSE(unit.IsInWeekdayMask(0)) << "day " << day;
        EXPECT_TRUE(unit.IsInWeekdayMask(127)) << "day " << day;
        EXPECT_TRUE(unit.IsInWeekdayMask(bit)) << "day " << day;
        // Taking only the day's own bit out of the full mask must exclude the day, so no other bit
        // matches it.
        EXPECT_FALSE(unit.IsInWeekdayMask(127 & ~bit)) << "day " << day;
    }
}

TEST_F(TimeUnitsTest, DayList)
{
    // Numbers are split on commas, semicolons and any white space. Other text is skipped, a number
    // ends at its first non-digit, leading zeros are allowed, and a number too big to read matches
    // no day.
    const struct {
        const char* list;
        int day;
        bool contained;
    } cases[] = {
        {"1, 15;31", 1, true},   {"1, 15;31", 15, true}, {"1, 15;31", 31, true},
        {"1, 15;31", 2, false},  {"1, 15;31", 5, false}, {"", 1, false},
        {",; ,;", 1, false},     {"abc", 1, false},      {"abc;3", 3, true},
        {"5,5", 5, true},        {"05", 5, true},        {"15x", 15, true},
        {"1 5", 15, false},      {"1 5", 5, true},
        {"99999999999999", 9, false},
        // Every white space separates, as the schedule check splits the list.
        {"\t5", 5, true},        {"\r5", 5, true},       {"\n5", 5, true},
        {"\v5", 5, true},        {"\f5", 5, true},       {"1\t5", 5, true},
        {"1\r\n5", 1, true},     {"5\t", 5, true},       {"\t15", 5, false},
    };
    for (const auto& c : cases) {
        // The month used has 31 days, so every day in the cases is valid.
        const CMonth unit(At(2026, 5, c.day));
        EXPECT_EQ(unit.IsInDayList(c.list), c.contained)
            << "list '" << c.list << "' day " << c.day;
    }
}

TEST_F(TimeUnitsTest, Describe)
{
    // Each field after Week is zero-padded to two digits, and the text ends with a trailing space.
    EXPECT_EQ(CDate(At(2026, 4, 3, 10, 5, 9)).Describe(),
              "Week=5, Year=2026, Month=04, Day=03, Hour=10, Minutes=05, Secs=09 ");
    EXPECT_EQ(CMonth(At(2026, 1, 4, 0, 0, 0)).Describe(),
              "Week=0, Year=2026, Month=01, Day=04, Hour=00, Minutes=00, Secs=00 ");
}

TEST_F(TimeUnitsTest, TimesBeyondTheCalendarUseTheFallbacks)
{
    // 2^62 seconds is over a hundred billion years, beyond the int year of a broken-down time, so
    // every call here takes its fallback.
    const time_t beyond = static_cast<time_t>(1) << 62;
    const time_t now = At(2026, 4, 3, 10, 5, 9);
    // The unbuildable side compares below a normal time by exactly that time's year, and the
    // reverse comparison gives the positive value.
    EXPECT_EQ(CDate(beyond).Compare(now), -2026);
    EXPECT_EQ(CTimeOfDay(beyond).Compare(now), -11);
    EXPECT_EQ(CMonth(now).Compare(beyond), 2026);
    // Describe gives an empty text when the time cannot be broken down.
    EXPECT_EQ(CDate(beyond).Describe(), "");
    EXPECT_TRUE(CDayOfWeek(beyond).IsInWeekdayMask(INT_MIN));
    EXPECT_FALSE(CDayOfWeek(beyond).IsInWeekdayMask(127));
    EXPECT_FALSE(CMonth(beyond).IsInDayList("1,31"));
}

} // namespace
