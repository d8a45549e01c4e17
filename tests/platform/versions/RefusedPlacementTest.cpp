// What a copy does where the file system refuses one of the calls that place a file or give it its
// mode and times, as FAT, exFAT and NTFS through FUSE and SFTP shares do: the refusals made here by
// the test hook, each as such a file system answers it.

#include "platform/files/FileCopy.h"
#include "platform/files/FileSystem.h"
#include "platform/versions/KeptMetadata.h"
#include "platform/versions/PreparedCopy.h"
#include "platform/versions/ReplacementFile.h"
#include "support/FileState.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace quillon;

namespace {

// The hook for as long as the scope lives.
// The file systems that refuse these calls make no files without a name either: every version there
// is a named one.
class NamedVersionsOnly {
public:
    NamedVersionsOnly() { SetUnnamedFilesForTesting(false); }
    ~NamedVersionsOnly() { SetUnnamedFilesForTesting(true); }
    NamedVersionsOnly(const NamedVersionsOnly&) = delete;
    NamedVersionsOnly& operator=(const NamedVersionsOnly&) = delete;
};

class Refusals {
public:
    explicit Refusals(std::function<int(PlacementCall)> hook) { SetPlacementRefusalForTesting(std::move(hook)); }
    ~Refusals() { SetPlacementRefusalForTesting(nullptr); }
    Refusals(const Refusals&) = delete;
    Refusals& operator=(const Refusals&) = delete;
};

const char* CallName(PlacementCall call)
{
    switch (call) {
    case PlacementCall::kRenameNoReplace:
        return "rename without replacing";
    case PlacementCall::kLink:
        return "link";
    case PlacementCall::kChangeMode:
        return "change of mode";
    case PlacementCall::kSetTimes:
        return "change of times";
    }
    return "?";
}

// A source file of its own mode, times and bytes.
fs::path MakeSource(const fs::path& folder, const std::string& bytes = "source bytes")
{
    const fs::path source = folder / "source";
    WriteTextFile(source, bytes);
    fs::permissions(source, fs::perms(0640));
    const timespec times[2] = {{1'000'000'003, 7}, {1'000'000'001, 123'456'789}};
    EXPECT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
    return source;
}

} // namespace

// A new file's version goes in place by a rename that never replaces, or a hard link; where the file
// system offers neither (exFAT and FAT through FUSE: EINVAL and EPERM; an SFTP server without hard
// links), by a plain rename once the name is found free. A name taken meanwhile is still left
// alone, and a link refused for any other reason still fails the copy.
TEST(RefusedPlacementTest, ANewFileIsPlacedWhereNeitherRenameNorLinkKeepsItsPlace)
{
    struct Case {
        const char* what;
        int rename;
        int link;
        bool targetThere;
        int error; // 0: the copy is placed
    };
    const std::vector<Case> cases = {
        {"exFAT, FAT", EINVAL, EPERM, false, 0},
        {"no hard links at all", EINVAL, EOPNOTSUPP, false, 0},
        {"no link call", ENOSYS, ENOSYS, false, 0},
        {"a name taken before the look", EINVAL, EPERM, true, EEXIST},
        {"a link refused for want of room", EINVAL, ENOSPC, false, ENOSPC},
    };
    const NamedVersionsOnly named;
    for (const bool held : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (held ? ", folder held" : ", by paths"));
            TempDir dir;
            const fs::path source = MakeSource(dir.Path());
            fs::create_directories(dir.Path() / "bk");
            const fs::path target = dir.Path() / "bk" / "file";
            const CUniqueFd folder(held ? ::open((dir.Path() / "bk").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC) : -1);
            std::vector<PlacementCall> calls;
            const Refusals refusals([&](PlacementCall call) {
                calls.push_back(call);
                return call == PlacementCall::kRenameNoReplace ? c.rename : call == PlacementCall::kLink ? c.link : 0;
            });
            if (c.targetThere)
                SetBeforeRenameHookForTesting([&](const std::string&, const std::string&) {
                    WriteTextFile(target, "came meanwhile");
                    return true;
                });
            std::string reason;
            const bool copied = CopyRegularFile(source.string(), target.string(), reason, true, folder.Get());
            SetBeforeRenameHookForTesting(nullptr);
            // The plain rename comes only after both were asked for.
            std::vector<PlacementCall> placing;
            for (const PlacementCall call : calls) {
                if (call == PlacementCall::kRenameNoReplace || call == PlacementCall::kLink)
                    placing.push_back(call);
            }
            EXPECT_EQ(placing, (std::vector<PlacementCall>{PlacementCall::kRenameNoReplace, PlacementCall::kLink}));
            if (c.error == 0) {
                EXPECT_TRUE(copied) << reason;
                EXPECT_EQ(StateOf(target), StateOf(source));
            } else {
                EXPECT_FALSE(copied);
                EXPECT_EQ(reason, SystemErrorText(c.error));
                if (c.targetThere)
                    EXPECT_EQ(ReadTextFile(target), "came meanwhile");
                else
                    EXPECT_FALSE(fs::exists(target));
            }
            EXPECT_EQ(FolderEntries(dir.Path() / "bk"),
                (c.error == 0 || c.targetThere) ? std::vector<std::string>{"file"} : std::vector<std::string>{})
                << "no version left behind";
        }
    }
}

// Other callers that count on a rename never replacing (the key file, the database made once)
// keep failing where it cannot be had.
TEST(RefusedPlacementTest, OnlyTheCopiesFallBackToAPlainRename)
{
    TempDir dir;
    WriteTextFile(dir.Path() / "from", "1");
    const Refusals refusals([](PlacementCall call) {
        return call == PlacementCall::kRenameNoReplace ? EINVAL : call == PlacementCall::kLink ? EPERM : 0;
    });
    errno = 0;
    EXPECT_EQ(MoveIntoPlaceNoReplace((dir.Path() / "from").string(), (dir.Path() / "to").string()), -1);
    EXPECT_EQ(errno, EPERM);
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"from"});
}

// A mode or time the file system refuses for what it is (FAT through FUSE: ENOSYS for every change
// of mode; the kernel's vfat: EPERM for a mode it cannot show) leaves the copy in place, whole, and
// says what it lacks; any other failure of those calls still fails the copy and leaves the target.
TEST(RefusedPlacementTest, AModeOrTimeTheFileSystemRefusesIsNoFailedCopy)
{
    struct Case {
        PlacementCall call;
        int error;
        bool placed;
    };
    const std::vector<Case> cases = {
        {PlacementCall::kChangeMode, ENOSYS, true},
        {PlacementCall::kChangeMode, EPERM, true},
        {PlacementCall::kChangeMode, EOPNOTSUPP, true},
        {PlacementCall::kSetTimes, ENOSYS, true},
        {PlacementCall::kSetTimes, EPERM, true},
        {PlacementCall::kChangeMode, EIO, false},
        {PlacementCall::kSetTimes, EIO, false},
    };
    // New files and replacements, copied on the run's thread or prepared ahead.
    for (const bool replaces : {false, true}) {
        for (const bool prepared : {false, true}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(CallName(c.call)) + " refused with " + SystemErrorText(c.error)
                    + (replaces ? ", a replacement" : ", a new file") + (prepared ? ", prepared" : ""));
                TempDir dir;
                const fs::path source = MakeSource(dir.Path());
                fs::create_directories(dir.Path() / "bk");
                const fs::path target = dir.Path() / "bk" / "file";
                if (replaces)
                    WriteTextFile(target, "the old file");
                const FileState before = StateOf(target);
                // A version made with its final mode needs no change of mode: one the umask takes
                // bits of does.
                const mode_t was = ::umask(022);
                fs::permissions(source, fs::perms(c.call == PlacementCall::kChangeMode ? 0666 : 0640));
                const Refusals refusals([&](PlacementCall call) { return call == c.call ? c.error : 0; });
                std::string reason;
                UnkeptMetadata unkept;
                bool copied = false;
                if (prepared) {
                    const CCopyFolder folder(CUniqueFd(::open((dir.Path() / "bk").c_str(), O_PATH | O_DIRECTORY)));
                    CPreparedCopy copy;
                    copy.Prepare(source.string(), "source", target.string(), nullptr, &folder, folder);
                    bool retry = false;
                    // A version without a name gets its mode and times before it is committed: a
                    // failure there leaves the copy to the usual way.
                    if (copy.GetOutcome() != CPreparedCopy::Outcome::kNotPrepared)
                        copied = copy.Commit(folder.Get(), reason, retry);
                    else
                        EXPECT_FALSE(c.placed);
                    unkept = copy.GetUnkept();
                } else {
                    copied = CopyRegularFile(source.string(), target.string(), reason, !replaces, -1, &unkept);
                }
                ::umask(was);
                if (!c.placed) {
                    EXPECT_FALSE(copied);
                    EXPECT_EQ(StateOf(target), before);
                    continue;
                }
                EXPECT_TRUE(copied) << reason;
                EXPECT_EQ(ReadTextFile(target), "source bytes");
                const int noted = c.call == PlacementCall::kChangeMode ? unkept.mode : unkept.time;
                EXPECT_EQ(noted, c.error);
                EXPECT_EQ(c.call == PlacementCall::kChangeMode ? unkept.time : unkept.mode, 0);
                if (c.call == PlacementCall::kChangeMode) {
                    EXPECT_EQ(StateOf(target).lastWrite.tv_nsec, 123'456'789) << "the time is kept all the same";
                }
                EXPECT_EQ(FolderEntries(dir.Path() / "bk"), std::vector<std::string>{"file"});
            }
        }
    }
}

// A copy gets both of the source's times, its last access with its last write, as `cp -a` gives
// them: exFAT through FUSE keeps no last-write time set alone.
TEST(RefusedPlacementTest, ACopyGetsTheSourcesAccessTimeWithItsLastWrite)
{
    for (const bool prepared : {false, true}) {
        for (const bool replaces : {false, true}) {
            SCOPED_TRACE(std::string(prepared ? "prepared" : "on the run's thread") + (replaces ? ", a replacement" : ""));
            TempDir dir;
            const fs::path source = MakeSource(dir.Path());
            fs::create_directories(dir.Path() / "bk");
            const fs::path target = dir.Path() / "bk" / "file";
            if (replaces)
                WriteTextFile(target, "the old file");
            std::string reason;
            if (prepared) {
                const CCopyFolder folder(CUniqueFd(::open((dir.Path() / "bk").c_str(), O_PATH | O_DIRECTORY)));
                CPreparedCopy copy;
                copy.Prepare(source.string(), "source", target.string(), nullptr, &folder, folder);
                bool retry = false;
                ASSERT_TRUE(copy.Commit(folder.Get(), reason, retry)) << reason;
            } else {
                ASSERT_TRUE(CopyRegularFile(source.string(), target.string(), reason, !replaces)) << reason;
            }
            struct stat copied {};
            ASSERT_EQ(::stat(target.c_str(), &copied), 0);
            EXPECT_EQ(copied.st_atim.tv_sec, 1'000'000'003);
            EXPECT_EQ(copied.st_atim.tv_nsec, 7);
            EXPECT_EQ(copied.st_mtim.tv_sec, 1'000'000'001);
        }
    }
}

// A target that holds the source's bytes is never copied again because its touch-up is refused
// where the file system refuses a file of the run's own the same (a file system without modes or
// times): it stays as it is, and the copy says what it could not give it.
TEST(RefusedPlacementTest, ARefusedTouchUpLeavesTheSameBytesInPlace)
{
    for (const PlacementCall call : {PlacementCall::kChangeMode, PlacementCall::kSetTimes}) {
        for (const int error : {EPERM, ENOSYS, EIO}) {
            SCOPED_TRACE(std::string(CallName(call)) + " refused with " + SystemErrorText(error));
            TempDir dir;
            const fs::path source = MakeSource(dir.Path());
            fs::create_directories(dir.Path() / "bk");
            const fs::path target = dir.Path() / "bk" / "file";
            WriteTextFile(target, "source bytes");
            fs::permissions(target, fs::perms(0600));
            struct stat before {};
            ASSERT_EQ(::stat(target.c_str(), &before), 0);
            const Refusals refusals([&](PlacementCall made) { return made == call ? error : 0; });
            const CCopyFolder folder(CUniqueFd(::open((dir.Path() / "bk").c_str(), O_PATH | O_DIRECTORY)));
            CPreparedCopy copy;
            copy.Prepare(source.string(), "source", target.string(), nullptr, &folder, folder);
            ASSERT_EQ(copy.GetOutcome(), CPreparedCopy::Outcome::kSame);
            std::string reason;
            bool retry = true;
            EXPECT_TRUE(copy.Commit(folder.Get(), reason, retry)) << reason;
            EXPECT_FALSE(retry) << "copied again";
            struct stat after {};
            ASSERT_EQ(::stat(target.c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(call == PlacementCall::kChangeMode ? copy.GetUnkept().mode : copy.GetUnkept().time, error);
            EXPECT_EQ(after.st_mode & 07777, call == PlacementCall::kChangeMode ? 0600u : 0640u);
            EXPECT_EQ(FolderEntries(dir.Path() / "bk"), std::vector<std::string>{"file"});
        }
    }
}

// The steps a time is kept to are learned from what a file system reads back after a change of a
// file of the run's own, and a stored time is then the source's when it is the source's cut to
// that step; what it makes of a change of mode tells whether it keeps modes.
TEST(RefusedPlacementTest, WhatAFileSystemKeepsIsLearnedFromWhatItReadsBack)
{
    struct Case {
        const char* what;
        timespec given, stored; // what the first change gave, and what was read back
        timespec source, target; // a later file: its source's time, and what its target stores
        bool same;
    };
    const std::vector<Case> cases = {
        {"kept to the nanosecond", {1'000'000'001, 123'456'789}, {1'000'000'001, 123'456'789},
            {1'000'000'005, 5}, {1'000'000'005, 0}, false},
        {"NTFS: 100 ns", {1'000'000'001, 123'456'789}, {1'000'000'001, 123'456'700},
            {1'000'000'005, 987'654'321}, {1'000'000'005, 987'654'300}, true},
        {"NTFS, another time", {1'000'000'001, 123'456'789}, {1'000'000'001, 123'456'700},
            {1'000'000'005, 987'654'321}, {1'000'000'005, 987'654'200}, false},
        {"exFAT, SFTP: a second", {1'000'000'001, 123'456'789}, {1'000'000'001, 0},
            {1'000'000'005, 987'654'321}, {1'000'000'005, 0}, true},
        {"FAT: two seconds", {1'000'000'001, 123'456'789}, {1'000'000'000, 0},
            {1'000'000'005, 987'654'321}, {1'000'000'004, 0}, true},
        {"FAT, another time", {1'000'000'001, 123'456'789}, {1'000'000'000, 0},
            {1'000'000'005, 987'654'321}, {1'000'000'002, 0}, false},
        {"FAT, before 1970", {1'000'000'001, 123'456'789}, {1'000'000'000, 0}, {-3, 5}, {-4, 0}, true},
        {"a time out of range teaches nothing", {100, 0}, {2'000'000'000, 0}, {1'000'000'005, 987'654'321},
            {1'000'000'005, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CKeptMetadata kept;
        kept.LearnTime(7, c.given, c.stored);
        EXPECT_EQ(kept.TimesLearned(7), c.stored.tv_sec != 2'000'000'000);
        EXPECT_EQ(kept.SameTime(7, c.target, c.source), c.same);
        EXPECT_FALSE(kept.SameTime(8, c.target, c.source)) << "another file system learned nothing";
    }
    CKeptMetadata kept;
    EXPECT_FALSE(kept.SameMode(7, 0100777, 0644));
    EXPECT_FALSE(kept.ModesLearned(7));
    kept.LearnMode(7, EIO);
    EXPECT_FALSE(kept.ModesLearned(7)) << "a failure that is not the file system's teaches nothing";
    kept.LearnMode(7, 0);
    EXPECT_TRUE(kept.ModesLearned(7));
    EXPECT_FALSE(kept.SameMode(7, 0100777, 0644)) << "modes kept";
    kept.LearnMode(7, kShownOtherwise);
    EXPECT_TRUE(kept.SameMode(7, 0100777, 0600)) << "exFAT shows every mode as 0777";
    EXPECT_FALSE(kept.SameMode(8, 0100777, 0600));
    kept.LearnMode(8, ENOSYS);
    EXPECT_TRUE(kept.SameMode(8, 0100700, 0644)) << "FAT refuses every change of mode";
    EXPECT_FALSE(kept.TimesLearned(8));
    kept.TimesRefused(8);
    EXPECT_TRUE(kept.TimesLearned(8));
    EXPECT_TRUE(kept.SameTime(8, {1'000'000'005, 0}, {1'000'000'001, 5})) << "a disk that refuses every time";
}
