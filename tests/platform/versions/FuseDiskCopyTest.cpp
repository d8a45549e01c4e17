// Copies to the disks and shares users plug in, mounted for real through FUSE: exFAT, FAT32, NTFS
// and an SFTP share whose files show another account as their owner.

#include "platform/files/FileCopy.h"
#include "platform/files/FileSystem.h"
#include "platform/versions/PreparedCopy.h"
#include "support/FuseDisk.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace quillon;

namespace {

constexpr int kFiles = 12;

// The calls a copy makes to place files and give them modes and times, counted.
class CallCount {
public:
    CallCount()
    {
        SetPlacementRefusalForTesting([this](PlacementCall call) {
            ++m_counts[static_cast<int>(call)];
            return 0;
        });
    }
    ~CallCount() { SetPlacementRefusalForTesting(nullptr); }
    CallCount(const CallCount&) = delete;
    CallCount& operator=(const CallCount&) = delete;

    int Of(PlacementCall call) const { return m_counts[static_cast<int>(call)].load(); }

private:
    std::atomic<int> m_counts[4] {};
};

struct Disk {
    FuseDisk::Kind kind;
    long long step;      // of the times it keeps, in nanoseconds
    int modeRefusal;     // what it makes of a change of mode (kShownOtherwise: takes it, shows its own)
};

// Source files of the year 2001, of three modes, their times not on a whole second.
void MakeSources(const fs::path& folder)
{
    const mode_t modes[] = {0644, 0600, 0755};
    fs::create_directories(folder);
    for (int i = 0; i < kFiles; ++i) {
        const fs::path file = folder / ("file-" + std::to_string(i) + ".txt");
        WriteTextFile(file, "bytes of file " + std::to_string(i));
        fs::permissions(file, fs::perms(modes[i % 3]));
        const timespec times[2] = {{1'000'100'000 + i, 0}, {1'000'000'001 + 2 * i, 123'456'789}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    }
}

timespec Cut(timespec time, long long step)
{
    if (step < 1'000'000'000)
        return {time.tv_sec, time.tv_nsec - time.tv_nsec % step};
    const long long seconds = step / 1'000'000'000;
    return {time.tv_sec - time.tv_sec % seconds, 0};
}

} // namespace

// A first backup to each: every new file is placed (no rename without replacing, no hard link on
// exFAT, FAT and the share), FAT's refusal of every change of mode, and exFAT's and NTFS's modes
// of their own, leave the copies in place and are said, and every copy keeps its source's time as
// far as the disk keeps times. The unchanged re-run leaves every target as it is: the disk's steps
// of time and its modes are learned from a change or two of a file of its own, which says the
// same of the modes, no file is written again, and the share's files of another account are not
// copied again either.
TEST(FuseDiskCopyTest, AFirstBackupAndItsUnchangedReRun)
{
    const std::vector<Disk> disks = {
        {FuseDisk::Kind::kExfat, 1'000'000'000, kShownOtherwise},
        {FuseDisk::Kind::kFat, 2'000'000'000, ENOSYS},
        {FuseDisk::Kind::kNtfs, 100, kShownOtherwise},
        {FuseDisk::Kind::kSftp, 1'000'000'000, 0},
    };
    std::string skipped;
    int mountedAny = 0;
    for (const Disk& disk : disks) {
        SCOPED_TRACE(FuseDisk::Name(disk.kind));
        FuseDisk mounted(disk.kind);
        if (!mounted.IsMounted()) {
            skipped += std::string(FuseDisk::Name(disk.kind)) + ": " + mounted.GetError() + "; ";
            continue;
        }
        ++mountedAny;
        TempDir dir;
        MakeSources(dir.Path() / "src");
        const fs::path backup = mounted.Path() / "bk";
        fs::create_directories(backup);

        // The first run: the folder is new, so every file is placed as one that replaces nothing.
        {
            const CUniqueFd folder(::open(backup.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            for (int i = 0; i < kFiles; ++i) {
                const std::string name = "file-" + std::to_string(i) + ".txt";
                std::string reason;
                UnkeptMetadata unkept;
                EXPECT_TRUE(CopyRegularFile((dir.Path() / "src" / name).string(), (backup / name).string(), reason,
                    true, folder.Get(), &unkept))
                    << name << ": " << reason;
                EXPECT_EQ(unkept.mode, disk.modeRefusal) << name;
                EXPECT_EQ(unkept.time, 0) << name;
            }
        }
        std::vector<ino_t> inodes;
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = "file-" + std::to_string(i) + ".txt";
            EXPECT_EQ(ReadTextFile(backup / name), "bytes of file " + std::to_string(i));
            struct stat source {};
            struct stat target {};
            ASSERT_EQ(::stat((dir.Path() / "src" / name).c_str(), &source), 0);
            ASSERT_EQ(::stat((backup / name).c_str(), &target), 0);
            const timespec kept = Cut(source.st_mtim, disk.step);
            EXPECT_EQ(target.st_mtim.tv_sec, kept.tv_sec) << name << " dated as its source";
            EXPECT_EQ(target.st_mtim.tv_nsec, kept.tv_nsec) << name;
            inodes.push_back(target.st_ino);
        }
        EXPECT_EQ(FolderEntries(backup).size(), size_t(kFiles)) << "no version left";

        // The unchanged re-run, prepared ahead as the run prepares it.
        const CCopyFolder staging(CUniqueFd(::open(backup.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
        const CCopyFolder folder(CUniqueFd(::open(backup.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)));
        const CallCount calls;
        int modeNoted = 0;
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = "file-" + std::to_string(i) + ".txt";
            CPreparedCopy copy;
            copy.Prepare((dir.Path() / "src" / name).string(), name, (backup / name).string(), nullptr, &folder, staging);
            EXPECT_EQ(copy.GetOutcome(), CPreparedCopy::Outcome::kSame) << name;
            std::string reason;
            bool retry = false;
            EXPECT_TRUE(copy.Commit(folder.Get(), reason, retry)) << name << ": " << reason;
            EXPECT_FALSE(retry) << name;
            EXPECT_EQ(copy.GetUnkept().time, 0) << name;
            if (copy.GetUnkept().mode != 0)
                modeNoted = copy.GetUnkept().mode;
        }
        EXPECT_EQ(modeNoted, disk.modeRefusal) << "what the re-run says of the modes";
        EXPECT_LE(calls.Of(PlacementCall::kChangeMode), 1) << "modes set again";
        EXPECT_LE(calls.Of(PlacementCall::kSetTimes), 2) << "times set again";
        EXPECT_EQ(calls.Of(PlacementCall::kRenameNoReplace) + calls.Of(PlacementCall::kLink), 0) << "files placed again";
        for (int i = 0; i < kFiles; ++i) {
            struct stat target {};
            ASSERT_EQ(::stat((backup / ("file-" + std::to_string(i) + ".txt")).c_str(), &target), 0);
            EXPECT_EQ(target.st_ino, inodes[size_t(i)]) << "file-" << i << " written again";
        }
        EXPECT_EQ(FolderEntries(backup).size(), size_t(kFiles));
    }
    if (mountedAny == 0)
        GTEST_SKIP() << skipped;
    if (!skipped.empty())
        std::printf("not mounted: %s\n", skipped.c_str());
}
