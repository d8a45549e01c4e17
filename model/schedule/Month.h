#pragma once
// A calendar time compared by year and month, and tested against a list of days of the month.

#include "model/schedule/Date.h"

#include <string>
#include <vector>

class CMonth : public CDate {
public:
    explicit CMonth(time_t when = 0) : CDate(when) {}

    int Compare(time_t other) const override;
    // TRUE when this time's day of the month is one of the numbers of the list (the Schedule
    // column DaysOfMonth). Each entry of SplitDayList reads its leading digits as the number
    // (none read as 0).
    bool IsInDayList(const std::string& list) const;
    // The non-empty entries of a day list, split at every comma, semicolon and white space
    // character. The schedule check reads the list through this too, so a list it accepts runs
    // on the days it shows.
    static std::vector<std::string> SplitDayList(const std::string& list);
};
