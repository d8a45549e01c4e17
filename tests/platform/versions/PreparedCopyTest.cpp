#include "platform/versions/PreparedCopy.h"
#include "support/FileState.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace quillon;

namespace {

void SetTime(const fs::path& path, time_t seconds)
{
    ASSERT_TRUE(SetLastWrite(path, seconds, 250));
}

// Gives a folder a default ACL of the owner's, the group's and the others' permissions (rwx as
// 4, 2, 1), as `setfacl -d` does; FALSE where the file system takes none.
bool SetDefaultAcl(const fs::path& folder, uint16_t owner, uint16_t group, uint16_t others)
{
    // The kernel's form of an ACL: a version, then (tag, permissions, id) in the order of the tags.
    struct Entry {
        uint16_t tag;
        uint16_t permissions;
        uint32_t id;
    };
    struct {
        uint32_t version;
        Entry entries[3];
    } acl = {2, {{0x01, owner, UINT32_MAX}, {0x04, group, UINT32_MAX}, {0x20, others, UINT32_MAX}}};
    return ::setxattr(folder.c_str(), "system.posix_acl_default", &acl, sizeof acl, 0) == 0;
}

// The process's umask for as long as it lives.
class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : m_was(::umask(mask)) {}
    ~UmaskScope() { ::umask(m_was); }
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

private:
    mode_t m_was;
};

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
            const CUniqueFd staging(::open((dir.Path() / "bk").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));

            CPreparedCopy copy;
            copy.Prepare(source.string(), "source", target.string(), staging.Get(), staging.Get());
            EXPECT_EQ(copy.GetOutcome(), c.outcome);
            EXPECT_EQ(StateOf(target), before);
            const std::vector<std::string> names = FolderEntries(dir.Path() / "bk");
            EXPECT_EQ(names.size(), before.mode ? 1u : 0u) << "a version made ahead has no name";
            if (commit) {
                std::string reason;
                bool retry = true;
                EXPECT_TRUE(copy.Commit(staging.Get(), reason, retry)) << reason;
                EXPECT_FALSE(retry);
                EXPECT_EQ(StateOf(target), StateOf(source));
            } else {
                copy.Discard();
                EXPECT_EQ(StateOf(target), before);
            }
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
    bool retry = false;
    EXPECT_FALSE(copy.Commit(staging.Get(), reason, retry));
    EXPECT_TRUE(retry);
    EXPECT_EQ(ReadTextFile(target), "came meanwhile");
}

// A target with the source's bytes but another mode and time is given them in place only when the
// change shows nowhere else: a hard link of a file outside (an older snapshot's) is replaced by a
// new version as any other target, the other file left as it was. A file of another user (as an
// SSH share shows its server account's files) holds the source's bytes all the same: it is given
// the mode and time in place and keeps its owner, never copied again.
TEST(PreparedCopyTest, TouchesUpInPlaceWhereNoOtherLinkShowsIt)
{
    struct Case {
        const char* what;
        bool needsRoot;
        std::function<void(const fs::path& target, const fs::path& outside)> make;
        CPreparedCopy::Outcome outcome;
    };
    const std::vector<Case> cases = {
        {"a hard link of a file outside", false, [](const fs::path& target, const fs::path& outside) {
             WriteTextFile(outside, "source bytes");
             fs::permissions(outside, fs::perms(0400));
             ASSERT_TRUE(SetLastWrite(outside, 1'500'000'000, 5));
             fs::create_hard_link(outside, target);
         },
            CPreparedCopy::Outcome::kReplacement},
        {"a file of another user", true, [](const fs::path& target, const fs::path&) {
             WriteTextFile(target, "source bytes");
             fs::permissions(target, fs::perms(0600));
             ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
         },
            CPreparedCopy::Outcome::kSame},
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
        EXPECT_EQ(copy.GetOutcome(), c.outcome);
        std::string reason;
        bool retry = false;
        EXPECT_TRUE(copy.Commit(staging.Get(), reason, retry)) << reason;
        EXPECT_EQ(StateOf(target), StateOf(source));
        EXPECT_EQ(StateOf(outside), outsideBefore);
        struct stat after {};
        ASSERT_EQ(::stat(target.c_str(), &after), 0);
        if (c.outcome == CPreparedCopy::Outcome::kSame) {
            EXPECT_EQ(after.st_ino, before.st_ino) << "copied again";
            EXPECT_EQ(after.st_uid, before.st_uid);
        } else {
            EXPECT_NE(after.st_ino, before.st_ino) << "changed in place";
        }
        EXPECT_EQ(FolderEntries(dir.Path() / "bk"), std::vector<std::string>{"file"});
    }
}

// A copy made through the folders held for many copies ends with the source's exact mode, whatever
// the umask or a default ACL of the folder would make of a new file's: a new file in its folder,
// one whose folder is not there yet (made in the staging folder), a replacement.
TEST(PreparedCopyTest, EndsWithTheSourcesExactModeWhateverTheFolderGivesNewFiles)
{
    struct Case {
        const char* what;
        mode_t mode;
        mode_t umask;
        bool acl; // a default ACL of rwx for the owner only, on the target's and the staging folder
    };
    const std::vector<Case> cases = {
        {"a mode the umask cuts", 0666, 022, false},
        {"a mode the umask leaves", 0640, 022, false},
        {"a mode under a umask of all", 0750, 077, false},
        {"a mode a default ACL cuts", 0644, 0, true},
        {"a mode a default ACL leaves", 0600, 0, true},
    };
    enum class Target { kNewInItsFolder, kNewInStaging, kReplacement };
    for (const Case& c : cases) {
        for (const Target kind : {Target::kNewInItsFolder, Target::kNewInStaging, Target::kReplacement}) {
            SCOPED_TRACE(std::string(c.what) + (kind == Target::kNewInItsFolder ? ", a new file"
                                                   : kind == Target::kNewInStaging ? ", a new file made aside"
                                                                                   : ", a replacement"));
            TempDir dir;
            const fs::path source = dir.Path() / "src" / "source";
            WriteTextFile(source, "source bytes");
            ASSERT_EQ(::chmod(source.c_str(), c.mode), 0);
            SetTime(source, 1'500'000'000);
            fs::create_directories(dir.Path() / "bk" / "data");
            if (c.acl && !(SetDefaultAcl(dir.Path() / "bk", 7, 0, 0) && SetDefaultAcl(dir.Path() / "bk" / "data", 7, 0, 0)))
                GTEST_SKIP() << "the file system takes no ACL here";
            const fs::path target = dir.Path() / "bk" / "data" / "file";
            if (kind == Target::kReplacement)
                WriteTextFile(target, "older bytes");
            const UmaskScope umask(c.umask);
            const CCopyFolder sourceFolder((dir.Path() / "src").string());
            const auto targetFolder = std::make_unique<CCopyFolder>(
                CUniqueFd(::open((dir.Path() / "bk" / "data").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)));
            const CCopyFolder staging(CUniqueFd(::open((dir.Path() / "bk").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));

            CPreparedCopy copy;
            copy.Prepare(source.string(), "source", target.string(), &sourceFolder,
                kind == Target::kNewInStaging ? nullptr : targetFolder.get(), staging);
            ASSERT_EQ(copy.GetOutcome(), kind == Target::kReplacement ? CPreparedCopy::Outcome::kReplacement
                                                                      : CPreparedCopy::Outcome::kNewFile);
            std::string reason;
            bool retry = false;
            ASSERT_TRUE(copy.Commit(targetFolder->Get(), reason, retry)) << reason;
            copy.Discard();
            EXPECT_EQ(StateOf(target), StateOf(source));
            struct stat made {};
            ASSERT_EQ(::stat(target.c_str(), &made), 0);
            EXPECT_EQ(made.st_mode & 07777, c.mode);
        }
    }
}

// A replacement's version is held from the moment it has a name beside its target until it is in
// the target's place: a clean-up of another run at that moment leaves it alone.
TEST(PreparedCopyTest, AReplacementsNamedVersionIsHeldUntilItIsInPlace)
{
    TempDir dir;
    const fs::path source = dir.Path() / "source";
    WriteTextFile(source, "source bytes");
    fs::create_directories(dir.Path() / "bk");
    const fs::path target = dir.Path() / "bk" / "file";
    WriteTextFile(target, "older bytes");
    const CUniqueFd folder(::open((dir.Path() / "bk").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const CUniqueFd staging(::open((dir.Path() / "bk").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));

    CPreparedCopy copy;
    copy.Prepare(source.string(), "source", target.string(), folder.Get(), staging.Get());
    ASSERT_EQ(copy.GetOutcome(), CPreparedCopy::Outcome::kReplacement);
    std::string named;
    bool stayed = false;
    SetBeforeRenameHookForTesting([&](const std::string&, const std::string& temporary) {
        named = temporary;
        RemoveLeftoverVersions(folder.Get());
        stayed = fs::exists(temporary);
        return true;
    });
    std::string reason;
    bool retry = false;
    const bool committed = copy.Commit(folder.Get(), reason, retry);
    SetBeforeRenameHookForTesting(nullptr);
    EXPECT_TRUE(committed) << reason;
    EXPECT_EQ(fs::path(named).parent_path(), dir.Path() / "bk") << "named beside the target";
    EXPECT_TRUE(stayed) << "a clean-up took the version being placed";
    EXPECT_EQ(ReadTextFile(target), "source bytes");
    EXPECT_EQ(FolderEntries(dir.Path() / "bk"), std::vector<std::string>{"file"});
}

} // namespace
