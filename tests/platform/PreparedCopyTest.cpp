/*
 * Checks CPreparedCopy, whose Prepare compares a source with a target and reports whether the
 * target already has the same bytes, needs a replacement, or does not exist. Nothing shows at the
 * target until Commit, and Discard leaves it as it was. Commit reports failure with retry set when
 * a new file's place was taken after Prepare. A same-bytes target is touched up in place only when
 * no hard link or other owner would see the change. The helpers for files, states and folder
 * listings come from the support headers.
 */
#include "platform/PreparedCopy.h"
#include "support/FileState.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace quillon;

namespace {

// Gives source and target the same last-write time, with SetLastWrite's third argument always 250,
// so their states can compare equal.
void SetTime(const fs::path& path, time_t seconds)
{
    ASSERT_TRUE(SetLastWrite(path, seconds, 250));
}

// What a prepared copy finds and makes, and that the target shows none of it before the commit:
// same bytes (only the mode and time to change), new bytes, no target; given up or committed.
TEST(PreparedCopyTest, NothingShowsBeforeTheCommit)
{
    using Outcome = CPreparedCopy::Outcome;
    struct Case {
        const char* what;
        std::function<void(const fs::path& target)> target;
        Outcome outcome;
    };
    // The second case still expects kSame although its mode and time differ: the outcome follows
    // the bytes, and the commit is what brings mode and time in line with the source.
    const std::vector<Case> cases = {
        {"the same bytes, mode and time", [](const fs::path& target) {
             WriteTextFile(target, "source bytes");
             fs::permissions(target, fs::perms(0640));
             SetTime(target, 1'500'000'000);
         },
            Outcome::kSame},
        {"the same bytes, another mode and time", [](const fs::path& target) {
             WriteTextFile(target, "source bytes");
             fs::permissions(target, fs::perms(0600));
             SetTime(target, 12);
         },
            Outcome::kSame},
        {"other bytes of the same size", [](const fs::path& target) { WriteTextFile(target, "SOURCE BYTES"); },
            Outcome::kReplacement},
        {"a longer file", [](const fs::path& target) { WriteTextFile(target, "source bytes and more"); },
            Outcome::kReplacement},
        {"no target", [](const fs::path&) {}, Outcome::kNewFile},
    };
    // Each case runs twice, first given up and then committed, each time in a fresh folder, so the
    // two runs do not affect each other.
    for (const bool commit : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (commit ? ", committed" : ", given up"));
            TempDir dir;
            const fs::path source = dir.Path() / "source";
            WriteTextFile(source, "source bytes");
            fs::permissions(source, fs::perms(0640));
            SetTime(source, 1'500'000'000);
            fs::create_directories(dir.Path() / "bk");
            const fs::path target = dir.Path() / "bk" / "file";
            c.target(target);
            const FileState before = StateOf(target);
            // The bk folder, where the target lives, is passed as both folder arguments of Prepare
            // and later to Commit.
            const CUniqueFd staging(::open((dir.Path() / "bk").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));

            CPreparedCopy copy;
            copy.Prepare(source.string(), "source", target.string(), staging.Get(), staging.Get());
            EXPECT_EQ(copy.GetOutcome(), c.outcome);
            EXPECT_EQ(StateOf(target), before);
            const std::vector<std::string> names = FolderEntries(dir.Path() / "bk");
            // before.mode is zero only when no target existed, so the folder must hold the target
            // alone or nothing: the prepared version takes no name in it.
            EXPECT_EQ(names.size(), before.mode ? 1u : 0u) << "a version made ahead has no name";
            if (commit) {
                std::string reason;
                bool retry = true;
                EXPECT_TRUE(copy.Commit(staging.Get(), reason, retry)) << reason;
                EXPECT_FALSE(retry);
                // The committed target matches the source in full, including the kSame case whose
                // mode and time differed before.
                EXPECT_EQ(StateOf(target), StateOf(source));
            } else {
                copy.Discard();
                EXPECT_EQ(StateOf(target), before);
            }
            // After a commit the target is the single entry; after Discard the entry count is as
            // before, so giving up leaves no version behind.
            EXPECT_EQ(FolderEntries(dir.Path() / "bk").size(), before.mode || commit ? 1u : 0u);
        }
    }
}

// A new file's place taken after the preparing: the commit leaves the newcomer alone and asks for
// the usual copy.
TEST(PreparedCopyTest, ANewFilesPlaceTakenMeanwhileIsLeftAlone)
{
    TempDir dir;
    const fs::path source = dir.Path() / "source";
    WriteTextFile(source, "source bytes");
    const fs::path target = dir.Path() / "file";
    const CUniqueFd staging(::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    CPreparedCopy copy;
    copy.Prepare(source.string(), "source", target.string(), staging.Get(), staging.Get());
    ASSERT_EQ(copy.GetOutcome(), CPreparedCopy::Outcome::kNewFile);
    WriteTextFile(target, "came meanwhile");
    std::string reason;
    // Starting with retry false makes the check below prove that Commit itself set it.
    bool retry = false;
    EXPECT_FALSE(copy.Commit(staging.Get(), reason, retry));
    EXPECT_TRUE(retry);
    EXPECT_EQ(ReadTextFile(target), "came meanwhile");
}

// A target with the source's bytes but another mode and time is given them in place only when the
// change shows nowhere else: a hard link of a file outside (an older snapshot's), or a file of
// another user, is replaced by a new version as any other target, the other file left as it was.
TEST(PreparedCopyTest, TouchesUpInPlaceOnlyAFileOfItsOwn)
{
    struct Case {
        const char* what;
        // Changing a file's owner to 65534 needs privilege, so that case runs only as root.
        bool needsRoot;
        std::function<void(const fs::path& target, const fs::path& outside)> make;
    };
    const std::vector<Case> cases = {
        {"a hard link of a file outside", false, [](const fs::path& target, const fs::path& outside) {
             WriteTextFile(outside, "source bytes");
             fs::permissions(outside, fs::perms(0400));
             // The outside file has the source's bytes but mode 0400 and another time; as a hard
             // link shares its inode, a change in place would show there.
             ASSERT_TRUE(SetLastWrite(outside, 1'500'000'000, 5));
             fs::create_hard_link(outside, target);
         }},
        {"a file of another user", true, [](const fs::path& target, const fs::path&) {
             WriteTextFile(target, "source bytes");
             fs::permissions(target, fs::perms(0600));
             ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && ::geteuid() != 0)
            continue;
        TempDir dir;
        const fs::path source = dir.Path() / "source";
        WriteTextFile(source, "source bytes");
        fs::permissions(source, fs::perms(0644));
        SetTime(source, 1'700'000'000);
        fs::create_directories(dir.Path() / "bk");
        const fs::path target = dir.Path() / "bk" / "file";
        const fs::path outside = dir.Path() / "outside";
        c.make(target, outside);
        const FileState outsideBefore = StateOf(outside);
        struct stat before {};
        ASSERT_EQ(::stat(target.c_str(), &before), 0);
        const CUniqueFd staging(::open((dir.Path() / "bk").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));

        CPreparedCopy copy;
        copy.Prepare(source.string(), "source", target.string(), staging.Get(), staging.Get());
        // Although the bytes match, the outcome is kReplacement here, unlike the first test,
        // because the target is linked from outside or owned by another user.
        EXPECT_EQ(copy.GetOutcome(), CPreparedCopy::Outcome::kReplacement);
        std::string reason;
        bool retry = false;
        EXPECT_TRUE(copy.Commit(staging.Get(), reason, retry)) << reason;
        EXPECT_EQ(StateOf(target), StateOf(source));
        EXPECT_EQ(StateOf(outside), outsideBefore);
        struct stat after {};
        ASSERT_EQ(::stat(target.c_str(), &after), 0);
        // A new inode proves the target was replaced by a new file rather than changed in place.
        EXPECT_NE(after.st_ino, before.st_ino) << "changed in place";
        EXPECT_EQ(FolderEntries(dir.Path() / "bk"), std::vector<std::string>{"file"});
    }
}

} // namespace
