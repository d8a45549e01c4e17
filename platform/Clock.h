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

// Calendar time of a local date and time; isdst is left to the C library (-1).
// Returns -1 when the fields name no time.
time_t MakeLocalTime(int year, int month, int day, int hour, int minute, int second);

} // namespace quillon
