#pragma once
// The one source of "now" for code that stamps names and lines with the time, so tests can pin it.

#include <ctime>
#include <functional>

namespace quillon {

// Current calendar time (time(nullptr) unless a test has installed its own clock).
time_t Now();

// Installs a clock for tests; an empty function restores the system clock.
void SetClockForTesting(std::function<time_t()> clock);

// Local broken-down time without touching shared state (localtime_r).
struct tm LocalTime(time_t when);
// The same, FALSE when the time cannot be broken down (out of the calendar's range).
bool BreakDownLocalTime(time_t when, struct tm& parts);

// Calendar time of a local date and time; isdst is left to the C library (-1).
// Returns -1 when the fields name no time.
time_t MakeLocalTime(int year, int month, int day, int hour, int minute, int second);
// The same for a date that must exist as written: FALSE for one the C library would roll over
// into another day (02/30 into March) or cannot represent. A time in the hour repeated when summer
// time ends gives the later of its two instants.
bool MakeExactLocalTime(int year, int month, int day, int hour, int minute, int second, time_t& when);

} // namespace quillon
