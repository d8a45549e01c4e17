/*
 * Compares the system and program facts the library reports with what uname, /proc/self/exe and
 * the standard library report for the running test binary.
 */
#include "platform/system/SystemInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/utsname.h>

namespace fs = std::filesystem;

TEST(SystemInfoTest, KernelAndDistribution)
{
    struct utsname system {};
    ASSERT_EQ(uname(&system), 0);
    // The kernel name, release and machine, joined by single spaces.
    EXPECT_EQ(quillon::KernelDescription(),
        std::string(system.sysname) + " " + system.release + " " + system.machine);
    // Every system our programs run on has one of the two files.
    EXPECT_NE(quillon::OsReleaseText().find("ID="), std::string::npos);
}

TEST(SystemInfoTest, TheRunningProgram)
{
    EXPECT_EQ(quillon::ExecutablePath(), fs::canonical("/proc/self/exe").string());
    EXPECT_EQ(quillon::ProgramName(), "platform_tests");
    EXPECT_EQ(quillon::CurrentFolder(), fs::current_path().string());
}
