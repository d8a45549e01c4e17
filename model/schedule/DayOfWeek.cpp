/*
 * Compares two times by year, month and week of the month, then by weekday, and tests a time's
 * weekday against a bit mask.
 */
#include "model/schedule/DayOfWeek.h"

#include "platform/system/Clock.h"

namespace {

// The weekday counted 1 (Sunday) to 7 (Saturday); 0 when the time cannot be broken down.
void DayComponents(time_t when, int* out)
{
    struct tm parts {};
    out[3] = quillon::BreakDownLocalTime(when, parts) ? parts.tm_wday + 1 : 0;
}

} // namespace

int CDayOfWeek::Compare(time_t other) const
{
    // Four slots: WeekComponents fills 0 to 2 and DayComponents fills slot 3. Both must run before
    // FirstDifference reads all four.
    int mine[4], theirs[4];
    WeekComponents(m_time, mine);
    WeekComponents(other, theirs);
    DayComponents(m_time, mine);
    DayComponents(other, theirs);
    return FirstDifference(mine, theirs, 4);
}

bool CDayOfWeek::IsInWeekdayMask(int mask) const
{
    struct tm parts {};
    // A time that cannot be broken down tests bit 31, which lies above the seven weekday bits (1
    // to 64).
    const unsigned bit = BreakDown(m_time, parts) ? static_cast<unsigned>(parts.tm_wday) : 31u;
    return ((static_cast<unsigned>(mask) >> bit) & 1u) != 0;
}
