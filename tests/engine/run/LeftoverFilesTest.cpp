// What a run removes from the folders it writes into: only the versions an earlier run of its own
// left when it was killed, or when the disk it wrote to went away, never a file because of its name.

#include "database/setup/DatabaseSetup.h"
#include "engine/run/RunState.h"
#include "engine/sources/Mover.h"
#include "platform/versions/ReplacementFile.h"
#include "support/FileState.h"
#include "support/FuseDisk.h"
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

// A stick pulled (its FUSE process ended) or an SFTP share lost (its server killed) while a large
// file is half written: on these disks a version has its name from the start and no mark can be
// stored on it, so the part written stays there when the disk comes back. The next run, in a
// program started as Parvelle and Korvath start (their folders and database made), removes that
// part and only it: the user's own file named like a version beside it stays, and every file is
// right.
TEST_F(LeftoverFilesTest, APartLeftOnAPulledDiskIsRemovedByTheNextRun)
{
    const TempHome home;
    std::string error;
    ASSERT_TRUE(PrepareUserData(error)) << error;
    const std::string large = Bytes(8 << 20, 310);
    WriteTextFile(Src("a.txt"), "a");
    WriteTextFile(Src("f0310.dat"), large);
    WriteTextFile(Src("z.txt"), "z");
    OnEachFuseDisk({FuseDisk::Kind::kExfat, FuseDisk::Kind::kSftp}, [&](FuseDisk& disk) {
        const fs::path backup = disk.Path() / "data";
        WriteTextFile(backup / ".x.tmp-abcdef", "the user's");
        const CZemItem copy = Operation(Point(CTansPoint::kFolder, (dir.Path() / "src" / "data").string() + "/"),
            Point(CTansPoint::kFolder, disk.Path().string() + "/"));

        bool pulled = false;
        quillon::SetWriteFaultForTesting([&](uint64_t offset, size_t) {
            if (offset >= (4 << 20) && !pulled)
                pulled = disk.Pull();
            return 0;
        });
        ManualRun({copy})->RunItems();
        quillon::SetWriteFaultForTesting(nullptr);
        ASSERT_TRUE(pulled) << "the disk was not pulled during the large file";
        EXPECT_GT(RunState::ErrorCount, 0);
        ASSERT_TRUE(disk.Remount()) << disk.GetError();
        Lines before;
        for (const std::string& name : FolderEntries(backup))
            if (name.rfind(".f0310.dat.tmp-", 0) == 0)
                before.push_back(name);
        ASSERT_EQ(before.size(), 1u) << "no part of the large file was left: "
                                     << ::testing::PrintToString(FolderEntries(backup));

        CBusRecorder bus;
        ManualRun({copy})->RunItems();
        EXPECT_EQ(RunState::ErrorCount, 0) << ::testing::PrintToString(bus.Only("record Error"));
        EXPECT_EQ(FolderEntries(backup), (Lines{".x.tmp-abcdef", "a.txt", "f0310.dat", "z.txt"}));
        EXPECT_EQ(ReadTextFile(backup / ".x.tmp-abcdef"), "the user's");
        EXPECT_TRUE(ReadTextFile(backup / "f0310.dat") == large) << "the large file's copy is not its source";
        EXPECT_EQ(ReadTextFile(backup / "a.txt"), "a");
    });
}

} // namespace
