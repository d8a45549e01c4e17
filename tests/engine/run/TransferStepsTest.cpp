/*
 * Tests CMover::CopyFiles between local ends built over a temporary folder that holds three
 * 70000-byte source files and an empty destination. Each test reads the bus through a
 * CBusRecorder: source and destination records, error records, bar 1's range and positions, and
 * the statistics record, then checks what landed under bk. CBlockCopyEnd lets a failure to open
 * either file show inside a step, CNothingFound gives a source with nothing in it, and read faults
 * are injected per path through quillon::SetReadOpenFaultForTesting, which each case clears before
 * it arranges its own.
 */
#include "engine/local/LocalSource.h"
#include "engine/run/AutoRunner.h"
#include "engine/sources/Mover.h"
#include "engine/run/RunState.h"
#include "engine/run/TransferErrors.h"
#include "engine/run/TransferReporting.h"
#include "tests/engine/local/FileFixtures.h"
#include "tests/engine/run/RunFixtures.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// A local destination that takes files block by block, as the archive and FTP ends do, so that
// the failures of opening either file show in a step.
class CBlockCopyEnd : public CLocalSource {
public:
    using CLocalSource::CLocalSource;
    // Skips CLocalSource's own PutFile and puts the file through the base CSource one.
    bool PutFile(CDataFile* file) override { return CSource::PutFile(file); }
};

// A from-end that finds nothing at all, not even its root.
class CNothingFound : public CLocalSource {
public:
    using CLocalSource::CLocalSource;
    // Reports success without adding anything, so the copy meets an empty tree.
    bool Enumerate() override { return true; }
};

class TransferStepsTest : public RunStateTest {
protected:
    void SetUp() override
    {
        RunStateTest::SetUp();
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            WriteTextFile(dir.Path() / "src" / "data" / name, Bytes(70000, name[0]));
        fs::create_directories(dir.Path() / "bk");
    }
    std::string Src(const std::string& rest) const { return dir.Str() + "/src/" + rest; }
    std::string Bk(const std::string& rest) const { return dir.Str() + "/bk/" + rest; }
    CZemItem DataToBk() const
    {
        return Operation(Point(CTansPoint::kFolder, Src("data/")), Point(CTansPoint::kFolder, Bk("")));
    }

    TempDir dir;
    FileLayerReset reset;
    CMover runner{nullptr};
};

TEST_F(TransferStepsTest, CopyOfNoFiles)
{
    CNothingFound from(DataToBk());
    CLocalSource to(DataToBk());
    CBusRecorder bus;
    // Nothing to copy still counts as success: both ends are recorded, bar 1 gets range 0 and no
    // file lands.
    EXPECT_TRUE(runner.CopyFiles(&from, &to));
    EXPECT_EQ(bus.lines, (Lines{"record SOURCE Sys  | " + Src("data/"), "record DESTINATION Sys  | " + Bk(""),
                             "bar 1 range 0"}));
    EXPECT_EQ(RunState::CurrentAction, kActionCopy);
    EXPECT_TRUE(Tree(dir.Path() / "bk").empty());
}

// Each file is put, counted on bar 1 and followed by the run guard's verdict; both ends are closed
// after the loop, and the answer is the last put's.
TEST_F(TransferStepsTest, FailuresOfSingleFiles)
{
    const std::string b = Src("data/b.txt");
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool answer;
        Lines landed;
        Lines errors;
        Lines bar; // bar 1 lines
        std::string statistics;
    };
    // The range of 4 counts the data folder as well as the three files, and each step moves bar 1
    // one position further.
    const Case cases[] = {
        {"all three go", [] {}, true, {"data", "data/a.txt", "data/b.txt", "data/c.txt"}, {},
            {"bar 1 range 4", "bar 1 at 1", "bar 1 at 2", "bar 1 at 3", "bar 1 at 4"}, Statistics(0, 0, 3)},
        {"the second cannot be read (8): the third goes all the same",
            [&] { quillon::SetReadOpenFaultForTesting([&](const std::string& path) { return path == b ? EACCES : 0; }); },
            true, {"data", "data/a.txt", "data/c.txt"},
            {"record ERROR Sys ERROR: | Read access error:  Fail to open file: " + b + " (Permission denied)"},
            {"bar 1 range 4", "bar 1 at 1", "bar 1 at 2", "bar 1 at 3", "bar 1 at 4"}, Statistics(1, 0, 2)},
        {"the second cannot be written (9): the step ends after it",
            [&] { fs::create_directories(dir.Path() / "bk" / "data" / "b.txt"); }, false,
            {"data", "data/a.txt", "data/b.txt"},
            {"record ERROR Sys ERROR: | Write access error:  Fail to open file: " + Bk("data/b.txt")
                + " (Is a directory)"},
            {"bar 1 range 4", "bar 1 at 1", "bar 1 at 2", "bar 1 at 3"}, Statistics(1, 0, 1)},
    };
    for (const Case& c : cases) {
        RunState::ResetForRun();
        fs::remove_all(dir.Path() / "bk");
        fs::create_directories(dir.Path() / "bk");
        // Clears any fault left by the previous case before this case arranges its own.
        quillon::SetReadOpenFaultForTesting(nullptr);
        c.arrange();
        CLocalSource from(DataToBk());
        CBlockCopyEnd to(DataToBk());
        CBusRecorder bus;
        {
            // The guard lives only while the copy runs; the statistics record is checked once its
            // scope has closed.
            CAutoRunner<CMoveTrans> guard(&runner);
            EXPECT_EQ(runner.CopyFiles(&from, &to), c.answer) << c.name;
            EXPECT_EQ(from.GetCount(), 0u) << c.name << ": the from-end is closed";
            EXPECT_EQ(from.GetFileTree(), nullptr) << c.name;
            EXPECT_EQ(to.GetCurrentFile(), nullptr) << c.name << ": the to-end is closed";
        }
        EXPECT_EQ(Tree(dir.Path() / "bk"), c.landed) << c.name;
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            const fs::path copy = dir.Path() / "bk" / "data" / name;
            // Only files that landed are compared; the missing ones are already covered by the
            // landed list.
            if (fs::is_regular_file(copy)) {
                EXPECT_TRUE(SameBytes(dir.Path() / "src" / "data" / name, copy)) << c.name << ": " << name;
            }
        }
        EXPECT_EQ(bus.Only("record ERROR"), c.errors) << c.name;
        // The shown and hidden messages are left out, leaving only the range and the positions.
        EXPECT_EQ(Without(bus.Only("bar 1"), {"bar 1 shown", "bar 1 hidden"}), c.bar) << c.name;
        EXPECT_EQ(bus.Only("record STATUS"), Lines{c.statistics}) << c.name;
    }
}

// An end that cannot be opened: nothing is put and bar 1 is not touched.
TEST_F(TransferStepsTest, EndsThatCannotBeOpened)
{
    struct Case {
        const char* name;
        CZemItem item;
        std::string error;
    };
    // The same item serves both ends; either missing end gives code 11 with the path in the
    // message.
    const Case cases[] = {
        {"missing destination", Operation(Point(CTansPoint::kFolder, Src("data/")), Point(CTansPoint::kFolder, Bk("no/"))),
            "record ERROR Sys ERROR: | Connect error:  Destination does not exists: " + Bk("no/")},
        {"missing source", Operation(Point(CTansPoint::kFolder, Src("none/")), Point(CTansPoint::kFolder, Bk(""))),
            "record ERROR Sys ERROR: | Connect error:  Source does not exists: " + Src("none/")},
    };
    for (const Case& c : cases) {
        RunState::ResetForRun();
        CLocalSource from(c.item);
        CLocalSource to(c.item);
        CBusRecorder bus;
        EXPECT_FALSE(runner.CopyFiles(&from, &to)) << c.name;
        EXPECT_EQ(bus.Only("record ERROR"), Lines{c.error}) << c.name;
        EXPECT_TRUE(bus.Only("bar 1").empty()) << c.name;
        EXPECT_EQ(RunState::ProcessedCount, 0) << c.name;
        EXPECT_TRUE(Tree(dir.Path() / "bk").empty()) << c.name;
    }
    CLocalSource end(DataToBk());
    // A missing end on either side makes the copy return false.
    EXPECT_FALSE(runner.CopyFiles(nullptr, &end));
    EXPECT_FALSE(runner.CopyFiles(&end, nullptr));
}

} // namespace
