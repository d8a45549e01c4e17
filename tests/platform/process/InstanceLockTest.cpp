#include "platform/process/InstanceLock.h"
#include "platform/desktop/KnownFolders.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using quillon::InstanceLockResult;
using quillon::CInstanceLock;

namespace {

// The descriptor of this process that has the file open, -1 when none has.
int OpenDescriptorOf(const fs::path& file)
{
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const fs::path target = fs::read_symlink(entry.path(), error);
        if (!error && target == file)
            return std::stoi(entry.path().filename().string());
    }
    return -1;
}

TEST(InstanceLockTest, NamesThatAreNoPlainFileNameAreRefused)
{
    TempHome home;
    const std::string cases[] = {
        "", "a/b", "/etc/x", "..", "../Parvelle", "a..b", std::string("Parvel\0le", 9),
    };
    for (const std::string& name : cases) {
        EXPECT_FALSE(quillon::IsValidInstanceName(name)) << name;
        EXPECT_EQ(CInstanceLock(name).GetResult(), InstanceLockResult::kUnavailable) << name;
    }
    // Nothing was created beside or above the runtime folder.
    EXPECT_TRUE(fs::is_empty(quillon::RuntimeFolder()));
    EXPECT_FALSE(fs::exists(home.Path() / "run/Parvelle.lock"));
    EXPECT_TRUE(quillon::IsValidInstanceName("ScheduleExecuterMutex"));
}

TEST(InstanceLockTest, LockFileIsPrivateAndNotPassedToStartedPrograms)
{
    TempHome home;
    const CInstanceLock parvelle("Parvelle");
    ASSERT_EQ(parvelle.GetResult(), InstanceLockResult::kFirst);
    const fs::path file = fs::path(quillon::RuntimeFolder()) / "Parvelle.lock";
    struct stat info {};
    ASSERT_EQ(lstat(file.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    // Open while the holder lives: that is what holds the name. A program we start must not inherit
    // it, or the name would outlive us.
    const int fd = OpenDescriptorOf(file);
    ASSERT_GE(fd, 0);
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);

    EXPECT_EQ(CInstanceLock("Parvelle").GetResult(), InstanceLockResult::kTaken);
    EXPECT_EQ(CInstanceLock("Korvath").GetResult(), InstanceLockResult::kFirst);
}

// The run and schedule commands ask for the scheduler's name once per command: a name this
// process already holds costs no further descriptor, and each command's holder gives back what it
// took, so a long session neither runs out of descriptors nor keeps the name.
TEST(InstanceLockTest, HoldersOfOneNameShareOneFileClosedByTheLast)
{
    TempHome home;
    const auto openDescriptors = [] {
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
    };
    const fs::path file = fs::path(quillon::RuntimeFolder()) / "Korvath.lock";
    const auto before = openDescriptors();
    {
        const CInstanceLock first("Korvath");
        ASSERT_EQ(first.GetResult(), InstanceLockResult::kFirst);
        const auto held = openDescriptors();
        EXPECT_EQ(held, before + 1);
        for (int i = 0; i < 2000; ++i) {
            const CInstanceLock again("Korvath");
            ASSERT_EQ(again.GetResult(), InstanceLockResult::kTaken) << "call " << i;
        }
        EXPECT_EQ(openDescriptors(), held);
        EXPECT_GE(OpenDescriptorOf(file), 0) << "a later holder's end gave up the first's name";
    }
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_EQ(OpenDescriptorOf(file), -1);
    // Free again: the next holder is the first.
    EXPECT_EQ(CInstanceLock("Korvath").GetResult(), InstanceLockResult::kFirst);
}

TEST(InstanceLockTest, LinkPlantedAtTheLockFileIsNotFollowed)
{
    TempHome home;
    const fs::path victim = home.Path() / "victim.txt";
    WriteTextFile(victim, "keep me");
    fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    fs::create_symlink(victim, fs::path(quillon::RuntimeFolder()) / "Korvath.lock");

    EXPECT_EQ(CInstanceLock("Korvath").GetResult(), InstanceLockResult::kUnavailable);
    EXPECT_EQ(ReadTextFile(victim), "keep me");
    EXPECT_EQ(OpenDescriptorOf(victim), -1);
}

TEST(InstanceLockTest, NoRuntimeFolderNoLock)
{
    TempHome home;
    fs::create_directory_symlink(home.Path() / "tmp", home.Path() / "run/Quillon");
    EXPECT_EQ(CInstanceLock("Parvelle").GetResult(), InstanceLockResult::kUnavailable);
    EXPECT_FALSE(fs::exists(home.Path() / "tmp/Parvelle.lock"));
}

} // namespace
