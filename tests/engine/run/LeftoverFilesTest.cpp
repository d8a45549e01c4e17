// What a run removes from the folders it writes into: only the versions an earlier run of its own
// left when it was killed, never a file because of its name.

#include "engine/run/RunState.h"
#include "engine/sources/Mover.h"
#include "platform/ReplacementFile.h"
#include "support/FileState.h"
#include "tests/engine/local/FileFixtures.h"
#include "tests/engine/run/BackupFixture.h"
#include "tests/engine/run/RunFixtures.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

class LeftoverFilesTest : public BackupRunTest {
protected:
    void Run() { ManualRun({Copy()})->RunItems(); }
    // A source file with these bytes; a link to a file outside the source when copied one at a
    // time (such files are copied on the run's thread, the others ahead of it).
    void Source(const std::string& name, const std::string& bytes, bool oneAtATime)
    {
        if (!oneAtATime) {
            WriteTextFile(Src(name), bytes);
            return;
        }
        const fs::path real = dir.Path() / "real" / name;
        WriteTextFile(real, bytes);
        if (fs::is_symlink(Src(name)))
            return;
        fs::create_directories(Src(name).parent_path());
        fs::create_symlink(real, Src(name));
    }
    // The copy run in a child process that is killed (SIGKILL) as it is about to put its first
    // file in place.
    void RunKilledAtFirstPlacement()
    {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            quillon::SetBeforeRenameHookForTesting([](const std::string&, const std::string&) {
                ::kill(::getpid(), SIGKILL);
                return true;
            });
            Run();
            _exit(3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before the kill";
    }
};

const struct Way {
    const char* what;
    bool oneAtATime;
} kWays[] = {{"copied ahead", false}, {"copied one at a time", true}};

// Files whose names look like versions of the program's: the user's own file in the backup, a
// source file the run copies (and comes back to its folder after a subfolder), and the backup of
// a source file deleted since. All stay, and no error is reported.
TEST_F(LeftoverFilesTest, FilesNamedLikeVersionsStay)
{
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.what);
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            fs::remove_all(entry.path());
        fs::create_directories(dir.Path() / "bk");
        // The backup is empty: every folder of it is made by the run, and data/ is entered
        // again for z.txt after sub/.
        Source(".budget.tmp-backup", "budget", way.oneAtATime);
        Source("sub/x.txt", "x", way.oneAtATime);
        Source("z.txt", "z", way.oneAtATime);
        Run();
        EXPECT_EQ(RunState::ErrorCount, 0);
        EXPECT_EQ(RunState::ProcessedCount, 3);
        EXPECT_EQ(Tree(dir.Path() / "bk"),
            (Lines{"data", "data/.budget.tmp-backup", "data/sub", "data/sub/x.txt", "data/z.txt"}))
            << "the run removed a file it had just put";

        // The user's own file in the backup, and a source deleted since its backup was made.
        WriteTextFile(Bk(".notes.tmp-latest"), "the user's notes");
        fs::remove(Src(".budget.tmp-backup"));
        WriteTextFile(Src("z.txt"), "changed");
        Run();
        EXPECT_EQ(RunState::ErrorCount, 0);
        EXPECT_EQ(Tree(dir.Path() / "bk"),
            (Lines{"data", "data/.budget.tmp-backup", "data/.notes.tmp-latest", "data/sub", "data/sub/x.txt",
                "data/z.txt"}));
        EXPECT_EQ(ReadTextFile(Bk(".notes.tmp-latest")), "the user's notes");
        EXPECT_EQ(ReadTextFile(Bk(".budget.tmp-backup")), "budget");
        EXPECT_EQ(ReadTextFile(Bk("z.txt")), "changed");
    }
}

// The control: the version a killed run was putting in place is the one thing left of it, and the
// next run removes it, whether the version was made ahead or on the run's thread.
TEST_F(LeftoverFilesTest, TheVersionAKilledRunLeftIsRemovedByTheNextRun)
{
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.what);
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            fs::remove_all(entry.path());
        fs::create_directories(dir.Path() / "bk");
        Source("a.txt", "a", way.oneAtATime);
        Source("b.txt", "b", way.oneAtATime);
        WriteTextFile(dir.Path() / "bk" / "data" / ".mine.tmp-saved1", "the user's");
        Run();
        Source("a.txt", "a, longer", way.oneAtATime);
        Source("b.txt", "b, longer", way.oneAtATime);
        RunKilledAtFirstPlacement();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(Leftovers().size(), 2u) << ::testing::PrintToString(Leftovers());
        Run();
        EXPECT_EQ(RunState::ErrorCount, 0);
        EXPECT_EQ(Leftovers(), Lines{"data/.mine.tmp-saved1"});
        EXPECT_EQ(ReadTextFile(Bk("a.txt")), "a, longer");
        EXPECT_EQ(ReadTextFile(Bk("b.txt")), "b, longer");
    }
}

} // namespace
