/*
 * Compares two times by hour, minute and second, ignoring the date.
 */
#include "model/schedule/TimeOfDay.h"

int CTimeOfDay::Compare(time_t other) const
{
    auto components = [](time_t when, int* out) {
        struct tm parts {};
        if (BreakDown(when, parts)) {
            out[0] = parts.tm_hour;
            out[1] = parts.tm_min;
            out[2] = parts.tm_sec;
        } else {
            // -1 in every slot puts a time that cannot be broken down before any real time of day,
            // whose hour is at least 0.
            out[0] = out[1] = out[2] = -1;
        }
    };
    int mine[3], theirs[3];
    components(m_time, mine);
    components(other, theirs);
    return FirstDifference(mine, theirs, 3);
}
