#include "model/app/CheckInstance.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Exit codes of the child processes.
constexpr int kFree = 10;
constexpr int kTaken = 11;

int FlagCode(const CCheckInstance& guard)
{
    return guard.AlreadyExists() ? kTaken : kFree;
}

// Asks for the name in a fresh child process and tells what that child saw. The child only makes
// the guard and ends with _exit, so nothing of the test framework runs twice.
int ProbeInChild(const std::string& name)
{
    const pid_t child = fork();
    if (child == 0) {
        CCheckInstance guard(name);
        _exit(FlagCode(guard));
    }
    if (child < 0)
        return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A child process that makes a guard, reports what it saw, and then lives on until it is told to
// end: with its guard, or having let the guard end first.
class CHolderProcess {
public:
    enum Guard { kGuardEnded, kGuardLives };

    explicit CHolderProcess(const std::string& name, Guard keep = kGuardEnded)
    {
        int ready[2];
        int go[2];
        if (pipe(ready) != 0 || pipe(go) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlive a failed test
            close(ready[0]);
            close(go[1]);
            auto guard = std::make_unique<CCheckInstance>(name);
            const char seen = static_cast<char>(FlagCode(*guard));
            if (keep == kGuardEnded)
                guard.reset();
            if (write(ready[1], &seen, 1) != 1)
                _exit(1);
            pollfd wait = {go[0], POLLIN, 0};
            poll(&wait, 1, 30000);
            _exit(0);
        }
        close(ready[1]);
        close(go[0]);
        m_go = go[1];
        char seen = 0;
        if (m_pid > 0 && read(ready[0], &seen, 1) == 1)
            m_seen = seen;
        close(ready[0]);
    }
    ~CHolderProcess() { End(); }
    CHolderProcess(const CHolderProcess&) = delete;
    CHolderProcess& operator=(const CHolderProcess&) = delete;

    // What the holder's own guard reported: kFree or kTaken (0 when it never reported).
    int Seen() const { return m_seen; }

    void End()
    {
        if (m_pid <= 0)
            return;
        const char bye = 'x';
        if (write(m_go, &bye, 1) != 1)
            kill(m_pid, SIGKILL);
        close(m_go);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_go = -1;
    int m_seen = 0;
};

std::string UniqueName()
{
    return std::string("Quillon-") + testing::UnitTest::GetInstance()->current_test_info()->name() +
           "-" + std::to_string(getpid());
}

TEST(CheckInstanceTest, TheNameIsHeldWhileAnyGuardOfTheProcessLivesAndFreeAfterTheLast)
{
    TempHome home;
    const std::string name = UniqueName();
    auto first = std::make_unique<CCheckInstance>(name);
    EXPECT_FALSE(first->AlreadyExists());
    auto second = std::make_unique<CCheckInstance>(name);
    EXPECT_TRUE(second->AlreadyExists());
    EXPECT_EQ(ProbeInChild(name), kTaken);
    // The later guard ends first: the earlier one still holds the name.
    second.reset();
    EXPECT_EQ(ProbeInChild(name), kTaken);
    // Both ended: the name is free for any process.
    first.reset();
    EXPECT_EQ(ProbeInChild(name), kFree);
    EXPECT_FALSE(CCheckInstance(name).AlreadyExists());
    // Other names are their own.
    const CCheckInstance held(name);
    EXPECT_FALSE(CCheckInstance(name + "-other").AlreadyExists());
}

TEST(CheckInstanceTest, NameIsFreeAgainOnceTheOtherProcessesGuardEnded)
{
    TempHome home;
    const std::string name = UniqueName();
    CHolderProcess holder(name);
    ASSERT_EQ(holder.Seen(), kFree);
    // The holder's guard object has already ended, and the holder process lives on: the name is
    // its guard's, not its process's.
    EXPECT_EQ(ProbeInChild(name), kFree);
    EXPECT_FALSE(CCheckInstance(name).AlreadyExists());
    holder.End();
}

TEST(CheckInstanceTest, NameStaysTakenWhileAnyHolderLives)
{
    TempHome home;
    const std::string name = UniqueName();
    CHolderProcess first(name, CHolderProcess::kGuardLives);
    ASSERT_EQ(first.Seen(), kFree);
    CHolderProcess second(name, CHolderProcess::kGuardLives);
    ASSERT_EQ(second.Seen(), kTaken);

    // The first holder goes; the second still holds the name.
    first.End();
    EXPECT_EQ(ProbeInChild(name), kTaken);
    second.End();
    EXPECT_EQ(ProbeInChild(name), kFree);
}
TEST(CheckInstanceTest, NameThatCannotBeHeldCountsAsNotRunning)
{
    TempHome home;
    // No private runtime folder to be had: a link stands where it would be.
    std::filesystem::create_directory_symlink(home.Path() / "tmp", home.Path() / "run/Quillon");
    EXPECT_FALSE(CCheckInstance("Parvelle").AlreadyExists());
    EXPECT_FALSE(CCheckInstance("Parvelle").AlreadyExists());
    EXPECT_FALSE(CCheckInstance("../Parvelle").AlreadyExists());
}

} // namespace
