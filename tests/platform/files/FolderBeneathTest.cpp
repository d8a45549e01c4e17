/*
 * Checks that OpenFolderBeneath opens or makes folders only below a root descriptor, and that
 * RelativeBelow tells the part of a path under a root. The fixture opens the root through a
 * directory link, so the root itself may be a link while nothing below it may be. Each case runs
 * both the openat2 way and the walked way chosen by SetOpenat2ForTesting, and TearDown sets
 * openat2 back for later tests.
 */
#include "platform/files/FolderBeneath.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace quillon;

namespace {

class FolderBeneathTest : public ::testing::Test {
protected:
    void TearDown() override { SetOpenat2ForTesting(true); }
    void SetUp() override
    {
        fs::create_directories(dir.Path() / "root" / "a" / "b");
        fs::create_directories(dir.Path() / "outside");
        // The root itself may be reached through a link: it is the caller's choice.
        fs::create_directory_symlink(dir.Path() / "root", dir.Path() / "via");
        // O_PATH is enough because the descriptor only serves as the start of lookups, and opening
        // it through "via" makes the root a link on purpose.
        root.Reset(::open((dir.Path() / "via").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(root.IsOpen());
    }
    // The folder's inode, to compare an opened folder with a path.
    static ino_t Inode(int fd)
    {
        struct stat info {};
        return ::fstat(fd, &info) == 0 ? info.st_ino : 0;
    }
    static ino_t Inode(const fs::path& path)
    {
        struct stat info {};
        // lstat, not stat, so a link at the path gives the link's own inode and a folder reached
        // through a link would not match.
        return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
    }

    TempDir dir;
    CUniqueFd root;
};

// Folders that are there are opened, missing ones made when asked, the root itself with an empty
// path.
TEST_F(FolderBeneathTest, OpensAndMakesFoldersBelowTheRoot)
{
    struct Case {
        const char* relative;
        bool create;
        bool made;
        const char* folder;
    };
    // The two "a/new/deeper" cases depend on their order: the first makes the folders (made true),
    // and the second finds them (made false).
    const std::vector<Case> cases = {
        {"", false, false, "root"},
        {"a/b", false, false, "root/a/b"},
        {"a/b/", true, false, "root/a/b"},
        {"a/./b", false, false, "root/a/b"},
        {"a/new/deeper", true, true, "root/a/new/deeper"},
        {"a/new/deeper", true, false, "root/a/new/deeper"},
    };
    for (const bool openat2 : {true, false}) {
        SetOpenat2ForTesting(openat2);
        // Removed before each pass so that the walked pass makes the folders again instead of
        // finding the ones the openat2 pass made.
        fs::remove_all(dir.Path() / "root" / "a" / "new");
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.relative) + (openat2 ? "" : ", walked"));
            FolderBeneath folder;
            ASSERT_TRUE(OpenFolderBeneath(root.Get(), c.relative, c.create, folder)) << folder.error;
            EXPECT_EQ(folder.made, c.made);
            EXPECT_EQ(Inode(folder.fd.Get()), Inode(dir.Path() / c.folder));
        }
    }
    FolderBeneath missing;
    // Without create, a missing folder fails with ENOENT and nothing is made.
    EXPECT_FALSE(OpenFolderBeneath(root.Get(), "a/none", false, missing));
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_FALSE(fs::exists(dir.Path() / "root" / "a" / "none"));
}

// A link anywhere below the root is never followed, whether it points inside or outside, and
// nothing is made through it; ".." is refused.
TEST_F(FolderBeneathTest, NeverFollowsALinkBelowTheRoot)
{
    fs::create_directory_symlink(dir.Path() / "outside", dir.Path() / "root" / "a" / "out");
    fs::create_directory_symlink(dir.Path() / "root" / "a" / "b", dir.Path() / "root" / "in");
    WriteTextFile(dir.Path() / "root" / "file", "a file");
    struct Case {
        const char* relative;
        int error;
        const char* failedAt;
    };
    // failedAt is the path up to and including the part that stopped the walk (the link, the plain
    // file or the ".."), even when more parts follow it.
    const std::vector<Case> cases = {
        {"a/out", ELOOP, "a/out"},
        {"a/out/new/deeper", ELOOP, "a/out"},
        {"in", ELOOP, "in"},
        {"in/b", ELOOP, "in"},
        {"file/x", ENOTDIR, "file"},
        {"a/../a", EXDEV, "a/.."},
    };
    for (const bool create : {false, true}) {
        // Making folders is checked only the walked way; plain lookups run through openat2.
        SetOpenat2ForTesting(!create);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.relative) + (create ? ", made, walked" : ""));
            FolderBeneath folder;
            EXPECT_FALSE(OpenFolderBeneath(root.Get(), c.relative, create, folder));
            EXPECT_FALSE(folder.fd.IsOpen());
            EXPECT_EQ(folder.error, c.error);
            EXPECT_EQ(folder.failedAt, c.failedAt);
        }
    }
    // Nothing was made in the folder that "a/out" points to, though "a/out/new/deeper" was asked
    // for with create.
    EXPECT_EQ(FolderEntries(dir.Path() / "outside"), std::vector<std::string>{});
}

TEST(RelativeBelowTest, TellsThePathBelowTheRoot)
{
    struct Case {
        const char* root;
        const char* path;
        bool below;
        const char* relative;
    };
    // The root matches only at a separator, so "/bkx" is not below "/bk". A trailing slash is kept
    // in the result, and a path equal to the root gives an empty relative path.
    const std::vector<Case> cases = {
        {"/bk", "/bk", true, ""},
        {"/bk/", "/bk/a/b/", true, "a/b/"},
        {"/bk", "/bk/a", true, "a"},
        {"/bk", "/bkx/a", false, ""},
        {"/bk/a", "/bk", false, ""},
        {"/", "/a/b", true, "a/b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.root) + " " + c.path);
        std::string relative;
        EXPECT_EQ(RelativeBelow(c.root, c.path, relative), c.below);
        if (c.below) {
            EXPECT_EQ(relative, c.relative);
        }
    }
}

} // namespace
