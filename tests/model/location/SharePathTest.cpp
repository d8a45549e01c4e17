/*
 * Checks how CFilePath handles share paths that start with two backslashes. A share mapped in the
 * settings store to a folder listed in the mount table is served from that folder. A mapped folder
 * that is not mounted counts as missing, and an unmapped share fails without touching the local
 * disk. Each test sets up a temporary home, a mount table and a refusing mounter, whose recorded
 * URLs show whether a mount was attempted. These scoped objects stay in place until the test ends,
 * so every path operation in the test sees them.
 */
#include "model/location/FilePath.h"
#include "platform/desktop/SettingsStore.h"
#include "platform/desktop/ShareResolver.h"
#include "support/ShareMountGuard.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Every entry below a folder, as relative paths, sorted.
std::vector<std::string> Listing(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).string());
    // Sorting removes any dependence on the order the directory iterator yields entries, so two
    // listings of the same entries compare equal.
    std::sort(names.begin(), names.end());
    return names;
}

void MapShare(const std::string& remote, const fs::path& folder)
{
    // Stores the share name as a key in the share-map section with the local folder as its value;
    // a failing ASSERT_TRUE here only returns from this helper, not from the calling test.
    ASSERT_TRUE(quillon::CSettingsStore(quillon::kShareMapProgramKey)
                    .Write(quillon::kShareMapSection, remote, folder.string()));
}

// A mounter that refuses and notes each share it was asked for.
quillon::ShareMountLauncher RefusingMounter(std::vector<std::string>& mounts)
{
    // The lambda holds mounts by reference, so the vector must outlive the mounter that keeps the
    // lambda; each test declares the vector first for that reason.
    return [&mounts](const std::string& url, std::string& error) {
        mounts.push_back(url);
        error = "no GVfs here";
        return false;
    };
}

class CurrentFolder {
public:
    // m_old is read in the initializer, before the body changes the current folder, so the
    // destructor can put the old one back.
    explicit CurrentFolder(const fs::path& folder) : m_old(fs::current_path())
    {
        fs::current_path(folder);
    }
    ~CurrentFolder() { fs::current_path(m_old); }

private:
    fs::path m_old;
};

} // namespace

TEST(SharePathTest, MappedShareWorksForFileOperations)
{
    TempHome home;
    const fs::path exported = home.Path() / "exported";
    fs::create_directories(exported);
    // Listing the exported folder in the mount table is what lets the mapped share resolve to it
    // instead of being treated as an unmounted disk.
    FakeMountTable mountTable({exported.string()});
    std::vector<std::string> mounts;
    ScopedShareMounter mounter(RefusingMounter(mounts));
    MapShare("\\\\fileserver\\backup", exported);

    // The text differs in case from the mapping, so the share lookup must ignore case for this to
    // resolve; the trailing backslash marks the path as a folder.
    CFilePath folder("\\\\FileServer\\Backup\\daily\\2024\\");
    EXPECT_FALSE(folder.FolderExists());
    ASSERT_TRUE(folder.CreateFolders());
    EXPECT_TRUE(fs::is_directory(exported / "daily" / "2024"));
    EXPECT_TRUE(folder.FolderExists());

    WriteTextFile(exported / "daily" / "2024" / "report.txt", "12345");
    CFilePath file("\\\\fileserver\\backup\\daily\\2024\\report.txt");
    ASSERT_TRUE(file.Exists());
    EXPECT_EQ(file.GetFileInfo().GetSize(), 5u);
    EXPECT_TRUE(CFilePath("\\\\fileserver\\backup").Exists()) << "the share itself";
    EXPECT_TRUE(file.Delete());
    EXPECT_FALSE(fs::exists(exported / "daily" / "2024" / "report.txt"));
    EXPECT_FALSE(file.Exists());
    // A second Delete fails because the file is already gone.
    EXPECT_FALSE(file.Delete());
    EXPECT_TRUE(mounts.empty()) << "a mapped share is never mounted";

    // The rest of a share path stays inside the share.
    WriteTextFile(home.Path() / "outside.txt", "o");
    // exported is home/exported, so joining the rest of the path literally would reach
    // home/outside.txt; resolving the ".." must not leave the share.
    EXPECT_FALSE(CFilePath("\\\\fileserver\\backup\\..\\outside.txt").Exists());
    EXPECT_FALSE(DeleteFileByName("\\\\fileserver\\backup\\..\\outside.txt"));
    EXPECT_TRUE(fs::exists(home.Path() / "outside.txt"));
}

TEST(SharePathTest, MappedFolderWithNothingMountedStaysEmpty)
{
    TempHome home;
    // The mount point of a disk that is not there: an empty folder on the local disk.
    const fs::path mountPoint = home.Path() / "mnt" / "backup";
    fs::create_directories(mountPoint);
    // An empty mount table means the mapped folder is only a folder on the local disk, with no
    // share mounted on it.
    FakeMountTable mountTable("");
    std::vector<std::string> mounts;
    ScopedShareMounter mounter(RefusingMounter(mounts));
    MapShare("\\\\fileserver\\backup", mountPoint);

    CFilePath folder("\\\\fileserver\\backup\\2026\\jan\\");
    // CreateFolders must fail here rather than build the subfolders inside the bare mount point.
    EXPECT_FALSE(folder.CreateFolders());
    EXPECT_FALSE(folder.FolderExists());
    EXPECT_FALSE(CFilePath("\\\\fileserver\\backup").Exists());
    EXPECT_TRUE(fs::is_empty(mountPoint)) << "nothing is written to the disk below the mount point";
    // With the mapping not mounted, the mounter is asked once, with the share name turned into an
    // smb URL using forward slashes.
    EXPECT_EQ(mounts, std::vector<std::string>{"smb://fileserver/backup"});
}

TEST(SharePathTest, UnmappedShareFailsCleanlyAndCreatesNothing)
{
    TempHome home;
    FakeMountTable mountTable("");
    std::vector<std::string> mounts;
    ScopedShareMounter mounter(RefusingMounter(mounts));
    TempDir work;
    // Working inside an empty folder makes any fallback to a relative path show up in that
    // folder's listing.
    CurrentFolder inside(work.Path());
    const std::vector<std::string> homeBefore = Listing(home.Path());

    const char* texts[] = {
        "\\\\nowhere\\share\\new\\deeper\\",
        "\\\\nowhere\\share\\file.txt",
        "\\\\nowhere\\share\\",
    };
    // Five operations on three paths make fifteen calls, yet the final check expects only one
    // mount attempt.
    for (const char* text : texts) {
        CFilePath path(text);
        EXPECT_FALSE(path.Exists()) << text;
        EXPECT_FALSE(path.FolderExists()) << text;
        EXPECT_FALSE(path.CreateFolder()) << text;
        EXPECT_FALSE(path.CreateFolders()) << text;
        EXPECT_FALSE(path.Delete()) << text;
    }
    EXPECT_TRUE(Listing(work.Path()).empty()) << "nothing below the working folder";
    EXPECT_EQ(Listing(home.Path()), homeBefore) << "nothing in the home either";
    EXPECT_EQ(mounts, std::vector<std::string>{"smb://nowhere/share"})
        << "one mount attempt, then the failure is remembered";
}
