/*
 * Checks that the places CSource keeps from file to file (CPlaces::Place) match the ones
 * PlaceBelow works out afresh, for each pair of base and file. Placing only lifts those two
 * protected members into reach of the test. One CPlaces object lives through every tree of a base,
 * so state kept from earlier files and trees is what the test exercises. ExpectSame compares the
 * two results part by part.
 */
#include "engine/run/Source.h"
#include "model/tree/MFCObjNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// PlaceBelow and the places kept from file to file, side by side.
struct Placing : CSource {
    using CSource::CPlaces;
    using CSource::PlaceBelow;
};

// The parts of a placed path that the test compares, so a failure shows which part differs.
struct Part {
    std::string path, drive, dir, name;
    char separator;
    uint64_t size;
};

Part PartsOf(const CFtpPath& path)
{
    return {path.GetPath(), path.GetDrive(), path.GetDir(), path.GetFileName(true), path.GetSeparator(),
        path.GetFileInfo().GetSize()};
}

// Each part is checked on its own, and every message is tagged with the base and file that were
// placed.
void ExpectSame(const CFtpPath& placed, const CFtpPath& expected, const std::string& what)
{
    const Part a = PartsOf(placed);
    const Part b = PartsOf(expected);
    EXPECT_EQ(a.path, b.path) << what;
    EXPECT_EQ(a.drive, b.drive) << what;
    EXPECT_EQ(a.dir, b.dir) << what;
    EXPECT_EQ(a.name, b.name) << what;
    EXPECT_EQ(a.separator, b.separator) << what;
    EXPECT_EQ(a.size, b.size) << what;
}

} // namespace

// The files of one run, folder after folder and back, below bases and roots of each kind: every
// place kept from the file before is the place worked out afresh.
TEST(PlacesTest, FileAfterFileTheSamePlacesAsWorkedOutAfresh)
{
    // A root path, whether the root node gets a child, and the files placed below it in order.
    struct Tree {
        const char* root;
        bool withChildren;
        std::vector<const char*> files;
    };
    // The roots are a folder, a lone file with no children, a UNC share and a drive path; the
    // files include doubled and backslash separators and dotted names.
    const Tree trees[] = {
        {"/src/", true,
            {"/src/a/x.txt", "/src/a/y.TXT", "/src/a/.hidden", "/src/a/noext", "/src/b/c/z.tar.gz", "/src/b/c/w",
                "/src/a/again.txt", "/src/top.txt", "/src/a//double.txt", "/src/a\\back.txt"}},
        {"/src/one.txt", false, {"/src/one.txt"}},
        {"\\\\server\\share\\data\\", true,
            {"\\\\server\\share\\data\\a\\x.txt", "\\\\server\\share\\data\\a\\y.txt", "\\\\server\\share\\data\\b.txt"}},
        {"C:/Users/me/", true, {"C:/Users/me/docs/a.doc", "C:/Users/me/docs/b.doc", "C:/Users/me/c.doc"}},
    };
    // The bases are a folder with and without a trailing slash, a named file, UNC forms and a
    // drive path.
    const char* const bases[] = {
        "/bk/", "/bk", "/bk/named.dat", "\\\\nas\\backup\\bk\\", "\\\\nas\\backup\\named.dat", "D:/bk/"};
    for (const char* baseText : bases) {
        CFtpPath base(baseText);
        // The base gets a size of 77, so the size check compares a nonzero value.
        quillon::FileInfo info;
        info.SetSize(77);
        base.SetFileInfo(info);
        // Made once per base, so kept places carry over from tree to tree.
        Placing::CPlaces places;
        for (const Tree& tree : trees) {
            // The deleter calls DeleteTree rather than delete, so the whole node tree goes.
            std::unique_ptr<CMFCObjNode, void (*)(CMFCObjNode*)> root(
                new CMFCObjNode("ROOT", 0), [](CMFCObjNode* node) { node->DeleteTree(); });
            root->GetLocation().SetPath(tree.root);
            if (tree.withChildren)
                root->AddChild("child");
            for (const char* file : tree.files) {
                const CFtpPath location(file);
                // The two flags start unlike each other, so a call that never sets its flag shows
                // up as a mismatch.
                bool namedKept = true;
                bool namedAfresh = false;
                const CFtpPath kept = places.Place(base, location, root.get(), root->GetLocation(), &namedKept);
                const CFtpPath afresh =
                    Placing::PlaceBelow(base, location, root.get(), root->GetLocation(), &namedAfresh);
                const std::string what = std::string(baseText) + " + " + file;
                ExpectSame(kept, afresh, what);
                EXPECT_EQ(namedKept, namedAfresh) << what;
            }
        }
        // The base changes under the same files: the places follow it.
        const CFtpPath other("/elsewhere/");
        std::unique_ptr<CMFCObjNode, void (*)(CMFCObjNode*)> root(
            new CMFCObjNode("ROOT", 0), [](CMFCObjNode* node) { node->DeleteTree(); });
        root->GetLocation().SetPath("/src/");
        root->AddChild("child");
        const CFtpPath location("/src/a/x.txt");
        // This places a file under the old base first, so kept state exists before the base
        // changes.
        places.Place(base, location, root.get(), root->GetLocation());
        ExpectSame(places.Place(other, location, root.get(), root->GetLocation()),
            Placing::PlaceBelow(other, location, root.get(), root->GetLocation()), "another base");
    }
}
