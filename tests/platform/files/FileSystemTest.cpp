/*
 * Tests the folder-making, whole-file reading, removal, no-replace move and link-resolving helpers
 * on real files under a TempDir. The folder test runs one table of planted states through
 * MakeFolder or MakeFolderChain, rebuilding the parent each round, and checks the result, the
 * error text and the final mode. The other tests check return values, errno and that nothing
 * beyond the asked path changes. ModeOf reads modes with lstat, so a link is seen as itself and
 * not as its target.
 */
#include "platform/files/FileSystem.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using quillon::FolderAccess;

namespace {

int ModeOf(const fs::path& path)
{
    struct stat info {};
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type; -1 marks
    // a path that lstat can't see.
    return ::lstat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

TEST(FileSystemTest, OneRuleForEveryFolderWeMake)
{
    TempDir dir;
    const fs::path other = dir.Path() / "other";
    fs::create_directory(other);
    // umask can only be read by setting it, so the old value is put back at once; a new shared
    // folder is expected to get 0777 minus this mask.
    const mode_t mask = ::umask(022);
    ::umask(mask);

    struct Case {
        const char* name;
        std::function<void(const fs::path& place)> plant; // what is there before
        FolderAccess access;
        bool chain;
        bool ok;
        int mode; // of the folder afterwards, -1 when not checked
    };
    // Private makes a folder 0700 or closes an existing one to 0700, while shared leaves an
    // existing folder's mode alone. A link to a folder is refused when private and taken when
    // shared; a dangling link or a file in the way is refused either way.
    const Case cases[] = {
        {"missing, private", nullptr, FolderAccess::kPrivate, false, true, 0700},
        {"missing, shared", nullptr, FolderAccess::kShared, false, true, int(0777 & ~mask)},
        {"ours and open, private: closed",
         [](const fs::path& p) {
             fs::create_directory(p);
             fs::permissions(p, fs::perms::all, fs::perm_options::replace);
         },
         FolderAccess::kPrivate, false, true, 0700},
        {"ours and open, shared: left as it is",
         [](const fs::path& p) {
             fs::create_directory(p);
             fs::permissions(p, fs::perms::owner_all | fs::perms::group_all, fs::perm_options::replace);
         },
         FolderAccess::kShared, false, true, 0770},
        {"link to a folder, private: refused",
         [&](const fs::path& p) { fs::create_directory_symlink(other, p); },
         FolderAccess::kPrivate, false, false, -1},
        {"link to a folder, shared: taken",
         [&](const fs::path& p) { fs::create_directory_symlink(other, p); },
         FolderAccess::kShared, false, true, -1},
        {"dangling link, shared: refused",
         [&](const fs::path& p) { fs::create_symlink(other / "none", p); },
         FolderAccess::kShared, false, false, -1},
        {"file in the way, private", [](const fs::path& p) { WriteTextFile(p, "x"); },
         FolderAccess::kPrivate, false, false, -1},
        {"file in the way, shared", [](const fs::path& p) { WriteTextFile(p, "x"); },
         FolderAccess::kShared, false, false, -1},
        {"missing parent, one level: refused",
         [](const fs::path& p) { fs::remove(p.parent_path()); }, FolderAccess::kPrivate, false,
         false, -1},
        {"missing parent, chain: made", [](const fs::path& p) { fs::remove(p.parent_path()); },
         FolderAccess::kPrivate, true, true, 0700},
    };
    for (const Case& c : cases) {
        std::error_code ignored;
        const fs::path parent = dir.Path() / "parent";
        // Each round starts from an empty parent, so no case's planted state reaches the next
        // case.
        fs::remove_all(parent, ignored);
        fs::create_directory(parent);
        const fs::path place = parent / "folder";
        if (c.plant)
            c.plant(place);
        std::string error;
        // Asked with a trailing slash, which must name the same folder.
        const std::string asked = place.string() + "/";
        const bool ok = c.chain ? quillon::MakeFolderChain(asked, c.access, &error)
                                : quillon::MakeFolder(asked, c.access, &error);
        EXPECT_EQ(ok, c.ok) << c.name << ": " << error;
        // The error text is filled exactly when the call fails, and then it names the folder.
        EXPECT_EQ(error.empty(), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_NE(error.find(place.string()), std::string::npos) << c.name << ": " << error;
        } else {
            EXPECT_TRUE(fs::is_directory(place)) << c.name;
        }
        if (c.mode >= 0) {
            EXPECT_EQ(ModeOf(place), c.mode) << c.name;
        }
    }
    // The last case removed the parent and the chain made it again, with the same private mode as
    // the folder.
    EXPECT_EQ(ModeOf(dir.Path() / "parent"), 0700) << "a chain makes its missing parents alike";

    std::string error;
    // A relative path is refused, and nothing is made under the working directory.
    EXPECT_FALSE(quillon::MakeFolderChain("relative/folder", FolderAccess::kPrivate, &error));
    EXPECT_FALSE(fs::exists("relative"));
    EXPECT_FALSE(quillon::MakeFolder("", FolderAccess::kShared, &error));
}

TEST(FileSystemTest, WholeFilesOnlyFromRegularFiles)
{
    TempDir dir;
    // data starts non-empty, so each read must replace its content, not append to it.
    std::string data = "stale";
    // NUL, CR and LF bytes plus 200000 more bytes check that the content comes back byte for byte,
    // with no text handling and no length cut.
    WriteTextFile(dir.Path() / "bytes", std::string("a\0b\r\n", 5) + std::string(200000, 'x'));
    ASSERT_TRUE(quillon::ReadWholeFile((dir.Path() / "bytes").string(), data));
    EXPECT_EQ(data, std::string("a\0b\r\n", 5) + std::string(200000, 'x'));

    WriteTextFile(dir.Path() / "empty", "");
    ASSERT_TRUE(quillon::ReadWholeFile((dir.Path() / "empty").string(), data));
    EXPECT_EQ(data, "");

    // The kernel's files have no size and still have content.
    ASSERT_TRUE(quillon::ReadWholeFile("/proc/self/status", data));
    EXPECT_NE(data.find("Pid:"), std::string::npos);

    // A named pipe is the non-regular file case, and the table below expects it to be refused with
    // EINVAL.
    ASSERT_EQ(::mkfifo((dir.Path() / "pipe").c_str(), 0600), 0);
    const struct {
        std::string path;
        int code;
    } failures[] = {
        {(dir.Path() / "missing").string(), ENOENT},
        {(dir.Path() / "bytes" / "below").string(), ENOTDIR},
        {dir.Str(), EISDIR},
        {(dir.Path() / "pipe").string(), EINVAL},
    };
    for (const auto& f : failures) {
        // Reset for each case, so every failure must set errno itself and leave data empty.
        data = "stale";
        errno = 0;
        EXPECT_FALSE(quillon::ReadWholeFile(f.path, data)) << f.path;
        EXPECT_EQ(errno, f.code) << f.path;
        EXPECT_EQ(data, "") << f.path;
    }
}

TEST(FileSystemTest, RemoveFileNeverTakesAFolderOrALinksTarget)
{
    TempDir dir;
    WriteTextFile(dir.Path() / "target", "t");
    fs::create_symlink(dir.Path() / "target", dir.Path() / "link");
    fs::create_directory(dir.Path() / "folder");

    // Removing a link removes only the link; symlink_status checks the link itself, since exists
    // would follow it.
    EXPECT_TRUE(quillon::RemoveFile((dir.Path() / "link").string()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.Path() / "link")));
    EXPECT_TRUE(fs::exists(dir.Path() / "target"));
    EXPECT_TRUE(quillon::RemoveFile((dir.Path() / "target").string()));
    EXPECT_FALSE(fs::exists(dir.Path() / "target"));
    // A folder is refused and stays in place.
    EXPECT_FALSE(quillon::RemoveFile((dir.Path() / "folder").string()));
    EXPECT_TRUE(fs::is_directory(dir.Path() / "folder"));
    EXPECT_FALSE(quillon::RemoveFile((dir.Path() / "missing").string()));
    EXPECT_FALSE(quillon::RemoveFile(""));
}

TEST(FileSystemTest, MoveIntoPlaceNeverReplaces)
{
    TempDir dir;
    const fs::path first = dir.Path() / "first", second = dir.Path() / "second";
    const fs::path target = dir.Path() / "target";
    WriteTextFile(first, "1");
    WriteTextFile(second, "2");
    // 1 means moved; 0 means the target already existed and nothing moved; -1 means failure with
    // errno set.
    EXPECT_EQ(quillon::MoveIntoPlaceNoReplace(first.string(), target.string()), 1);
    EXPECT_FALSE(fs::exists(first));
    EXPECT_EQ(quillon::MoveIntoPlaceNoReplace(second.string(), target.string()), 0);
    EXPECT_EQ(ReadTextFile(target), "1") << "the first one in place stays";
    EXPECT_EQ(ReadTextFile(second), "2") << "the one left out is the caller's to remove";
    errno = 0;
    EXPECT_EQ(quillon::MoveIntoPlaceNoReplace((dir.Path() / "none").string(),
                  (dir.Path() / "other").string()),
        -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(FileSystemTest, FinalLinkTargetFollowsTheLastComponentOnly)
{
    TempDir dir;
    const fs::path d = dir.Path();
    fs::create_directory(d / "real");
    fs::create_directory_symlink(d / "real", d / "folder-link");
    // relative holds a target relative to the link's own folder; absolute points at relative, so
    // resolving it takes two steps. real/file is never created.
    fs::create_symlink("real/file", d / "relative");
    fs::create_symlink(d / "relative", d / "absolute");
    // loop-a and loop-b point at each other.
    fs::create_symlink("loop-b", d / "loop-a");
    fs::create_symlink("loop-a", d / "loop-b");

    const struct {
        fs::path path;
        fs::path expected;
    } cases[] = {
        {d / "plain", d / "plain"},
        {d / "folder-link" / "file", d / "folder-link" / "file"},
        {d / "relative", d / "real/file"},
        {d / "absolute", d / "real/file"},
        {d / "loop-a", d / "loop-a"},
    };
    // Only the last component is followed: folder-link in the middle stays as written, a path that
    // isn't a link (even a missing one) comes back as given, a loop comes back unchanged, and the
    // target need not exist.
    for (const auto& c : cases)
        EXPECT_EQ(quillon::FinalLinkTarget(c.path.string()), c.expected.string()) << c.path;
}

} // namespace
