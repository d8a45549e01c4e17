/*
 * Turns the lines of an FTP folder listing (MLSD facts, DOS/IIS columns or Unix "ls -l") into
 * entries with a name, a kind, a size and a UTC modification time, then into a folder listing.
 * ParseFtpListLine splits a line into blank-separated tokens and picks a parser from the first
 * token. Each parser answers Entry, NoEntry (a line that names nothing a transfer can take) or
 * Unparsed. ParseFtpListing counts the unparsed lines, records each unacceptable name once, and
 * joins every kept name to the folder's path. Times come from civil dates alone, never from the
 * process time zone.
 */
#include "engine/ftp/FtpListParser.h"

#include "platform/text/StrUtil.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace quillon {

namespace {

// Offsets into the line and a view of it: a token must not outlive the line it was split from.
struct Token {
    size_t begin = 0;
    size_t end = 0;
    std::string_view text;
};

// Only spaces and tabs separate, and runs of them collapse, so no empty token is made: "  a\tb "
// gives "a" at [2,3) and "b" at [4,5).
std::vector<Token> SplitAtBlanks(std::string_view line)
{
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i == line.size())
            break;
        const size_t begin = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        tokens.push_back({begin, i, line.substr(begin, i - begin)});
    }
    return tokens;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

// Decimal digits only; FALSE on anything else or on overflow.
bool ReadUnsigned(std::string_view text, uint64_t& value)
{
    if (!AllDigits(text))
        return false;
    value = 0;
    for (char c : text) {
        const uint64_t digit = uint64_t(c - '0');
        // value*10+digit fits exactly when value <= floor((MAX-digit)/10), so the test rejects
        // overflow before it happens instead of after wrapping.
        if (value > (UINT64_MAX - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    return true;
}

bool ReadNumber(std::string_view text, int& value)
{
    uint64_t wide = 0;
    // At most nine digits keeps the value below 10^9, inside an int; leading zeros count toward
    // the nine.
    if (text.size() > 9 || !ReadUnsigned(text, wide))
        return false;
    value = int(wide);
    return true;
}

// 1 to 12 for an English month abbreviation in any case, 0 otherwise.
int MonthNumber(std::string_view text)
{
    static constexpr const char* kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                              "jul", "aug", "sep", "oct", "nov", "dec"};
    if (text.size() != 3)
        return 0;
    const std::string lower = ToLowerAscii(text);
    for (int i = 0; i < 12; ++i) {
        if (lower == kMonths[i])
            return i + 1;
    }
    return 0;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must already be 1 to 12; MakeUtc checks it before calling here, and its short-circuit
    // order guarantees that.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian), without the process time zone.
int64_t DaysFromCivil(int year, int month, int day)
{
    // Counts years from March so that February's leap day falls at the end of a year. Tracing
    // 1970-01-01 gives y=1969, era=4, yearOfEra=369, dayOfYear=306, dayOfEra=135080, and
    // 4*146097+135080-719468=0.
    const int64_t y = int64_t(year) - (month <= 2 ? 1 : 0);
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yearOfEra = y - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

bool MakeUtc(int year, int month, int day, int hour, int minute, int second, int64_t& out)
{
    // second 60 admits a leap second, which then reads as the next minute's first second.
    if (year < 1601 || year > 9999 || month < 1 || month > 12 || day < 1
        || day > DaysInMonth(year, month) || hour > 23 || minute > 59 || second > 60)
        return false;
    out = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return true;
}

int YearOf(int64_t unixSeconds)
{
    // Walk from an estimate; exact for every year the parser meets.
    int year = int(1970 + unixSeconds / 31556952);
    while (DaysFromCivil(year, 1, 1) * 86400 > unixSeconds)
        --year;
    while (DaysFromCivil(year + 1, 1, 1) * 86400 <= unixSeconds)
        ++year;
    return year;
}

// "H:MM" or "HH:MM".
bool ReadClock(std::string_view text, int& hour, int& minute)
{
    const size_t colon = text.find(':');
    // The colon must sit at index 1 or 2 with exactly two characters after it: "9:05" passes,
    // "9:5" and "123:45" fail.
    if (colon == std::string_view::npos || colon == 0 || colon > 2 || text.size() - colon != 3)
        return false;
    return ReadNumber(text.substr(0, colon), hour) && ReadNumber(text.substr(colon + 1), minute)
        && hour < 24 && minute < 60;
}

// MLSD: "fact=value;fact=value; name", the name being everything after the first blank.
FtpLineResult ParseMlsd(std::string_view line, FtpListLine& entry)
{
    // The facts contain no blank, so everything after the first blank is the name, even one with
    // blanks of its own.
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos)
        return FtpLineResult::Unparsed;
    const std::string_view facts = line.substr(0, blank);
    bool typed = false;
    bool noEntry = false;
    size_t start = 0;
    while (start < facts.size()) {
        size_t stop = facts.find(';', start);
        if (stop == std::string_view::npos)
            stop = facts.size();
        const std::string_view fact = facts.substr(start, stop - start);
        // Empty facts from ";;" or a trailing ";" are skipped; start can pass the end, which ends
        // the loop.
        start = stop + 1;
        if (fact.empty())
            continue;
        const size_t equals = fact.find('=');
        if (equals == std::string_view::npos || equals == 0)
            return FtpLineResult::Unparsed;
        const std::string name = ToLowerAscii(fact.substr(0, equals));
        const std::string_view value = fact.substr(equals + 1);
        if (name == "type") {
            // Two types contradict each other; which one the server meant cannot be told.
            if (typed)
                return FtpLineResult::Unparsed;
            typed = true;
            const std::string type = ToLowerAscii(value);
            if (type == "file") {
                entry.kind = FtpEntryKind::File;
            } else if (type == "dir") {
                entry.kind = FtpEntryKind::Folder;
            } else if (type.rfind("os.unix=slink", 0) == 0 || type == "os.unix=symlink") {
                entry.kind = FtpEntryKind::Link;
                const size_t colon = value.find(':');
                if (colon != std::string_view::npos)
                    entry.linkTarget = std::string(value.substr(colon + 1));
            } else {
                // "cdir" and "pdir" name the listed folder and its parent; other types are
                // devices and the like, nothing a transfer can take.
                noEntry = true;
            }
        } else if (name == "size") {
            // A bad size makes the whole line unparsed, while a bad modify time only leaves the
            // entry without a time.
            if (!ReadUnsigned(value, entry.size))
                return FtpLineResult::Unparsed;
        } else if (name == "modify") {
            // YYYYMMDDHHMMSS with optional fractions; a malformed time leaves the entry without one.
            int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
            // A 15th character other than '.' discards the time, as does any field out of range.
            if (value.size() >= 14 && ReadNumber(value.substr(0, 4), year)
                && ReadNumber(value.substr(4, 2), month) && ReadNumber(value.substr(6, 2), day)
                && ReadNumber(value.substr(8, 2), hour) && ReadNumber(value.substr(10, 2), minute)
                && ReadNumber(value.substr(12, 2), second)
                && (value.size() == 14 || value[14] == '.')
                && MakeUtc(year, month, day, hour, minute, second, entry.modified))
                entry.hasTime = true;
        }
    }
    if (!typed)
        return FtpLineResult::Unparsed;
    if (noEntry)
        return FtpLineResult::NoEntry;
    entry.name = std::string(line.substr(blank + 1));
    // A size fact given for a folder or link is dropped.
    if (entry.kind != FtpEntryKind::File)
        entry.size = 0;
    return FtpLineResult::Entry;
}

// DOS/IIS: "01-16-02  11:14AM       <DIR>          name" or "... 123456 name".
FtpLineResult ParseDos(std::string_view line, const std::vector<Token>& tokens, FtpListLine& entry)
{
    if (tokens.size() < 3)
        return FtpLineResult::Unparsed;
    const std::string_view date = tokens[0].text;
    // "MM-DD-YY" or "MM-DD-YYYY"; the year is everything after the second dash.
    if (!(date.size() == 8 || date.size() == 10) || date[2] != '-' || date[5] != '-')
        return FtpLineResult::Unparsed;
    int month = 0, day = 0, year = 0;
    if (!ReadNumber(date.substr(0, 2), month) || !ReadNumber(date.substr(3, 2), day)
        || !ReadNumber(date.substr(6), year))
        return FtpLineResult::Unparsed;
    // Two-digit years: "02" becomes 2002 and "85" becomes 1985.
    if (date.size() == 8)
        year += year < 70 ? 2000 : 1900;

    std::string_view clock = tokens[1].text;
    int hourShift = -1; // -1: a 24-hour clock
    if (clock.size() > 2) {
        const std::string suffix = ToUpperAscii(clock.substr(clock.size() - 2));
        if (suffix == "AM" || suffix == "PM") {
            hourShift = suffix == "PM" ? 12 : 0;
            clock = clock.substr(0, clock.size() - 2);
        }
    }
    int hour = 0, minute = 0;
    if (!ReadClock(clock, hour, minute))
        return FtpLineResult::Unparsed;
    if (hourShift >= 0) {
        if (hour < 1 || hour > 12)
            return FtpLineResult::Unparsed;
        // 12AM becomes 0, 12PM becomes 12, and 1PM becomes 13; an hour of 0 or 13 with a suffix is
        // rejected above.
        hour = hour % 12 + hourShift;
    }
    if (!MakeUtc(year, month, day, hour, minute, 0, entry.modified))
        return FtpLineResult::Unparsed;
    entry.hasTime = true;

    const std::string_view sizeOrDir = tokens[2].text;
    if (ToUpperAscii(sizeOrDir) == "<DIR>") {
        entry.kind = FtpEntryKind::Folder;
        entry.size = 0;
    } else if (ReadUnsigned(sizeOrDir, entry.size)) {
        entry.kind = FtpEntryKind::File;
    } else {
        return FtpLineResult::Unparsed;
    }
    // The name column follows a run of blanks whose width depends on the server; a name's own
    // leading blanks cannot be told from it.
    size_t nameStart = tokens[2].end;
    // A line that ends right after the size column has no name.
    if (nameStart == line.size())
        return FtpLineResult::Unparsed;
    // Leading blanks of the name column are skipped; trailing ones stay part of the name.
    while (nameStart < line.size() && (line[nameStart] == ' ' || line[nameStart] == '\t'))
        ++nameStart;
    entry.name = std::string(line.substr(nameStart));
    return FtpLineResult::Entry;
}

bool IsPermissionText(std::string_view text)
{
    if (text.size() < 10)
        return false;
    // The first character is the entry type, which ParseUnix judges on its own.
    for (size_t i = 1; i < 10; ++i) {
        if (std::string_view("rwxsStTlL-").find(text[i]) == std::string_view::npos)
            return false;
    }
    return true;
}

// Unix "ls -l": permissions, links, owner, group (some servers leave it out), size, then a date
// of "Mon DD HH:MM", "Mon DD YYYY" or "YYYY-MM-DD HH:MM", one blank, and the name.
FtpLineResult ParseUnix(std::string_view line, const std::vector<Token>& tokens, int64_t now,
                        FtpListLine& entry)
{
    if (tokens.empty() || !IsPermissionText(tokens[0].text))
        return FtpLineResult::Unparsed;
    const char type = tokens[0].text[0];
    if (type != '-' && type != 'd' && type != 'l') {
        // These type letters give NoEntry; any other unknown letter makes the line unparsed.
        if (std::string_view("bcpsDn").find(type) != std::string_view::npos)
            return FtpLineResult::NoEntry;
        return FtpLineResult::Unparsed;
    }

    const Token* last = nullptr; // the date's last token; the name follows it
    // The group column may be missing, so the size's position varies. Each token is tried as a
    // date start, with the token before it as the size. The first match wins, and the last size
    // read stays in entry.size.
    for (size_t m = 2; m + 1 < tokens.size() && !last; ++m) {
        if (!ReadUnsigned(tokens[m - 1].text, entry.size))
            continue;
        const int month = MonthNumber(tokens[m].text);
        int day = 0, hour = 0, minute = 0, year = 0;
        if (month && m + 2 < tokens.size() && tokens[m + 1].text.size() <= 2
            && ReadNumber(tokens[m + 1].text, day)) {
            const std::string_view when = tokens[m + 2].text;
            if (ReadClock(when, hour, minute)) {
                // Printed without a year: the latest such date not more than a day ahead of now.
                year = YearOf(now);
                if (!MakeUtc(year, month, day, hour, minute, 0, entry.modified)
                    || entry.modified > now + 86400) {
                    if (!MakeUtc(year - 1, month, day, hour, minute, 0, entry.modified))
                        continue;
                }
                last = &tokens[m + 2];
            } else if (when.size() == 4 && ReadNumber(when, year)
                       && MakeUtc(year, month, day, 0, 0, 0, entry.modified)) {
                last = &tokens[m + 2];
            }
        } else if (!month) {
            const std::string_view date = tokens[m].text;
            // The ISO form needs a clock in the next token, which the loop condition guarantees
            // exists.
            int month2 = 0;
            if (date.size() == 10 && date[4] == '-' && date[7] == '-'
                && ReadNumber(date.substr(0, 4), year) && ReadNumber(date.substr(5, 2), month2)
                && ReadNumber(date.substr(8, 2), day)
                && ReadClock(tokens[m + 1].text, hour, minute)
                && MakeUtc(year, month2, day, hour, minute, 0, entry.modified))
                last = &tokens[m + 1];
        }
    }
    // A date with nothing after it leaves no name.
    if (!last || last->end == line.size())
        return FtpLineResult::Unparsed;
    entry.hasTime = true;
    // Exactly one blank is skipped, so any further leading blanks belong to the name.
    entry.name = std::string(line.substr(last->end + 1));
    if (type == 'd') {
        entry.kind = FtpEntryKind::Folder;
        entry.size = 0;
    } else if (type == 'l') {
        entry.kind = FtpEntryKind::Link;
        entry.size = 0;
        // The first " -> " splits name from target, so a name that itself holds " -> " is cut
        // there.
        const size_t arrow = entry.name.find(" -> ");
        if (arrow != std::string::npos) {
            entry.linkTarget = entry.name.substr(arrow + 4);
            entry.name.resize(arrow);
        }
    } else {
        entry.kind = FtpEntryKind::File;
    }
    return FtpLineResult::Entry;
}

} // namespace

FtpLineResult ParseFtpListLine(std::string_view line, int64_t now, FtpListLine& entry)
{
    // Reset before and after parsing: a caller never sees fields from a line that was not an
    // entry.
    entry = FtpListLine();
    const std::vector<Token> tokens = SplitAtBlanks(line);
    if (tokens.empty())
        return FtpLineResult::NoEntry;
    const std::string_view first = tokens[0].text;
    FtpLineResult result = FtpLineResult::Unparsed;
    // MLSD facts must start at column 0; an indented line with '=' goes to the other parsers.
    if (tokens[0].begin == 0 && first.find('=') != std::string_view::npos)
        result = ParseMlsd(line, entry);
    else if (IsDigit(first[0]))
        result = ParseDos(line, tokens, entry);
    else if (first == "total" && tokens.size() == 2 && AllDigits(tokens[1].text))
        result = FtpLineResult::NoEntry;
    else
        result = ParseUnix(line, tokens, now, entry);
    if (result != FtpLineResult::Entry)
        entry = FtpListLine();
    return result;
}

bool IsAcceptableListedName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // The explicit length 5 keeps the NUL character in the set; a plain C string would stop just
    // before it.
    return name.find_first_of(std::string_view("/\\\r\n\0", 5)) == std::string_view::npos;
}

void ParseFtpListing(std::string_view text, const std::string& folder, int64_t now,
                     FtpListing& listing)
{
    listing = FtpListing();
    // The prefix ends in exactly one slash; an empty folder gives "/".
    const std::string prefix = folder.empty() || folder.back() != '/' ? folder + "/" : folder;
    std::unordered_set<std::string> droppedNames;
    for (const std::string_view line : SplitLines(text)) {
        FtpListLine parsed;
        const FtpLineResult result = ParseFtpListLine(line, now, parsed);
        // NoEntry lines such as "total N" or MLSD "cdir" do not count as unparsed.
        if (result == FtpLineResult::Unparsed)
            ++listing.unparsedLines;
        if (result != FtpLineResult::Entry)
            continue;
        if (!IsAcceptableListedName(parsed.name)) {
            // A set, not a search of the list: a server can list any number of such names.
            if (droppedNames.insert(parsed.name).second)
                listing.dropped.push_back(parsed.name);
            continue;
        }
        FolderEntry entry;
        entry.name = parsed.name;
        entry.fullPath = prefix + parsed.name;
        entry.isFolder = parsed.kind == FtpEntryKind::Folder;
        entry.isRegularFile = parsed.kind == FtpEntryKind::File;
        entry.isSymlink = parsed.kind == FtpEntryKind::Link;
        entry.info.attributes = entry.isFolder ? kAttrDirectory : kAttrNormal;
        entry.info.SetSize(parsed.size);
        // An entry without a time keeps the default lastWriteTime of FolderEntry.
        if (parsed.hasTime)
            entry.info.lastWriteTime = FileTimeFromUnix(parsed.modified, 0);
        listing.entries.push_back(std::move(entry));
    }
}

} // namespace quillon
