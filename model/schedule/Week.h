#pragma once
// A calendar time compared by year, month and week of the month. The week is the day divided by
// 7: days 1-6 are week 0, 7-13 week 1, and so on up to 28-31 in week 4.

#include "model/schedule/Date.h"

class CWeek : public CDate {
public:
    explicit CWeek(time_t when = 0) : CDate(when) {}

    int Compare(time_t other) const override;

protected:
    // Year, month and week of the month; 0 for each when the time cannot be broken down.
    static void WeekComponents(time_t when, int* out);
};
