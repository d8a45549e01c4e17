/*
 * Exercises the block copy of CDataFile::CopyTo on real local files in a temporary folder. A bus
 * recorder catches the progress bar and record lines, and in some tests a recording engine catches
 * the statistic rows. Each test builds a source with CheckSource so its size is known, copies it
 * to a CLocalFile destination, and checks the bytes, the messages, the run's error state and
 * whether an old destination survived. Two subclasses hook Read: one notes each block's used
 * count, the other pauses after the second block so another thread's stop message lands between
 * blocks. The file layer's fault hooks and a real file size limit force write failures.
 */
#include "engine/local/LocalFile.h"
#include "engine/run/DataFile.h"
#include "engine/run/FileException.h"
#include "engine/run/RunState.h"
#include "engine/run/TransferErrors.h"
#include "engine/run/TransferReporting.h"
#include "model/bus/MsgSend.h"
#include "model/core/ByteBuffer.h"
#include "model/log/LogDepth.h"
#include "tests/engine/RunRecorder.h"
#include "tests/engine/local/FileFixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Lines = std::vector<std::string>;

// Two full blocks and a third: with the 51200-byte blocks the reads show, that is 102400 + 17066,
// so the third read is short and a fourth read returns 0.
constexpr size_t kTwoAndAThird = 2 * kCopyBlockBytes + kCopyBlockBytes / 3; // 119466

// A real local file that notes the used count of every read.
class NotingFile : public CLocalFile {
public:
    using CLocalFile::CLocalFile;
    // Delegates to the real read, then appends the buffer's used count whether or not the read
    // succeeded, so an end-of-file read shows up as 0.
    bool Read(CByteBuffer& block) override
    {
        const bool read = CLocalFile::Read(block);
        reads.push_back(block.GetUsed());
        return read;
    }
    // Used counts in call order; the shape of the copy loop is read straight off this vector.
    std::vector<size_t> reads;
};

// The source of a block copy as the sources hand it over: checked, so its size is known.
CLocalFile Source(const fs::path& path)
{
    // CheckSource stores the file information that the size comes from; a failed check is a test
    // failure naming the path, but the file is still returned.
    CLocalFile file{CFtpPath(path.string())};
    EXPECT_TRUE(file.CheckSource()) << path;
    return file;
}

// Each test gets a fresh temporary folder, and FileLayerReset puts back the write fault, kernel
// copy, rename and read-open switches that several tests set.
class BlockCopyTest : public RunStateTest {
protected:
    TempDir dir;
    FileLayerReset reset;
};

// Four reads for three blocks: the short last one and an empty read that ends the loop. The bar is
// ranged to the size, shown, moved to the end of each written block and hidden, and both files end
// closed.
TEST_F(BlockCopyTest, TwoAndAThirdBlocks)
{
    WriteTextFile(dir.Path() / "a.bin", Bytes(kTwoAndAThird, 1));
    NotingFile source{CFtpPath((dir.Path() / "a.bin").string())};
    ASSERT_TRUE(source.CheckSource());
    CLocalFile destination{CFtpPath((dir.Path() / "b.bin").string())};
    CBusRecorder bus;
    // The qualified call skips any CLocalFile override and runs the block copy itself; the same
    // form is used throughout.
    EXPECT_TRUE(source.CDataFile::CopyTo(&destination, false));
    EXPECT_EQ(source.reads, (std::vector<size_t>{51200, 51200, 17066, 0}));
    EXPECT_EQ(bus.lines, (Lines{"bar 0 range 119466", "bar 0 shown", "bar 0 at 51200", "bar 0 at 102400",
                             "bar 0 at 119466", "bar 0 hidden"}));
    EXPECT_TRUE(SameBytes(dir.Path() / "a.bin", dir.Path() / "b.bin"));
    EXPECT_TRUE(source.IsClosed());
    EXPECT_TRUE(destination.IsClosed());
    // A good copy leaves the run's error count at zero.
    EXPECT_EQ(RunState::ErrorCount, 0);
}

// An empty source still ranges the bar to 0, shows and hides it, and creates a 0-byte destination,
// but no position line is sent because no block is written.
TEST_F(BlockCopyTest, EmptyFileAndFolder)
{
    WriteTextFile(dir.Path() / "empty", "");
    CLocalFile empty = Source(dir.Path() / "empty");
    CLocalFile target{CFtpPath((dir.Path() / "copy").string())};
    CBusRecorder bus;
    EXPECT_TRUE(empty.CDataFile::CopyTo(&target, true));
    EXPECT_TRUE(fs::exists(dir.Path() / "copy"));
    EXPECT_EQ(fs::file_size(dir.Path() / "copy"), 0u);
    EXPECT_EQ(bus.Only("bar"), (Lines{"bar 0 range 0", "bar 0 shown", "bar 0 hidden"})) << "no position";

    // A folder is not copied and nothing is said about it.
    fs::create_directories(dir.Path() / "sub");
    // A folder passes CheckSource; CopyTo then returns true without creating the destination and
    // leaves the folder closed.
    CLocalFile folder = Source(dir.Path() / "sub");
    CLocalFile other{CFtpPath((dir.Path() / "other").string())};
    bus.lines.clear();
    EXPECT_TRUE(folder.CDataFile::CopyTo(&other, true));
    EXPECT_TRUE(bus.lines.empty());
    EXPECT_TRUE(folder.IsClosed());
    EXPECT_FALSE(fs::exists(dir.Path() / "other"));
    // A null destination makes the copy return false rather than succeed trivially.
    EXPECT_FALSE(empty.CDataFile::CopyTo(nullptr, true));
}

// With the current action set to an FTP transfer and log depth 1, one small copy sends four
// records, START and DONE around SOURCE and DESTINATION, and the engine gets two rows; the depth
// is back at 1 afterwards.
TEST_F(BlockCopyTest, LogLinesAndRowsOfTheOpening)
{
    CRecordingEngine engine;
    CStatistic runner(&engine);
    RunState::CurrentAction = kActionFtpTransfer;
    SetLogDepth(1);
    WriteTextFile(dir.Path() / "a.txt", "abc");
    CLocalFile source = Source(dir.Path() / "a.txt");
    CLocalFile destination{CFtpPath((dir.Path() / "b.txt").string())};
    CBusRecorder bus;
    EXPECT_TRUE(source.CDataFile::CopyTo(&destination, true));
    const std::string from = (dir.Path() / "a.txt").string();
    const std::string to = (dir.Path() / "b.txt").string();
    EXPECT_EQ(bus.Only("record"), (Lines{"record START Sys Open media | ", "record SOURCE Sys  | " + from,
                                       "record DESTINATION Sys  | " + to, "record DONE Sys Open media | "}));
    ASSERT_EQ(bus.records.size(), 4u);
    // The formatted lines are indented by depth: START and DONE carry one dash, SOURCE two.
    EXPECT_NE(bus.records[0].GetLine().find(" - START "), std::string::npos) << bus.records[0].GetLine();
    EXPECT_NE(bus.records[1].GetLine().find(" -- SOURCE "), std::string::npos) << bus.records[1].GetLine();
    EXPECT_NE(bus.records[3].GetLine().find(" - DONE "), std::string::npos) << bus.records[3].GetLine();
    EXPECT_EQ(engine.rows, (Lines{"8 3 | Open media |  | ", "9 3 | Open media |  | "}));
    EXPECT_EQ(GetLogDepth(), 1);
    EXPECT_EQ(ReadTextFile(dir.Path() / "b.txt"), "abc");
}

TEST_F(BlockCopyTest, StopBeforeTheCopyKeepsTheDestinationAsItWas)
{
    CRecordingEngine engine;
    CStatistic runner(&engine);
    WriteTextFile(dir.Path() / "a.bin", Bytes(kTwoAndAThird, 2));
    WriteTextFile(dir.Path() / "old.bin", "the last good backup");
    CLocalFile source = Source(dir.Path() / "a.bin");
    CLocalFile over{CFtpPath((dir.Path() / "old.bin").string())};
    CLocalFile fresh{CFtpPath((dir.Path() / "new.bin").string())};
    {
        // Constructing the CMsgSend sends the stop, here in its own scope, before either copy
        // starts and before the recorder listens, so only the copies' reactions are recorded.
        CMsgSend stop(MSG_STOP, 1);
    }
    CBusRecorder bus;
    // An existing destination and a missing one are refused the same way, with one aborted-by-user
    // record each.
    EXPECT_FALSE(source.CDataFile::CopyTo(&over, false));
    EXPECT_FALSE(source.CDataFile::CopyTo(&fresh, false));
    EXPECT_EQ(bus.Only("record"), (Lines{"record ERROR Sys ERROR: | Aborted by user:  Aborted by user",
                                       "record ERROR Sys ERROR: | Aborted by user:  Aborted by user"}));
    EXPECT_EQ(bus.Only("bar 0 at"), Lines{}) << "no block was written";
    EXPECT_EQ(ReadTextFile(dir.Path() / "old.bin"), "the last good backup");
    EXPECT_EQ(Tree(dir.Path()), (Lines{"a.bin", "old.bin"})) << "no new file, no temporary file";
    // The abort code stops the run (CanContinueRun is false), unlike the write failures further
    // down, which let it go on.
    EXPECT_EQ(RunState::LastErrorCode, kErrAbortedByUser);
    EXPECT_FALSE(CanContinueRun());
    // Row 1 carries the source, the destination and the reason for the refused copy.
    EXPECT_EQ(engine.rows[1], "2 0 | " + (dir.Path() / "a.bin").string() + " | "
            + (dir.Path() / "old.bin").string() + " | Aborted by user");
}

TEST_F(BlockCopyTest, OpenFailures)
{
    WriteTextFile(dir.Path() / "a.txt", "abc");
    WriteTextFile(dir.Path() / "plain", "a file where a folder should be");
    ASSERT_EQ(::mkfifo((dir.Path() / "fifo").c_str(), 0600), 0);
    // A path below a regular file, so opening it for writing fails with ENOTDIR.
    const std::string blocked = (dir.Path() / "plain" / "a.txt").string();

    // The destination's parent is a regular file: code 9 with the path and the reason. The source
    // stays open for its owner, and the log depth is where it was.
    SetLogDepth(2);
    CLocalFile source = Source(dir.Path() / "a.txt");
    CLocalFile destination{CFtpPath(blocked)};
    CBusRecorder bus;
    EXPECT_FALSE(source.CDataFile::CopyTo(&destination, true));
    EXPECT_EQ(bus.Only("record ERROR"),
        Lines{"record ERROR Sys ERROR: | Write access error:  Fail to open file: " + blocked + " (Not a directory)"});
    // A write-access failure counts one error and stops the run, while the read failures below let
    // the run go on.
    EXPECT_EQ(RunState::ErrorCount, 1);
    EXPECT_EQ(RunState::LastErrorCode, kErrWriteAccess);
    EXPECT_FALSE(CanContinueRun());
    EXPECT_TRUE(source.IsOpen());
    EXPECT_EQ(GetLogDepth(), 2);
    EXPECT_TRUE(bus.Only("bar").empty());

    // Sources that cannot be read: code 8. A FIFO is refused, not waited on.
    struct Case {
        const char* name;
        fs::path path;
        std::string reason;
    };
    // "plain/.." passes through a regular file, so the open fails with ENOTDIR even though the
    // text names a folder.
    const Case cases[] = {
        {"missing", dir.Path() / "missing.txt", "No such file or directory"},
        {"FIFO", dir.Path() / "fifo", "Not a regular file"},
        {"folder given as a file", dir.Path() / "plain" / "..", "Not a directory"},
    };
    for (const Case& c : cases) {
        // Each case starts from a clean run state, so CanContinueRun reflects only that case.
        RunState::ResetForRun();
        CLocalFile unreadable{CFtpPath(c.path.string())};
        CLocalFile target{CFtpPath((dir.Path() / "out.txt").string())};
        bus.lines.clear();
        EXPECT_FALSE(unreadable.CDataFile::CopyTo(&target, false)) << c.name;
        EXPECT_EQ(bus.Only("record"), Lines{"record ERROR Sys ERROR: | Read access error:  Fail to open file: "
                                          + c.path.string() + " (" + c.reason + ")"})
            << c.name;
        EXPECT_TRUE(CanContinueRun()) << c.name;
        // A source that fails to open leaves no destination behind.
        EXPECT_FALSE(fs::exists(dir.Path() / "out.txt")) << c.name;
    }
}

// Write failures in the file layer at the first, a middle and the last block, and a finished file
// that cannot take its place: each is code 10, the old destination stays, no temporary file is
// left, and the run goes on.
TEST_F(BlockCopyTest, WriteFailuresKeepTheOldDestination)
{
    WriteTextFile(dir.Path() / "a.bin", Bytes(kTwoAndAThird, 3));
    struct Case {
        const char* name;
        uint64_t failingOffset; // the write at this offset fails; ~0 for none
        bool failRename;
        Lines positions;
    };
    // All bits set: no write offset can equal it, so the rename case gets no write fault.
    const uint64_t kNone = ~uint64_t(0);
    // The positions are the "at" lines sent before the failure: a block's position is sent only
    // after it is written, so a fault at 102400 leaves the two earlier positions, and the rename
    // case has all three.
    const Case cases[] = {
        {"first block", 0, false, {}},
        {"middle block", 51200, false, {"bar 0 at 51200"}},
        {"last block", 102400, false, {"bar 0 at 51200", "bar 0 at 102400"}},
        {"at the rename", kNone, true, {"bar 0 at 51200", "bar 0 at 102400", "bar 0 at 119466"}},
    };
    for (const Case& c : cases) {
        RunState::ResetForRun();
        const fs::path target = dir.Path() / "dst" / "a.bin";
        fs::create_directories(target.parent_path());
        WriteTextFile(target, "the last good backup");
        // The fault hook returns ENOSPC for the write starting at the case's offset and 0, meaning
        // no fault, for every other write.
        quillon::SetWriteFaultForTesting([&](uint64_t offset, size_t) { return offset == c.failingOffset ? ENOSPC : 0; });
        // Returning false makes the final rename fail in the rename case; every other case lets it
        // through.
        quillon::SetBeforeRenameHookForTesting([&](const std::string&, const std::string&) { return !c.failRename; });
        CLocalFile source = Source(dir.Path() / "a.bin");
        CLocalFile destination{CFtpPath(target.string())};
        CBusRecorder bus;
        EXPECT_FALSE(source.CDataFile::CopyTo(&destination, false)) << c.name;
        EXPECT_EQ(bus.Only("bar 0 at"), c.positions) << c.name;
        // Write failures and a failed rename both give the unknown-error record with an empty
        // reason.
        EXPECT_EQ(bus.Only("record"), Lines{"record ERROR Sys ERROR: | Unknown error:  "}) << c.name;
        // The bar is hidden last even after a failure.
        EXPECT_EQ(bus.lines.back(), "bar 0 hidden") << c.name;
        EXPECT_EQ(RunState::LastErrorCode, kErrUnknown) << c.name;
        EXPECT_TRUE(CanContinueRun()) << c.name;
        EXPECT_EQ(ReadTextFile(target), "the last good backup") << c.name;
        EXPECT_EQ(Tree(dir.Path() / "dst"), Lines{"a.bin"}) << c.name;
        // The destination is closed after each failure.
        EXPECT_TRUE(destination.IsClosed()) << c.name;
    }
}

TEST_F(BlockCopyTest, FileSizeLimitOfTheSystem)
{
    WriteTextFile(dir.Path() / "a.bin", Bytes(kTwoAndAThird, 4));
    WriteTextFile(dir.Path() / "old.bin", "the last good backup");
    CLocalFile source = Source(dir.Path() / "a.bin");
    CLocalFile destination{CFtpPath((dir.Path() / "old.bin").string())};
    CBusRecorder bus;
    {
        // 60000 bytes lets the first 51200-byte block through and makes the second write cross the
        // limit with EFBIG; the limit and the SIGXFSZ handler are restored when the scope ends,
        // before the checks.
        FileSizeLimit limit(60000);
        EXPECT_FALSE(source.CDataFile::CopyTo(&destination, false));
    }
    // The destination keeps the system's reason text even though the record carries an empty
    // reason.
    EXPECT_EQ(destination.GetLastReason(), "File too large");
    EXPECT_EQ(bus.Only("record"), Lines{"record ERROR Sys ERROR: | Unknown error:  "});
    EXPECT_TRUE(CanContinueRun());
    EXPECT_EQ(ReadTextFile(dir.Path() / "old.bin"), "the last good backup");
    EXPECT_EQ(Tree(dir.Path()), (Lines{"a.bin", "old.bin"}));
}

TEST_F(BlockCopyTest, AReadFailureLeavesTheCopyAndTheOldDestination)
{
    // Reading this process's memory file at offset 0 fails with EIO: a real read error.
    WriteTextFile(dir.Path() / "old.bin", "the last good backup");
    CLocalFile source{CFtpPath("/proc/self/mem")};
    CLocalFile destination{CFtpPath((dir.Path() / "old.bin").string())};
    // The read error comes out as a thrown CFileException rather than a false return, so the test
    // fails if CopyTo returns at all.
    try {
        source.CDataFile::CopyTo(&destination, false);
        ADD_FAILURE() << "the read error should leave the copy";
    } catch (const CFileException& error) {
        EXPECT_EQ(error.GetSystemError(), EIO);
        // The message names the path and the system's text for EIO.
        EXPECT_EQ(std::string(error.what()), "An error occurred while reading /proc/self/mem: Input/output error");
    }
    // Even when the copy ends with a throw, the old destination is untouched and no temporary file
    // stays in the folder.
    EXPECT_EQ(ReadTextFile(dir.Path() / "old.bin"), "the last good backup");
    EXPECT_EQ(Tree(dir.Path()), Lines{"old.bin"});
}

// A source that waits after its second block until the stop request arrives, so that another
// thread's message falls between two blocks.
class PausingFile : public CLocalFile {
public:
    using CLocalFile::CLocalFile;
    // After the second read, flags paused and polls the process-wide stop flag every millisecond,
    // giving up after 30 seconds so a stop that never comes cannot hang the test.
    bool Read(CByteBuffer& block) override
    {
        const bool read = CLocalFile::Read(block);
        if (++m_reads == 2) {
            paused.store(true);
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!RunState::StopRequested.load() && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return read;
    }
    // Atomic because the dialog thread polls it while the copying thread sets it.
    std::atomic<bool> paused{false};

private:
    int m_reads = 0;
};

TEST_F(BlockCopyTest, StopFromAnotherThreadWhileACopyRuns)
{
    WriteTextFile(dir.Path() / "a.bin", Bytes(kTwoAndAThird, 5));
    WriteTextFile(dir.Path() / "old.bin", "the last good backup");
    PausingFile source{CFtpPath((dir.Path() / "a.bin").string())};
    ASSERT_TRUE(source.CheckSource());
    CLocalFile destination{CFtpPath((dir.Path() / "old.bin").string())};
    // The thread waits for the pause and only then sends the stop, so the message arrives after
    // the second read but before its block is written.
    std::thread dialog([&] {
        while (!source.paused.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        CMsgSend stop(MSG_STOP, 1);
    });
    CBusRecorder bus;
    const bool copied = source.CDataFile::CopyTo(&destination, false);
    // Joined before the checks so the thread's stop line is surely recorded.
    dialog.join();
    EXPECT_FALSE(copied);
    // Only the first block's position appears: the stop seen after the second read keeps that
    // block from being written.
    EXPECT_EQ(bus.Only("bar 0 at"), Lines{"bar 0 at 51200"}) << "the second block is not written";
    // The recorder also sees the stop message itself, with value 1.
    EXPECT_EQ(bus.Only("stop"), Lines{"stop 1"});
    EXPECT_EQ(bus.Only("record"), Lines{"record ERROR Sys ERROR: | Aborted by user:  Aborted by user"});
    EXPECT_FALSE(CanContinueRun());
    EXPECT_EQ(ReadTextFile(dir.Path() / "old.bin"), "the last good backup");
    EXPECT_EQ(Tree(dir.Path()), (Lines{"a.bin", "old.bin"}));
}

} // namespace
