#include "platform/files/FileDescriptor.h"
#include "platform/versions/ReplacementFile.h"
#include "platform/versions/VersionJournal.h"
#include "support/FuseDisk.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace quillon;

namespace {

using Names = std::vector<std::string>;

// The user extended attributes of a file (names only), sorted.
Names UserAttributes(const fs::path& path)
{
    char list[4096];
    const ssize_t size = ::llistxattr(path.c_str(), list, sizeof list);
    Names names;
    for (ssize_t at = 0; at < size; at += ssize_t(std::strlen(list + at)) + 1) {
        const std::string name = list + at;
        if (name.rfind("user.", 0) == 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Gives to the user extended attributes from, as a copy that keeps them (cp -a) would.
void CopyUserAttributes(const fs::path& from, const fs::path& to)
{
    for (const std::string& name : UserAttributes(from)) {
        char value[4096];
        const ssize_t size = ::getxattr(from.c_str(), name.c_str(), value, sizeof value);
        ASSERT_GE(size, 0) << name;
        ASSERT_EQ(::setxattr(to.c_str(), name.c_str(), value, size_t(size), 0), 0) << name;
    }
}

// A child process that replaces target with "new" and stops, for good, at the point where the
// version is complete, named beside the target and about to be renamed over it (where a run that
// is killed leaves it). The name of the version, empty when the child made none.
struct StoppedWriter {
    pid_t pid = -1;
    std::string version;
};
StoppedWriter StartWriterStoppedBeforeRename(const fs::path& target)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return {};
    const pid_t child = ::fork();
    if (child < 0)
        return {};
    if (child == 0) {
        ::close(ready[0]);
        SetBeforeRenameHookForTesting([&](const std::string&, const std::string& temporary) {
            if (!WriteAll(ready[1], fs::path(temporary).filename().string() + "\n"))
                _exit(2);
            for (;;)
                ::pause();
            return false;
        });
        CReplacementFile version;
        std::string reason;
        if (version.Open(target.string(), reason) && version.Write("new", 3, reason))
            version.Commit(reason);
        WriteAll(ready[1], "\n");
        _exit(2);
    }
    ::close(ready[1]);
    StoppedWriter writer;
    writer.pid = child;
    char c = 0;
    while (::read(ready[0], &c, 1) == 1 && c != '\n')
        writer.version += c;
    ::close(ready[0]);
    return writer;
}

void Kill(pid_t child)
{
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
}

// Versions recorded in a journal of the test's own and, where the file system would store one,
// without their mark, as on the disks that store none; all put back at the end.
struct UnmarkedVersions {
    explicit UnmarkedVersions(const fs::path& journal)
    {
        UseVersionJournal(journal.string());
        SetVersionMarksForTesting(false);
    }
    ~UnmarkedVersions()
    {
        SetVersionMarksForTesting(true);
        SetUnnamedFilesForTesting(true);
        UseVersionJournal(std::string());
    }
    UnmarkedVersions(const UnmarkedVersions&) = delete;
    UnmarkedVersions& operator=(const UnmarkedVersions&) = delete;
};

// A child process that makes a version of target with its name, writes to it and is killed
// there, as a run killed in the middle of a file. The version's name, empty when it made none.
std::string LeaveKilledVersion(const fs::path& target)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return std::string();
    const pid_t child = ::fork();
    if (child < 0)
        return std::string();
    if (child == 0) {
        ::close(ready[0]);
        SetUnnamedFilesForTesting(false);
        CReplacementFile version;
        std::string reason;
        if (version.Open(target.string(), reason) && version.Write("part", 4, reason))
            WriteAll(ready[1], fs::path(version.GetTemporaryPath()).filename().string() + "\n");
        ::kill(::getpid(), SIGKILL);
    }
    ::close(ready[1]);
    std::string name;
    char c = 0;
    while (::read(ready[0], &c, 1) == 1 && c != '\n')
        name += c;
    ::close(ready[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return name;
}

// The clean-up of a run that enters the folder, naming it as given (its own path when nothing is).
void CleanUp(const fs::path& folder, const std::string& named = std::string())
{
    const CUniqueFd held(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(held.IsOpen()) << folder;
    RemoveLeftoverVersions(held.Get(), named.empty() ? folder.string() : named);
}

Names Sorted(Names names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// How many records of versions in the folder the journal holds for a later run (those of writers
// that are gone or gave them up), each left as it was.
size_t RecordsLeftIn(const fs::path& folder)
{
    const std::vector<CVersionJournal::Leftover> left = ProcessVersionJournal().TakeLeftovers(folder.string());
    for (const CVersionJournal::Leftover& leftover : left)
        ProcessVersionJournal().Settle(leftover.record, false);
    return left.size();
}

// The names in the folder that are shaped as versions are (".<name>.tmp-" and six characters).
Names VersionsIn(const fs::path& folder)
{
    Names versions;
    for (const std::string& name : FolderEntries(folder)) {
        if (name.size() > 11 && name.front() == '.' && name.compare(name.size() - 11, 5, ".tmp-") == 0)
            versions.push_back(name);
    }
    return versions;
}

// A version another process is putting in place stays while that process lives, and goes once it
// is killed. Whatever has no proof of being such a version stays, whatever its name: a complete
// file of nobody's, names close to a version's, links, folders, and a copy of the killed run's
// version that took its extended attributes with it.
TEST(LeftoverVersionsTest, OnlyVersionsALiveRunWroteAndNobodyHoldsAreRemoved)
{
    TempDir dir;
    WriteTextFile(dir.Path() / "file", "old");
    const StoppedWriter writer = StartWriterStoppedBeforeRename(dir.Path() / "file");
    ASSERT_GT(writer.pid, 0);
    ASSERT_FALSE(writer.version.empty()) << "the child made no version";
    EXPECT_EQ(writer.version.rfind(".file.tmp-", 0), 0u) << writer.version;

    for (const char* name : {".file.tmp-Qw12Er", ".file.tmp-abcde", "file.tmp-ABCDEF", ".file.tmp-ABCDE!"})
        WriteTextFile(dir.Path() / name, "complete");
    fs::create_symlink(dir.Path() / "file", dir.Path() / ".l.tmp-ABCDEF");
    fs::create_directory(dir.Path() / ".d.tmp-ABCDEF");
    const Names others = {".d.tmp-ABCDEF", ".file.tmp-ABCDE!", ".file.tmp-Qw12Er", ".file.tmp-abcde", ".l.tmp-ABCDEF",
        "file", "file.tmp-ABCDEF"};
    const CUniqueFd folder(::open(dir.Path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder.IsOpen());

    RemoveLeftoverVersions(folder.Get());
    Names expected = others;
    expected.push_back(writer.version);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderEntries(dir.Path()), expected) << "a version a live run holds, or a file nobody proved one, went";

    Kill(writer.pid);
    // A copy of the killed run's version, made with its attributes by another program.
    ASSERT_TRUE(fs::exists(dir.Path() / writer.version));
    WriteTextFile(dir.Path() / ".file.tmp-Copy12", "new");
    CopyUserAttributes(dir.Path() / writer.version, dir.Path() / ".file.tmp-Copy12");
    RemoveLeftoverVersions(folder.Get());
    expected = others;
    expected.push_back(".file.tmp-Copy12");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderEntries(dir.Path()), expected) << "the killed writer's version goes, and only it";
    EXPECT_EQ(ReadTextFile(dir.Path() / "file"), "old");
    EXPECT_EQ(ReadTextFile(dir.Path() / ".file.tmp-Qw12Er"), "complete");
}

// A file put in place carries nothing that marks it a version, whichever way its version was
// made, even when its own name looks like a version's: a clean-up right after leaves it.
TEST(LeftoverVersionsTest, APlacedFileIsNeverTakenForALeftover)
{
    TempDir dir;
    const fs::path source = dir.Path() / "source";
    WriteTextFile(source, "source bytes");
    const CUniqueFd folder(::open(dir.Path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder.IsOpen());
    struct Way {
        const char* what;
        bool existed;
        std::function<bool(CReplacementFile&, const fs::path&, std::string&)> open;
    };
    const std::vector<Way> ways = {
        {"Open, a new file", false,
            [](CReplacementFile& file, const fs::path& target, std::string& reason) {
                return file.Open(target.string(), reason);
            }},
        {"Open, a replacement", true,
            [](CReplacementFile& file, const fs::path& target, std::string& reason) {
                return file.Open(target.string(), reason);
            }},
        {"Open in a held folder, a replacement", true,
            [&](CReplacementFile& file, const fs::path& target, std::string& reason) {
                return file.Open(target.string(), reason, folder.Get());
            }},
        {"OpenForNewFile", false,
            [&](CReplacementFile& file, const fs::path& target, std::string& reason) {
                return file.OpenForNewFile(target.string(), reason, folder.Get());
            }},
        {"OpenUnnamed, a new file", false,
            [&](CReplacementFile& file, const fs::path& target, std::string& reason) {
                bool unsupported = false;
                return file.OpenUnnamed(folder.Get(), target.string(), false, unsupported, reason);
            }},
        {"OpenUnnamed, a replacement", true,
            [&](CReplacementFile& file, const fs::path& target, std::string& reason) {
                bool unsupported = false;
                return file.OpenUnnamed(folder.Get(), target.string(), true, unsupported, reason);
            }},
    };
    int n = 0;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        const fs::path target = dir.Path() / (".placed" + std::to_string(n++) + ".tmp-ABCDEF");
        if (way.existed)
            WriteTextFile(target, "older bytes");
        CReplacementFile file;
        std::string reason;
        ASSERT_TRUE(way.open(file, target, reason)) << reason;
        ASSERT_TRUE(file.Write("new bytes", 9, reason)) << reason;
        ASSERT_TRUE(file.Commit(reason)) << reason;
        EXPECT_EQ(UserAttributes(target), Names{});
        RemoveLeftoverVersions(folder.Get());
        ASSERT_TRUE(fs::exists(target)) << "the clean-up took the file just placed";
        EXPECT_EQ(ReadTextFile(target), "new bytes");
    }
    EXPECT_EQ(FolderEntries(dir.Path()).size(), ways.size() + 1);
}

// A FAT file system (through FUSE, from an image file) stores no extended attributes: the version a
// killed run left there goes by its record, and a file of the user's with a version's name stays.
TEST(LeftoverVersionsTest, WhereNoMarkCanBeStoredTheRecordedVersionGoesAndTheUsersFileStays)
{
    TempDir dir;
    UseVersionJournal((dir.Path() / "Versions.journal").string());
    const fs::path image = dir.Path() / "fat.img";
    const fs::path disk = dir.Path() / "disk";
    fs::create_directories(disk);
    const std::string make = "truncate -s 8M '" + image.string() + "' && mkfs.vfat '" + image.string()
        + "' >/dev/null 2>&1 && fusefat -o rw+ '" + image.string() + "' '" + disk.string() + "' >/dev/null 2>&1";
    if (::access("/dev/fuse", R_OK | W_OK) != 0 || std::system(make.c_str()) != 0)
        GTEST_SKIP() << "no FAT file system through FUSE here (fusefat, mkfs.vfat and /dev/fuse are needed)";
    struct Unmount {
        fs::path disk;
        ~Unmount() { std::system(("fusermount -u '" + disk.string() + "' >/dev/null 2>&1").c_str()); }
    } unmount{disk};

    WriteTextFile(disk / "file", "old");
    WriteTextFile(disk / ".mine.tmp-saved1", "the user's");
    // Killed while it writes: on FAT the version has its name from the start.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        CReplacementFile version;
        std::string reason;
        if (version.Open((disk / "file").string(), reason) && version.Write("new", 3, reason))
            WriteAll(ready[1], "+");
        ::kill(::getpid(), SIGKILL);
    }
    ::close(ready[1]);
    char c = 0;
    const bool written = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(written) << "the child made no version";
    const Names before = FolderEntries(disk);
    ASSERT_EQ(before.size(), 3u) << ::testing::PrintToString(before);

    CleanUp(disk);
    EXPECT_EQ(FolderEntries(disk), (Names{".mine.tmp-saved1", "file"}));
    EXPECT_EQ(ReadTextFile(disk / ".mine.tmp-saved1"), "the user's");
    EXPECT_EQ(ReadTextFile(disk / "file"), "old");
    UseVersionJournal(std::string());
}

// Where no mark can be stored on a version, its record is the proof: the version a killed writer
// left goes, and everything else named like one stays: the version of a writer still at work
// (until it is killed too), the user's own file, another file put at a recorded version's name
// since, and a recorded version in another folder, which that folder's clean-up takes.
TEST(LeftoverVersionsTest, WithoutAMarkOnlyARecordedVersionNobodyHoldsIsRemoved)
{
    TempDir dir;
    const UnmarkedVersions unmarked(dir.Path() / "Versions.journal");
    const fs::path backup = dir.Path() / "backup";
    const fs::path elsewhere = dir.Path() / "elsewhere";
    for (const char* name : {"file", "other", "renamed"})
        WriteTextFile(backup / name, "old");
    WriteTextFile(elsewhere / "file", "old");
    WriteTextFile(backup / ".x.tmp-abcdef", "the user's");

    const std::string killed = LeaveKilledVersion(backup / "file");
    const std::string replaced = LeaveKilledVersion(backup / "renamed");
    const std::string away = LeaveKilledVersion(elsewhere / "file");
    ASSERT_FALSE(killed.empty() || replaced.empty() || away.empty()) << "a child made no version";
    // Made before the version's name is taken from it, so that it cannot get the version's number.
    WriteTextFile(backup / "another", "not a version");
    fs::rename(backup / "another", backup / replaced);
    // Without a name until it is put in place, named there, and stopped at that point.
    const StoppedWriter live = StartWriterStoppedBeforeRename(backup / "other");
    ASSERT_GT(live.pid, 0);
    ASSERT_FALSE(live.version.empty()) << "the child made no version";

    CleanUp(backup);
    Names expected = Sorted({".x.tmp-abcdef", "file", "other", "renamed", replaced, live.version});
    EXPECT_EQ(FolderEntries(backup), expected) << "only " << killed << " was to go";
    EXPECT_EQ(FolderEntries(elsewhere), Sorted({away, "file"}));

    Kill(live.pid);
    CleanUp(backup);
    expected.erase(std::find(expected.begin(), expected.end(), live.version));
    EXPECT_EQ(FolderEntries(backup), expected) << "the killed writer's version stayed";
    EXPECT_EQ(ReadTextFile(backup / replaced), "not a version");
    EXPECT_EQ(ReadTextFile(backup / ".x.tmp-abcdef"), "the user's");
    EXPECT_EQ(ReadTextFile(backup / "file"), "old");
    EXPECT_EQ(ReadTextFile(backup / "other"), "old");

    CleanUp(elsewhere, elsewhere.string() + "/");
    EXPECT_EQ(FolderEntries(elsewhere), Names{"file"});
}

// A stick pulled (its FUSE process ended) or an SFTP share lost (its server killed) while a version
// is written there: the removal of the version fails with the disk, so its record stays, and once
// the disk is back the clean-up removes that version and nothing else. After the remount the
// version has another number (exFAT through FUSE and sshfs number files as they are looked up, and
// keep nothing else that would tell the file again): the record's path is what names it there.
TEST(LeftoverVersionsTest, AVersionOnAPulledDiskGoesOnceTheDiskIsBack)
{
    TempDir dir;
    const UnmarkedVersions unmarked(dir.Path() / "Versions.journal");
    OnEachFuseDisk({FuseDisk::Kind::kExfat, FuseDisk::Kind::kSftp}, [](FuseDisk& disk) {
        const fs::path folder = disk.Path() / "data";
        WriteTextFile(folder / "f0310.dat", "old");
        // Looked up before the version is made, so that the version's number is a later one.
        ASSERT_EQ(FolderEntries(folder), Names{"f0310.dat"});
        std::string version;
        struct stat made {};
        {
            CReplacementFile file;
            std::string reason;
            ASSERT_TRUE(file.Open((folder / "f0310.dat").string(), reason)) << reason;
            const std::string piece(1 << 20, 'x');
            ASSERT_TRUE(file.Write(piece.data(), piece.size(), reason)) << reason;
            version = fs::path(file.GetTemporaryPath()).filename().string();
            ASSERT_FALSE(version.empty()) << "the version has no name on this disk";
            ASSERT_EQ(::stat((folder / version).c_str(), &made), 0);
            ASSERT_TRUE(disk.Pull());
            EXPECT_FALSE(file.Write(piece.data(), piece.size(), reason) && file.Commit(reason))
                << "the pulled disk took the version";
        }
        ASSERT_TRUE(disk.Remount()) << disk.GetError();
        // Looked up first this time.
        struct stat back {};
        ASSERT_EQ(::stat((folder / version).c_str(), &back), 0) << "the version was not left on the disk";
        WriteTextFile(folder / ".x.tmp-abcdef", "the user's");
        ASSERT_EQ(FolderEntries(folder), Sorted({".x.tmp-abcdef", "f0310.dat", version}));
        std::printf("%s: the version was number %llu, and is %llu after the remount\n", FuseDisk::Name(disk.GetKind()),
            static_cast<unsigned long long>(made.st_ino), static_cast<unsigned long long>(back.st_ino));

        CleanUp(folder);
        EXPECT_EQ(FolderEntries(folder), (Names{".x.tmp-abcdef", "f0310.dat"}));
        EXPECT_EQ(ReadTextFile(folder / "f0310.dat"), "old");
        EXPECT_EQ(ReadTextFile(folder / ".x.tmp-abcdef"), "the user's");
    });
}

// A recorded version that is not found is proof that it is gone only on the disk it was made on:
// with the stick unplugged (or the share lost) the clean-up finds the folder beneath the mount
// point, and the record stays until the disk is back and the version goes. A version the user
// removed takes its record with it once a clean-up finds it gone, so that a file the user gives
// its name later stays.
TEST(LeftoverVersionsTest, ARecordGoesWithoutItsVersionOnlyOnTheDiskItWasMadeOn)
{
    TempDir dir;
    const UnmarkedVersions unmarked(dir.Path() / "Versions.journal");
    OnEachFuseDisk({FuseDisk::Kind::kExfat, FuseDisk::Kind::kSftp}, [](FuseDisk& disk) {
        const fs::path root = disk.Path();
        WriteTextFile(root / "file", "old");
        const std::string left = LeaveKilledVersion(root / "file");
        ASSERT_FALSE(left.empty()) << "the child made no version";
        ASSERT_TRUE(disk.Unplug());
        CleanUp(root);
        ASSERT_TRUE(disk.Remount()) << disk.GetError();
        ASSERT_EQ(FolderEntries(root), Sorted({"file", left}));
        CleanUp(root);
        EXPECT_EQ(FolderEntries(root), Names{"file"}) << "the version stayed once its disk was back";

        const std::string removed = LeaveKilledVersion(root / "file");
        ASSERT_FALSE(removed.empty()) << "the child made no version";
        fs::remove(root / removed);
        CleanUp(root);
        WriteTextFile(root / removed, "the user's");
        CleanUp(root);
        EXPECT_EQ(FolderEntries(root), Sorted({"file", removed}));
        EXPECT_EQ(ReadTextFile(root / "file"), "old");
    });
}

// Two programs (Parvelle and Korvath) record their versions in one journal at once, each into a
// folder of its own, and are killed with a few versions still open: every file they put is whole,
// and the clean-up of each folder removes exactly the versions its program left.
TEST(LeftoverVersionsTest, TwoProgramsRecordInOneJournalAtOnce)
{
    TempDir dir;
    const UnmarkedVersions unmarked(dir.Path() / "Versions.journal");
    constexpr int kPut = 400;
    constexpr int kLeft = 3;
    auto start = [](const fs::path& folder) {
        fs::create_directories(folder);
        const pid_t child = ::fork();
        if (child != 0)
            return child;
        SetUnnamedFilesForTesting(false);
        std::string reason;
        for (int i = 0; i < kPut; ++i) {
            CReplacementFile file;
            const std::string bytes = "file " + std::to_string(i);
            if (!file.Open((folder / ("f" + std::to_string(i))).string(), reason)
                || !file.Write(bytes.data(), bytes.size(), reason) || !file.Commit(reason))
                ::_exit(2);
        }
        std::vector<std::unique_ptr<CReplacementFile>> open;
        for (int i = 0; i < kLeft; ++i) {
            open.push_back(std::make_unique<CReplacementFile>());
            if (!open.back()->Open((folder / ("left" + std::to_string(i))).string(), reason)
                || !open.back()->Write("part", 4, reason))
                ::_exit(2);
        }
        ::kill(::getpid(), SIGKILL);
        ::_exit(3);
    };
    const fs::path folders[] = {dir.Path() / "parvelle", dir.Path() / "korvath"};
    const pid_t children[] = {start(folders[0]), start(folders[1])};
    for (const pid_t child : children) {
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "a program failed before it was killed";
    }
    Names put;
    for (int i = 0; i < kPut; ++i)
        put.push_back("f" + std::to_string(i));
    std::sort(put.begin(), put.end());
    for (const fs::path& folder : folders) {
        SCOPED_TRACE(folder.filename().string());
        ASSERT_EQ(FolderEntries(folder).size(), size_t(kPut + kLeft));
        CleanUp(folder);
        EXPECT_EQ(FolderEntries(folder), put);
        for (int i = 0; i < kPut; i += 37)
            EXPECT_EQ(ReadTextFile(folder / ("f" + std::to_string(i))), "file " + std::to_string(i));
    }
}

// The threads of one run (copies made ahead) record their versions while the folder is cleaned up
// beside them: nothing a thread still writes, nor anything it put in place, is taken, and what the
// threads gave up is gone.
TEST(LeftoverVersionsTest, ThreadsOfOneRunRecordWhileTheirFolderIsCleanedUp)
{
    TempDir dir;
    const UnmarkedVersions unmarked(dir.Path() / "Versions.journal");
    SetUnnamedFilesForTesting(false);
    const fs::path folder = dir.Path() / "backup";
    fs::create_directories(folder);
    const CUniqueFd held(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(held.IsOpen());
    constexpr int kThreads = 4;
    constexpr int kFiles = 150;
    std::atomic<int> working{kThreads};
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kFiles; ++i) {
                const std::string name = "t" + std::to_string(t) + "-" + std::to_string(i);
                CReplacementFile file;
                std::string reason;
                if (!file.Open((folder / name).string(), reason) || !file.Write(name.data(), name.size(), reason)
                    || (i % 3 != 0 && !file.Commit(reason)))
                    ++failed;
            }
            --working;
        });
    }
    int rounds = 0;
    while (working.load() > 0 || rounds == 0) {
        RemoveLeftoverVersions(held.Get(), folder.string());
        ++rounds;
    }
    for (std::thread& thread : threads)
        thread.join();
    RemoveLeftoverVersions(held.Get(), folder.string());
    EXPECT_EQ(failed.load(), 0) << "a version was taken from a thread still writing it";
    Names put;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kFiles; ++i) {
            if (i % 3 != 0)
                put.push_back("t" + std::to_string(t) + "-" + std::to_string(i));
        }
    }
    EXPECT_EQ(FolderEntries(folder), Sorted(put)) << rounds << " clean-ups";
    for (const std::string& name : put)
        EXPECT_EQ(ReadTextFile(folder / name), name);
}

// A share lost while a version is made there with its name (the connection cut at its exclusive
// create): the create fails, and says nothing of whether the server made the file. The version's
// record stays; once the share is back, the clean-up removes the file the server made, or finds
// the name free, and the record goes either way. The user's file named like a version stays.
TEST(LeftoverVersionsTest, AVersionWhoseCreateFailedWithTheShareGoesOnceTheShareIsBack)
{
    TempDir dir;
    const UnmarkedVersions unmarked(dir.Path() / "Versions.journal");
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "the file made, the answer lost" : "the request lost");
        FuseDisk disk(FuseDisk::Kind::kSftp, FuseDisk::Server::kCutting);
        if (!disk.IsMounted())
            GTEST_SKIP() << disk.GetError();
        const fs::path folder = disk.Path() / "d12";
        WriteTextFile(folder / "f006.bin", "old");
        ASSERT_EQ(FolderEntries(folder), Names{"f006.bin"});
        ASSERT_TRUE(disk.CutAtNextCreate(answered)) << disk.GetError();
        {
            CReplacementFile file;
            std::string reason;
            EXPECT_FALSE(file.Open((folder / "f006.bin").string(), reason)) << "the create went through";
            std::printf("the create failed: %s\n", reason.c_str());
        }
        ASSERT_TRUE(disk.Remount()) << disk.GetError();
        ASSERT_EQ(VersionsIn(folder).size(), answered ? 1u : 0u) << ::testing::PrintToString(FolderEntries(folder));
        WriteTextFile(folder / ".x.tmp-abcdef", "the user's");

        CleanUp(folder);
        EXPECT_EQ(FolderEntries(folder), (Names{".x.tmp-abcdef", "f006.bin"}));
        EXPECT_EQ(ReadTextFile(folder / "f006.bin"), "old");
        EXPECT_EQ(ReadTextFile(folder / ".x.tmp-abcdef"), "the user's");
        EXPECT_EQ(RecordsLeftIn(folder), 0u) << "the record outlived the proof that its version is gone";
    }
}

// On a share with hard links but no rename that never replaces (an SFTP server with its hard-link
// extension), a new file is linked to its name and its version's name is removed. Where that
// removal fails (an I/O error injected there, as a dropped connection gives), the file is in place
// all the same, and the version's name keeps its record: the next clean-up removes that name and
// leaves the file.
TEST(LeftoverVersionsTest, AVersionsNameLeftBesideItsPlacedFileGoesAtTheNextCleanUp)
{
    if (std::system("strace -V >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no strace here";
    TempDir dir;
    const UnmarkedVersions unmarked(dir.Path() / "Versions.journal");
    FuseDisk disk(FuseDisk::Kind::kSftp, FuseDisk::Server::kHardLinks);
    if (!disk.IsMounted())
        GTEST_SKIP() << disk.GetError();
    const fs::path folder = disk.Path() / "data";
    fs::create_directories(folder);

    // The child puts the file once strace follows it, its first unlinkat failed with EIO.
    int go[2];
    int done[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(go[1]);
        ::close(done[0]);
        char c = 0;
        if (::read(go[0], &c, 1) != 1)
            _exit(2);
        CReplacementFile file;
        std::string reason;
        const bool put = file.OpenForNewFile((folder / "f.txt").string(), reason) && file.Write("new bytes", 9, reason)
            && file.Commit(reason);
        WriteAll(done[1], put ? std::string("+") : "-" + reason);
        _exit(0);
    }
    ::close(go[0]);
    ::close(done[1]);
    // strace ends with the child.
    const std::string attach = "strace -qq -o /dev/null -e trace=unlinkat -e inject=unlinkat:error=EIO:when=1 -p "
        + std::to_string(child) + " &";
    ASSERT_EQ(std::system(attach.c_str()), 0);
    // Followed once the child's status names a tracer.
    bool followed = false;
    for (int wait = 0; wait < 3000 && !followed; ++wait) {
        const std::string status = ReadTextFile("/proc/" + std::to_string(child) + "/status");
        const size_t at = status.find("TracerPid:");
        followed = at != std::string::npos && std::atoi(status.c_str() + at + 10) != 0;
        if (!followed)
            ::usleep(10'000);
    }
    if (!followed) {
        Kill(child);
        GTEST_SKIP() << "strace cannot follow a process here";
    }
    ASSERT_EQ(::write(go[1], "+", 1), 1);
    ::close(go[1]);
    std::string outcome;
    char c = 0;
    while (::read(done[0], &c, 1) == 1)
        outcome += c;
    ::close(done[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(outcome, "+") << "the file was not put";
    const Names versions = VersionsIn(folder);
    ASSERT_EQ(FolderEntries(folder).size(), 2u) << "the version's name was removed after all: nothing was injected";
    ASSERT_EQ(versions.size(), 1u) << ::testing::PrintToString(FolderEntries(folder));
    EXPECT_EQ(ReadTextFile(folder / versions[0]), "new bytes") << "not a second name of the file put";

    CleanUp(folder);
    EXPECT_EQ(FolderEntries(folder), Names{"f.txt"}) << "the version's name stayed";
    EXPECT_EQ(ReadTextFile(folder / "f.txt"), "new bytes");
}

// Two sticks of the same make and label (exFAT images with different serials) plugged in turn into
// one port (one loop device, one mount point), and two shares mounted in turn at one folder, show
// the same device number. The version a killed run left on the first stays recorded while the
// second is in (a run into it settles nothing of the first's), and goes once the first is back.
TEST(LeftoverVersionsTest, AVersionLeftOnOneDiskGoesWhenThatDiskIsBackNotWhenAnotherTakesItsPlace)
{
    TempDir dir;
    const UnmarkedVersions unmarked(dir.Path() / "Versions.journal");
    OnEachFuseDisk({FuseDisk::Kind::kExfat, FuseDisk::Kind::kSftp}, [](FuseDisk& disk) {
        const fs::path root = disk.Path();
        WriteTextFile(root / "file", "the first's");
        const std::string left = LeaveKilledVersion(root / "file");
        ASSERT_FALSE(left.empty()) << "the child made no version";
        struct stat first {};
        ASSERT_EQ(::stat(root.c_str(), &first), 0);

        ASSERT_TRUE(disk.PlugIn(1)) << disk.GetError();
        struct stat second {};
        ASSERT_EQ(::stat(root.c_str(), &second), 0);
        std::printf("%s: device %llu for the first, %llu for the second\n", FuseDisk::Name(disk.GetKind()),
            static_cast<unsigned long long>(first.st_dev), static_cast<unsigned long long>(second.st_dev));
        ASSERT_EQ(FolderEntries(root), Names{}) << "the second disk is not another";
        WriteTextFile(root / "file", "the second's");
        CleanUp(root);
        EXPECT_EQ(FolderEntries(root), Names{"file"});

        ASSERT_TRUE(disk.PlugIn(0)) << disk.GetError();
        ASSERT_EQ(FolderEntries(root), Sorted({"file", left}));
        CleanUp(root);
        EXPECT_EQ(FolderEntries(root), Names{"file"}) << "the first's version stayed once it was back";
        EXPECT_EQ(ReadTextFile(root / "file"), "the first's");
    });
}

// Where the disk keeps its files' numbers but stores no mark (ext4, marks off), a number freed is
// handed to the next file made: a file the user puts at a leftover's name after removing the
// leftover gets the leftover's number, and stays.
TEST(LeftoverVersionsTest, AUsersFileThatGotALeftoversNumberStays)
{
    TempDir dir;
    const UnmarkedVersions unmarked(dir.Path() / "Versions.journal");
    struct statfs system {};
    ASSERT_EQ(::statfs(dir.Path().c_str(), &system), 0);
    if (system.f_type != EXT4_SUPER_MAGIC)
        GTEST_SKIP() << "the temporary folder is not on ext4";
    const fs::path folder = dir.Path() / "backup";
    WriteTextFile(folder / "file", "old");
    // Another program making a file on this disk meanwhile may take the number: tried again then.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const std::string left = LeaveKilledVersion(folder / "file");
        ASSERT_FALSE(left.empty()) << "the child made no version";
        struct stat version {};
        ASSERT_EQ(::stat((folder / left).c_str(), &version), 0);
        fs::remove(folder / left);
        WriteTextFile(folder / left, "the user's");
        struct stat users {};
        ASSERT_EQ(::stat((folder / left).c_str(), &users), 0);
        const bool recycled = users.st_ino == version.st_ino;
        std::printf("the leftover was number %llu, the user's file is %llu\n",
            static_cast<unsigned long long>(version.st_ino), static_cast<unsigned long long>(users.st_ino));

        CleanUp(folder);
        ASSERT_TRUE(fs::exists(folder / left)) << "the user's file was removed";
        EXPECT_EQ(ReadTextFile(folder / left), "the user's");
        EXPECT_EQ(RecordsLeftIn(folder), 0u) << "the leftover's record stayed once it was proved gone";
        if (recycled)
            return;
        fs::remove(folder / left);
    }
    GTEST_SKIP() << "no file made here got a freed number back";
}

// A journal written before records named their disk is read as before: a recorded version still
// there with the recorded device and number goes, a file at a recorded name with another number
// stays (its record goes), and a version recorded before it was made goes once found.
TEST(LeftoverVersionsTest, RecordsOfAnOlderJournalAreReadAsBefore)
{
    TempDir dir;
    const fs::path journal = dir.Path() / "Versions.journal";
    const fs::path folder = dir.Path() / "backup";
    const Names names = {".a.tmp-Older1", ".b.tmp-Older2", ".c.tmp-Older3"};
    for (const std::string& name : names)
        WriteTextFile(folder / name, "left");
    struct stat a {};
    struct stat b {};
    ASSERT_EQ(::stat((folder / names[0]).c_str(), &a), 0);
    ASSERT_EQ(::stat((folder / names[1]).c_str(), &b), 0);
    auto hex = [](uint64_t value) {
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
        return std::string(text);
    };
    auto line = [](const std::string& identity, const std::string& path) {
        uint32_t sum = 2166136261u;
        for (const char c : path)
            sum = (sum ^ static_cast<unsigned char>(c)) * 16777619u;
        char head[16];
        std::snprintf(head, sizeof head, "+ %08x ", sum);
        return "\n" + std::string(head) + identity + " " + path + "\n";
    };
    WriteTextFile(journal,
        line(hex(a.st_dev) + " " + hex(a.st_ino), (folder / names[0]).string())
            + line(hex(b.st_dev) + " " + hex(b.st_ino + 1), (folder / names[1]).string())
            + line(std::string(16, '-') + " " + std::string(16, '-'), (folder / names[2]).string()));
    ::chmod(journal.c_str(), 0600);
    UseVersionJournal(journal.string());
    CleanUp(folder);
    EXPECT_EQ(FolderEntries(folder), Names{names[1]});
    EXPECT_EQ(RecordsLeftIn(folder), 0u);
    UseVersionJournal(std::string());
}

// A version made with its name costs the journal a line, not a flush to the disk: many in a row
// flush it in groups, at most about twice a second and once each time the journal is written anew
// (every few hundred versions), and the file stays small, its closed records dropped as it grows,
// while the record of a version a killed writer left stays in it.
TEST(LeftoverVersionsTest, ManyVersionsFlushTheJournalInGroups)
{
    TempDir dir;
    const fs::path journal = dir.Path() / "Versions.journal";
    const UnmarkedVersions unmarked(journal);
    WriteTextFile(dir.Path() / "earlier" / "file", "old");
    const std::string left = LeaveKilledVersion(dir.Path() / "earlier" / "file");
    ASSERT_FALSE(left.empty()) << "the child made no version";
    SetUnnamedFilesForTesting(false);
    const fs::path folder = dir.Path() / "backup";
    fs::create_directories(folder);
    constexpr int kFiles = 3000;
    const uint64_t before = ProcessVersionJournal().GetFlushCount();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kFiles; ++i) {
        CReplacementFile file;
        std::string reason;
        ASSERT_TRUE(file.Open((folder / ("f" + std::to_string(i))).string(), reason)) << reason;
        ASSERT_TRUE(file.Write("bytes", 5, reason)) << reason;
        ASSERT_TRUE(file.Commit(reason)) << reason;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const uint64_t flushes = ProcessVersionJournal().GetFlushCount() - before;
    EXPECT_GE(flushes, 1u) << "the first record was not flushed";
    EXPECT_LE(flushes, 2 + uint64_t(seconds * 2) + kFiles / 300) << flushes << " flushes in " << seconds << " s";
    EXPECT_LT(fs::file_size(journal), 256u * 1024) << "closed records pile up";
    EXPECT_EQ(FolderEntries(folder).size(), size_t(kFiles));
    CleanUp(dir.Path() / "earlier");
    EXPECT_EQ(FolderEntries(dir.Path() / "earlier"), Names{"file"}) << "the killed writer's record was lost";
}

} // namespace
