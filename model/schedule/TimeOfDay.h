#pragma once
// A calendar time compared by its time of day alone (hour, minute, second), whatever the date.

#include "model/schedule/Date.h"

class CTimeOfDay : public CDate {
public:
    explicit CTimeOfDay(time_t when = 0) : CDate(when) {}

    int Compare(time_t other) const override;
};
