// FTP folder listings: the MLSD facts, the Unix "ls -l" form of LIST and the DOS form of IIS, as
// a hostile server may send them. No entry of a listing carries a name that could leave its
// folder; every entry's path is its folder's path and its name; a date printed without a year
// lies within the year before now; and an entry written back the way a server lists it reads
// back to the same entry.

#include "FuzzSupport.h"
#include "engine/ftp/FtpListParser.h"
#include "engine/ftp/FtpPaths.h"
#include "platform/text/StrUtil.h"

#include <algorithm>
#include <ctime>
#include <set>

using quillon::FtpEntryKind;
using quillon::FtpLineResult;
using quillon::FtpListLine;
using quillon::fuzz::Printable;

namespace {

constexpr int64_t kNow = 1797249600; // 2026-12-14 12:00 UTC
constexpr int64_t kNewYearNow = 1798763400; // 2027-01-01 00:30 UTC: a year back is another year
constexpr int64_t kDay = 86400;
const char* const kFolder = "/srv/in coming";

struct Civil {
    int year, month, day, hour, minute, second;
};

Civil CivilOf(int64_t seconds)
{
    const time_t value = time_t(seconds);
    struct tm parts { };
    gmtime_r(&value, &parts);
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min,
        parts.tm_sec};
}

std::string Digits(int value, int width)
{
    std::string text = std::to_string(value);
    return std::string(size_t(std::max(0, width - int(text.size()))), '0') + text;
}

std::string Describe(const FtpListLine& entry)
{
    return "name " + Printable(entry.name) + ", kind " + std::to_string(int(entry.kind)) + ", size "
        + std::to_string(entry.size) + ", time "
        + (entry.hasTime ? std::to_string(entry.modified) : "none") + ", target "
        + Printable(entry.linkTarget);
}

// The entry read from a line a server would write for it reads as expected.
void ReadsBackAs(const std::string& written, const FtpListLine& expected, bool sameTime,
    const std::string& origin)
{
    FtpListLine again;
    const FtpLineResult result = quillon::ParseFtpListLine(written, kNow, again);
    const auto detail = [&] {
        return "line: " + Printable(origin) + "\nread: " + Describe(expected)
            + "\nwritten: " + Printable(written) + "\nread back: " + Describe(again);
    };
    FUZZ_CHECK(result == FtpLineResult::Entry, detail());
    FUZZ_CHECK(
        again.name == expected.name && again.kind == expected.kind && again.size == expected.size,
        detail());
    FUZZ_CHECK(!sameTime || (again.hasTime && again.modified == expected.modified), detail());
}

void WriteBack(const FtpListLine& entry, const std::string& origin)
{
    if (entry.kind == FtpEntryKind::Link || !quillon::IsAcceptableListedName(entry.name))
        return;
    const bool folder = entry.kind == FtpEntryKind::Folder;
    const Civil when = CivilOf(entry.hasTime ? entry.modified : kNow);
    const std::string size = std::to_string(entry.size);
    const std::string date = Digits(when.year, 4) + Digits(when.month, 2) + Digits(when.day, 2)
        + Digits(when.hour, 2) + Digits(when.minute, 2) + Digits(when.second, 2);

    FtpListLine expected = entry;
    expected.hasTime = true;
    expected.modified = entry.hasTime ? entry.modified : kNow;
    ReadsBackAs(std::string(folder ? "type=dir;" : "type=file;size=" + size + ";")
            + "modify=" + date + "; " + entry.name,
        expected, true, origin);

    static constexpr const char* kMonths[]
        = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    ReadsBackAs(std::string(folder ? "drwxr-xr-x" : "-rw-r--r--") + "   1 owner group " + size + " "
            + kMonths[when.month - 1] + " " + Digits(when.day, 2) + "  " + Digits(when.year, 4)
            + " " + entry.name,
        expected, false, origin);

    // The DOS form cannot show a name's leading blanks: they read as the column's.
    if (entry.name[0] != ' ' && entry.name[0] != '\t')
        ReadsBackAs(Digits(when.month, 2) + "-" + Digits(when.day, 2) + "-" + Digits(when.year, 4)
                + "  " + Digits(when.hour, 2) + ":" + Digits(when.minute, 2) + "       "
                + (folder ? "<DIR>" : size) + "          " + entry.name,
            expected, false, origin);
}

void CheckLine(std::string_view line, int64_t now)
{
    FtpListLine entry;
    const FtpLineResult result = quillon::ParseFtpListLine(line, now, entry);
    const auto detail = [&] {
        return "line: " + Printable(std::string(line)) + "\nnow: " + std::to_string(now)
            + "\nread: " + Describe(entry);
    };
    if (result != FtpLineResult::Entry) {
        FUZZ_CHECK(entry.name.empty() && entry.size == 0 && !entry.hasTime, detail());
        return;
    }
    FUZZ_CHECK(entry.kind == FtpEntryKind::File || entry.size == 0, detail());
    FUZZ_CHECK(entry.kind == FtpEntryKind::Link || entry.linkTarget.empty(), detail());
    if (entry.hasTime) {
        // 1601-01-01 to 9999-12-31 23:59:60.
        FUZZ_CHECK(entry.modified >= -11644473600LL && entry.modified <= 253402300800LL, detail());
        // The same entry dated differently three years on was printed without a year: it is the
        // latest such date not more than a day ahead of now (Feb 29 may go back two years).
        FtpListLine later;
        quillon::ParseFtpListLine(line, now + 3 * 365 * kDay, later);
        if (later.name == entry.name && later.size == entry.size
            && later.modified != entry.modified)
            FUZZ_CHECK(
                entry.modified <= now + kDay && entry.modified > now - 2 * 366 * kDay, detail());
    }
    if (now == kNow)
        WriteBack(entry, std::string(line));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = quillon::fuzz::AsText(data, size);

    quillon::FtpListing listing;
    quillon::ParseFtpListing(text, kFolder, kNow, listing);
    const std::vector<std::string_view> lines = quillon::SplitLines(text);
    FUZZ_CHECK(listing.entries.size() + listing.unparsedLines <= lines.size(), Printable(text));
    for (const quillon::FolderEntry& entry : listing.entries) {
        const auto detail
            = [&] { return "listing: " + Printable(text) + "\nentry: " + Printable(entry.name); };
        FUZZ_CHECK(quillon::IsAcceptableListedName(entry.name), detail());
        FUZZ_CHECK(!quillon::HasLineBreakOrNul(entry.name), detail());
        FUZZ_CHECK(entry.fullPath == std::string(kFolder) + "/" + entry.name, detail());
        FUZZ_CHECK(quillon::ResolveFtpPath(kFolder, entry.name) == entry.fullPath, detail());
        FUZZ_CHECK(
            int(entry.isFolder) + int(entry.isRegularFile) + int(entry.isSymlink) == 1, detail());
    }
    const std::set<std::string> dropped(listing.dropped.begin(), listing.dropped.end());
    FUZZ_CHECK(dropped.size() == listing.dropped.size(), Printable(text));
    for (const std::string& name : dropped)
        FUZZ_CHECK(!quillon::IsAcceptableListedName(name), Printable(text));

    for (const std::string_view line : lines) {
        CheckLine(line, kNow);
        CheckLine(line, kNewYearNow);
    }
    return 0;
}
