#include "platform/FileDescriptor.h"
#include "platform/ReplacementFile.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace quillon;

namespace {

using Names = std::vector<std::string>;

// The user extended attributes of a file (names only), sorted.
Names UserAttributes(const fs::path& path)
{
    char list[4096];
    const ssize_t size = ::llistxattr(path.c_str(), list, sizeof list);
    Names names;
    for (ssize_t at = 0; at < size; at += ssize_t(std::strlen(list + at)) + 1) {
        const std::string name = list + at;
        if (name.rfind("user.", 0) == 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Gives to the user extended attributes from, as a copy that keeps them (cp -a) would.
void CopyUserAttributes(const fs::path& from, const fs::path& to)
{
    for (const std::string& name : UserAttributes(from)) {
        char value[4096];
        const ssize_t size = ::getxattr(from.c_str(), name.c_str(), value, sizeof value);
        ASSERT_GE(size, 0) << name;
        ASSERT_EQ(::setxattr(to.c_str(), name.c_str(), value, size_t(size), 0), 0) << name;
    }
}

// A child process that replaces target with "new" and stops, for good, at the point where the
// version is complete, named beside the target and about to be renamed over it (where a run that
// is killed leaves it). The name of the version, empty when the child made none.
struct StoppedWriter {
    pid_t pid = -1;
    std::string version;
};
StoppedWriter StartWriterStoppedBeforeRename(const fs::path& target)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return {};
    const pid_t child = ::fork();
    if (child < 0)
        return {};
    if (child == 0) {
        ::close(ready[0]);
        SetBeforeRenameHookForTesting([&](const std::string&, const std::string& temporary) {
            if (!WriteAll(ready[1], fs::path(temporary).filename().string() + "\n"))
                _exit(2);
            for (;;)
                ::pause();
            return false;
        });
        CReplacementFile version;
        std::string reason;
        if (version.Open(target.string(), reason) && version.Write("new", 3, reason))
            version.Commit(reason);
        WriteAll(ready[1], "\n");
        _exit(2);
    }
    ::close(ready[1]);
    StoppedWriter writer;
    writer.pid = child;
    char c = 0;
    while (::read(ready[0], &c, 1) == 1 && c != '\n')
        writer.version += c;
    ::close(ready[0]);
    return writer;
}

void Kill(pid_t child)
{
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
}

// A version another process is putting in place stays while that process lives, and goes once it
// is killed. Whatever has no proof of being such a version stays, whatever its name: a complete
// file of nobody's, names close to a version's, links, folders, and a copy of the killed run's
// version that took its extended attributes with it.
TEST(LeftoverVersionsTest, OnlyVersionsALiveRunWroteAndNobodyHoldsAreRemoved)
{
    TempDir dir;
    WriteTextFile(dir.Path() / "file", "old");
    const StoppedWriter writer = StartWriterStoppedBeforeRename(dir.Path() / "file");
    ASSERT_GT(writer.pid, 0);
    ASSERT_FALSE(writer.version.empty()) << "the child made no version";
    EXPECT_EQ(writer.version.rfind(".file.tmp-", 0), 0u) << writer.version;

    for (const char* name : {".file.tmp-Qw12Er", ".file.tmp-abcde", "file.tmp-ABCDEF", ".file.tmp-ABCDE!"})
        WriteTextFile(dir.Path() / name, "complete");
    fs::create_symlink(dir.Path() / "file", dir.Path() / ".l.tmp-ABCDEF");
    fs::create_directory(dir.Path() / ".d.tmp-ABCDEF");
    const Names others = {".d.tmp-ABCDEF", ".file.tmp-ABCDE!", ".file.tmp-Qw12Er", ".file.tmp-abcde", ".l.tmp-ABCDEF",
        "file", "file.tmp-ABCDEF"};
    const CUniqueFd folder(::open(dir.Path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder.IsOpen());

    RemoveLeftoverVersions(folder.Get());
    Names expected = others;
    expected.push_back(writer.version);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderEntries(dir.Path()), expected) << "a version a live run holds, or a file nobody proved one, went";

    Kill(writer.pid);
    // A copy of the killed run's version, made with its attributes by another program.
    ASSERT_TRUE(fs::exists(dir.Path() / writer.version));
    WriteTextFile(dir.Path() / ".file.tmp-Copy12", "new");
    CopyUserAttributes(dir.Path() / writer.version, dir.Path() / ".file.tmp-Copy12");
    RemoveLeftoverVersions(folder.Get());
    expected = others;
    expected.push_back(".file.tmp-Copy12");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderEntries(dir.Path()), expected) << "the killed writer's version goes, and only it";
    EXPECT_EQ(ReadTextFile(dir.Path() / "file"), "old");
    EXPECT_EQ(ReadTextFile(dir.Path() / ".file.tmp-Qw12Er"), "complete");
}

// A file put in place carries nothing that marks it a version, whichever way its version was
// made, even when its own name looks like a version's: a clean-up right after leaves it.
TEST(LeftoverVersionsTest, APlacedFileIsNeverTakenForALeftover)
{
    TempDir dir;
    const fs::path source = dir.Path() / "source";
    WriteTextFile(source, "source bytes");
    const CUniqueFd folder(::open(dir.Path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder.IsOpen());
    struct Way {
        const char* what;
        bool existed;
        std::function<bool(CReplacementFile&, const fs::path&, std::string&)> open;
    };
    const std::vector<Way> ways = {
        {"Open, a new file", false,
            [](CReplacementFile& file, const fs::path& target, std::string& reason) {
                return file.Open(target.string(), reason);
            }},
        {"Open, a replacement", true,
            [](CReplacementFile& file, const fs::path& target, std::string& reason) {
                return file.Open(target.string(), reason);
            }},
        {"Open in a held folder, a replacement", true,
            [&](CReplacementFile& file, const fs::path& target, std::string& reason) {
                return file.Open(target.string(), reason, folder.Get());
            }},
        {"OpenForNewFile", false,
            [&](CReplacementFile& file, const fs::path& target, std::string& reason) {
                return file.OpenForNewFile(target.string(), reason, folder.Get());
            }},
        {"OpenUnnamed, a new file", false,
            [&](CReplacementFile& file, const fs::path& target, std::string& reason) {
                bool unsupported = false;
                return file.OpenUnnamed(folder.Get(), target.string(), false, unsupported, reason);
            }},
        {"OpenUnnamed, a replacement", true,
            [&](CReplacementFile& file, const fs::path& target, std::string& reason) {
                bool unsupported = false;
                return file.OpenUnnamed(folder.Get(), target.string(), true, unsupported, reason);
            }},
    };
    int n = 0;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        const fs::path target = dir.Path() / (".placed" + std::to_string(n++) + ".tmp-ABCDEF");
        if (way.existed)
            WriteTextFile(target, "older bytes");
        CReplacementFile file;
        std::string reason;
        ASSERT_TRUE(way.open(file, target, reason)) << reason;
        ASSERT_TRUE(file.Write("new bytes", 9, reason)) << reason;
        ASSERT_TRUE(file.Commit(reason)) << reason;
        EXPECT_EQ(UserAttributes(target), Names{});
        RemoveLeftoverVersions(folder.Get());
        ASSERT_TRUE(fs::exists(target)) << "the clean-up took the file just placed";
        EXPECT_EQ(ReadTextFile(target), "new bytes");
    }
    EXPECT_EQ(FolderEntries(dir.Path()).size(), ways.size() + 1);
}

// A FAT file system (through FUSE, from an image file) stores no extended attributes: a version a
// killed run left there, and a file of the user's with a version's name, both stay.
TEST(LeftoverVersionsTest, NothingIsRemovedWhereNoMarkCanBeStored)
{
    TempDir dir;
    const fs::path image = dir.Path() / "fat.img";
    const fs::path disk = dir.Path() / "disk";
    fs::create_directories(disk);
    const std::string make = "truncate -s 8M '" + image.string() + "' && mkfs.vfat '" + image.string()
        + "' >/dev/null 2>&1 && fusefat -o rw+ '" + image.string() + "' '" + disk.string() + "' >/dev/null 2>&1";
    if (::access("/dev/fuse", R_OK | W_OK) != 0 || std::system(make.c_str()) != 0)
        GTEST_SKIP() << "no FAT file system through FUSE here (fusefat, mkfs.vfat and /dev/fuse are needed)";
    struct Unmount {
        fs::path disk;
        ~Unmount() { std::system(("fusermount -u '" + disk.string() + "' >/dev/null 2>&1").c_str()); }
    } unmount{disk};

    WriteTextFile(disk / "file", "old");
    WriteTextFile(disk / ".mine.tmp-saved1", "the user's");
    // Killed while it writes: on FAT the version has its name from the start.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        CReplacementFile version;
        std::string reason;
        if (version.Open((disk / "file").string(), reason) && version.Write("new", 3, reason))
            WriteAll(ready[1], "+");
        ::kill(::getpid(), SIGKILL);
    }
    ::close(ready[1]);
    char c = 0;
    const bool written = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(written) << "the child made no version";
    const Names before = FolderEntries(disk);
    ASSERT_EQ(before.size(), 3u) << ::testing::PrintToString(before);

    const CUniqueFd folder(::open(disk.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder.IsOpen());
    RemoveLeftoverVersions(folder.Get());
    EXPECT_EQ(FolderEntries(disk), before);
    EXPECT_EQ(ReadTextFile(disk / ".mine.tmp-saved1"), "the user's");
    EXPECT_EQ(ReadTextFile(disk / "file"), "old");
}

} // namespace
