// Names a Linux folder may hold, backed up as they are listed: a "\" is a byte of the name and no
// separator, white space at either end stays, and a dangling link is skipped like any entry with
// nothing to copy. The run goes on after each of them.

#include "engine/local/LocalSource.h"
#include "engine/run/RunState.h"
#include "engine/run/TargetPaths.h"
#include "engine/sources/Mover.h"
#include "engine/zip/LocalZipSource.h"
#include "support/FileState.h"
#include "tests/engine/local/FileFixtures.h"
#include "tests/engine/run/BackupFixture.h"
#include "tests/engine/run/RunFixtures.h"
#include "tests/engine/zip/ZipReaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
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

// Into an archive every listed name is the entry's name byte for byte, a "\\" and white space
// too (Info-ZIP's unzip and Python's zipfile read them so from an archive made on Unix). A name that
// a reader splitting at "\\" would read with an empty piece is refused as unsafe, that file alone.
TEST_F(ListedNamesTest, AnArchiveKeepsEveryNameAsListed)
{
    MakeListedSources();
    const std::set<std::string> unsafe = {"a\\\\b", "\\", "end\\"};
    const fs::path archive = dir.Path() / "Zip" / "x.zip";
    fs::create_directories(archive.parent_path());
    CZemItem item = Operation(Point(CTansPoint::kFolder, (dir.Path() / "src" / "data").string() + "/"),
        Point(CTansPoint::kFolder, archive.string()), CTansform::kCompress);
    item.GetTransform().ClearBits(CTansform::kSimpleCopy);
    CRecordingEngine engine;
    CStatistic binder(&engine);
    CBusRecorder bus;
    CMover runner{nullptr};
    CLocalSource from(item);
    CLocalZipSource to(item);
    EXPECT_TRUE(runner.CompressFiles(&from, &to));
    to.Close();

    EXPECT_EQ(RunState::ErrorCount, int(unsafe.size()));
    EXPECT_EQ(RunState::SkippedCount, 1);
    EXPECT_EQ(RunState::ProcessedCount, int(kListedNames.size() - unsafe.size()));
    Lines errors;
    for (const std::string& line : bus.lines)
        if (line.rfind("record ERROR", 0) == 0)
            errors.push_back(line);
    Lines refused;
    for (const std::string& name : kListedNames)
        if (unsafe.count(name))
            refused.push_back("record ERROR Sys ERROR: | Copy file error:  " + std::string(kUnsafeFileNameText)
                + Src(name).string());
    std::sort(refused.begin(), refused.end());
    EXPECT_EQ(errors, refused);

    std::map<std::string, fs::path> contents;
    Lines entries;
    for (const std::string& name : kListedNames) {
        if (unsafe.count(name))
            continue;
        contents[name] = Src(name);
        entries.push_back("entry " + name + " size=" + std::to_string(fs::file_size(Src(name)))
            + " crc=ok content=same");
    }
    const CommandResult python = PythonZipCheck(archive, "", contents);
    ASSERT_EQ(python.exitCode, 0) << python.output;
    Lines read;
    for (const std::string& line : LinesStartingWith(python.output, "entry "))
        read.push_back(line.substr(0, line.find(" encrypted=")));
    std::sort(read.begin(), read.end());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(read, entries);
    const CommandResult unzip = UnzipTest(archive);
    EXPECT_EQ(unzip.exitCode, 0) << unzip.output;
    // Unpacked by Info-ZIP, each file is back under its own name.
    const fs::path out = dir.Path() / "out";
    fs::create_directories(out);
    const CommandResult unpacked = RunCommand({"unzip", "-q", archive.string(), "-d", out.string()});
    ASSERT_EQ(unpacked.exitCode, 0) << unpacked.output;
    for (const auto& [name, source] : contents)
        EXPECT_EQ(ReadTextFile(out / name), ReadTextFile(source)) << "[" << name << "]";
}

} // namespace
