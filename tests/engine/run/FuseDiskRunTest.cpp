// Manual runs to the disks and shares users plug in, mounted for real through FUSE: a first backup
// and its unchanged re-run, as a user makes them.

#include "engine/run/RunState.h"
#include "platform/files/FileSystem.h"
#include "support/FileState.h"
#include "support/FuseDisk.h"
#include "tests/engine/local/FileFixtures.h"
#include "tests/engine/run/RunFixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <map>
#include <string>

namespace {

constexpr int kFiles = 60;

// The calls the runs make to place files and give them modes and times, counted.
class CallCount {
public:
    CallCount()
    {
        quillon::SetPlacementRefusalForTesting([this](quillon::PlacementCall call) {
            ++m_counts[static_cast<int>(call)];
            return 0;
        });
    }
    ~CallCount() { quillon::SetPlacementRefusalForTesting(nullptr); }
    CallCount(const CallCount&) = delete;
    CallCount& operator=(const CallCount&) = delete;

    int Of(quillon::PlacementCall call) const { return m_counts[static_cast<int>(call)].load(); }

private:
    std::atomic<int> m_counts[4] {};
};

class FuseDiskRunTest : public RunStateTest {
protected:
    fs::path Src(const std::string& name) const { return dir.Path() / "src" / "data" / name; }
    // Files of 2001 in a few folders, of three modes, their times not on a whole second.
    void MakeSources()
    {
        const fs::perms modes[] = {fs::perms(0644), fs::perms(0600), fs::perms(0755)};
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = "d" + std::to_string(i / 20) + "/f" + std::to_string(i) + ".txt";
            WriteTextFile(Src(name), "bytes of " + name);
            fs::permissions(Src(name), modes[i % 3]);
            EXPECT_TRUE(SetLastWrite(Src(name), 1'000'000'001 + 2 * i, 123'456'789)) << name;
            names.push_back(name);
        }
    }
    CZemItem Copy(const fs::path& destination) const
    {
        return Operation(Point(CTansPoint::kFolder, (dir.Path() / "src" / "data").string() + "/"),
            Point(CTansPoint::kFolder, destination.string() + "/"));
    }
    std::map<std::string, ino_t> Inodes(const fs::path& backup) const
    {
        std::map<std::string, ino_t> inodes;
        for (const std::string& name : names) {
            struct stat info {};
            EXPECT_EQ(::stat((backup / "data" / name).c_str(), &info), 0) << name;
            inodes[name] = info.st_ino;
        }
        return inodes;
    }

    TempDir dir;
    FileLayerReset reset;
    std::vector<std::string> names;
};

} // namespace

// Every file arrives in one run, dated as its source as far as the disk keeps times; that the disk
// keeps no modes is said once, whether it refuses every change of mode (FAT) or takes it and shows
// its own (exFAT), and no file fails for it. The unchanged re-run writes no file again and changes
// the modes and times of a file or two at most, to learn what the disk keeps, and says the same.
TEST_F(FuseDiskRunTest, AFirstBackupAndItsUnchangedReRun)
{
    struct Disk {
        FuseDisk::Kind kind;
        time_t step; // seconds
        const char* modeNote; // why the modes are not kept, as the note says it (null: they are)
    };
    const Disk disks[] = {
        {FuseDisk::Kind::kExfat, 1, ""},
        {FuseDisk::Kind::kFat, 2, " (Function not implemented)"},
        {FuseDisk::Kind::kSftp, 1, nullptr},
    };
    MakeSources();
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
        const fs::path backup = mounted.Path();
        const Lines modeNotes = disk.modeNote
            ? Lines{"record STATUS Sys Copy | Permissions not kept at " + backup.string() + "/" + disk.modeNote
                  + ": the files there have the permissions the file system gives them"}
            : Lines{};
        {
            CBusRecorder bus;
            ManualRun({Copy(backup)})->RunItems();
            EXPECT_EQ(RunState::ErrorCount, 0) << ::testing::PrintToString(bus.Only("record Error"));
            EXPECT_EQ(bus.Only("record STATUS Sys Copy"), modeNotes);
        }
        for (const std::string& name : names) {
            EXPECT_EQ(ReadTextFile(backup / "data" / name), "bytes of " + name);
            struct stat source {};
            struct stat target {};
            ASSERT_EQ(::stat(Src(name).c_str(), &source), 0);
            ASSERT_EQ(::stat((backup / "data" / name).c_str(), &target), 0);
            EXPECT_EQ(target.st_mtim.tv_sec, source.st_mtim.tv_sec - source.st_mtim.tv_sec % disk.step) << name;
        }
        const std::map<std::string, ino_t> before = Inodes(backup);

        const CallCount calls;
        CBusRecorder bus;
        ManualRun({Copy(backup)})->RunItems();
        EXPECT_EQ(RunState::ErrorCount, 0) << ::testing::PrintToString(bus.Only("record Error"));
        EXPECT_EQ(RunState::ProcessedCount, kFiles);
        EXPECT_EQ(bus.Only("record STATUS Sys Copy"), modeNotes) << "the re-run";
        EXPECT_LE(calls.Of(quillon::PlacementCall::kChangeMode), 1);
        EXPECT_LE(calls.Of(quillon::PlacementCall::kSetTimes), 2);
        EXPECT_EQ(calls.Of(quillon::PlacementCall::kRenameNoReplace) + calls.Of(quillon::PlacementCall::kLink), 0);
        EXPECT_EQ(Inodes(backup), before) << "files written again";
    }
    if (mountedAny == 0)
        GTEST_SKIP() << skipped;
    if (!skipped.empty())
        std::printf("not mounted: %s\n", skipped.c_str());
}

// A folder whose name the disk refuses ("b 12:30": FAT and exFAT take no ":") is that folder's
// error: one line names it and why, its files are not put, and the run goes on with the others.
TEST_F(FuseDiskRunTest, AFolderNameTheDiskRefusesIsThatFoldersErrorAndTheRunGoesOn)
{
    const std::string refused = "b 12:30";
    for (int i = 0; i < 30; ++i)
        WriteTextFile(Src(refused + "/f" + std::to_string(i) + ".txt"), "in the refused folder");
    const Lines others = {"a/x.txt", "c/x.txt", "d/x.txt", "e/x.txt", "f/x.txt"};
    for (const std::string& name : others)
        WriteTextFile(Src(name), "bytes of " + name);
    std::string skipped;
    int mountedAny = 0;
    for (const FuseDisk::Kind kind : {FuseDisk::Kind::kExfat, FuseDisk::Kind::kFat}) {
        SCOPED_TRACE(FuseDisk::Name(kind));
        FuseDisk mounted(kind);
        if (!mounted.IsMounted()) {
            skipped += std::string(FuseDisk::Name(kind)) + ": " + mounted.GetError() + "; ";
            continue;
        }
        ++mountedAny;
        RunState::ResetForRun();
        CBusRecorder bus;
        ManualRun({Copy(mounted.Path())})->RunItems();
        const Lines errors = bus.Only("record ERROR");
        ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
        const std::string line = "record ERROR Sys ERROR: | Copy file error:  Dest folder cannot be made: "
            + (mounted.Path() / "data" / refused).string() + " (";
        EXPECT_EQ(errors[0].rfind(line, 0), 0u) << errors[0];
        EXPECT_TRUE(errors[0].ends_with("); its files are not put")) << errors[0];
        for (const std::string& name : others)
            EXPECT_EQ(ReadTextFile(mounted.Path() / "data" / name), "bytes of " + name);
        EXPECT_EQ(bus.Only("record STATUS TR:"), Lines(2, Statistics(1, 0, int(others.size()))));
    }
    if (mountedAny == 0)
        GTEST_SKIP() << skipped;
    if (!skipped.empty())
        std::printf("not mounted: %s\n", skipped.c_str());
}

// A stick pulled (its FUSE process killed) or a share lost (its server killed) in the middle of a
// run: the file that fails tells its error, then one line says the destination is gone, naming it,
// and the run stops there, instead of failing file after file up to the error limit.
TEST_F(FuseDiskRunTest, ADiskPulledDuringTheRunStopsItWithALineThatSaysItIsGone)
{
    for (int i = 0; i < 200; ++i)
        WriteTextFile(Src("d" + std::to_string(i / 50) + "/f" + std::to_string(i) + ".txt"), "bytes " + std::to_string(i));
    OnEachFuseDisk({FuseDisk::Kind::kExfat, FuseDisk::Kind::kSftp}, [&](FuseDisk& disk) {
        RunState::ResetForRun();
        // Pulled as the tenth file is reported put.
        struct PullAtTheTenthFile : CBusRecorder {
            explicit PullAtTheTenthFile(FuseDisk& disk) : disk(disk) {}
            void OnMsg(CMsg* msg) override
            {
                CBusRecorder::OnMsg(msg);
                if (!pulled && lines.back().rfind("record OK", 0) == 0 && ++put == 10)
                    pulled = disk.Pull();
            }
            FuseDisk& disk;
            int put = 0;
            bool pulled = false;
        } bus(disk);
        ManualRun({Copy(disk.Path())})->RunItems();
        ASSERT_TRUE(bus.pulled) << "the disk was not pulled";

        const Lines errors = bus.Only("record ERROR");
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.back(),
            "record ERROR Sys ERROR: | Connect error:  Destination does not exists: " + disk.Path().string() + "/")
            << ::testing::PrintToString(errors);
        EXPECT_LE(errors.size(), 3u) << ::testing::PrintToString(errors);
        EXPECT_EQ(RunState::ErrorCount, int(errors.size()));
        EXPECT_LT(RunState::ProcessedCount, 200);
    });
}
