#include "model/schedule/Date.h"

#include "platform/system/Clock.h"
#include "platform/text/StrUtil.h"

#include <algorithm>
#include <climits>

bool CDate::BreakDown(time_t when, struct tm& parts)
{
    // The units count years from 0 in an int: a year the C library can still hold but that sum
    // cannot is beyond the calendar too.
    return quillon::BreakDownLocalTime(when, parts) && parts.tm_year <= INT_MAX - 1900;
}

int CDate::FirstDifference(const int* mine, const int* theirs, int count)
{
    for (int i = 0; i < count; ++i) {
        if (mine[i] != theirs[i]) {
            // Years far apart differ by more than an int holds; the sign is what counts then.
            const long long difference = static_cast<long long>(mine[i]) - theirs[i];
            return static_cast<int>(std::clamp<long long>(difference, INT_MIN, INT_MAX));
        }
    }
    return 0;
}

int CDate::Compare(time_t other) const
{
    auto components = [](time_t when, int* out) {
        struct tm parts {};
        if (BreakDown(when, parts)) {
            out[0] = parts.tm_year + 1900;
            out[1] = parts.tm_mon + 1;
            out[2] = parts.tm_mday;
        } else {
            out[0] = out[1] = out[2] = 0;
        }
    };
    int mine[3], theirs[3];
    components(m_time, mine);
    components(other, theirs);
    return FirstDifference(mine, theirs, 3);
}

std::string CDate::Describe() const
{
    struct tm parts {};
    if (!BreakDown(m_time, parts))
        return std::string();
    // Built from the fields rather than strftime, so no locale can change the digits.
    return quillon::StrFormat(
        "Week=%d, Year=%lld, Month=%02d, Day=%02d, Hour=%02d, Minutes=%02d, Secs=%02d ",
        parts.tm_wday, static_cast<long long>(parts.tm_year) + 1900, parts.tm_mon + 1,
        parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
}
