/*
 * Tests the file-information layer that turns stat results into a 32-bit attribute word, a size
 * split into two 32-bit words and times counted in 100-nanosecond ticks from 1601, and the folder
 * listing built on it. Each test makes its own files under a TempDir, so no test sees another's
 * state, and pins times with utimensat before querying. FileTimeScale checks the tick conversion
 * on its own, and later tests build their expected times from FileTimeFromUnix rather than from
 * raw numbers.
 */
#include "platform/files/FileInfo.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <limits>

namespace fs = std::filesystem;
using namespace quillon;

namespace {

constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ULL;

void SetTimes(const fs::path& path, time_t seconds, long nanoseconds)
{
    // utimensat takes the access time first, then the modification time, and both are set alike;
    // AT_SYMLINK_NOFOLLOW changes a link's own times rather than its target's.
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

const FolderEntry* Find(const std::vector<FolderEntry>& entries, const std::string& name)
{
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&](const FolderEntry& e) { return e.name == name; });
    // Returns a pointer into entries that stays valid only while the vector is unchanged; nullptr
    // lets callers ASSERT_NE before dereferencing.
    return it == entries.end() ? nullptr : &*it;
}

} // namespace

TEST(FileInfoTest, FileTimeScale)
{
    EXPECT_EQ(FileTimeFromUnix(0, 0), kUnixEpochAsFileTime);
    // Nanoseconds are truncated to 100 ns ticks, so 999 ns gives 9 ticks, while one whole second
    // gives 10000000 ticks.
    EXPECT_EQ(FileTimeFromUnix(1, 999), kUnixEpochAsFileTime + 10000000ULL + 9);
    EXPECT_EQ(FileTimeFromUnix(-11644473600LL, 0), 0u);
    EXPECT_EQ(FileTimeFromUnix(-11644473601LL, 0), 0u) << "before 1601 clamps to 0";
    EXPECT_EQ(UnixTimeFromFileTime(FileTimeFromUnix(1700000000, 123456789)), 1700000000);

    // A file system may hold any 64-bit second count (tmpfs takes one from utimensat): the scale
    // ends at the largest signed tick count instead of overflowing into a small or wrapped value.
    constexpr uint64_t kLast = uint64_t(std::numeric_limits<int64_t>::max());
    // 910692730085 s times 10000000 is 9223372036850000000, still below the signed maximum
    // 9223372036854775807; adding 999999999 ns (9999999 ticks) would pass it, so the next line
    // clamps to kLast.
    EXPECT_EQ(FileTimeFromUnix(910692730085LL, 0), 9223372036850000000ULL);
    EXPECT_EQ(FileTimeFromUnix(910692730085LL, 999999999), kLast);
    EXPECT_EQ(FileTimeFromUnix(910692730086LL, 0), kLast);
    EXPECT_EQ(FileTimeFromUnix(std::numeric_limits<int64_t>::max(), 999999999), kLast);
    // Converting back divides kLast by 10000000 and takes off the epoch offset, landing on the
    // last whole second that fits.
    EXPECT_EQ(UnixTimeFromFileTime(kLast), 910692730085LL);
}

TEST(FileInfoTest, AttributeWordFromStat)
{
    TempDir dir;
    WriteTextFile(dir.Path() / "plain.txt", "abc");
    WriteTextFile(dir.Path() / ".hidden", "x");
    WriteTextFile(dir.Path() / "locked.txt", "x");
    fs::create_directory(dir.Path() / "sub");
    fs::create_directory(dir.Path() / ".hiddendir");
    // 0444 clears the owner's write bit, which is what maps to kAttrReadOnly.
    chmod((dir.Path() / "locked.txt").c_str(), 0444);

    // A leading dot maps to kAttrHidden, on folders too, where it adds to kAttrDirectory; a
    // trailing slash still finds the folder; a file with no other flag gets kAttrNormal.
    struct Case {
        const char* name;
        uint32_t attributes;
    } const cases[] = {
        {"plain.txt", kAttrNormal},
        {".hidden", kAttrHidden},
        {"locked.txt", kAttrReadOnly},
        {"sub", kAttrDirectory},
        {"sub/", kAttrDirectory},
        {".hiddendir", kAttrDirectory | kAttrHidden},
    };
    for (const Case& c : cases) {
        FileInfo info;
        ASSERT_TRUE(QueryFileInfo((dir.Path() / c.name).string(), info)) << c.name;
        EXPECT_EQ(info.attributes, c.attributes) << c.name;
    }
    // The owner's write bit decides, not who asks: tests may run as root.
    FileInfo info;
    ASSERT_TRUE(QueryFileInfo((dir.Path() / "plain.txt").string(), info));
    EXPECT_EQ(info.GetSize(), 3u);
    ASSERT_TRUE(QueryFileInfo((dir.Path() / "sub").string(), info));
    EXPECT_EQ(info.GetSize(), 0u) << "a folder reports no size";
}

TEST(FileInfoTest, TimesAndSizeWords)
{
    TempDir dir;
    const fs::path file = dir.Path() / "big.bin";
    {
        const int fd = open(file.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        // 5 GiB + 7 is 5368709127 bytes: the high 32-bit word is 1 and the low word is 1073741831,
        // that is 1 GiB + 7, as the checks below expect. ftruncate leaves the file sparse, so no
        // data is written.
        ASSERT_EQ(ftruncate(fd, off_t(5) * 1024 * 1024 * 1024 + 7), 0); // sparse, 5 GiB + 7
        close(fd);
    }
    // Taken before SetTimes, so the creation-time check below has a lower bound even when creation
    // time comes from the change time that SetTimes updates.
    const time_t before = time(nullptr);
    SetTimes(file, 1000000000, 123456789);

    FileInfo info;
    ASSERT_TRUE(QueryFileInfo(file.string(), info));
    EXPECT_EQ(info.sizeHigh, 1u);
    EXPECT_EQ(info.sizeLow, 1024u * 1024 * 1024 + 7);
    EXPECT_EQ(info.GetSize(), uint64_t(5) * 1024 * 1024 * 1024 + 7);
    // 123456789 ns truncates to 1234567 ticks, and 11644473600 is the epoch offset in seconds.
    const uint64_t expected = (1000000000ULL + 11644473600ULL) * 10000000ULL + 1234567;
    EXPECT_EQ(info.lastWriteTime, expected);
    EXPECT_EQ(info.lastAccessTime, expected);
    // Birth time or change time: either is "just now" for a file made by this test.
    const time_t created = UnixTimeFromFileTime(info.creationTime);
    EXPECT_GE(created, before - 5);
    EXPECT_LE(created, time(nullptr) + 5);
}

TEST(FileInfoTest, FailedQueriesLeaveZeroAndLimitsRefuse)
{
    TempDir dir;
    FileInfo info;
    // Non-zero values before the failing query show that it zeros the fields rather than leaving
    // them as they were.
    info.attributes = 7;
    info.SetSize(9);
    EXPECT_FALSE(QueryFileInfo((dir.Path() / "missing").string(), info));
    EXPECT_EQ(info.attributes, 0u);
    EXPECT_EQ(info.GetSize(), 0u);
    EXPECT_FALSE(QueryFileInfo("", info));

    // A single component of 255 bytes passes and one of 256 fails; the whole path passes at 4095
    // bytes and fails at 4096, even when it is made only of slashes.
    EXPECT_TRUE(PathWithinLimits("/" + std::string(255, 'a') + "/b"));
    EXPECT_FALSE(PathWithinLimits("/" + std::string(256, 'a') + "/b"));
    EXPECT_TRUE(PathWithinLimits(std::string(4095, '/')));
    EXPECT_FALSE(PathWithinLimits(std::string(4096, '/')));
    EXPECT_FALSE(QueryFileInfo((dir.Path() / std::string(256, 'a')).string(), info));
}

TEST(FileInfoTest, ListFolderClassifiesWithoutFollowingLinks)
{
    TempDir dir;
    const fs::path root = dir.Path() / "root";
    WriteTextFile(root / "b.txt", "hello");
    WriteTextFile(root / ".dot", "");
    WriteTextFile(root / "a" / "inner.txt", "x");
    WriteTextFile(dir.Path() / "outside" / "secret.txt", "x");
    // The links point both inside and outside root, so the listing must report each as a link
    // rather than as its target.
    fs::create_directory_symlink(dir.Path() / "outside", root / "linkdir");
    fs::create_symlink(root / "b.txt", root / "linkfile");
    fs::create_symlink(root / "nowhere", root / "dangling");
    SetTimes(root / "b.txt", 1500000000, 0);

    std::vector<FolderEntry> entries;
    ASSERT_TRUE(ListFolder(root.string() + "/", entries));
    std::vector<std::string> names;
    for (const FolderEntry& e : entries)
        names.push_back(e.name);
    // Entries come back sorted by name, with "." and ".." left out and dot files kept.
    EXPECT_EQ(names, (std::vector<std::string>{".dot", "a", "b.txt", "dangling", "linkdir", "linkfile"}));

    // A link to a folder is not marked as a folder; a link to a file counts as regular and takes
    // the target's size; a dangling link is neither and has size 0. All links get kAttrNormal.
    struct Case {
        const char* name;
        bool folder;
        bool regular;
        bool link;
        uint32_t attributes;
        uint64_t size;
    } const cases[] = {
        {".dot", false, true, false, kAttrHidden, 0},
        {"a", true, false, false, kAttrDirectory, 0},
        {"b.txt", false, true, false, kAttrNormal, 5},
        {"dangling", false, false, true, kAttrNormal, 0},
        {"linkdir", false, false, true, kAttrNormal, 0},
        {"linkfile", false, true, true, kAttrNormal, 5},
    };
    for (const Case& c : cases) {
        const FolderEntry* e = Find(entries, c.name);
        ASSERT_NE(e, nullptr) << c.name;
        // fullPath joins root and the name with one separator, even though the folder was asked
        // for with a trailing slash.
        EXPECT_EQ(e->fullPath, (root / c.name).string()) << c.name;
        EXPECT_EQ(e->isFolder, c.folder) << c.name;
        EXPECT_EQ(e->isRegularFile, c.regular) << c.name;
        EXPECT_EQ(e->isSymlink, c.link) << c.name;
        EXPECT_EQ(e->info.attributes, c.attributes) << c.name;
        EXPECT_EQ(e->GetLength(), c.size) << c.name;
        EXPECT_FALSE(e->IsDots()) << c.name;
    }
    // A link to a file carries the target's times, since reading it reads the target.
    EXPECT_EQ(Find(entries, "linkfile")->info.lastWriteTime, FileTimeFromUnix(1500000000, 0));
    EXPECT_EQ(Find(entries, "b.txt")->info.lastWriteTime, FileTimeFromUnix(1500000000, 0));
}

TEST(FileInfoTest, ListFolderFailuresAndRoot)
{
    TempDir dir;
    // Starts with one element, so the next check shows that a failed listing clears the vector.
    std::vector<FolderEntry> entries(1);
    EXPECT_FALSE(ListFolder((dir.Path() / "missing").string(), entries));
    EXPECT_TRUE(entries.empty());
    WriteTextFile(dir.Path() / "file", "x");
    // A regular file is not a folder, so listing it fails the same way.
    EXPECT_FALSE(ListFolder((dir.Path() / "file").string(), entries));
    EXPECT_FALSE(ListFolder("", entries));

    ASSERT_TRUE(ListFolder(dir.Str(), entries));
    ASSERT_EQ(entries.size(), 1u);
    // Without a trailing slash in the request, the separator is added once.
    EXPECT_EQ(entries[0].fullPath, dir.Str() + "/file");

    ASSERT_TRUE(ListFolder("/", entries));
    ASSERT_FALSE(entries.empty());
    // At the root the separator is not doubled.
    for (const FolderEntry& e : entries)
        EXPECT_EQ(e.fullPath, "/" + e.name);
}
