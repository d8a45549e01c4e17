#pragma once
// A calendar time compared by year and month, and tested against a list of days of the month.

#include "model/schedule/Date.h"

#include <string>

class CMonth : public CDate {
public:
    explicit CMonth(time_t when = 0) : CDate(when) {}

    int Compare(time_t other) const override;
    // TRUE when this time's day of the month is one of the numbers of the list (the Schedule
    // column DaysOfMonth). The list splits at every comma, semicolon and blank; each entry reads
    // its leading digits as the number (none read as 0).
    bool IsInDayList(const std::string& list) const;
};
