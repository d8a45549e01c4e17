// Re-runs over targets that hold their sources' bytes already but lack their mode or time, where
// one of those targets refuses the change for what it is, not for the disk it is on: a file made
// immutable (`chattr +i`), and the files of the account that made the backup, re-run by another
// that may write in their folders. What the disk keeps is learned from a file of the run's own,
// so the refusal fails or replaces that one target and teaches nothing of the others.

#include "engine/run/RunState.h"
#include "support/ChildProcess.h"
#include "support/FileState.h"
#include "support/ImmutableFlag.h"
#include "tests/engine/local/FileFixtures.h"
#include "tests/engine/run/BackupFixture.h"
#include "tests/engine/run/RunFixtures.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kSkipped = 77;
// The account the re-run runs as, where the tests run as root: one that owns nothing here.
constexpr uid_t kOtherUser = 1234;

class TouchUpTest : public BackupRunTest {
protected:
    // One run of the copy into bk; the bus's lines.
    Lines Run()
    {
        fs::create_directories(dir.Path() / "bk");
        RunState::ResetForRun();
        RunState::CurrentAction = kActionNone;
        CBusRecorder bus;
        ManualRun({Copy()})->RunItems();
        return bus.lines;
    }
    static Lines Starting(const Lines& lines, const std::string& prefix)
    {
        Lines found;
        for (const std::string& line : lines)
            if (line.rfind(prefix, 0) == 0)
                found.push_back(line);
        return found;
    }
    static Lines Errors(const Lines& lines) { return Starting(lines, "record ERROR"); }
    static Lines Notes(const Lines& lines) { return Starting(lines, "record STATUS Sys Copy"); }
};

} // namespace

// a-locked.txt's copy is immutable; both sources become private (0600), their bytes and times as
// they were. The immutable copy cannot be given its mode nor replaced: that file is the run's one
// error. b-private.txt, after it, is given its mode, and nothing says the disk keeps no modes.
TEST_F(TouchUpTest, ARefusalOfOneTargetIsThatFilesAndTeachesNothingOfTheDisk)
{
    WriteTextFile(Src("a-locked.txt"), "the locked file");
    WriteTextFile(Src("b-private.txt"), "the private file");
    for (const char* name : {"a-locked.txt", "b-private.txt"})
        fs::permissions(Src(name), fs::perms(0644));
    Run();
    ASSERT_EQ(RunState::ErrorCount, 0);
    ASSERT_EQ(StateOf(Bk("b-private.txt")), StateOf(Src("b-private.txt")));
    const ImmutableFlag locked(Bk("a-locked.txt"));
    if (!locked.IsSet())
        GTEST_SKIP() << locked.GetError();
    const FileState lockedBefore = StateOf(Bk("a-locked.txt"));
    for (const char* name : {"a-locked.txt", "b-private.txt"})
        fs::permissions(Src(name), fs::perms(0600));

    const Lines lines = Run();
    EXPECT_EQ(StateOf(Bk("b-private.txt")), StateOf(Src("b-private.txt")));
    EXPECT_EQ(StateOf(Bk("a-locked.txt")), lockedBefore);
    EXPECT_EQ(RunState::ErrorCount, 1);
    EXPECT_EQ(Errors(lines), Lines{"record ERROR Sys ERROR: | Copy file error:  Copy file a-locked.txt to "
                                   + Bk("a-locked.txt").string() + " (Operation not permitted)"})
        << ::testing::PrintToString(lines);
    EXPECT_EQ(Notes(lines), Lines{});
    EXPECT_EQ(Leftovers(), Lines{});
}

// A backup made by root, run again by another account that may write in its folders (its own
// sources, readable by all at the backup, now private and dated anew, their bytes as they were):
// every copy is root's and refuses
// that account its mode and time, so each is replaced by a new version with the source's, with no
// error and no word of a disk that keeps neither.
TEST_F(TouchUpTest, AnotherAccountsCopiesAreReplacedWithTheSourcesModeAndTime)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a backup of another account's needs root to make";
    const std::vector<std::string> names = MakeSources(12, 4);
    // Copies every account may read, so that the re-run finds their bytes the same.
    for (const std::string& name : names)
        fs::permissions(Src(name), fs::perms(0644));
    Run();
    ASSERT_EQ(RunState::ErrorCount, 0);
    // The sources are the other account's, and so are the folders of the backup; the copies
    // stay root's.
    for (const fs::path& tree : {dir.Path() / "src", dir.Path() / "bk"}) {
        ASSERT_EQ(::chown(tree.c_str(), kOtherUser, kOtherUser), 0);
        for (const auto& entry : fs::recursive_directory_iterator(tree)) {
            if (entry.is_directory() || tree == dir.Path() / "src") {
                ASSERT_EQ(::lchown(entry.path().c_str(), kOtherUser, kOtherUser), 0) << entry.path();
            }
        }
    }
    ASSERT_EQ(::chown(dir.Path().c_str(), kOtherUser, kOtherUser), 0);
    for (size_t i = 0; i < names.size(); ++i) {
        fs::permissions(Src(names[i]), fs::perms(i % 2 ? 0600 : 0640));
        ASSERT_TRUE(SetLastWrite(Src(names[i]), 1'700'000'000 + time_t(i), 42));
    }

    const int code = InChild([&] {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kOtherUser, kOtherUser, kOtherUser) != 0
            || ::setresuid(kOtherUser, kOtherUser, kOtherUser) != 0
            || ::access(Bk("d0").c_str(), R_OK | W_OK | X_OK) != 0)
            return kSkipped;
        const Lines lines = Run();
        bool ok = RunState::ErrorCount == 0;
        for (const std::string& line : Errors(lines))
            std::fprintf(stderr, "child: %s\n", line.c_str());
        for (const std::string& line : Notes(lines)) {
            std::fprintf(stderr, "child: %s\n", line.c_str());
            ok = false;
        }
        for (const std::string& name : names) {
            if (StateOf(Bk(name)) == StateOf(Src(name)))
                continue;
            std::fprintf(stderr, "child: %s is not a copy of its source\n", name.c_str());
            ok = false;
        }
        return ok ? 0 : 1;
    });
    if (code == kSkipped)
        GTEST_SKIP() << "the test's folder cannot be reached as another account";
    EXPECT_EQ(code, 0);
    for (const std::string& name : names) {
        struct stat copy {};
        ASSERT_EQ(::stat(Bk(name).c_str(), &copy), 0);
        EXPECT_EQ(copy.st_uid, kOtherUser) << name << ": not a new version";
    }
    EXPECT_EQ(Leftovers(), Lines{});
}
