/*
 * Compares times by year and month alone, and tests a time's day of the month against a day list
 * split by SplitDayList.
 */
#include "model/schedule/Month.h"

#include "model/core/TextUtils.h"

#include <utility>

int CMonth::Compare(time_t other) const
{
    auto components = [](time_t when, int* out) {
        struct tm parts {};
        if (BreakDown(when, parts)) {
            out[0] = parts.tm_year + 1900;
            out[1] = parts.tm_mon + 1;
        } else {
            out[0] = out[1] = 0;
        }
    };
    int mine[2], theirs[2];
    components(m_time, mine);
    components(other, theirs);
    return FirstDifference(mine, theirs, 2);
}

bool CMonth::IsInDayList(const std::string& list) const
{
    struct tm parts {};
    // Day 0 stands for a time that cannot be broken down. It equals only entries that read as 0,
    // such as "x".
    const int day = BreakDown(m_time, parts) ? parts.tm_mday : 0;
    for (const std::string& entry : SplitDayList(list)) {
        // Only the leading digits count; a long run stops growing once it exceeds any day.
        long number = 0;
        for (size_t i = 0; i < entry.size() && entry[i] >= '0' && entry[i] <= '9'; ++i) {
            // Growth stops once the number passes 999, which also guards against overflow. For
            // example "99999" reads 9, 99, 999, 9999 and then stays there, so it matches no day.
            if (number < 1000)
                number = number * 10 + (entry[i] - '0');
        }
        if (number == day)
            return true;
    }
    return false;
}

std::vector<std::string> CMonth::SplitDayList(const std::string& list)
{
    std::vector<std::string> entries;
    size_t pos = 0;
    while (pos < list.size()) {
        // Every separator character splits the list, so "1, 15;28" yields the entries 1, 15 and
        // 28.
        std::string entry = GetNextNonEmptyPart(list, pos, ",; \t\r\n\v\f");
        if (!entry.empty())
            entries.push_back(std::move(entry));
    }
    return entries;
}
