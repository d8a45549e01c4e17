/*
 * Checks CFilePath and the free text helpers beside it, first against fixed texts and then against
 * a real temporary folder. The parse table compares every part and both rebuilt forms of each
 * text. Setter, relative and append tests edit a path and read it back. File system tests create,
 * query and delete below a TempDir; one runs inside WorkingFolder to show that share and drive
 * texts with no mapping never reach the working folder. RawPath writes the protected folder member
 * directly, so folder forms can be fed in without the usual rules, and WorkingFolder changes the
 * working folder of the whole process while it lives.
 */
#include "model/location/FilePath.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

// One text and every part expected from it. The path and rebuilt forms differ where parsing keeps
// text that the rebuild changes: "/a///b/c.txt" keeps "/a//b/" in GetPath but rebuilds as
// "/a/b/c.txt", and "dir\\x.txt" rebuilds with the leading "/" of its folder "/dir/".
struct ParseCase {
    const char* text;
    const char* drive;
    const char* dir;
    const char* name;
    const char* ext;
    const char* path;    // GetPath right after parsing
    const char* rebuilt; // GetPathString
    // Only '\\' marks a UNC path; the loop checks IsUncPath against exactly this.
    char separator;
};

// Lets a test put a folder text in place exactly as given, bypassing normalisation.
class RawPath : public CFilePath {
public:
    // Writes m_strDir directly, so "pub\\in" stays as given rather than becoming "/pub/in/" as a
    // public setter such as SetDir would make it.
    void SetRawDir(const std::string& dir) { m_strDir = dir; }
};

// Runs the test body inside a fresh working folder, so a path that wrongly goes to the file system
// as a relative one shows up as something made there.
class WorkingFolder {
public:
    // Saves the working folder before switching into the temporary one; the destructor switches
    // back.
    WorkingFolder() : m_old(fs::current_path()) { fs::current_path(m_dir.Path()); }
    ~WorkingFolder() { fs::current_path(m_old); }

private:
    // Declared before m_old, so it is made first and removed last, after the destructor body has
    // already left the folder.
    TempDir m_dir;
    fs::path m_old;
};

} // namespace

TEST(FilePathTest, ParsesEveryKindOfLocation)
{
    const ParseCase cases[] = {
        {"file://C:\\Data\\", "C:", "/Data/", "", "", "C:/Data/", "C:/Data/", '/'},
        {"FILE://C:\\Data", "", "/FILE:/C:/", "Data", "", "FILE:/C:/Data", "/FILE:/C:/Data", '/'},
        {"network:\\\\server\\share\\x", "", "/network:/server/share/", "x", "",
         "network:/server/share/x", "/network:/server/share/x", '/'},
        {"network://server/share/x", "", "/server/share/", "x", "", "server/share/x",
         "/server/share/x", '/'},
        {"//server/share/a.txt", "", "/server/share/", "a", ".txt", "/server/share/a.txt",
         "/server/share/a.txt", '/'},
        {"  C:\\a\\b.txt \t", "C:", "/a/", "b", ".txt", "C:/a/b.txt", "C:/a/b.txt", '/'},
        {"dir\\x.txt", "", "/dir/", "x", ".txt", "dir/x.txt", "/dir/x.txt", '/'},
        {"\\\\server\\share\\dir\\a.zip", "", "\\\\server\\share\\dir\\", "a", ".zip",
         "\\\\server\\share\\dir\\a.zip", "\\\\server\\share\\dir\\a.zip", '\\'},
        {"\\\\server\\share", "", "\\\\server\\", "share", "", "\\\\server\\share",
         "\\\\server\\share", '\\'},
        {"\\\\server/share/dir/", "", "\\\\server\\share\\dir\\", "", "", "\\\\server\\share\\dir\\",
         "\\\\server\\share\\dir\\", '\\'},
        {"ftp://host/pub/f.zip", "", "/host/pub/", "f", ".zip", "host/pub/f.zip", "/host/pub/f.zip",
         '/'},
        {"ftp:host/x", "", "/ftp:host/", "x", "", "ftp:host/x", "/ftp:host/x", '/'},
        {"C:\\Data\\Report.txt", "C:", "/Data/", "Report", ".txt", "C:/Data/Report.txt",
         "C:/Data/Report.txt", '/'},
        {"C:", "C:", "", "", "", "C:", "C:", '/'},
        {"/home/u/x.txt", "", "/home/u/", "x", ".txt", "/home/u/x.txt", "/home/u/x.txt", '/'},
        {"/home/u/", "", "/home/u/", "", "", "/home/u/", "/home/u/", '/'},
        {"file:///home/u/a.tar.gz", "", "/home/u/", "a.tar", ".gz", "/home/u/a.tar.gz",
         "/home/u/a.tar.gz", '/'},
        {"/home/u/.bashrc", "", "/home/u/", "", ".bashrc", "/home/u/.bashrc", "/home/u/.bashrc", '/'},
        {"/a///b/c.txt", "", "/a//b/", "c", ".txt", "/a//b/c.txt", "/a/b/c.txt", '/'},
        {"x.txt", "", "", "x", ".txt", "x.txt", "x.txt", '/'},
        {"", "", "", "", "", "", "", '/'},
        // Only a letter makes a drive: ":" is an ordinary character of names here.
        {":a/b", "", "/:a/", "b", "", ":a/b", "/:a/b", '/'},
        {"/:abc/x.txt", "", "/:abc/", "x", ".txt", "/:abc/x.txt", "/:abc/x.txt", '/'},
        {"1:x", "", "", "1:x", "", "1:x", "1:x", '/'},
    };
    for (const ParseCase& c : cases) {
        CFilePath path(c.text);
        EXPECT_EQ(path.GetDrive(), c.drive) << "text '" << c.text << "'";
        EXPECT_EQ(path.GetDir(), c.dir) << "text '" << c.text << "'";
        EXPECT_EQ(path.GetFileName(false), c.name) << "text '" << c.text << "'";
        EXPECT_EQ(path.GetFileName(), std::string(c.name) + c.ext) << "text '" << c.text << "'";
        EXPECT_EQ(path.GetExtension(), c.ext) << "text '" << c.text << "'";
        EXPECT_EQ(path.GetPath(), c.path) << "text '" << c.text << "'";
        EXPECT_EQ(path.GetSeparator(), c.separator) << "text '" << c.text << "'";
        // A path counts as UNC exactly when its parts are joined with '\\', in every row.
        EXPECT_EQ(path.IsUncPath(), c.separator == '\\') << "text '" << c.text << "'";
        EXPECT_EQ(path.GetPathString(), c.rebuilt) << "text '" << c.text << "'";
        EXPECT_EQ(path.BuildPath(), c.rebuilt) << "rebuilding is stable, text '" << c.text << "'";
    }
}

TEST(FilePathTest, FreeTextFunctions)
{
    EXPECT_EQ(AddTrailingSlash("", '/'), "");
    EXPECT_EQ(AddTrailingSlash("   ", '/'), "");
    EXPECT_EQ(AddTrailingSlash("a ", '/'), "a/");
    EXPECT_EQ(AddTrailingSlash("a\\ ", '/'), "a\\");
    EXPECT_EQ(AddTrailingSlash("a/", '\\'), "a/");
    EXPECT_EQ(AddTrailingSlash("a", '\\'), "a\\");
    // Trailing white space and a single separator are dropped: "a// \r\n" keeps one "/", and "/"
    // alone becomes empty.
    EXPECT_EQ(RemoveTrailingSlash("a// \r\n"), "a/");
    EXPECT_EQ(RemoveTrailingSlash("a\\"), "a");
    EXPECT_EQ(RemoveTrailingSlash("/"), "");
    // Only one leading dot goes, and a trailing dot is left as it is.
    EXPECT_EQ(StripLeadingDot("..x"), ".x");
    EXPECT_EQ(StripLeadingDot("x."), "x.");
    // Both kinds of separator become the given one. In these cases a run of two becomes one, and
    // runs of three or four become two.
    EXPECT_EQ(NormalizeSeparators("a\\\\\\b//c", '/'), "a//b/c");
    EXPECT_EQ(NormalizeSeparators("\\\\s/x//y", '\\'), "\\s\\x\\y");
    EXPECT_EQ(NormalizeSeparators("////", '/'), "//");
}

TEST(FilePathTest, SettersRebuildThePath)
{
    CFilePath path("/d/x.txt");
    // The split is at the first dot, so "a.b.c" gives title "a" and extension ".b.c". Parsing
    // splits at the last dot, as "a.tar.gz" shows in the parse table.
    path.SetFileName("a.b.c");
    EXPECT_EQ(path.GetFileName(false), "a");
    EXPECT_EQ(path.GetExtension(), ".b.c");
    EXPECT_EQ(path.GetPath(), "/d/a.b.c");
    path.SetFileName("README");
    EXPECT_EQ(path.GetFileName(false), "README");
    EXPECT_EQ(path.GetExtension(), ".b.c") << "a name without a dot keeps the old extension";
    path.SetFileName(".profile");
    EXPECT_EQ(path.GetFileName(), ".profile.b.c") << "a leading dot is part of the name";

    path.SetFileTitle("t");
    // SetExtension adds the missing dot and lowers the case: ".GZ" is stored as ".gz", and
    // GetExtension(true) returns it without the dot.
    path.SetExtension("zip");
    EXPECT_EQ(path.GetPath(), "/d/t.zip");
    path.SetExtension(".GZ");
    EXPECT_EQ(path.GetExtension(), ".gz");
    EXPECT_EQ(path.GetExtension(true), "gz");
    // An empty extension removes the dot too, leaving "/d/t".
    path.SetExtension("");
    EXPECT_EQ(path.GetPath(), "/d/t");

    // SetDir follows the parse rules: backslashes become '/', and a final separator is added.
    path.SetDir("\\e\\f");
    EXPECT_EQ(path.GetDir(), "/e/f/");
    EXPECT_EQ(path.GetPath(), "/e/f/t");

    CFilePath drive("C:\\a\\b.txt");
    // Only the drive goes; the folder is untouched, so GetDriveDir is then the folder alone.
    drive.RemoveDrive();
    EXPECT_EQ(drive.GetPath(), "/a/b.txt");
    EXPECT_EQ(drive.GetDriveDir(), "/a/");
}

// The extension is whatever follows the last dot, lower-cased; IsZip holds only for ".zip" in any
// case, never for ".zipx", and a name "zip" with no dot has no extension at all.
TEST(FilePathTest, ExtensionsAndZip)
{
    struct Case {
        const char* text;
        const char* withDot;
        const char* withoutDot;
        bool zip;
    } const cases[] = {
        {"/a/b.ZIP", ".zip", "zip", true},
        {"/a/b.Zip", ".zip", "zip", true},
        {"/a/b.zipx", ".zipx", "zipx", false},
        {"/a/zip", "", "", false},
        {"/a/b.tar.gz", ".gz", "gz", false},
    };
    for (const Case& c : cases) {
        const CFilePath path(c.text);
        EXPECT_EQ(path.GetExtension(), c.withDot) << c.text;
        EXPECT_EQ(path.GetExtension(true), c.withoutDot) << c.text;
        EXPECT_EQ(path.IsZip(), c.zip) << c.text;
    }
}

// In every case here the FTP form starts and ends with '/', uses '/' only, collapses doubled
// separators and drops the UNC double start; an empty folder gives just "/".
TEST(FilePathTest, FtpFolderForm)
{
    struct Case {
        const char* dir;
        const char* ftpDir;
    } const cases[] = {
        {"", "/"},
        {"\\pub\\in\\", "/pub/in/"},
        {"pub\\in", "/pub/in/"},
        {"//pub//in", "/pub/in/"},
        {"\\\\server\\share\\", "/server/share/"},
        {"/", "/"},
    };
    for (const Case& c : cases) {
        RawPath path;
        path.SetRawDir(c.dir);
        EXPECT_EQ(path.GetFtpDir(), c.ftpDir) << "folder '" << c.dir << "'";
    }
    EXPECT_EQ(CFtpPath("ftp://host/pub/f.zip").GetFtpDir(), "/host/pub/");
}

TEST(FilePathTest, RelativeAndAppendedFolders)
{
    CFilePath file("/data/abc/x/f.txt");
    // The common start of the two folders is removed character by character: "/data/ab" is shared,
    // so "/data/abc/x/" keeps "c/x/", shown with a leading '/' as "/c/x/".
    EXPECT_TRUE(file.MakeRelative(CFilePath("/data/ab/")));
    EXPECT_EQ(file.GetDir(), "/c/x/") << "the common part need not end at a separator";
    EXPECT_EQ(file.GetPath(), "/c/x/f.txt");

    CFilePath same("/data/in/f.txt");
    // When the whole folder is shared nothing of it is left, and the path becomes the bare name.
    EXPECT_TRUE(same.MakeRelative(CFilePath("/data/in/")));
    EXPECT_EQ(same.GetDir(), "");
    EXPECT_EQ(same.GetPath(), "f.txt");

    CFilePath none("/data/in/f.txt");
    // A base with no folder changes nothing, yet the call still reports true.
    EXPECT_TRUE(none.MakeRelative(CFilePath("x.txt")));
    EXPECT_EQ(none.GetPath(), "/data/in/f.txt");

    CFilePath target("/dst/");
    // Only the base's last folder name, "data", is added. AppendFolder then adds the whole folder
    // of file, which after its MakeRelative above is "/c/x/".
    EXPECT_TRUE(target.AppendLastFolder(CFilePath("/src/data/")));
    EXPECT_EQ(target.GetPath(), "/dst/data/");
    EXPECT_TRUE(target.AppendFolder(file));
    EXPECT_EQ(target.GetPath(), "/dst/data/c/x/");

    CFilePath unchanged("/dst/");
    // False when the source has no folder name to give, as with a bare file or the root, and the
    // target is left as it was.
    EXPECT_FALSE(unchanged.AppendLastFolder(CFilePath("f.txt")));
    EXPECT_FALSE(unchanged.AppendLastFolder(CFilePath("/")));
    EXPECT_EQ(unchanged.GetPath(), "/dst/");

    // An empty destination folder keeps a one-letter source folder name.
    CFilePath empty("out.zip");
    EXPECT_TRUE(empty.AppendLastFolder(CFilePath("/x/a/")));
    EXPECT_EQ(empty.GetPath(), "/a/out.zip");

    CFilePath share("\\\\srv\\share\\dst\\");
    // The added name takes the destination's separator, so a drive source joined onto a share
    // gives "data\\".
    EXPECT_TRUE(share.AppendLastFolder(CFilePath("C:\\src\\data\\")));
    EXPECT_EQ(share.GetPath(), "\\\\srv\\share\\dst\\data\\");
}

TEST(FilePathTest, EqualityCopiesAndClones)
{
    // Case is ignored in every part, the drive included, but the whole text must still match; an
    // extra ".bak" is enough to differ.
    EXPECT_TRUE(CFilePath("C:/A/b.TXT").IsEqual(CFilePath("c:/a/B.txt")));
    EXPECT_FALSE(CFilePath("C:/A/b.TXT").IsEqual(CFilePath("C:/A/b.txt.bak")));
    EXPECT_FALSE(CFilePath("/a/b").IsEqual(CObj()));

    CFilePath original("/a/b.txt");
    quillon::FileInfo info;
    info.SetSize(42);
    original.SetFileInfo(info);
    original.SetSpare(5);
    // The copy constructor carries the path and the file information; the value set by SetSpare
    // reads 0 on the copy.
    CFilePath copy(original);
    EXPECT_EQ(copy.GetPath(), "/a/b.txt");
    EXPECT_EQ(copy.GetFileInfo().GetSize(), 42u);
    EXPECT_EQ(copy.GetSpare(), 0) << "the object fields are not copied";

    // Clone keeps the dynamic type: an FTP path clones to a CFtpPath and a plain path does not.
    // The unique_ptr owns each clone.
    std::unique_ptr<CObj> ftpClone(CFtpPath("/pub/f.zip").Clone());
    auto* ftp = dynamic_cast<CFtpPath*>(ftpClone.get());
    ASSERT_NE(ftp, nullptr) << "a clone of an FTP path stays an FTP path";
    EXPECT_EQ(ftp->GetPath(), "/pub/f.zip");
    std::unique_ptr<CObj> plainClone(CFilePath("/x").Clone());
    EXPECT_EQ(dynamic_cast<CFtpPath*>(plainClone.get()), nullptr);
}

TEST(FilePathTest, SetFromFindForFileAndFolder)
{
    TempDir dir;
    WriteTextFile(dir.Path() / "sub" / "Report.TXT", "12345");
    std::vector<quillon::FolderEntry> entries;
    // The temporary folder holds a single entry, "sub", because writing the file also made its
    // folder.
    ASSERT_TRUE(quillon::ListFolder(dir.Str(), entries));
    ASSERT_EQ(entries.size(), 1u);

    CFilePath folder;
    // A folder hit puts its whole path into the folder part, with a final '/', and leaves the name
    // empty.
    folder.SetFromFind(entries[0]);
    EXPECT_EQ(folder.GetDir(), dir.Str() + "/sub/") << "the whole folder path lands in the folder";
    EXPECT_EQ(folder.GetFileName(), "");
    EXPECT_EQ(folder.GetPath(), dir.Str() + "/sub/");
    EXPECT_EQ(folder.GetFileInfo().attributes, quillon::kAttrDirectory);
    EXPECT_EQ(folder.GetFileInfo().lastWriteTime, entries[0].info.lastWriteTime);

    ASSERT_TRUE(quillon::ListFolder(dir.Str() + "/sub", entries));
    ASSERT_EQ(entries.size(), 1u);
    CFilePath file("/old/path.bin");
    file.SetFromFind(entries[0]);
    // A file hit splits into folder, title and extension, and ".TXT" comes back lower-cased as
    // ".txt", just as it does in parsing.
    EXPECT_EQ(file.GetDir(), dir.Str() + "/sub/");
    EXPECT_EQ(file.GetFileName(false), "Report");
    EXPECT_EQ(file.GetExtension(), ".txt");
    EXPECT_EQ(file.GetFileInfo().GetSize(), 5u);
    EXPECT_EQ(file.GetFileInfo().attributes, quillon::kAttrNormal);
    EXPECT_EQ(file.GetFileInfo().creationTime, entries[0].info.creationTime);
    EXPECT_EQ(file.GetFileInfo().lastAccessTime, entries[0].info.lastAccessTime);

    // Only the eight known attribute bits are kept from a hit.
    quillon::FolderEntry hit;
    hit.name = "f";
    hit.fullPath = "/r/f";
    hit.info.attributes = 0xFFFFFFFFu;
    // 0x100000002 is 2^32 + 2, so the size is held as high word 1 and low word 2.
    hit.info.SetSize(0x100000002ULL);
    file.SetFromFind(hit);
    EXPECT_EQ(file.GetFileInfo().attributes, 0x9B7u);
    EXPECT_EQ(file.GetFileInfo().sizeHigh, 1u);
    EXPECT_EQ(file.GetFileInfo().sizeLow, 2u);
    EXPECT_EQ(file.GetPath(), "/r/f");
}

TEST(FilePathTest, ExistsQueriesWithoutTheFinalSeparator)
{
    TempDir dir;
    WriteTextFile(dir.Path() / "dir" / "f.txt", "abc");

    // Exists refills the file information from the query, so a folder reads back with the
    // directory attribute.
    CFilePath folder(dir.Str() + "/dir/");
    EXPECT_TRUE(folder.Exists());
    EXPECT_EQ(folder.GetFileInfo().attributes, quillon::kAttrDirectory);
    EXPECT_TRUE(folder.FolderExists());

    // "f.txt/" names a file only because the final separator is dropped before the query.
    CFilePath file(dir.Str() + "/dir/f.txt/");
    EXPECT_TRUE(file.Exists());
    EXPECT_EQ(file.GetFileInfo().GetSize(), 3u);

    CFilePath inFolder(dir.Str() + "/dir/f.txt");
    // With a name present, the folder part "dir/" is tested, not the file itself.
    EXPECT_TRUE(inFolder.FolderExists()) << "the folder part is tested";
    CFilePath fileAsFolder(dir.Str() + "/dir/f.txt/x");
    // A regular file standing where a folder level should be makes the folder test fail.
    EXPECT_FALSE(fileAsFolder.FolderExists());

    CFilePath missing(dir.Str() + "/nothing.txt");
    quillon::FileInfo stale;
    stale.attributes = quillon::kAttrNormal;
    stale.SetSize(9);
    missing.SetFileInfo(stale);
    // A failed query on a named path zeroes both the attributes and the size.
    EXPECT_FALSE(missing.Exists());
    EXPECT_EQ(missing.GetFileInfo().attributes, 0u);
    EXPECT_EQ(missing.GetFileInfo().GetSize(), 0u) << "a failed query leaves the information zeroed";

    CFilePath empty;
    empty.SetFileInfo(stale);
    // An empty path returns false and resets only the attributes; the stale size of 9 remains.
    EXPECT_FALSE(empty.Exists());
    EXPECT_EQ(empty.GetFileInfo().attributes, 0u);
    EXPECT_EQ(empty.GetFileInfo().GetSize(), 9u) << "an empty path clears only the attribute word";

    CFilePath root("/");
    EXPECT_TRUE(root.Exists());
    EXPECT_TRUE(root.FolderExists());
}

TEST(FilePathTest, CreateFoldersStopsAtTheFirstLevelItCannotMake)
{
    struct Case {
        const char* blocker; // a regular file standing where a folder should be, or none
        const char* made;    // the deepest level that exists afterwards
        bool result;
    } const cases[] = {
        {nullptr, "x/y/z", true},
        {"x", "", false},
        {"x/y", "x", false},
        {"x/y/z", "x/y", false},
    };
    // Each case gets its own TempDir, so the blocker of one case never reaches the next.
    for (const Case& c : cases) {
        TempDir dir;
        const std::string label = c.blocker ? c.blocker : "(none)";
        if (c.blocker)
            WriteTextFile(dir.Path() / c.blocker, "in the way");
        // The target names a file, so only x, y and z are folder levels. A blocker at one level
        // leaves exactly the levels above it made: blocker "x/y" leaves "x" alone.
        const CFilePath target(dir.Str() + "/x/y/z/file.txt");
        EXPECT_EQ(target.CreateFolders(), c.result) << "blocker " << label;
        if (*c.made) {
            EXPECT_TRUE(fs::is_directory(dir.Path() / c.made)) << "blocker " << label;
        }
        EXPECT_FALSE(fs::exists(dir.Path() / "x/y/z/w")) << "blocker " << label;
        if (!c.result) {
            // The blocking file stays in place and is never replaced by a folder.
            EXPECT_TRUE(fs::is_regular_file(dir.Path() / c.blocker)) << "blocker " << label;
        }
    }

    TempDir dir;
    // An existing folder counts as success for both calls.
    const CFilePath existing(dir.Str() + "/");
    EXPECT_TRUE(existing.CreateFolders());
    EXPECT_TRUE(existing.CreateFolder());
    const CFilePath twoLevels(dir.Str() + "/p/q/");
    // CreateFolder fails here because its parent "p" does not exist yet; CreateFolders then makes
    // both levels.
    EXPECT_FALSE(twoLevels.CreateFolder()) << "CreateFolder makes one level only";
    EXPECT_TRUE(twoLevels.CreateFolders());
    EXPECT_TRUE(fs::is_directory(dir.Path() / "p/q"));
}

TEST(FilePathTest, OverlongNamesAreRefusedNeverCut)
{
    TempDir dir;
    // A name of 256 bytes must be refused whole; the check at the next lines shows that no
    // 255-byte cut of it appears and "a" stays empty.
    const std::string longName(256, 'n');
    const CFilePath tooLong(dir.Str() + "/a/" + longName + "/b/");
    EXPECT_FALSE(tooLong.CreateFolders());
    EXPECT_TRUE(fs::is_directory(dir.Path() / "a")) << "the levels before stay";
    EXPECT_FALSE(fs::exists(dir.Path() / "a" / std::string(255, 'n')));
    EXPECT_TRUE(fs::is_empty(dir.Path() / "a"));

    std::string deep = dir.Str();
    // Adds 200-byte names until the text passes quillon::kMaxPathBytes, so the whole path is too
    // long even though each name within it is short.
    while (deep.size() <= quillon::kMaxPathBytes)
        deep += "/" + std::string(200, 'd');
    CFilePath deepPath(deep + "/");
    EXPECT_FALSE(deepPath.Exists());
    EXPECT_FALSE(deepPath.CreateFolder());
}

TEST(FilePathTest, DeleteRemovesFilesOnly)
{
    TempDir dir;
    WriteTextFile(dir.Path() / "f.txt", "x");
    fs::create_directory(dir.Path() / "empty");

    // A folder is never deleted, either through a path or by name, even when it is empty.
    EXPECT_FALSE(CFilePath(dir.Str() + "/empty/").Delete());
    EXPECT_FALSE(DeleteFileByName(dir.Str() + "/empty"));
    EXPECT_TRUE(fs::is_directory(dir.Path() / "empty"));
    EXPECT_TRUE(CFilePath(dir.Str() + "/f.txt").Delete());
    EXPECT_FALSE(fs::exists(dir.Path() / "f.txt"));
    // A second delete fails because the file is already gone.
    EXPECT_FALSE(CFilePath(dir.Str() + "/f.txt").Delete());
    EXPECT_FALSE(DeleteFileByName("  "));
}

TEST(FilePathTest, UnresolvedSharesAndDrivesNeverTouchTheWorkingFolder)
{
    // The share map and the user's mounts live under the home folders: an empty home knows no share.
    TempHome home;
    // WorkingFolder is declared after TempHome, so the old working folder is restored before the
    // home goes.
    WorkingFolder work;
    // Plant what these texts would name if they were taken as relative paths.
    WriteTextFile("\\\\server\\share\\dir\\a.txt", "decoy");
    WriteTextFile("C:/x/a.txt", "decoy");
    const std::vector<std::string> planted = {"C:", "\\\\server\\share\\dir\\a.txt"};
    const char* texts[] = {
        "\\\\server\\share\\dir\\",
        "\\\\server\\share\\dir\\a.txt",
        "\\\\server\\share\\new\\deeper\\",
        "C:\\x\\",
        "C:/x/a.txt",
        "C:/new/deeper/",
    };
    // Every call must fail and leave the decoys alone. If these texts were taken as relative,
    // Exists would find the decoys and CreateFolders would add folders below "C:".
    for (const char* text : texts) {
        CFilePath path(text);
        EXPECT_FALSE(path.Exists()) << text;
        EXPECT_FALSE(path.FolderExists()) << text;
        EXPECT_FALSE(path.CreateFolder()) << text;
        EXPECT_FALSE(path.CreateFolders()) << text;
        EXPECT_FALSE(path.Delete()) << text;
        EXPECT_FALSE(DeleteFileByName(text)) << text;
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator("."))
        names.push_back(entry.path().filename().string());
    // The sort puts "C:" first because 'C' comes before '\\', matching the order in planted.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, planted) << "nothing was made below the working folder";
    EXPECT_EQ(ReadTextFile("\\\\server\\share\\dir\\a.txt"), "decoy");
    EXPECT_EQ(ReadTextFile("C:/x/a.txt"), "decoy");
    EXPECT_FALSE(fs::exists("C:/new"));
}

TEST(FilePathTest, IsSystemPathOfAgreesWithToSystemPath)
{
    TempHome home; // no share is known
    const std::string longName(300, 'n');
    const std::string texts[] = {"/data/a.txt", "/data/", "", "C:/x/a.txt", "\\\\server\\share\\a.txt",
        "/data/" + longName, "/a b/ü.txt"};
    for (const std::string& text : texts) {
        std::string system;
        // IsSystemPathOf is expected to hold only when ToSystemPath succeeded and the candidate is
        // exactly its result. One extra byte, or an empty candidate, never matches.
        const bool made = ToSystemPath(text, system);
        EXPECT_EQ(IsSystemPathOf(text, system), made) << text;
        EXPECT_FALSE(IsSystemPathOf(text, system + "x")) << text;
        EXPECT_FALSE(IsSystemPathOf(text, "")) << text;
        // A text that cannot be a system path equals none, not even itself.
        EXPECT_EQ(IsSystemPathOf(text, text), made) << text;
    }
}

// A path filled from a local listing keeps every byte of its names: "\" and white space at either
// end stay through the rebuilds, the joins of a target path and the queries of the file system;
// the same texts typed by a user keep their rules.
TEST(FilePathTest, ListedNamesAreKeptByteForByte)
{
    struct Case {
        const char* name;
        const char* title;
        const char* extension;
    };
    // Each name keeps spaces and backslashes that typed text would trim or treat as separators.
    // The title ends at the last dot, so " both .txt " gives " both " and ".txt ".
    const Case cases[] = {
        {"b\\c.txt", "b\\c", ".txt"},
        {"trailing ", "trailing ", ""},
        {" leading", " leading", ""},
        {"a\\\\b", "a\\\\b", ""},
        {"end\\", "end\\", ""},
        {" both .txt ", " both ", ".txt "},
        {"Gr\xC3\xBC\xC3\x9F" "e.txt", "Gr\xC3\xBC\xC3\x9F" "e", ".txt"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        // The folder "in\\side " itself holds a backslash and a trailing space, so the listed
        // folder part tests both as well.
        WriteTextFile(dir.Path() / "src" / "in\\side " / c.name, c.name);
        std::vector<quillon::FolderEntry> entries;
        ASSERT_TRUE(quillon::ListFolder(dir.Str() + "/src/in\\side ", entries));
        const auto hit = std::find_if(entries.begin(), entries.end(),
            [&c](const quillon::FolderEntry& entry) { return entry.name == c.name; });
        ASSERT_NE(hit, entries.end()) << c.name;

        CFilePath listed;
        listed.SetFromListing(*hit);
        // The listed mark set here is what lets later rebuilds keep every byte.
        EXPECT_TRUE(listed.IsAsListed());
        EXPECT_EQ(listed.GetDir(), dir.Str() + "/src/in\\side /") << c.name;
        EXPECT_EQ(listed.GetFileName(false), c.title) << c.name;
        EXPECT_EQ(listed.GetFileName(true), c.name) << c.name;
        EXPECT_EQ(listed.GetPath(), hit->fullPath) << c.name;
        EXPECT_EQ(listed.GetPathString(), hit->fullPath) << c.name;
        EXPECT_TRUE(listed.Exists()) << c.name;
        EXPECT_EQ(listed.GetFileInfo().GetSize(), std::string(c.name).size()) << c.name;
        // The extension is read as the name minus its title; for " both .txt " that is ".txt ",
        // trailing space included.
        EXPECT_EQ(std::string(c.extension), listed.GetFileName(true).substr(listed.GetFileName(false).size()));

        // The target below a typed root: the listed folder and name joined to it.
        CFilePath relative(listed);
        // Removing the "/src/" start leaves the folder "/in\\side /", which AppendFolder adds
        // below "bk/".
        relative.MakeRelative(CFilePath(dir.Str() + "/src/"));
        CFilePath target(dir.Str() + "/bk/");
        EXPECT_FALSE(target.IsAsListed());
        target.AppendFolder(relative);
        target.JoinAsListed(listed);
        // Title and extension are set separately, and together they must give back the listed name
        // byte for byte.
        target.SetFileTitleAndExtension(listed.GetFileName(false), c.extension);
        const std::string expected = dir.Str() + "/bk/in\\side /" + c.name;
        EXPECT_EQ(target.GetPath(), expected) << c.name;
        EXPECT_EQ(target.GetFtpDir(), dir.Str() + "/bk/in\\side /") << c.name;
        // Only the first case finds its target folder missing; every later case reuses the
        // "bk/in\\side " that the first CreateFolders made.
        EXPECT_EQ(target.FolderExists(), &c != &cases[0]) << c.name;
        EXPECT_TRUE(target.CreateFolders()) << c.name;
        EXPECT_TRUE(fs::is_directory(dir.Path() / "bk" / "in\\side ")) << c.name;
        EXPECT_TRUE(target.FolderExists()) << c.name;
        // A file is written at the expected text, so Exists and Delete on the target must name
        // that very file.
        WriteTextFile(expected, "copy");
        EXPECT_TRUE(target.Exists()) << c.name;
        EXPECT_TRUE(target.Delete()) << c.name;
        EXPECT_FALSE(fs::exists(expected)) << c.name;

        // The copy of a listed path is one; a text set by SetPath never is.
        CFilePath copy;
        // Copy assignment keeps the listed mark; SetPath parses the text as typed and clears it.
        copy = listed;
        EXPECT_TRUE(copy.IsAsListed());
        copy.SetPath(listed.GetPath());
        EXPECT_FALSE(copy.IsAsListed());
    }
    // Typed by a user, the same texts keep their rules.
    CFilePath typed("C:\\Data\\b\\c.txt ");
    EXPECT_EQ(typed.GetDir(), "/Data/b/");
    EXPECT_EQ(typed.GetFileName(true), "c.txt");
}
