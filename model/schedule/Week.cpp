/*
 * Compares times by year, month and week of the month, using the components that CDayOfWeek also
 * reuses.
 */
#include "model/schedule/Week.h"

void CWeek::WeekComponents(time_t when, int* out)
{
    struct tm parts {};
    if (BreakDown(when, parts)) {
        out[0] = parts.tm_year + 1900;
        out[1] = parts.tm_mon + 1;
        out[2] = parts.tm_mday / 7;
    } else {
        out[0] = out[1] = out[2] = 0;
    }
}

int CWeek::Compare(time_t other) const
{
    int mine[3], theirs[3];
    WeekComponents(m_time, mine);
    WeekComponents(other, theirs);
    return FirstDifference(mine, theirs, 3);
}
