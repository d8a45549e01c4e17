// Runs from one local folder to another, whose copies are made ahead by a few threads, under the
// limits a real system sets: few descriptors, a small disk, no room for threads, a stop while a
// large file is copied ahead, targets that are not the run's alone. Each ends as the copy of one
// file at a time would.

#include "engine/run/RunState.h"
#include "engine/run/TransferErrors.h"
#include "engine/sources/Mover.h"
#include "support/ChildProcess.h"
#include "support/FileState.h"
#include "support/SmallDisk.h"
#include "tests/engine/local/FileFixtures.h"
#include "tests/engine/run/BackupFixture.h"
#include "tests/engine/run/RunFixtures.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <thread>

namespace {

constexpr int kSkipped = 77;
constexpr int kUnreachable = 78; // the test's folder cannot be reached as the other user
constexpr uid_t kOtherUser = 65534;  // "nobody", whom a test running as root becomes
constexpr uid_t kThirdUser = 65533;

void SetTime(const fs::path& path, time_t seconds, long nanoseconds = 0)
{
    ASSERT_TRUE(SetLastWrite(path, seconds, nanoseconds)) << path;
}

// The descriptors this process has open.
int OpenDescriptors()
{
    int count = 0;
    if (DIR* folder = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(folder))
            count += entry->d_name[0] != '.';
        ::closedir(folder);
        --count; // the listing's own
    }
    return count;
}

class CopyAheadTest : public BackupRunTest {
protected:
    // One run of the copy into bk (made first); action is run at the first line that starts with
    // actAt.
    Lines Run(const std::string& actAt = "", std::function<void()> action = {})
    {
        fs::create_directories(dir.Path() / "bk");
        RunState::CurrentAction = kActionNone;
        CRecordingEngine engine;
        CStatistic binder(&engine);
        CActOnce bus(actAt.empty() ? "\x01" : actAt, std::move(action));
        ManualRun({Copy()})->RunItems();
        return bus.lines;
    }
    // The sources whose puts were reported done, in the order of the report.
    static std::vector<std::string> PutFiles(const Lines& lines)
    {
        static const std::string kDone = "record OK Sys + | file ";
        std::vector<std::string> put;
        for (const std::string& line : lines)
            if (line.rfind(kDone, 0) == 0)
                put.push_back(line.substr(kDone.size()));
        return put;
    }
    // A child's check: prints what failed.
    static bool Check(bool ok, const std::string& what)
    {
        if (!ok)
            std::fprintf(stderr, "child: %s\n", what.c_str());
        return ok;
    }
    // Why a test that runs the copy as another user skips: the run's paths name the test's folder
    // from the root, so every folder above it must let others pass, and a private temporary
    // folder (TMPDIR of mode 0700) does not.
    std::string Unreachable() const
    {
        std::string closed;
        struct stat info {};
        for (fs::path up = dir.Path().parent_path(); up != up.parent_path(); up = up.parent_path())
            if (::stat(up.c_str(), &info) == 0 && (info.st_mode & S_IXOTH) == 0 && info.st_uid != kOtherUser)
                closed = up.string();
        return "the test's folder " + dir.Str() + " cannot be reached as another user" +
               (closed.empty() ? std::string() : ": " + closed + " is closed to others");
    }
    // In a child that runs as root: becomes another user, who owns the test's folder (what root
    // owned in it). FALSE (the test skips) when the folder cannot be reached as that user.
    bool BecomeOtherUser()
    {
        if (::geteuid() != 0)
            return true;
        struct stat info {};
        for (const auto& entry : fs::recursive_directory_iterator(dir.Path()))
            if (::lstat(entry.path().c_str(), &info) != 0
                || (info.st_uid == 0 && ::lchown(entry.path().c_str(), kOtherUser, kOtherUser) != 0))
                return false;
        if (::chown(dir.Path().c_str(), kOtherUser, kOtherUser) != 0)
            return false;
        if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0)
            return false;
        return ::access(dir.Path().c_str(), R_OK | W_OK | X_OK) == 0;
    }
};

// With no thread to be had (a task limit of one for the run's user), every file is copied on the
// run's own thread, and nothing is reported for it.
TEST_F(CopyAheadTest, ARunThatMayStartNoThreadCopiesEveryFile)
{
    const std::vector<std::string> names = MakeSources(40, 10, 300);
    const int code = InChild([&] {
        if (!BecomeOtherUser())
            return kUnreachable;
        if (!SetSoftLimit(RLIMIT_NPROC, 1))
            return kSkipped;
        try {
            std::thread([] {}).join();
            return kSkipped; // the limit does not hold here
        } catch (const std::system_error&) {
        }
        Run();
        bool ok = Check(RunState::ErrorCount == 0, "errors: " + std::to_string(RunState::ErrorCount));
        ok = Check(RunState::ProcessedCount == 40, "processed: " + std::to_string(RunState::ProcessedCount)) && ok;
        for (const std::string& name : names)
            ok = Check(StateOf(Bk(name)) == StateOf(Src(name)), name + " is not a copy") && ok;
        return ok ? 0 : 1;
    });
    if (code == kUnreachable)
        GTEST_SKIP() << Unreachable();
    if (code == kSkipped)
        GTEST_SKIP() << "no task limit can be set for the run's user here";
    EXPECT_EQ(code, 0);
}

// Source folders the run's user may not list are each reported once, in the order of the walk and
// with the system's reason, while the folders are listed on threads; every other file is copied.
TEST_F(CopyAheadTest, FoldersThatCannotBeListedAreReportedInOrderAndTheRestCopied)
{
    const std::vector<std::string> names = MakeSources(80, 10, 300);
    const std::vector<std::string> closed = {"d2", "d5"};
    const int code = InChild([&] {
        if (!BecomeOtherUser())
            return kUnreachable;
        for (const std::string& folder : closed)
            if (::chmod(Src(folder).c_str(), 0) != 0)
                return 2;
        const Lines lines = Run();
        std::vector<std::string> errors;
        for (const std::string& line : lines)
            if (line.rfind("record ERROR", 0) == 0)
                errors.push_back(line);
        bool ok = Check(RunState::ErrorCount == 2, "errors: " + std::to_string(RunState::ErrorCount));
        ok = Check(errors.size() == closed.size(), std::to_string(errors.size()) + " error lines") && ok;
        for (size_t i = 0; i < errors.size() && i < closed.size(); ++i) {
            const std::string text = "Cannot list folder: " + Src(closed[i]).string() + " (Permission denied)";
            ok = Check(errors[i].find(text) != std::string::npos, "line " + errors[i] + " is not " + text) && ok;
        }
        for (const std::string& name : names) {
            const bool unlisted = name.rfind("d2/", 0) == 0 || name.rfind("d5/", 0) == 0;
            if (unlisted)
                ok = Check(!fs::exists(Bk(name)), name + " was copied from a folder that was not listed") && ok;
            else
                ok = Check(StateOf(Bk(name)) == StateOf(Src(name)), name + " is not a copy") && ok;
        }
        return ok ? 0 : 1;
    });
    if (code == kUnreachable)
        GTEST_SKIP() << Unreachable();
    EXPECT_EQ(code, 0);
}

// A target that holds the source's bytes already is given the source's mode and time in place only
// when it is the run's alone; otherwise it is replaced as any other target: a hard link of a file
// outside the backup (an older snapshot), a file of another user in a folder the run may write.
TEST_F(CopyAheadTest, AnIdenticalTargetIsTouchedUpOnlyWhenItIsTheRunsAlone)
{
    const std::vector<std::string> names = MakeSources(6, 10, 300);
    Run();
    ASSERT_EQ(RunState::ProcessedCount, 6);
    for (const std::string& name : names) {
        fs::permissions(Src(name), fs::perms(0644));
        SetTime(Src(name), 1'700'000'000, 42);
    }
    // names[1]: a hard link of a file outside the backup.
    const fs::path outside = dir.Path() / "snapshot" / "f1";
    fs::create_directories(outside.parent_path());
    fs::rename(Bk(names[1]), outside);
    fs::create_hard_link(outside, Bk(names[1]));
    fs::permissions(outside, fs::perms(0400));
    SetTime(outside, 1'500'000'000, 5);
    const FileState outsideBefore = StateOf(outside);
    // names[2]: another user's, where the test runs as root and the run as yet another user.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(Bk(names[2]).c_str(), kThirdUser, kThirdUser), 0);
    }

    const int code = InChild([&] {
        RunState::ResetForRun();
        if (!BecomeOtherUser())
            return kUnreachable;
        const Lines lines = Run();
        bool ok = Check(RunState::ErrorCount == 0, "errors: " + std::to_string(RunState::ErrorCount));
        for (const std::string& line : lines)
            if (line.rfind("record ERROR", 0) == 0)
                Check(false, line);
        for (const std::string& name : names)
            ok = Check(StateOf(Bk(name)) == StateOf(Src(name)), name + " is not a copy") && ok;
        return ok ? 0 : 1;
    });
    if (code == kUnreachable)
        GTEST_SKIP() << Unreachable();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(StateOf(outside), outsideBefore) << "the file outside the backup changed";
    EXPECT_EQ(Leftovers(), Lines{});
}

// Stop while a worker copies a large file ahead: the run ends after the file at hand, and the
// large copy is cut short instead of finished. The files after the stop are not there, and no
// temporary file is left.
TEST_F(CopyAheadTest, AStopCutsTheLargeCopyAheadShort)
{
    std::vector<std::string> names = MakeSources(20, 20, 200);
    constexpr size_t kLarge = 48 * quillon::kCopyChunkBytes;
    WriteTextFile(Src(names[9]), Bytes(kLarge, 99));
    // The listing's order is the run's: the third file put asks for the stop once the large copy
    // is under way.
    const std::vector<std::string> order = PutFiles(Run());
    ASSERT_EQ(RunState::ErrorCount, 0);
    ASSERT_EQ(order.size(), names.size());
    std::error_code ignored;
    fs::remove_all(dir.Path() / "bk", ignored);
    RunState::ResetForRun();
    // Only the large file is written past its first piece, each piece slowly.
    std::atomic<int> largePieces{0};
    quillon::SetWriteFaultForTesting([&](uint64_t offset, size_t) {
        if (offset >= quillon::kCopyChunkBytes) {
            ++largePieces;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return 0;
    });

    const Lines stopped = Run("record OK Sys + | file " + order[2], [&] {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (largePieces.load() == 0 && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        RunState::StopRequested.store(true);
    });
    RunState::StopRequested.store(false);
    EXPECT_GT(largePieces.load(), 0) << "the large file was not copied ahead";
    EXPECT_LT(largePieces.load(), int(kLarge / quillon::kCopyChunkBytes) - 1) << "the large copy went to its end";
    EXPECT_EQ(RunState::LastErrorCode, kErrAbortedByUser);
    const std::vector<std::string> put = PutFiles(stopped);
    ASSERT_EQ(put.size(), 3u);
    const std::set<std::string> done(put.begin(), put.end());
    for (const std::string& name : names) {
        if (done.count(Src(name).string())) {
            EXPECT_EQ(StateOf(Bk(name)), StateOf(Src(name))) << name;
        } else {
            EXPECT_FALSE(fs::exists(Bk(name))) << name << " was not put";
        }
    }
    EXPECT_EQ(Leftovers(), Lines{});
}

// A stop asked for while the run waits for a large copy is heard between the copy's pieces, made
// ahead by a worker or on the run's own thread (a listing of one file is copied there): the copy
// ends where it is, not at its end. The stop is reported as "Aborted by user", the target stays as
// it was (missing, or the old file) and no version is left. Each piece of the large copy takes a
// tenth of a second; the stop comes as its third piece is written, from the thread that writes it.
TEST_F(CopyAheadTest, AStopEndsTheCopyTheRunWaitsForBetweenPieces)
{
    constexpr size_t kPieces = 32;
    const std::string large = "a-large";
    const std::string small = "b-small";
    std::string largeBytes;
    const std::string piece = Bytes(quillon::kCopyChunkBytes, 3);
    for (size_t i = 0; i < kPieces; ++i)
        largeBytes += piece;
    struct Case {
        const char* what;
        bool ahead;    // a second file: the copies are made ahead
        bool replaces; // a target from a run before
    };
    for (const Case& c : {Case{"made ahead, a new target", true, false},
             Case{"made ahead, a target replaced", true, true}, Case{"on the run's thread, a new target", false, false},
             Case{"on the run's thread, a target replaced", false, true}}) {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        fs::remove_all(dir.Path() / "src", ignored);
        fs::remove_all(dir.Path() / "bk", ignored);
        WriteTextFile(Src(large), Bytes(1000, 1));
        if (c.ahead)
            WriteTextFile(Src(small), Bytes(1000, 2));
        if (c.replaces) {
            RunState::ResetForRun();
            Run();
            ASSERT_EQ(RunState::ErrorCount, 0);
        }
        const FileState before = StateOf(Bk(large));
        const FileState smallBefore = StateOf(Bk(small));
        WriteTextFile(Src(large), largeBytes);
        RunState::ResetForRun();
        std::atomic<int> afterStop{0};
        std::atomic<bool> lastPiece{false};
        quillon::SetWriteFaultForTesting([&](uint64_t offset, size_t size) {
            // The small file, and the large one's first piece, go at once.
            if (offset < quillon::kCopyChunkBytes)
                return 0;
            if (offset + size >= kPieces * quillon::kCopyChunkBytes)
                lastPiece.store(true);
            if (RunState::StopRequested.load())
                ++afterStop;
            else if (offset >= 2 * quillon::kCopyChunkBytes)
                RunState::StopRequested.store(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return 0;
        });
        const Lines lines = Run();
        quillon::SetWriteFaultForTesting(nullptr);
        EXPECT_TRUE(RunState::StopRequested.exchange(false)) << "the large copy never reached its third piece";
        EXPECT_FALSE(lastPiece.load()) << "the copy went to its end: " << afterStop.load()
                                       << " pieces were written after the stop";
        EXPECT_EQ(RunState::LastErrorCode, kErrAbortedByUser);
        bool reported = false;
        for (const std::string& line : lines)
            reported = reported
                || (line.rfind("record ERROR", 0) == 0 && line.find("Aborted by user") != std::string::npos);
        EXPECT_TRUE(reported) << "no \"Aborted by user\" line";
        EXPECT_TRUE(PutFiles(lines).empty());
        EXPECT_EQ(StateOf(Bk(large)), before);
        EXPECT_EQ(StateOf(Bk(small)), smallBefore);
        EXPECT_EQ(Leftovers(), Lines{});
    }
}

// A stop during the copy of the first file of a source folder the destination does not have yet:
// the folders the run made for it, and left empty, go again; a folder that holds something, or
// that was there before, stays. A folder made meanwhile by someone else where the run made one is
// not the run's: it stays. Copies made ahead or on the run's thread alike.
TEST_F(CopyAheadTest, AStopBeforeAnyFileLandsLeavesNoEmptyFolderTheRunMade)
{
    constexpr size_t kPieces = 32;
    std::string largeBytes;
    const std::string piece = Bytes(quillon::kCopyChunkBytes, 5);
    for (size_t i = 0; i < kPieces; ++i)
        largeBytes += piece;
    struct Case {
        const char* what;
        bool ahead;       // a second file in the new folder: the copies are made ahead
        bool othersMeanwhile; // the run's new folder taken away during the copy, another made in its place
    };
    for (const Case& c : {Case{"made ahead", true, false}, Case{"on the run's thread", false, false},
             Case{"another folder made meanwhile", false, true}}) {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        fs::remove_all(dir.Path() / "src", ignored);
        fs::remove_all(dir.Path() / "bk", ignored);
        fs::remove_all(dir.Path() / "real", ignored);
        // An earlier backup: bk/data and bk/data/old are there.
        WriteTextFile(Src("old/x.txt"), "x");
        RunState::ResetForRun();
        Run();
        ASSERT_EQ(RunState::ErrorCount, 0);
        fs::create_directories(Bk("old/empty before"));
        if (c.ahead) {
            WriteTextFile(Src("new/sub/a-large"), largeBytes);
            WriteTextFile(Src("new/sub/b-small"), "small");
        } else {
            // A link to a file outside the source is copied on the run's thread.
            WriteTextFile(dir.Path() / "real" / "a-large", largeBytes);
            fs::create_directories(Src("new/sub"));
            fs::create_symlink(dir.Path() / "real" / "a-large", Src("new/sub/a-large"));
        }
        RunState::ResetForRun();
        ino_t othersFolder = 0;
        quillon::SetWriteFaultForTesting([&](uint64_t offset, size_t) {
            if (offset >= 2 * quillon::kCopyChunkBytes && !RunState::StopRequested.load()) {
                if (c.othersMeanwhile) {
                    fs::rename(Bk("new"), Bk("moved"));
                    fs::create_directories(Bk("new"));
                    struct stat info {};
                    ::stat(Bk("new").c_str(), &info);
                    othersFolder = info.st_ino;
                }
                RunState::StopRequested.store(true);
            }
            return 0;
        });
        const Lines lines = Run();
        quillon::SetWriteFaultForTesting(nullptr);
        ASSERT_TRUE(RunState::StopRequested.exchange(false)) << "the large copy never reached its third piece";
        EXPECT_EQ(RunState::LastErrorCode, kErrAbortedByUser);
        EXPECT_TRUE(PutFiles(lines).empty());
        if (c.othersMeanwhile) {
            struct stat info {};
            ASSERT_EQ(::stat(Bk("new").c_str(), &info), 0) << "the folder made meanwhile went";
            EXPECT_EQ(info.st_ino, othersFolder);
            EXPECT_EQ(Tree(dir.Path() / "bk"),
                (Lines{"data", "data/moved", "data/moved/sub", "data/new", "data/old", "data/old/empty before",
                    "data/old/x.txt"}));
        } else {
            EXPECT_EQ(Tree(dir.Path() / "bk"), (Lines{"data", "data/old", "data/old/empty before", "data/old/x.txt"}));
        }
        EXPECT_EQ(Leftovers(), Lines{});
    }
}

// Many new files under a low limit on open descriptors, from the start or cut down in the middle
// of the run: every file is copied, and no "Too many open files" is reported.
TEST_F(CopyAheadTest, AFewDescriptorsAreEnoughForEveryFile)
{
    const std::vector<std::string> names = MakeSources(1500, 300, 40);
    struct Case {
        const char* what;
        bool fromTheStart;
    };
    for (const Case& c : {Case{"a limit of 64 from the start", true}, Case{"the limit cut down after the first file", false}}) {
        SCOPED_TRACE(c.what);
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizers' checks open descriptors of their own, and fail when none is left.
        if (!c.fromTheStart)
            continue;
#endif
        std::error_code ignored;
        fs::remove_all(dir.Path() / "bk", ignored);
        const int code = InChild([&] {
            RunState::ResetForRun();
            const int open = OpenDescriptors();
            if (c.fromTheStart && !SetSoftLimit(RLIMIT_NOFILE, 64))
                return kSkipped;
            // Cut once a file is put: the workers are at work by then.
            Run("record OK Sys + | file " + (dir.Path() / "src" / "data" / "d").string(), [&] {
                if (!c.fromTheStart)
                    SetSoftLimit(RLIMIT_NOFILE, rlim_t(open + 16));
            });
            bool ok = Check(RunState::ErrorCount == 0, "errors: " + std::to_string(RunState::ErrorCount));
            ok = Check(RunState::ProcessedCount == 1500, "processed: " + std::to_string(RunState::ProcessedCount))
                && ok;
            for (const std::string& name : names)
                if (!Check(StateOf(Bk(name)) == StateOf(Src(name)), name + " is not a copy"))
                    return 1;
            return ok ? 0 : 1;
        });
        if (code == kSkipped)
            GTEST_SKIP() << "the descriptor limit cannot be set";
        EXPECT_EQ(code, 0);
        EXPECT_EQ(Leftovers(), Lines{});
    }
}

// A re-run that fills a small disk: the files replaced are those one at a time would replace, the
// first ones in list order until one does not fit, and each error is a full disk's.
TEST_F(CopyAheadTest, AFullDiskKeepsTheRoomForTheFileAtHand)
{
    SmallDisk disk(dir.Path() / "bk", 12 << 20);
    if (!disk.IsMounted())
        GTEST_SKIP() << "no small disk: " << disk.GetError();
    constexpr size_t kOld = 32 << 10;
    constexpr size_t kNew = 64 << 10;
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) {
        names.push_back("d" + std::to_string(i / 60) + "/f" + std::to_string(i));
        WriteTextFile(Src(names.back()), Bytes(kOld, unsigned(i)));
    }
    Run();
    ASSERT_EQ(RunState::ErrorCount, 0);
    ASSERT_EQ(RunState::ProcessedCount, 300);
    std::map<std::string, FileState> before;
    for (size_t i = 0; i < names.size(); ++i) {
        WriteTextFile(Src(names[i]), Bytes(kNew, unsigned(i + 1000)));
        before[names[i]] = StateOf(Bk(names[i]));
    }

    RunState::ResetForRun();
    const Lines lines = Run();
    const std::vector<std::string> put = PutFiles(lines);
    const std::set<std::string> done(put.begin(), put.end());
    struct statvfs room {};
    ASSERT_EQ(::statvfs(disk.Path().c_str(), &room), 0);
    const uint64_t free = uint64_t(room.f_bavail) * room.f_frsize;
    EXPECT_LT(free, kNew) << "the disk had room for one more file: " << put.size() << " replaced";
    EXPECT_GT(put.size(), 0u);
    EXPECT_GT(RunState::ErrorCount, 0);
    for (const std::string& line : lines) {
        // Besides the full disk's: the line of the error limit, when the run got that far.
        if (line.rfind("record ERROR", 0) == 0 && line.find("Aborted") == std::string::npos
            && line.find("Too mach errors") == std::string::npos) {
            EXPECT_NE(line.find("No space left on device"), std::string::npos) << line;
        }
    }
    for (const std::string& name : names) {
        if (done.count(Src(name).string())) {
            EXPECT_EQ(StateOf(Bk(name)), StateOf(Src(name))) << name;
        } else {
            EXPECT_EQ(StateOf(Bk(name)), before[name]) << name << " was not replaced";
        }
    }
    EXPECT_EQ(Leftovers(), Lines{});
}

} // namespace

// An unchanged run over a backup whose workers are slower than the run's thread (each source is
// opened after a pause): the run's thread sleeps once for a run of files, not once for each.
TEST_F(CopyAheadTest, TheRunsThreadSleepsRarelyInAnUnchangedRun)
{
    constexpr int kFiles = 600;
    const std::vector<std::string> names = MakeSources(kFiles, 100, 4096);
    ASSERT_EQ(PutFiles(Run()).size(), names.size());
    ASSERT_EQ(RunState::ErrorCount, 0);
    RunState::ResetForRun();
    const std::thread::id runs = std::this_thread::get_id();
    quillon::SetReadOpenFaultForTesting([runs](const std::string&) {
        if (std::this_thread::get_id() != runs)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 0;
    });
    rusage before {};
    ::getrusage(RUSAGE_THREAD, &before);
    const std::vector<std::string> put = PutFiles(Run());
    rusage after {};
    ::getrusage(RUSAGE_THREAD, &after);
    quillon::SetReadOpenFaultForTesting({});
    EXPECT_EQ(RunState::ErrorCount, 0);
    EXPECT_EQ(put.size(), names.size());
    EXPECT_LT(after.ru_nvcsw - before.ru_nvcsw, long(kFiles / 4)) << "times the run's thread slept";
}
