#include "platform/system/Clock.h"

#include <cerrno>
#include <mutex>

namespace quillon {
namespace {

std::mutex g_clockMutex;
std::function<time_t()> g_clock;

} // namespace

time_t Now()
{
    std::lock_guard<std::mutex> lock(g_clockMutex);
    return g_clock ? g_clock() : time(nullptr);
}

void SetClockForTesting(std::function<time_t()> clock)
{
    std::lock_guard<std::mutex> lock(g_clockMutex);
    g_clock = std::move(clock);
}

struct tm LocalTime(time_t when)
{
    struct tm result {};
    localtime_r(&when, &result);
    return result;
}

bool BreakDownLocalTime(time_t when, struct tm& parts)
{
    return localtime_r(&when, &parts) != nullptr;
}

bool MakeExactLocalTime(int year, int month, int day, int hour, int minute, int second, time_t& when)
{
    struct tm fields {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = -1;
    errno = 0;
    when = mktime(&fields);
    if (when == static_cast<time_t>(-1) && errno != 0)
        return false;
    if (fields.tm_mday != day || fields.tm_mon != month - 1 || fields.tm_year != year - 1900)
        return false;
    // A time in the hour the clock repeats when summer time ends names two instants, and mktime
    // picks one or the other depending on its previous call. The later one is taken every time:
    // the same text always reads the same, and a launch performed in that hour is never read as
    // an hour older than it is (which would start a Timer schedule again at once).
    // The clock reading is the one mktime normalised to (a second 60 is the next minute's 0).
    struct tm other = fields;
    other.tm_isdst = fields.tm_isdst > 0 ? 0 : 1;
    const time_t otherWhen = mktime(&other);
    const bool sameClock = other.tm_year == fields.tm_year && other.tm_mon == fields.tm_mon &&
                           other.tm_mday == fields.tm_mday && other.tm_hour == fields.tm_hour &&
                           other.tm_min == fields.tm_min && other.tm_sec == fields.tm_sec;
    if (sameClock && otherWhen != static_cast<time_t>(-1) && otherWhen > when)
        when = otherWhen;
    return true;
}

time_t MakeLocalTime(int year, int month, int day, int hour, int minute, int second)
{
    struct tm fields {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = -1;
    return mktime(&fields);
}

} // namespace quillon
