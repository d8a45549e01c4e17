/*
 * Checks the FTP listing parser on lines from Unix ls -l output, the DOS form of IIS, and MLSD
 * facts. ParseFtpListLine reads one line against a given now, fills an entry, and says whether the
 * line was an entry, a line that names nothing to list, or unreadable. IsAcceptableListedName
 * decides which names may become entries. ParseFtpListing takes a whole reply with CR LF line ends
 * and a folder. It fills a listing with entries whose full paths join that folder, the names it
 * dropped, and a count of unreadable lines. A timing test checks that dropping many names costs
 * time in proportion to their number.
 */
#include "engine/ftp/FtpListParser.h"

#include "support/Timing.h"
#include "support/UtcTime.h"

#include <gtest/gtest.h>

#include <string>

using namespace quillon;

namespace {

// One-letter kinds and results keep each table row short.
constexpr FtpEntryKind F = FtpEntryKind::File;
constexpr FtpEntryKind D = FtpEntryKind::Folder;
constexpr FtpEntryKind L = FtpEntryKind::Link;

// One row of the table; the fields after result are checked only when result is Entry.
struct LineCase {
    const char* server;
    const char* line;
    FtpLineResult result;
    // For entries:
    const char* name = "";
    FtpEntryKind kind = F;
    uint64_t size = 0;
    const char* modified = nullptr; // UTC, or null for no time
    // The link target, empty for anything but a link.
    const char* target = "";
};

constexpr FtpLineResult E = FtpLineResult::Entry;
constexpr FtpLineResult N = FtpLineResult::NoEntry;
// Unparsed marks a line that could not be read; NoEntry marks one that was read but names nothing
// to list, such as total, devices, pipes, an empty line, or the cdir and pdir of MLSD.
constexpr FtpLineResult U = FtpLineResult::Unparsed;

// Lines as servers print them. "now" is 2024-03-10 12:00:00 UTC for dates without a year.
const LineCase kLines[] = {
    // Unix "ls -l" forms.
    {"vsftpd", "-rw-r--r--    1 1000     1000         1234 Mar 04 12:30 file.txt", E,
     "file.txt", F, 1234, "2024-03-04 12:30:00"},
    {"vsftpd", "drwxr-xr-x    2 1000     1000         4096 Feb 27  2019 pub", E, "pub", D, 0,
     "2019-02-27 00:00:00"},
    {"ProFTPD", "-rw-r--r--   1 ftp      ftp          4823 Feb 27  2019 readme", E, "readme", F,
     4823, "2019-02-27 00:00:00"},
    {"pure-ftpd", "drwxr-xr-x    2 1000       1000             4096 Jan 10 09:21 incoming", E,
     "incoming", D, 0, "2024-01-10 09:21:00"},
    {"pyftpdlib", "-rw-r--r--   1 alice    alice           6 Dec 14 17:01 a.txt", E, "a.txt", F, 6,
     "2023-12-14 17:01:00"},
    {"FileZilla Server", "-rw-r--r-- 1 ftp ftp          12345 Sep 15 10:22 filezilla.txt", E,
     "filezilla.txt", F, 12345, "2023-09-15 10:22:00"},
    {"size past 4 GiB", "-rw-r--r--   1 ftp ftp 5368709120 Jan 01  2021 big.iso", E, "big.iso", F,
     5368709120ULL, "2021-01-01 00:00:00"},
    {"blanks in name", "-rw-r--r--   1 u g 10 Mar 01 08:00 my file  name.txt ", E,
     "my file  name.txt ", F, 10, "2024-03-01 08:00:00"},
    {"leading blank", "-rw-r--r--   1 u g 10 Mar 01 08:00  lead.txt", E, " lead.txt", F, 10,
     "2024-03-01 08:00:00"},
    {"leading dash", "-rw-r--r-- 1 u g 1 Jan 01 12:00 -dash", E, "-dash", F, 1,
     "2024-01-01 12:00:00"},
    {"# and %", "-rw-r--r-- 1 u g 2 Jan 01 12:00 100#% sure", E, "100#% sure", F, 2,
     "2024-01-01 12:00:00"},
    {"UTF-8", "-rw-r--r-- 1 u g 7 Jan 01 12:00 \xc3\x9c" "ber \xc3\xa4.txt", E,
     "\xc3\x9c" "ber \xc3\xa4.txt", F, 7, "2024-01-01 12:00:00"},
    {"symlink", "lrwxrwxrwx   1 root root 11 Jan 01  2020 latest -> release-1.2", E, "latest", L,
     0, "2020-01-01 00:00:00", "release-1.2"},
    {"no group column", "-rw-r--r--   1 ftp 1234 Jan 01 12:00 nogroup.txt", E, "nogroup.txt", F,
     1234, "2024-01-01 12:00:00"},
    {"ACL mark", "-rw-r--r--+  1 user group 10 Jan 01 12:00 acl.txt", E, "acl.txt", F, 10,
     "2024-01-01 12:00:00"},
    {"one-digit day", "-rw-r--r--   1 u g 3 May  5 08:07 may.txt", E, "may.txt", F, 3,
     "2023-05-05 08:07:00"},
    {"long-iso", "-rw-r--r-- 1 user group 512 2021-07-08 13:45 iso.txt", E, "iso.txt", F, 512,
     "2021-07-08 13:45:00"},
    {"within a day ahead", "-rw-r--r-- 1 u g 1 Mar 10 23:00 soon", E, "soon", F, 1,
     "2024-03-10 23:00:00"},
    {"more than a day ahead", "-rw-r--r-- 1 u g 1 Mar 12 10:00 lastyear", E, "lastyear", F, 1,
     "2023-03-12 10:00:00"},
    {"Feb 29 of a leap year", "-rw-r--r-- 1 u g 1 Feb 29 10:00 leap", E, "leap", F, 1,
     "2024-02-29 10:00:00"},
    {"owner named like a month", "-rw-r--r-- 1 jan staff 9 Jan 02 03:04 owner.txt", E, "owner.txt",
     F, 9, "2024-01-02 03:04:00"},
    {"hostile name, read as given", "-rw-r--r-- 1 u g 5 Jan 02 12:00 ../escape.txt", E,
     "../escape.txt", F, 5, "2024-01-02 12:00:00"},
    {"total", "total 24", N},
    {"character device", "crw-rw-rw-   1 root root 1, 3 Jan 01  2020 null", N},
    {"named pipe", "prw-r--r--   1 u g 0 Jan 01 12:00 fifo", N},
    {"unknown month", "-rw-r--r-- 1 u g 12 Foo 01 12:00 x", U},
    {"no name", "drwxr-xr-x 2 u g 4096 Jan 01 12:00", U},
    {"bad clock", "-rw-r--r-- 1 u g 12 Jan 01 25:00 x", U},
    {"size not a number", "-rw-r--r-- 1 u g 12k Jan 01 12:00 x", U},
    {"size past 64 bits", "-rw-r--r-- 1 u g 99999999999999999999 Jan 01 12:00 x", U},
    {"day 31 of February", "-rw-r--r-- 1 u g 1 Feb 31  2020 x", U},
    {"bad permissions", "-rw-r-q-r-- 1 u g 1 Jan 01 12:00 x", U},

    // DOS form of IIS.
    {"IIS folder", "01-16-02  11:14AM       <DIR>          epsgroup", E, "epsgroup", D, 0,
     "2002-01-16 11:14:00"},
    {"IIS file", "02-05-02  02:47PM               123456 file name.txt", E, "file name.txt", F,
     123456, "2002-02-05 14:47:00"},
    {"IIS four-digit year", "10-19-2016  12:05AM           6000000000 huge.bin", E, "huge.bin", F,
     6000000000ULL, "2016-10-19 00:05:00"},
    {"IIS noon", "12-12-99  12:00PM       <DIR>          old", E, "old", D, 0,
     "1999-12-12 12:00:00"},
    {"IIS 24-hour clock", "07-01-21  18:30                   42 twentyfour.txt", E,
     "twentyfour.txt", F, 42, "2021-07-01 18:30:00"},
    {"IIS 13 PM", "01-16-02  13:14PM       <DIR>          x", U},
    {"IIS no name", "01-16-02  11:14AM       <DIR>", U},
    {"IIS bad date", "13-45-02  11:14AM       <DIR>          x", U},

    // MLSD facts.
    {"MLSD file", "type=file;size=1024;modify=20230102030405;perm=adfrw; report 2023.pdf", E,
     "report 2023.pdf", F, 1024, "2023-01-02 03:04:05"},
    {"MLSD folder", "type=dir;sizd=4096;modify=20230102030405.123;perm=flcdmpe; sub folder", E,
     "sub folder", D, 0, "2023-01-02 03:04:05"},
    {"MLSD pyftpdlib", "modify=20261214170102;perm=radfwMT;size=6;type=file;unique=fe00ga72566; a.txt",
     E, "a.txt", F, 6, "2026-12-14 17:01:02"},
    {"MLSD fact names in upper case", "Type=File;Size=7;Modify=20200101000000; Mixed.Case", E,
     "Mixed.Case", F, 7, "2020-01-01 00:00:00"},
    {"MLSD leading blank in name", "type=file;size=5;  lead", E, " lead", F, 5, nullptr},
    {"MLSD size past 4 GiB", "type=file;size=5000000000; big", E, "big", F, 5000000000ULL,
     nullptr},
    {"MLSD symlink", "type=OS.unix=slink:/target;size=6; link", E, "link", L, 0, nullptr,
     "/target"},
    {"MLSD bad time is no time", "type=file;size=5;modify=notatime; no time", E, "no time", F, 5,
     nullptr},
    {"MLSD current folder", "type=cdir;modify=20230102030405; /home/alice", N},
    {"MLSD parent folder", "type=pdir;modify=20230102030405; ..", N},
    {"MLSD device", "type=OS.unix=chr-13/29;size=0; tty", N},
    {"MLSD without type", "size=5;modify=20230102030405; notype", U},
    {"MLSD bad size", "type=file;size=abc; bad", U},
    {"MLSD without name", "type=file;size=5;", U},
    {"MLSD with two types", "type=OS.unix=slink:/etc;size=1;type=dir; two", U},

    // Neither.
    {"prose", "This is not a listing line", U},
    {"empty line", "", N},
};

} // namespace

TEST(FtpListParser, ReadsTheLinesOfEveryServerKind)
{
    // Against this now, year-less dates are placed in 2024 unless that puts them more than a day
    // ahead: Dec 14, Sep 15, May 5 and Mar 12 fall back to 2023, while Mar 10 23:00, eleven hours
    // ahead, stays in 2024.
    const int64_t now = UtcSeconds("2024-03-10 12:00:00");
    // In the IIS rows, 02:47PM reads as 14:47, 12:05AM as 00:05 and 12:00PM as 12:00, and the
    // two-digit years 02 and 99 become 2002 and 1999.
    for (const LineCase& c : kLines) {
        SCOPED_TRACE(std::string(c.server) + ": \"" + c.line + "\"");
        FtpListLine entry;
        // A stale name checks that every result other than Entry clears the entry's name rather
        // than leaving old text.
        entry.name = "stale";
        const FtpLineResult result = ParseFtpListLine(c.line, now, entry);
        // The enums are compared as ints so that a failure prints their numbers.
        EXPECT_EQ(int(result), int(c.result));
        if (c.result != FtpLineResult::Entry) {
            EXPECT_EQ(entry.name, "");
            continue;
        }
        EXPECT_EQ(entry.name, c.name);
        EXPECT_EQ(int(entry.kind), int(c.kind));
        EXPECT_EQ(entry.size, c.size);
        EXPECT_EQ(entry.linkTarget, c.target);
        // A null modified in the row means the entry must report no time.
        EXPECT_EQ(entry.hasTime, c.modified != nullptr);
        if (c.modified) {
            // MLSD times with a fractional part, such as 20230102030405.123, compare equal to the
            // whole second.
            EXPECT_EQ(entry.modified, UtcSeconds(c.modified));
        }
    }
}

TEST(FtpListParser, DatesWithoutYearFollowNow)
{
    // Feb 29 printed in 2025 can only be the leap day of 2024.
    FtpListLine entry;
    // The expected value is an exact Feb 29 of 2024, so the line is neither refused nor moved to
    // another day.
    ASSERT_EQ(ParseFtpListLine("-rw-r--r-- 1 u g 1 Feb 29 10:00 leap", UtcSeconds("2025-03-10 12:00:00"),
                               entry),
              FtpLineResult::Entry);
    EXPECT_EQ(entry.modified, UtcSeconds("2024-02-29 10:00:00"));
}

TEST(FtpListParser, NamesThatCouldLeaveTheFolderAreNotAcceptable)
{
    // Rejected are the empty name, . and .., any name with / or \, and names holding CR or LF.
    for (const char* name : {"", ".", "..", "../x", "a/b", "a\\b", "cr\rname", "lf\nname"})
        EXPECT_FALSE(IsAcceptableListedName(name)) << name;
    // Built with an explicit length of 8 so the NUL stays inside the string; as a plain char
    // pointer the name would end at it.
    EXPECT_FALSE(IsAcceptableListedName(std::string("nul\0name", 8)));
    // Dots are rejected only as the whole name, so ... and ..x pass, as do a leading dash and a
    // two-byte letter.
    for (const char* name : {"...", "..x", ".hidden", "-dash", "a b#%", "\xc3\xbc"})
        EXPECT_TRUE(IsAcceptableListedName(name)) << name;
}

TEST(FtpListParser, AListingKeepsEntriesAndReportsDroppedNamesOnce)
{
    // The total line gives no entry and is not counted; the garbage line is the only unreadable
    // one; the last line lacks CR LF and is still read.
    const std::string text =
        "total 12\r\n"
        "drwxr-xr-x   2 u g 4096 Jan 02 12:00 sub dir\r\n"
        "-rw-r--r--   1 u g    5 Jan 02 12:00 ../escape.txt\r\n"
        "-rw-r--r--   1 u g    5 Jan 02 12:00 a.txt\r\n"
        "garbage that no server prints\r\n"
        "drwxr-xr-x   2 u g 4096 Jan 02 12:00 .\r\n"
        "drwxr-xr-x   2 u g 4096 Jan 02 12:00 ..\r\n"
        "-rw-r--r--   1 u g    5 Jan 02 12:00 ../escape.txt\r\n"
        "-rw-r--r--   1 u g    5 Jan 02 12:00 cr\rname\r\n"
        "-rw-r--r--   1 u g    9 Jan 02 12:00 last without line end";
    FtpListing listing;
    // Preset to 99 so that a result of 1 shows the count is reset, not added to.
    listing.unparsedLines = 99;
    ParseFtpListing(text, "/home/alice", UtcSeconds("2024-03-10 12:00:00"), listing);

    // Three entries are kept: the folder, a.txt and the last line; the ../, dot and CR names are
    // dropped.
    ASSERT_EQ(listing.entries.size(), 3u);
    EXPECT_EQ(listing.entries[0].name, "sub dir");
    EXPECT_EQ(listing.entries[0].fullPath, "/home/alice/sub dir");
    EXPECT_TRUE(listing.entries[0].isFolder);
    // A folder gets kAttrDirectory and a file kAttrNormal; the listed Jan 02 comes before now's
    // March, so it stays in 2024 when turned into a file time.
    EXPECT_EQ(listing.entries[0].info.attributes, kAttrDirectory);
    EXPECT_EQ(listing.entries[1].fullPath, "/home/alice/a.txt");
    EXPECT_TRUE(listing.entries[1].isRegularFile);
    EXPECT_EQ(listing.entries[1].info.attributes, kAttrNormal);
    EXPECT_EQ(listing.entries[1].GetLength(), 5u);
    EXPECT_EQ(UnixTimeFromFileTime(listing.entries[1].info.lastWriteTime),
              UtcSeconds("2024-01-02 12:00:00"));
    EXPECT_EQ(listing.entries[2].name, "last without line end");

    // Dropped names keep the order in which they first appear, and ../escape.txt, listed twice, is
    // reported once.
    const std::vector<std::string> dropped = {"../escape.txt", ".", "..", "cr\rname"};
    EXPECT_EQ(listing.dropped, dropped);
    EXPECT_EQ(listing.unparsedLines, 1u);
}

TEST(FtpListParser, TheTopFolderJoinsWithoutADoubleSlash)
{
    FtpListing listing;
    // Joining "/" and "x" gives "/x"; a now of 0 does not matter for an MLSD line without a modify
    // fact.
    ParseFtpListing("type=file;size=1; x\r\n", "/", 0, listing);
    ASSERT_EQ(listing.entries.size(), 1u);
    EXPECT_EQ(listing.entries[0].fullPath, "/x");
}

TEST(FtpListParser, ManyDroppedNamesCostTimeInProportion)
{
    // A hostile server may list any number of names no entry may carry; each is reported once,
    // and eight times as many must cost about eight times as long (sixteen with the caches), not
    // sixty-four.
    const auto listingOf = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "type=file;size=1; ../n" + std::to_string(i) + "\r\n";
        return text;
    };
    const std::string small = listingOf(5000);
    const std::string large = listingOf(40000);
    FtpListing listing;
    const auto timeOf = [&](const std::string& text) {
        // The listing is reset before each of the five runs, so the dropped list never grows
        // across runs.
        return QuickestThreadSeconds(5, [&] { listing = FtpListing(); },
                                     [&] { ParseFtpListing(text, "/x", 0, listing); });
    };
    const double smallSeconds = timeOf(small);
    EXPECT_EQ(listing.dropped.size(), 5000u);
    const double largeSeconds = timeOf(large);
    EXPECT_EQ(listing.dropped.size(), 40000u);
    // 40000 names are eight times 5000: a linear cost gives about 8 times the time and a square
    // cost about 64, and the bound of 32 lies between them, leaving room for timing noise.
    EXPECT_LT(largeSeconds, 32 * smallSeconds) << smallSeconds << " s for 5000, " << largeSeconds
                                              << " s for 40000";
}
