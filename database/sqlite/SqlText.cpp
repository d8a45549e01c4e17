/*
 * Builds the SQL literals the tables use, and writes and reads the month/day/year date text stored
 * in the database. SqlQuote and IntToText give the only two forms that values take in a statement.
 * FormatLocalTime expands a small pattern from the broken-down local time. FormatSqlTime uses it
 * with the stored form, and ParseSqlTime accepts exactly that form back, giving 0 for anything
 * else.
 */
#include "database/sqlite/SqlText.h"

#include "platform/system/Clock.h"
#include "platform/text/StrUtil.h"


using quillon::StrFormat;

std::string SqlQuote(const std::string& text)
{
    std::string quoted;
    // Two more bytes cover the enclosing quotes; each apostrophe adds one more, so O'Neil becomes
    // 'O''Neil'.
    quoted.reserve(text.size() + 2);
    quoted += '\'';
    for (char c : text) {
        if (c == '\'')
            quoted += '\'';
        quoted += c;
    }
    quoted += '\'';
    return quoted;
}

std::string IntToText(int value)
{
    return StrFormat("%ld", static_cast<long>(value));
}

std::string FormatLocalTime(time_t when, const char* pattern)
{
    struct tm parts {};
    // When the C library cannot break the time down, the result is empty, and so is
    // FormatSqlTime's.
    if (!quillon::BreakDownLocalTime(when, parts))
        return std::string();
    std::string out;
    for (const char* p = pattern; *p; ++p) {
        // A '%' that ends the pattern has no directive after it and is copied as itself.
        if (*p != '%' || !p[1]) {
            out += *p;
            continue;
        }
        switch (*++p) {
        // tm_mon counts from 0, so January (0) prints as 01; tm_year counts from 1900 and is
        // widened before the offset is added.
        case 'm': out += StrFormat("%02d", parts.tm_mon + 1); break;
        case 'd': out += StrFormat("%02d", parts.tm_mday); break;
        case 'Y': out += StrFormat("%lld", static_cast<long long>(parts.tm_year) + 1900); break;
        case 'H': out += StrFormat("%02d", parts.tm_hour); break;
        case 'M': out += StrFormat("%02d", parts.tm_min); break;
        case 'S': out += StrFormat("%02d", parts.tm_sec); break;
        case 'w': out += StrFormat("%d", parts.tm_wday); break;
        case '%': out += '%'; break;
        // An unknown directive such as %x stays in the output as "%x".
        default:
            out += '%';
            out += *p;
            break;
        }
    }
    return out;
}

std::string FormatSqlTime(time_t when)
{
    // The stored form keeps seconds, unlike the minute-precision texts the rows show.
    return FormatLocalTime(when, "%m/%d/%Y %H:%M:%S");
}

namespace {

// Reads one run of decimal digits (at most nine, so the value cannot overflow).
bool ReadNumber(const std::string& text, size_t& pos, int& value)
{
    // An empty run fails. A run longer than nine digits also fails, through the test after the
    // loop, rather than giving a cut value. "007" reads as 7.
    const size_t start = pos;
    value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 9)
        value = value * 10 + (text[pos++] - '0');
    return pos > start && !(pos < text.size() && text[pos] >= '0' && text[pos] <= '9');
}

bool Expect(const std::string& text, size_t& pos, char c)
{
    if (pos >= text.size() || text[pos] != c)
        return false;
    ++pos;
    return true;
}

} // namespace

time_t ParseSqlTime(const std::string& text)
{
    // Only the outer white space is trimmed. Inside, a single space must separate date and time,
    // and nothing may follow the seconds.
    const std::string trimmed = quillon::TrimAscii(text);
    size_t pos = 0;
    int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
    const bool read = ReadNumber(trimmed, pos, month) && Expect(trimmed, pos, '/') &&
                      ReadNumber(trimmed, pos, day) && Expect(trimmed, pos, '/') &&
                      ReadNumber(trimmed, pos, year) && Expect(trimmed, pos, ' ') &&
                      ReadNumber(trimmed, pos, hour) && Expect(trimmed, pos, ':') &&
                      ReadNumber(trimmed, pos, minute) && Expect(trimmed, pos, ':') &&
                      ReadNumber(trimmed, pos, second) && pos == trimmed.size();
    // Digits alone cannot give negative parts, so only upper bounds are tested for the time. A
    // second of 60 passes, and so does day 31 in any month, which is left to MakeExactLocalTime.
    if (!read || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
        second > 60)
        return 0;

    // A text such as 02/30 names no day of the calendar, though mktime would roll it into March;
    // a time in the hour repeated when summer time ends reads as the later of its two instants.
    time_t when = 0;
    if (!quillon::MakeExactLocalTime(year, month, day, hour, minute, second, when))
        return 0;
    return when;
}
