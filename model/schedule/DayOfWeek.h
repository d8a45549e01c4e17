#pragma once
// A calendar time compared as a week of the month and then by its weekday.

#include "model/schedule/Week.h"

class CDayOfWeek : public CWeek {
public:
    explicit CDayOfWeek(time_t when = 0) : CWeek(when) {}

    int Compare(time_t other) const override;
    // TRUE when the bit of this time's weekday is set: Sunday 1, Monday 2, ... Saturday 64 (the
    // Schedule column DaysOfWeek).
    bool IsInWeekdayMask(int mask) const;
};
