#include "platform/InstanceLock.h"
#include "platform/KnownFolders.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using quillon::InstanceLockResult;
using quillon::LockInstanceName;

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
        EXPECT_EQ(LockInstanceName(name), InstanceLockResult::kUnavailable) << name;
    }
    // Nothing was created beside or above the runtime folder.
    EXPECT_TRUE(fs::is_empty(quillon::RuntimeFolder()));
    EXPECT_FALSE(fs::exists(home.Path() / "run/Parvelle.lock"));
    EXPECT_TRUE(quillon::IsValidInstanceName("ScheduleExecuterMutex"));
}

TEST(InstanceLockTest, LockFileIsPrivateAndNotPassedToStartedPrograms)
{
    TempHome home;
    ASSERT_EQ(LockInstanceName("Parvelle"), InstanceLockResult::kFirst);
    const fs::path file = fs::path(quillon::RuntimeFolder()) / "Parvelle.lock";
    struct stat info {};
    ASSERT_EQ(lstat(file.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    // Still open after the call: that is what holds the name. A program we start must not inherit
    // it, or the name would outlive us.
    const int fd = OpenDescriptorOf(file);
    ASSERT_GE(fd, 0);
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);

    EXPECT_EQ(LockInstanceName("Parvelle"), InstanceLockResult::kTaken);
    EXPECT_EQ(LockInstanceName("Korvath"), InstanceLockResult::kFirst);
}

// The run and schedule commands ask for the scheduler's name once per command: asking again for
// a name this process already holds must not cost a descriptor each time, or a long session runs
// out of them.
TEST(InstanceLockTest, AskingAgainForAHeldNameOpensNothingMore)
{
    TempHome home;
    const auto openDescriptors = [] {
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
    };
    ASSERT_EQ(LockInstanceName("Korvath"), InstanceLockResult::kFirst);
    const auto before = openDescriptors();
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(LockInstanceName("Korvath"), InstanceLockResult::kTaken) << "call " << i;
    EXPECT_EQ(openDescriptors(), before);
}

TEST(InstanceLockTest, LinkPlantedAtTheLockFileIsNotFollowed)
{
    TempHome home;
    const fs::path victim = home.Path() / "victim.txt";
    WriteTextFile(victim, "keep me");
    fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    fs::create_symlink(victim, fs::path(quillon::RuntimeFolder()) / "Korvath.lock");

    EXPECT_EQ(LockInstanceName("Korvath"), InstanceLockResult::kUnavailable);
    EXPECT_EQ(ReadTextFile(victim), "keep me");
    EXPECT_EQ(OpenDescriptorOf(victim), -1);
}

TEST(InstanceLockTest, NoRuntimeFolderNoLock)
{
    TempHome home;
    fs::create_directory_symlink(home.Path() / "tmp", home.Path() / "run/Quillon");
    EXPECT_EQ(LockInstanceName("Parvelle"), InstanceLockResult::kUnavailable);
    EXPECT_FALSE(fs::exists(home.Path() / "tmp/Parvelle.lock"));
}

} // namespace
