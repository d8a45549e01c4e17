/*
 * Tests CLocalFile's own checks and its system copy on real files in a temporary folder.
 * CheckSource sorts paths into readable, excluded or missing, CheckDestination makes missing
 * parent folders, and CopyTo copies through the kernel or a buffer, overwriting the destination
 * while keeping its mode bits and times. Results are read from the bus recorder's record lines,
 * the recording engine's rows and RunState's error count, last code and CanContinueRun. Write
 * faults, the kernel-copy switch and a real file size limit force failures that must leave the old
 * destination and no temporary file. The last tests copy a whole tree both ways, then check tree
 * nodes, sizes, copies and Destroy.
 */
#include "engine/local/LocalFile.h"
#include "engine/run/RunState.h"
#include "engine/run/TransferErrors.h"
#include "engine/run/TransferReporting.h"
#include "model/bus/MsgBox.h"
#include "model/core/ByteBuffer.h"
#include "model/tree/MFCObjNode.h"
#include "tests/engine/RunRecorder.h"
#include "tests/engine/local/FileFixtures.h"
#include "support/ImmutableFlag.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <iostream>
#include <memory>

namespace {

using Lines = std::vector<std::string>;

// Fresh temporary folder per test; FileLayerReset restores the kernel copy and fault switches
// these tests change.
class LocalFileTest : public RunStateTest {
protected:
    TempDir dir;
    FileLayerReset reset;
};

TEST_F(LocalFileTest, CheckSource)
{
    // Rows sent during the test are read back from engine.rows.
    CRecordingEngine engine;
    CStatistic runner(&engine);
    WriteTextFile(dir.Path() / "a.txt", "12345");
    fs::create_directories(dir.Path() / "sub");
    ASSERT_EQ(::mkfifo((dir.Path() / "fifo").c_str(), 0600), 0);
    // Link targets are relative, so they resolve inside the temporary folder.
    fs::create_directory_symlink("sub", dir.Path() / "link-to-sub");
    fs::create_symlink("a.txt", dir.Path() / "link-to-a");
    // "gone" is never created, so this link dangles.
    fs::create_symlink("gone", dir.Path() / "dangling");
    // sub/loop points at ".", its own folder, so following it never ends.
    fs::create_directory_symlink(".", dir.Path() / "sub" / "loop");

    struct Case {
        const char* name;
        std::string path;
        bool answer;
        Lines records;
    };
    const std::string base = dir.Str() + "/";
    // A folder passes as a source; links to folders, dangling links, loops and FIFOs get an
    // EXCLUDED record and no error, while a missing file or an unreachable share path is a connect
    // error.
    const Case cases[] = {
        {"a file", base + "a.txt", true, {}},
        {"a link to a file", base + "link-to-a", true, {}},
        {"a folder", base + "sub/", true, {}},
        {"a FIFO is skipped, never opened", base + "fifo", false, {"record EXCLUDED Sys - | " + base + "fifo"}},
        {"a link to a folder is skipped", base + "link-to-sub", false,
            {"record EXCLUDED Sys - | " + base + "link-to-sub"}},
        {"a link looping back to its own folder is skipped", base + "sub/loop", false,
            {"record EXCLUDED Sys - | " + base + "sub/loop"}},
        {"a missing file", base + "missing.txt", false, {"record ERROR Sys ERROR: | Connect error:  File is missing"}},
        {"a dangling link is skipped, as a link to a folder", base + "dangling", false,
            {"record EXCLUDED Sys - | " + base + "dangling"}},
        {"an unconnected share", "\\\\nosuchserver\\share\\a.txt", false,
            {"record ERROR Sys ERROR: | Connect error:  File is missing"}},
    };
    for (const Case& c : cases) {
        RunState::ResetForRun();
        CLocalFile file{CFtpPath(c.path)};
        CBusRecorder bus;
        engine.rows.clear();
        EXPECT_EQ(file.CheckSource(), c.answer) << c.name;
        EXPECT_EQ(bus.lines, c.records) << c.name;
        // Every case, whatever its answer, leaves the file closed.
        EXPECT_TRUE(file.IsClosed()) << c.name;
        // Only a connect error stops the run: CanContinueRun is false exactly when the last code
        // is kErrConnect, so exclusions leave it true.
        EXPECT_TRUE(CanContinueRun() == (RunState::LastErrorCode != kErrConnect)) << c.name;
    }
    CLocalFile file{CFtpPath(base + "a.txt")};
    ASSERT_TRUE(file.CheckSource());
    // 5 bytes for "12345", taken from the file information that CheckSource stores.
    EXPECT_EQ(file.GetSize(), 5u) << "the file information was taken";

    CLocalFile missing{CFtpPath(base + "missing.txt")};
    engine.rows.clear();
    missing.CheckSource();
    // A missing file sends two rows: the first carries only the message, the second the path and
    // the bare reason.
    EXPECT_EQ(engine.rows, (Lines{"2 0 |  |  | Connect error:  File is missing",
                               "2 0 | " + base + "missing.txt |  | File is missing"}));
}

TEST_F(LocalFileTest, CheckDestination)
{
    // Both missing folders are made, but not the file itself.
    CLocalFile deep{CFtpPath(dir.Str() + "/new/folders/a.txt")};
    EXPECT_TRUE(deep.CheckDestination());
    EXPECT_TRUE(fs::is_directory(dir.Path() / "new" / "folders"));
    EXPECT_FALSE(fs::exists(dir.Path() / "new" / "folders" / "a.txt"));

    WriteTextFile(dir.Path() / "plain", "x");
    CLocalFile blocked{CFtpPath(dir.Str() + "/plain/sub/a.txt")};
    CBusRecorder bus;
    // A parent that is a regular file is a connect error that stops the run, unlike a folder that
    // cannot be made below a held root in the next test.
    EXPECT_FALSE(blocked.CheckDestination());
    EXPECT_EQ(bus.lines, Lines{"record ERROR Sys ERROR: | Connect error:  Dest folder is missing"});
    EXPECT_FALSE(CanContinueRun());
}

// Below a destination root held open, a folder that cannot be made is that folder's error: one line
// names it and the system's reason, the files below it fail without another line, folders beside it
// are made, and the run may go on. Only a root that is gone stops the run.
TEST_F(LocalFileTest, AFolderThatCannotBeMadeIsThatFoldersErrorAndOnlyAGoneRootStopsTheRun)
{
    const fs::path root = dir.Path() / "bk";
    fs::create_directories(root / "locked");
    WriteTextFile(root / "plain", "a file where a folder goes");
    // Tries to set the immutable attribute on "locked"; where that fails, the case that needs it
    // is skipped with the reason.
    const ImmutableFlag immutable(root / "locked");
    struct Case {
        const char* name;
        std::string folder;
        std::string reason;
        bool immutable;
    };
    const Case cases[] = {
        {"a file where the folder goes", "plain", "Not a directory", false},
        {"a new folder in an immutable folder", "locked/new", "Operation not permitted", true},
    };
    // Each call makes a fresh CLocalFile sharing one KnownFolder, so a failing folder reported for
    // the first target is not reported again for the next.
    const auto below = [](CLocalFile::KnownFolder& known, const fs::path& file) {
        CLocalFile target{CFtpPath(file.string())};
        target.SetKnownFolder(&known);
        return target.CheckDestination();
    };
    // Opens the folder with O_PATH as a held root; fd owns the descriptor and KnownFolder only
    // copies its number and path, so fd must outlive it.
    const auto held = [](const fs::path& folder, quillon::CUniqueFd& fd) {
        CLocalFile::KnownFolder known;
        fd.Reset(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        known.rootFd = fd.Get();
        known.rootPath = folder.string();
        return known;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.immutable && !immutable.IsSet()) {
            std::cout << "[   SKIP   ] " << c.name << ": " << immutable.GetError() << "\n";
            continue;
        }
        RunState::ResetForRun();
        quillon::CUniqueFd rootFd;
        CLocalFile::KnownFolder known = held(root, rootFd);
        CBusRecorder bus;
        // Four files below the failing folder, one directly in it and others deeper, all fail.
        for (const char* file : {"sub/a.txt", "sub/b.txt", "c.txt", "sub/deeper/d.txt"})
            EXPECT_FALSE(below(known, root / c.folder / file)) << file;
        EXPECT_EQ(bus.lines, Lines{"record ERROR Sys ERROR: | Copy file error:  Dest folder cannot be made: "
                                  + (root / c.folder).string() + " (" + c.reason + "); its files are not put"});
        EXPECT_EQ(RunState::ErrorCount, 1);
        EXPECT_TRUE(CanContinueRun());
        EXPECT_TRUE(below(known, root / "beside" / "e.txt"));
        EXPECT_TRUE(fs::is_directory(root / "beside"));
        // Still 1: the folder made beside the failing one adds no error.
        EXPECT_EQ(RunState::ErrorCount, 1);
    }

    RunState::ResetForRun();
    const fs::path gone = dir.Path() / "gone";
    fs::create_directories(gone);
    quillon::CUniqueFd goneFd;
    CLocalFile::KnownFolder known = held(gone, goneFd);
    // The folder is removed while its descriptor stays open, so the held root refers to a folder
    // that is gone.
    fs::remove(gone);
    CBusRecorder bus;
    EXPECT_FALSE(below(known, gone / "sub" / "a.txt"));
    EXPECT_EQ(bus.lines, Lines{"record ERROR Sys ERROR: | Connect error:  Destination does not exists: " + gone.string()});
    EXPECT_FALSE(CanContinueRun());
    // Told once.
    EXPECT_FALSE(below(known, gone / "other" / "b.txt"));
    // The second file below the gone root adds no record.
    EXPECT_EQ(bus.lines.size(), 1u);
}

TEST_F(LocalFileTest, SystemCopyOverwritesAndKeepsTimeAndBits)
{
    WriteTextFile(dir.Path() / "a.txt", "new content");
    // Mode 0751 and an mtime of 1500000000 s plus 987654321 ns are set so the copy can be checked
    // to keep them; the access time is not checked.
    ASSERT_EQ(::chmod((dir.Path() / "a.txt").c_str(), 0751), 0);
    const timespec times[2] = {{1400000000, 0}, {1500000000, 987654321}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir.Path() / "a.txt").c_str(), times, 0), 0);
    fs::create_directories(dir.Path() / "bk");
    // The older destination is longer, so a copy that did not truncate would leave its tail.
    WriteTextFile(dir.Path() / "bk" / "a.txt", "an older and longer content");
    CLocalFile source{CFtpPath(dir.Str() + "/a.txt")};
    CLocalFile destination{CFtpPath(dir.Str() + "/bk/a.txt")};
    CBusRecorder bus;
    // Unqualified, CopyTo runs CLocalFile's system copy rather than CDataFile's block copy.
    EXPECT_TRUE(source.CopyTo(&destination, true));
    EXPECT_TRUE(bus.lines.empty()) << "the system copy says nothing when it works";
    EXPECT_EQ(ReadTextFile(dir.Path() / "bk" / "a.txt"), "new content");
    struct stat info {};
    ASSERT_EQ(::stat((dir.Path() / "bk" / "a.txt").c_str(), &info), 0);
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type bits.
    EXPECT_EQ(info.st_mode & 07777, 0751u);
    EXPECT_EQ(info.st_mtim.tv_sec, 1500000000);
    EXPECT_EQ(info.st_mtim.tv_nsec, 987654321);
    // A null destination makes the system copy return false.
    EXPECT_FALSE(source.CopyTo(nullptr, true));
}

// A system copy that fails is counted: code 4 with the destination and the reason, the old file
// stays, no temporary file is left, and the run goes on.
TEST_F(LocalFileTest, SystemCopyFailures)
{
    // Two full chunks plus 1000 bytes makes three chunks, so offsets 0, kCopyChunkBytes and twice
    // that hit the first, the middle and the last.
    const size_t size = 2 * quillon::kCopyChunkBytes + 1000;
    WriteTextFile(dir.Path() / "a.bin", Bytes(size, 7));
    const fs::path target = dir.Path() / "bk" / "a.bin";
    struct Case {
        const char* name;
        bool kernel;
        uint64_t failingOffset;
    };
    const uint64_t kMiddle = quillon::kCopyChunkBytes;
    const uint64_t kLast = 2 * quillon::kCopyChunkBytes;
    const Case cases[] = {
        {"first chunk in the kernel", true, 0},
        {"middle chunk in the kernel", true, kMiddle},
        {"last chunk in the kernel", true, kLast},
        {"first block through the buffer", false, 0},
        {"middle block through the buffer", false, kMiddle},
        {"last block through the buffer", false, kLast},
    };
    CRecordingEngine engine;
    CStatistic runner(&engine);
    const std::string expected = "Copy file a.bin to " + target.string() + " (No space left on device)";
    for (const Case& c : cases) {
        RunState::ResetForRun();
        engine.rows.clear();
        fs::create_directories(target.parent_path());
        WriteTextFile(target, "the last good backup");
        // True sends the copy through the kernel, false through the buffer.
        quillon::SetKernelCopyForTesting(c.kernel);
        int writes = 0;
        // Counts every write and fails only the one at the case's offset with ENOSPC.
        quillon::SetWriteFaultForTesting([&](uint64_t offset, size_t) {
            ++writes;
            return offset == c.failingOffset ? ENOSPC : 0;
        });
        CLocalFile source{CFtpPath((dir.Path() / "a.bin").string())};
        CLocalFile destination{CFtpPath(target.string())};
        CBusRecorder bus;
        EXPECT_FALSE(source.CopyTo(&destination, true)) << c.name;
        // Writes stop at the failing one: a fault at kLast means writes at 0, kMiddle and kLast,
        // so 3.
        EXPECT_EQ(writes, int(c.failingOffset / quillon::kCopyChunkBytes) + 1) << c.name;
        EXPECT_EQ(bus.lines, Lines{"record ERROR Sys ERROR: | Copy file error:  " + expected}) << c.name;
        // A copy failure sends one row with the message and one with the source, the destination
        // and the reason.
        EXPECT_EQ(engine.rows, (Lines{"2 0 |  |  | Copy file error:  " + expected,
                                   "2 0 | " + (dir.Path() / "a.bin").string() + " | " + target.string() + " | "
                                       + expected}))
            << c.name;
        EXPECT_EQ(RunState::ErrorCount, 1) << c.name;
        EXPECT_EQ(RunState::LastErrorCode, kErrCopyFile) << c.name;
        EXPECT_TRUE(CanContinueRun()) << c.name;
        EXPECT_EQ(ReadTextFile(target), "the last good backup") << c.name;
        EXPECT_EQ(Tree(target.parent_path()), Lines{"a.bin"}) << c.name;
    }

    // A real limit of the system on the size of the files this process writes.
    for (bool kernel : {true, false}) {
        RunState::ResetForRun();
        quillon::SetWriteFaultForTesting(nullptr);
        quillon::SetKernelCopyForTesting(kernel);
        CLocalFile source{CFtpPath((dir.Path() / "a.bin").string())};
        CLocalFile destination{CFtpPath(target.string())};
        CBusRecorder bus;
        {
            // 4096 bytes past one chunk lets the first chunk through and fails the second with
            // EFBIG, in both ways of copying.
            FileSizeLimit limit(quillon::kCopyChunkBytes + 4096);
            EXPECT_FALSE(source.CopyTo(&destination, true));
        }
        EXPECT_EQ(bus.lines, Lines{"record ERROR Sys ERROR: | Copy file error:  Copy file a.bin to " + target.string()
                                 + " (File too large)"})
            << kernel;
        EXPECT_TRUE(CanContinueRun());
        EXPECT_EQ(ReadTextFile(target), "the last good backup");
        EXPECT_EQ(Tree(target.parent_path()), Lines{"a.bin"});
    }

    // A source that is not a regular file is never opened for its bytes.
    ASSERT_EQ(::mkfifo((dir.Path() / "fifo").c_str(), 0600), 0);
    RunState::ResetForRun();
    CLocalFile fifo{CFtpPath((dir.Path() / "fifo").string())};
    CLocalFile destination{CFtpPath(target.string())};
    CBusRecorder bus;
    // The FIFO is refused as not a regular file, and the old destination keeps its text.
    EXPECT_FALSE(fifo.CopyTo(&destination, true));
    EXPECT_EQ(bus.lines, Lines{"record ERROR Sys ERROR: | Copy file error:  Copy file fifo to " + target.string()
                             + " (Not a regular file)"});
    EXPECT_EQ(ReadTextFile(target), "the last good backup");
}

// A real folder tree copied file by file, by the system copy and by the block copy, lands
// byte-identical; the system copy keeps the last-write times.
TEST_F(LocalFileTest, RealTreeArrivesByteIdentical)
{
    const fs::path src = dir.Path() / "src";
    // Names with non-ASCII bytes, a leading dash and a leading blank check that paths pass through
    // unchanged; the dash name reaches cmp after "--".
    const Lines names = {"empty.txt", "two and a third.bin", "sub/deeper/n\xC3\xA4me \xE2\x82\xAC.txt", "sub/-leading.txt",
        "sub/deeper/ blank start.txt"};
    unsigned seed = 10;
    for (const std::string& name : names) {
        // 0 bytes for the empty file, 119466 for the two-and-a-third one, otherwise 300 plus the
        // seed: seeds 12, 13 and 14 give 312 to 314.
        const size_t size = name == "empty.txt" ? 0 : name.find("third") != std::string::npos
            ? 2 * kCopyBlockBytes + kCopyBlockBytes / 3
            : 300 + seed;
        WriteTextFile(src / name, Bytes(size, seed++));
        // Each file gets its own mtime, from the seed after its increment, with 5000 ns.
        const timespec times[2] = {{1300000000, 0}, {1300000000 + time_t(seed), 5000}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (src / name).c_str(), times, 0), 0);
    }
    for (const char* way : {"system", "block"}) {
        const fs::path dst = dir.Path() / way;
        for (const std::string& name : names) {
            CLocalFile source{CFtpPath((src / name).string())};
            CLocalFile destination{CFtpPath((dst / name).string())};
            ASSERT_TRUE(source.CheckSource()) << name;
            // CheckDestination makes the nested folders before each copy.
            ASSERT_TRUE(destination.CheckDestination()) << name;
            const bool copied = std::string(way) == "system" ? source.CopyTo(&destination, true)
                                                             : source.CDataFile::CopyTo(&destination, true);
            ASSERT_TRUE(copied) << way << " " << name;
            EXPECT_TRUE(SameBytes(src / name, dst / name)) << way << " " << name;
            // Times are compared only for the system copy.
            if (std::string(way) == "system") {
                struct stat a {}, b {};
                ASSERT_EQ(::stat((src / name).c_str(), &a), 0);
                ASSERT_EQ(::stat((dst / name).c_str(), &b), 0);
                EXPECT_EQ(a.st_mtim.tv_sec, b.st_mtim.tv_sec) << name;
                EXPECT_EQ(a.st_mtim.tv_nsec, b.st_mtim.tv_nsec) << name;
            }
        }
        // Equal trees mean every file arrived and no temporary file stayed.
        EXPECT_EQ(Tree(dst), Tree(src)) << way;
    }
    EXPECT_EQ(RunState::ErrorCount, 0);
}

TEST_F(LocalFileTest, TreeNodesAndSizes)
{
    auto root = std::make_unique<CMFCObjNode>("ROOT", 1);
    root->GetLocation().SetPath("/data/");
    auto* sub = static_cast<CMFCObjNode*>(root->AddChild("sub"));
    sub->GetLocation().SetPath("/data/sub/");
    auto* leaf = static_cast<CMFCObjNode*>(sub->AddChild("a.txt"));
    leaf->GetLocation().SetPath("/data/sub/a.txt");

    CLocalFile fromLeaf(leaf);
    EXPECT_EQ(fromLeaf.GetTreeNode(), leaf);
    EXPECT_EQ(fromLeaf.GetLocationText(), "/data/sub/a.txt");
    // GetName gives the full location path, not the last component.
    EXPECT_EQ(fromLeaf.GetName(), "/data/sub/a.txt");
    // The root path is found from the leaf and from the root alike; a file made from a path alone
    // has an empty one.
    EXPECT_EQ(fromLeaf.GetTreeRootPath().GetPath(), "/data/");
    CLocalFile fromRoot(root.get());
    EXPECT_EQ(fromRoot.GetTreeRootPath().GetPath(), "/data/");
    CLocalFile bare{CFtpPath("/x/y.txt")};
    EXPECT_EQ(bare.GetTreeRootPath().GetPath(), "");

    // The size is the two 32-bit words of the file information.
    quillon::FileInfo info;
    info.sizeHigh = 1;
    info.sizeLow = 5;
    bare.GetLocation().SetFileInfo(info);
    // sizeHigh 1 and sizeLow 5 combine as 1 * 2^32 + 5 = 4294967301.
    EXPECT_EQ(bare.GetSize(), (uint64_t(1) << 32) + 5);

    // A copy keeps the location and the node, and is not registered.
    CLocalFile copy(fromLeaf);
    EXPECT_EQ(copy.GetTreeNode(), leaf);
    EXPECT_EQ(copy.GetLocationText(), "/data/sub/a.txt");
    // The copy is not registered with the message box, so it gets no bus messages.
    EXPECT_EQ(CMsgBox::Instance().FindListener(&copy), nullptr);

    // Destroy closes and deletes: a version still being written is not kept.
    WriteTextFile(dir.Path() / "kept.txt", "old");
    auto* writing = new CLocalFile(CFtpPath(dir.Str() + "/kept.txt"));
    ASSERT_TRUE(writing->Open(kOpenCreateWrite));
    CByteBuffer block("new");
    ASSERT_TRUE(writing->Write(block));
    // Destroy closes before deleting, so the written "new" replaces "old".
    writing->Destroy();
    EXPECT_EQ(ReadTextFile(dir.Path() / "kept.txt"), "new") << "a close keeps what was written";
    {
        // Destroyed at the scope's end without a close, so its written version should not survive.
        CLocalFile abandoned{CFtpPath(dir.Str() + "/kept.txt")};
        ASSERT_TRUE(abandoned.Open(kOpenCreateWrite));
        ASSERT_TRUE(abandoned.Write(block));
    }
    EXPECT_EQ(Tree(dir.Path()), Lines{"kept.txt"}) << "an unclosed version is dropped";
}

} // namespace
