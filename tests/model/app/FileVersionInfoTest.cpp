/*
 * Checks that CFileVersionInfo finds a version only for the program's own executables: any letter
 * case, with or without ".exe", in any folder, or the running test binary itself. For those it
 * reports the text from quillon::ProductVersion(), both whole and split into four numbers.
 * ProductVersionOf gathers the four out-parameters into one Version so whole results compare at
 * once. The last test sets the version text through SetProductVersionForTesting before each case,
 * and sets it to an empty text at the end.
 */
#include "model/app/FileVersionInfo.h"
#include "platform/system/ProductVersion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

struct Version {
    // Each part starts at -1, so a part the getter leaves unwritten shows up instead of passing as
    // 0.
    int a = -1, b = -1, c = -1, d = -1;
    bool operator==(const Version&) const = default;
};

Version ProductVersionOf(const CFileVersionInfo& info)
{
    Version v;
    info.GetProductVersion(v.a, v.b, v.c, v.d);
    return v;
}

std::string RunningProgram()
{
    // On Linux /proc/self/exe is a link to the running executable, so this yields the test
    // binary's own path.
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

TEST(FileVersionInfoTest, OurProgramsCarryTheCompiledInVersion)
{
    const std::string ours[] = {
        "Parvelle.exe", "Korvath.exe", "korvath.EXE", "parvelle", "/opt/quillon/bin/Korvath",
        RunningProgram(), RunningProgram() + ".exe",
    };
    const std::string version = quillon::ProductVersion();
    ASSERT_FALSE(version.empty());
    int parts[4] = {0, 0, 0, 0};
    ASSERT_EQ(sscanf(version.c_str(), "%d.%d.%d.%d", &parts[0], &parts[1], &parts[2], &parts[3]), 4)
        << version;
    for (const std::string& path : ours) {
        CFileVersionInfo info(path);
        EXPECT_TRUE(info.IsLoaded()) << path;
        EXPECT_EQ(info.GetString("ProductVersion"), version) << path;
        EXPECT_EQ(info.GetString("productversion"), version) << path;
        EXPECT_EQ(info.GetString("NoSuchValue"), "") << path;
        EXPECT_EQ(ProductVersionOf(info), (Version{parts[0], parts[1], parts[2], parts[3]})) << path;
        EXPECT_EQ(info.GetLanguage(), 0x0409) << path;
        EXPECT_EQ(info.GetCodePage(), 1252) << path;
        EXPECT_EQ(info.GetTranslationCount(), 1) << path;
    }
}

TEST(FileVersionInfoTest, OtherFilesHaveNoVersion)
{
    const std::string others[] = {"notepad.exe", "/usr/bin/ls", "", "Parvelle.dll", "/tmp/Parvelle/"};
    for (const std::string& path : others) {
        CFileVersionInfo info(path);
        EXPECT_FALSE(info.IsLoaded()) << path;
        EXPECT_EQ(info.GetString("ProductVersion"), "") << path;
        // Zeros here, not the -1 preset, so the getter writes all four parts even when nothing was
        // loaded.
        EXPECT_EQ(ProductVersionOf(info), (Version{0, 0, 0, 0})) << path;
        EXPECT_EQ(info.GetCodePage(), 1252) << path;
    }
    // A reload drops what an earlier load found.
    CFileVersionInfo info("Parvelle.exe");
    EXPECT_FALSE(info.Load("notepad.exe"));
    EXPECT_EQ(info.GetString("ProductVersion"), "");
}

TEST(FileVersionInfoTest, ProductVersionSplitsAtCommaAndDot)
{
    // Each text is split at commas and dots and each part is read like atoi. For example
    // "v1.x2.3b.-4" gives 0, 0, 3 and -4, and a part too large for an int ends at 2147483647.
    const struct {
        const char* text;
        Version parts;
    } cases[] = {
        {"1.2.3.4", {1, 2, 3, 4}},
        {"1, 2, 3, 4", {1, 2, 3, 4}},
        {"1,2.3,4", {1, 2, 3, 4}},
        {"2.5", {2, 5, 0, 0}},
        {"7", {7, 0, 0, 0}},
        {"1.2.3.4.5", {1, 2, 3, 4}},   // the rest is the fourth; atoi stops at the "."
        {"1..3", {1, 0, 3, 0}},
        {"v1.x2.3b.-4", {0, 0, 3, -4}},
        {"99999999999.1.1.1", {2147483647, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        quillon::SetProductVersionForTesting(c.text);
        EXPECT_EQ(ProductVersionOf(CFileVersionInfo("Parvelle.exe")), c.parts) << c.text;
    }
    quillon::SetProductVersionForTesting("");
}

} // namespace
