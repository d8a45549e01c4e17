#include "platform/process/ChildProcess.h"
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
    EXPECT_TRUE(RunQuietly({"true"}, 60000, error)) << error;
    EXPECT_FALSE(RunQuietly({"sh", "-c", "exit 3"}, 60000, error));
    EXPECT_NE(error.find("exit status 3"), std::string::npos) << error;
    EXPECT_FALSE(RunQuietly({"no-such-program-here"}, 60000, error));
    EXPECT_NE(error.find("could not be started"), std::string::npos) << error;
    EXPECT_FALSE(RunQuietly({}, 60000, error));

    // Standard streams on /dev/null, and none of our descriptors inherited.
    const int leaked = dup2(STDERR_FILENO, 57);
    ASSERT_EQ(leaked, 57);
    EXPECT_TRUE(RunQuietly({"sh", "-c",
                               "test \"$(readlink /proc/$$/fd/0)\" = /dev/null && "
                               "test \"$(readlink /proc/$$/fd/1)\" = /dev/null && "
                               "test \"$(readlink /proc/$$/fd/2)\" = /dev/null && "
                               "! test -e /proc/$$/fd/57"},
        60000, error))
        << error;
    close(leaked);
}

TEST(ChildProcessTest, RunQuietlyStopsTheWholeGroupAtTheLimit)
{
    TempDir dir;
    const std::string pidFile = dir.Str() + "/pid";
    // On a loaded machine the shell may not even have started its child before a short limit
    // ends the run: the limit grows until the child was there to be stopped.
    pid_t grandchild = 0;
    for (int limit = 300; grandchild <= 0 && limit <= 20000; limit *= 4) {
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(RunQuietly({"sh", "-c",
                                    "sleep 600 & echo $! > '" + pidFile + ".part' && mv '"
                                        + pidFile + ".part' '" + pidFile + "'; wait"},
            limit, error));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(100))
            << "the run ends at the limit, not with the child";
        EXPECT_NE(error.find("did not finish within " + std::to_string(limit) + " ms"),
            std::string::npos)
            << error;
        grandchild = static_cast<pid_t>(std::atoi(ReadTextFile(pidFile).c_str()));
    }
    ASSERT_GT(grandchild, 0) << "the shell never started its child";
    bool gone = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!gone && std::chrono::steady_clock::now() < deadline) {
        // Killed and reaped by whoever inherited it, or at least a zombie no longer running.
        const std::string stat = ReadTextFile("/proc/" + std::to_string(grandchild) + "/stat");
        gone = stat.empty() || stat.find(") Z") != std::string::npos;
        if (!gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(gone) << "the child's own children are stopped with it";
}
