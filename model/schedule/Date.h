#pragma once
// A calendar time that compares itself with another at the granularity of the day. The schedule
// due test builds these units in place for one comparison; the subclasses compare the time of
// day, the week of the month with the weekday, or the month.

#include <ctime>
#include <string>

class CDate {
public:
    explicit CDate(time_t when = 0) : m_time(when) {}
    virtual ~CDate() = default;

    // The difference, this minus other, of the first component that differs (year, month, day of
    // the month, in local time); 0 when all are equal.
    virtual int Compare(time_t other) const;
    // "Week=%w, Year=%Y, Month=%m, Day=%d, Hour=%H, Minutes=%M, Secs=%S " in local time; empty
    // when the time cannot be broken down.
    virtual std::string Describe() const;

    bool IsEqual(time_t other) const { return Compare(other) == 0; }
    bool IsBefore(time_t other) const { return Compare(other) < 0; }

    time_t GetTime() const { return m_time; }

protected:
    // Local broken-down time; false when the time lies outside what the C library can convert or
    // its year, counted from 0, does not fit an int.
    static bool BreakDown(time_t when, struct tm& parts);
    // The first non-zero difference of the component lists (held to the int range), or 0.
    static int FirstDifference(const int* mine, const int* theirs, int count);

    time_t m_time;
};
