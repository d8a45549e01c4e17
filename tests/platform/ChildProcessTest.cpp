/*
 * Checks RunQuietly, which runs an argument list as a child process under a millisecond limit and,
 * on failure, puts a reason into the error string. The tests cover exit status, a program that
 * cannot start, an empty list, the child's standard streams and inherited descriptors, and the
 * stopping of the child's own children at the limit.
 */
#include "platform/ChildProcess.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <unistd.h>

using quillon::RunQuietly;

TEST(ChildProcessTest, RunQuietlyReportsExitAndKeepsItsHandsClean)
{
    std::string error;
    EXPECT_TRUE(RunQuietly({"true"}, 5000, error)) << error;
    EXPECT_FALSE(RunQuietly({"sh", "-c", "exit 3"}, 5000, error));
    EXPECT_NE(error.find("exit status 3"), std::string::npos) << error;
    EXPECT_FALSE(RunQuietly({"no-such-program-here"}, 5000, error));
    EXPECT_NE(error.find("could not be started"), std::string::npos) << error;
    // An empty argument list is refused too; its message is not checked.
    EXPECT_FALSE(RunQuietly({}, 5000, error));

    // Standard streams on /dev/null, and none of our descriptors inherited.
    const int leaked = dup2(STDERR_FILENO, 57);
    // dup2 clears close-on-exec on the new descriptor, so 57 reaches the child unless RunQuietly
    // closes it itself.
    ASSERT_EQ(leaked, 57);
    EXPECT_TRUE(RunQuietly({"sh", "-c",
                               "test \"$(readlink /proc/$$/fd/0)\" = /dev/null && "
                               "test \"$(readlink /proc/$$/fd/1)\" = /dev/null && "
                               "test \"$(readlink /proc/$$/fd/2)\" = /dev/null && "
                               "! test -e /proc/$$/fd/57"},
        5000, error))
        << error;
    close(leaked);
}

TEST(ChildProcessTest, RunQuietlyStopsTheWholeGroupAtTheLimit)
{
    TempDir dir;
    const std::string pidFile = dir.Str() + "/pid";
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    // The shell starts a 30 second sleep in the background, records its pid, then waits for it, so
    // only the 300 ms limit can end the run early.
    EXPECT_FALSE(RunQuietly(
        {"sh", "-c", "sleep 30 & echo $! > '" + pidFile + "'; wait"}, 300, error));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::seconds(5));
    EXPECT_NE(error.find("did not finish within 300 ms"), std::string::npos) << error;

    const pid_t grandchild = static_cast<pid_t>(std::atoi(ReadTextFile(pidFile).c_str()));
    ASSERT_GT(grandchild, 0);
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
        // Killed and reaped by whoever inherited it, or at least a zombie no longer running.
        const std::string stat = ReadTextFile("/proc/" + std::to_string(grandchild) + "/stat");
        // In /proc stat the state letter follows the name's closing parenthesis; an empty read
        // means the pid no longer exists at all.
        gone = stat.empty() || stat.find(") Z") != std::string::npos;
        if (!gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(gone) << "the child's own children are stopped with it";
}
