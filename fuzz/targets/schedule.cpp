// Schedule texts and numbers: day lists, weekday masks, the schedule check and the time units'
// comparisons. A schedule the check accepts runs on exactly the days it shows.
//
// Input: two times, a weekday mask, a repeat code, a timer, a name (random-length text), then the
// day list.

#include "FuzzSupport.h"
#include "database/tables/DBScheduleObj.h"
#include "model/schedule/DayOfWeek.h"
#include "model/schedule/Month.h"
#include "model/schedule/TimeOfDay.h"
#include "model/schedule/Week.h"
#include "platform/text/StrUtil.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <ctime>
#include <set>

using quillon::fuzz::Printable;

namespace {

// Gives -1, 0 or 1 by subtracting two bools, so Sign(-7) is 0 - 1 = -1. Comparisons then only need
// to agree in direction, not in size.
int Sign(int value)
{
    return (value > 0) - (value < 0);
}

// Builds the unit from one time and passes the other raw time to Compare. A unit must compare
// equal to its own time, and swapping the two sides must flip the sign.
template <class Unit>
void CompareBothWays(time_t a, time_t b)
{
    FUZZ_CHECK(Unit(a).Compare(a) == 0, std::to_string(a));
    FUZZ_CHECK(Sign(Unit(a).Compare(b)) == -Sign(Unit(b).Compare(a)),
        std::to_string(a) + " against " + std::to_string(b));
}

// Noon of a day of January 2021 (a month of 31 days), local time.
time_t January2021(int day)
{
    // The empty braces zero every field, so tm_mon is 0 (January). tm_year 121 counts from 1900,
    // which gives 2021.
    struct tm parts {};
    parts.tm_year = 121;
    parts.tm_mday = day;
    // At noon, a one-hour daylight-saving shift cannot move the time onto another date.
    parts.tm_hour = 12;
    // With -1, mktime decides for itself whether daylight saving is in effect for that date.
    parts.tm_isdst = -1;
    return mktime(&parts);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quillon::fuzz::UseDaylightSavingZone();

    FuzzedDataProvider input(data, size);
    // Both times take any 64-bit value, extremes included, with no range limit.
    const time_t first = input.ConsumeIntegral<int64_t>();
    const time_t second = input.ConsumeIntegral<int64_t>();
    CDBScheduleObj schedule;
    schedule.m_nDaysOfWeek = input.ConsumeIntegral<int>();
    // The range -1 to 7 covers the valid repeat codes and values just outside them.
    schedule.m_nRepeat = input.ConsumeIntegralInRange<int>(-1, 7);
    schedule.m_nTimer = input.ConsumeIntegral<int>();
    schedule.m_strName = input.ConsumeRandomLengthString(32);
    // The day list takes every remaining byte, so it can be any text.
    schedule.m_strDaysOfMonth = input.ConsumeRemainingBytesAsString();
    const std::string& days = schedule.m_strDaysOfMonth;

    CompareBothWays<CDate>(first, second);
    CompareBothWays<CTimeOfDay>(first, second);
    CompareBothWays<CWeek>(first, second);
    CompareBothWays<CDayOfWeek>(first, second);
    CompareBothWays<CMonth>(first, second);
    CDate(first).Describe();
    CMonth(first).IsInDayList(days);
    CDayOfWeek(first).IsInWeekdayMask(schedule.m_nDaysOfWeek);

    // Every entry the splitter yields must be non-empty and hold no separator or whitespace.
    for (const std::string& entry : CMonth::SplitDayList(days))
        FUZZ_CHECK(!entry.empty() && entry.find_first_of(",; \t\r\n\v\f") == std::string::npos,
            "list: " + Printable(days));

    std::string error;
    // Only schedules that Validate accepts reach the checks below. A refusal must come with a
    // reason.
    if (!schedule.Validate(error)) {
        FUZZ_CHECK(!error.empty(), "a refused schedule gave no reason");
        return 0;
    }
    // Both texts are built only to run their code; the results are dropped.
    schedule.GetWhenText();
    schedule.GetRepeatText();
    if (schedule.m_nRepeat == CDBScheduleObj::RepeatMonthly) {
        std::set<int> shown;
        for (const std::string& entry : CMonth::SplitDayList(days))
            shown.insert(quillon::AtoiAscii(entry));
        // January 2021 has 31 days, so each day number from 1 to 31 is tried. A day is due only if
        // the list shows it.
        for (int day = 1; day <= 31; ++day)
            FUZZ_CHECK(CMonth(January2021(day)).IsInDayList(days) == (shown.count(day) == 1),
                "day " + std::to_string(day) + " of the accepted list " + Printable(days));
    }
    if (schedule.m_nRepeat == CDBScheduleObj::RepeatWeekly) {
        int due = 0;
        // Days 3 to 9 are seven consecutive dates, so each weekday occurs exactly once.
        for (int day = 3; day < 10; ++day)
            due += CDayOfWeek(January2021(day)).IsInWeekdayMask(schedule.m_nDaysOfWeek);
        // Only the low seven bits name weekdays. For example, mask 0x85 keeps 0x05, which is two
        // due days.
        FUZZ_CHECK(due == std::popcount(static_cast<unsigned>(schedule.m_nDaysOfWeek) & 0x7Fu),
            "mask " + std::to_string(schedule.m_nDaysOfWeek));
    }
    return 0;
}
