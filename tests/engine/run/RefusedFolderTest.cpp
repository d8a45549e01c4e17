// A sub-folder the destination will not have is that folder's error: one line names it and why, its
// files are not put and not counted, and the run goes on with the other folders, as `cp -a` and
// `rsync -a` do. A folder of many files is one line, so it does not use up the errors a run may have.
// Only the destination itself, gone, stops the run.

#include "engine/run/RunState.h"
#include "support/ImmutableFlag.h"
#include "tests/engine/run/BackupFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int kFilesInNewFolder = 30;

class RefusedFolderTest : public BackupRunTest {};

// On ext4: a new sub-folder inside a folder of the backup made immutable (chattr +i), while the
// other folders hold changes.
TEST_F(RefusedFolderTest, ANewFolderInAnImmutableFolderIsThatFoldersErrorAndTheRunGoesOn)
{
    const char* folders[] = {"a", "b", "c", "d", "e", "f"};
    for (const char* folder : folders)
        WriteTextFile(Src(std::string(folder) + "/x.txt"), std::string("old ") + folder);
    fs::create_directories(dir.Path() / "bk");
    ManualRun({Copy()})->RunItems();
    ASSERT_EQ(RunState::ErrorCount, 0);

    for (int i = 0; i < kFilesInNewFolder; ++i)
        WriteTextFile(Src("d/new/f" + std::to_string(i) + ".txt"), "new file " + std::to_string(i));
    for (const char* folder : {"c", "e", "f"}) {
        WriteTextFile(Src(std::string(folder) + "/x.txt"), std::string("changed ") + folder);
        WriteTextFile(Src(std::string(folder) + "/y.txt"), std::string("added ") + folder);
    }
    const ImmutableFlag immutable(Bk("d"));
    if (!immutable.IsSet())
        GTEST_SKIP() << immutable.GetError();
    CBusRecorder bus;
    ManualRun({Copy()})->RunItems();

    EXPECT_EQ(bus.Only("record ERROR"),
        Lines{"record ERROR Sys ERROR: | Copy file error:  Dest folder cannot be made: " + Bk("d/new").string()
            + " (Operation not permitted); its files are not put"});
    EXPECT_FALSE(fs::exists(Bk("d/new")));
    for (const char* folder : {"c", "e", "f"}) {
        EXPECT_EQ(ReadTextFile(Bk(std::string(folder) + "/x.txt")), std::string("changed ") + folder);
        EXPECT_EQ(ReadTextFile(Bk(std::string(folder) + "/y.txt")), std::string("added ") + folder);
    }
    for (const char* folder : {"a", "b", "d"})
        EXPECT_EQ(ReadTextFile(Bk(std::string(folder) + "/x.txt")), std::string("old ") + folder);
    EXPECT_EQ(bus.Only("record STATUS TR:"), Lines(2, Statistics(1, 0, 9)));
    EXPECT_EQ(Leftovers(), Lines{});
}

// The destination itself taken away during the run (its folder removed after the first file) still
// stops the run at once: nothing is made anywhere else, and no folder after it is tried.
TEST_F(RefusedFolderTest, ADestinationRemovedDuringTheRunStopsIt)
{
    for (const char* name : {"a/x.txt", "b/x.txt", "c/x.txt", "d/x.txt"})
        WriteTextFile(Src(name), name);
    fs::create_directories(dir.Path() / "bk");
    CActOnce bus("record OK", [this] { fs::remove_all(dir.Path() / "bk"); });
    ManualRun({Copy()})->RunItems();
    ASSERT_TRUE(bus.done);
    EXPECT_EQ(bus.Only("record ERROR"),
        Lines{"record ERROR Sys ERROR: | Connect error:  Destination does not exists: " + (dir.Path() / "bk").string() + "/"});
    EXPECT_EQ(bus.Only("record STATUS TR:"), Lines(2, Statistics(1, 0, 1)));
    EXPECT_FALSE(fs::exists(dir.Path() / "bk"));
}

} // namespace
