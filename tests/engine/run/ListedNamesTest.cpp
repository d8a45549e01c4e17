// Names a Linux folder may hold, backed up as they are listed: a "\" is a byte of the name and no
// separator, white space at either end stays, and a dangling link is skipped like any entry with
// nothing to copy. The run goes on after each of them.

#include "engine/run/RunState.h"
#include "support/FileState.h"
#include "tests/engine/local/FileFixtures.h"
#include "tests/engine/run/BackupFixture.h"
#include "tests/engine/run/RunFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The names below the source folder, each a file of its own bytes; the folders on the way are
// part of the name.
const std::vector<std::string> kListedNames = {
    "b\\c.txt",
    "trailing ",
    " leading",
    "a\\\\b",
    "\\",
    "end\\",
    "Gr\xC3\xBC\xC3\x9F" "e.txt",
    "dir\\x/inner.txt",
    "folder /in space.txt",
    " both .txt ",
    "z-last.txt",
};

class ListedNamesTest : public BackupRunTest {
protected:
    void MakeListedSources()
    {
        for (size_t i = 0; i < kListedNames.size(); ++i)
            WriteTextFile(Src(kListedNames[i]), "bytes of " + std::to_string(i) + " " + kListedNames[i]);
        // Its target went away: a link with nothing behind it.
        fs::create_symlink(dir.Path() / "gone", Src("dangling"));
    }
    Lines Run()
    {
        RunState::CurrentAction = kActionNone;
        CRecordingEngine engine;
        CStatistic binder(&engine);
        CBusRecorder bus;
        ManualRun({Copy()})->RunItems();
        return bus.lines;
    }
};

// Every name lands byte for byte under the backup folder, the dangling link is one skipped entry
// with its line, and nothing else is made.
TEST_F(ListedNamesTest, ALocalCopyKeepsEveryNameAsListed)
{
    MakeListedSources();
    fs::create_directories(dir.Path() / "bk");
    const Lines lines = Run();
    EXPECT_EQ(RunState::ErrorCount, 0);
    EXPECT_EQ(RunState::SkippedCount, 1);
    EXPECT_EQ(RunState::ProcessedCount, int(kListedNames.size()));
    for (const std::string& name : kListedNames)
        EXPECT_EQ(ReadTextFile(Bk(name)), ReadTextFile(Src(name))) << "[" << name << "]";
    Lines expected = Tree(dir.Path() / "src" / "data");
    EXPECT_EQ(Tree(dir.Path() / "bk" / "data"), Without(expected, {"dangling"}));
    EXPECT_TRUE(fs::is_symlink(Src("dangling")));
    Lines skipped;
    for (const std::string& line : lines)
        if (line.rfind("record EXCLUDED", 0) == 0)
            skipped.push_back(line);
    EXPECT_EQ(skipped, Lines{"record EXCLUDED Sys - | " + Src("dangling").string()});

    // Again over the backup just made: the same, nothing new.
    RunState::ResetForRun();
    Run();
    EXPECT_EQ(RunState::ErrorCount, 0);
    EXPECT_EQ(RunState::ProcessedCount, int(kListedNames.size()));
    EXPECT_EQ(Tree(dir.Path() / "bk" / "data"), Without(expected, {"dangling"}));
}

} // namespace
