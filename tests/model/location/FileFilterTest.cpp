/*
 * Tests CFileFilter, which decides whether a folder listing entry is left out. It excludes by
 * extension, using words split from an exclude text, by an exact list of excluded folders, and by
 * a flag that keeps out every subfolder. It also writes its settings as quoted attribute pairs and
 * reads them back key by key. Hit builds the listing entries it sees from a slash path and a
 * folder flag.
 */
#include "model/location/FileFilter.h"
#include "model/location/FilePath.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Strings = std::vector<std::string>;

quillon::FolderEntry Hit(const std::string& fullPath, bool folder)
{
    quillon::FolderEntry hit;
    hit.fullPath = fullPath;
    // With no '/', find_last_of returns npos and npos + 1 wraps to 0, so the whole path becomes
    // the name.
    hit.name = fullPath.substr(fullPath.find_last_of('/') + 1);
    hit.isFolder = folder;
    hit.isRegularFile = !folder;
    return hit;
}

} // namespace

TEST(FileFilterTest, ExcludeTextSplit)
{
    struct Case {
        const char* text;
        const char* stored;
        Strings extensions;
    } const cases[] = {
        {"obj exe;ilk,tmp", "obj exe;ilk,tmp", {"obj", "exe", "ilk", "tmp"}},
        {"\r\n obj  exe ;;ilk,,\r\ntmp \r\n", "obj  exe ;;ilk,,\r\ntmp", {"obj", "exe", "ilk", "tmp"}},
        {"obj\texe", "obj\texe", {"obj\texe"}},
        {"\tobj\t", "obj", {"obj"}},
        {" ;,\r\n", ";,", {}},
        {"", "", {}},
    };
    for (const Case& c : cases) {
        CFileFilter filter;
        filter.SetExcludeText(c.text);
        EXPECT_EQ(filter.GetExcludeText(), c.stored) << "text '" << c.text << "'";
        EXPECT_EQ(filter.GetExcludedExtensions(), c.extensions) << "text '" << c.text << "'";
    }
}

TEST(FileFilterTest, ExtensionMatching)
{
    CFileFilter filter;
    // Matching ignores case and compares only the last extension in full.
    filter.SetExcludeText("TMP .bak obj");
    struct Case {
        const char* path;
        bool excluded;
    } const cases[] = {
        {"/s/a.tmp", true},
        {"/s/b.Tmp", true},
        {"/s/c.TMP", true},
        {"/s/d.obj", true},
        {"/s/e.bak", false}, // written with its dot: never matches
        {"/s/README", false},
        {"/s/f.tmp.txt", false},
        {"/s/tmp", false},
        {"/s/g.tmpx", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filter.IsExcludedExtension(CFilePath(c.path)), c.excluded) << c.path;
}

TEST(FileFilterTest, ListingHits)
{
    CFileFilter filter;
    filter.SetDefaults();
    filter.SetExcludeText("tmp");
    // Folders match regardless of case, with '\' read as '/', and with a trailing separator on
    // either side ignored. Only the folder itself is excluded, not what lies below it.
    filter.SetExcludedFolders({"C:\\Data\\Old", "/srv/Keep/Skip/", "/srv//twice"});

    struct Case {
        const char* path;
        bool folder;
        bool excluded;
    } const cases[] = {
        {"/srv/data/a.txt", false, false},
        {"/srv/data/a.tmp", false, true},
        {"/srv/data/x.tmp", true, true}, // a folder named like an excluded extension
        {"C:/Data/old", true, true},
        {"C:/Data/old/", true, true},
        {"C:/Data/older", true, false},
        {"C:/Data", true, false},
        {"/srv/keep/skip", true, true},
        {"/srv/keep/skip/deeper", true, false},
        {"/srv/keep/skip", false, false}, // a file of that name is no folder
        {"/srv/twice", true, false},      // a stored doubled separator never matches
        {"/srv/data/.", true, true},
        {"/srv/data/..", false, true},
    };
    // "." and ".." are excluded whether they are flagged as files or folders.
    for (const Case& c : cases) {
        EXPECT_EQ(filter.IsExcluded(Hit(c.path, c.folder)), c.excluded)
            << c.path << (c.folder ? " (folder)" : " (file)");
    }
}

TEST(FileFilterTest, TopFolderOnlySkipsEveryFolder)
{
    CFileFilter filter;
    filter.Reset();
    ASSERT_EQ(filter.GetIncludeSubFolders(), 0);
    // Reset turns subfolders off, so every folder is excluded, a dotted name included, while files
    // are unaffected.
    EXPECT_TRUE(filter.IsExcluded(Hit("/srv/data/sub", true)));
    EXPECT_TRUE(filter.IsExcluded(Hit("/srv/data/sub.d", true)));
    EXPECT_FALSE(filter.IsExcluded(Hit("/srv/data/file.txt", false)));
    filter.SetIncludeSubFolders(1);
    EXPECT_FALSE(filter.IsExcluded(Hit("/srv/data/sub", true)));
}

TEST(FileFilterTest, DefaultPairsAndStates)
{
    CFileFilter filter;
    filter.SetExcludeText("x");
    filter.SetSpare(3);
    filter.Reset();
    std::string out;
    filter.WriteAttributes(out);
    // Each pair has a space on both sides, which doubles the spaces between pairs.
    EXPECT_EQ(out, " ffilter-incsubfolders='0'  tf-exclude=''  ffilter-showfile='1' ");
    EXPECT_EQ(filter.GetSpare(), 0);

    filter.SetSpare(3);
    filter.SetDefaults();
    out.clear();
    filter.WriteAttributes(out);
    // SetDefaults differs from Reset only by turning subfolders on; both clear the exclude text
    // and the spare value.
    EXPECT_EQ(out, " ffilter-incsubfolders='1'  tf-exclude=''  ffilter-showfile='1' ");
    EXPECT_EQ(filter.GetSpare(), 0);
}

TEST(FileFilterTest, PairsWriteAndReadBack)
{
    CFileFilter filter;
    filter.Reset();
    filter.SetIncludeSubFolders(1);
    filter.SetShowFile(0);
    filter.SetExcludeText("obj exe");
    filter.SetExcludedFolders({"/data/old/", "/data/it's"});
    std::string out;
    filter.WriteAttributes(out);
    EXPECT_EQ(out,
              " ffilter-incsubfolders='1'  tf-exclude='obj exe'  ffilter-showfile='0' "
              " ffilter-excludefolders='/data/old/'  ffilter-excludefolders='/data/it&#39;s' ");

    CFileFilter read;
    // Parsing decodes the reference again but leaves the extension list empty; CopyFrom and Clone
    // both produce filters whose extensions are split.
    read.ParseAttributes(out);
    EXPECT_EQ(read.GetIncludeSubFolders(), 1);
    EXPECT_EQ(read.GetShowFile(), 0);
    EXPECT_EQ(read.GetExcludeText(), "obj exe");
    EXPECT_EQ(read.GetExcludedFolders(), (Strings{"/data/old/", "/data/it's"}));
    EXPECT_TRUE(read.GetExcludedExtensions().empty()) << "reading does not split the text";

    CFileFilter copy;
    copy.CopyFrom(read);
    EXPECT_EQ(copy.GetExcludedExtensions(), (Strings{"obj", "exe"}));
    EXPECT_EQ(copy.GetExcludedFolders(), read.GetExcludedFolders());

    std::unique_ptr<CObj> clone(read.Clone());
    auto* cloned = dynamic_cast<CFileFilter*>(clone.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->GetExcludedExtensions(), (Strings{"obj", "exe"}));
    EXPECT_EQ(cloned->GetShowFile(), 0);
}

TEST(FileFilterTest, ReadAttributeTakesEveryKey)
{
    CFileFilter filter;
    filter.Reset();
    // ReadAttribute returns true for every key, and an unknown key changes nothing written.
    EXPECT_TRUE(filter.ReadAttribute("unknown", "5"));
    std::string out;
    filter.WriteAttributes(out);
    EXPECT_EQ(out, " ffilter-incsubfolders='0'  tf-exclude=''  ffilter-showfile='1' ");

    // Numbers come from their leading digits, so "12abc" gives 12 and "no" gives 0.
    EXPECT_TRUE(filter.ReadAttribute("ffilter-incsubfolders", "12abc"));
    EXPECT_EQ(filter.GetIncludeSubFolders(), 12);
    EXPECT_TRUE(filter.ReadAttribute("ffilter-showfile", "no"));
    EXPECT_EQ(filter.GetShowFile(), 0);
    EXPECT_TRUE(filter.ReadAttribute("FFILTER-SHOWFILE", "1")) << "keys arrive lower-cased";
    EXPECT_EQ(filter.GetShowFile(), 0);
    EXPECT_TRUE(filter.ReadAttribute("ffilter-excludefolders", "/a"));
    EXPECT_TRUE(filter.ReadAttribute("ffilter-excludefolders", "/b"));
    EXPECT_EQ(filter.GetExcludedFolders(), (Strings{"/a", "/b"}));
}
