/*
 * Checks StaysUnderFolder over a table of folder and path pairs, expecting true only when the path
 * stays under the folder.
 */
#include "engine/run/TargetPaths.h"

#include <gtest/gtest.h>

TEST(TargetPathsTest, TargetsStayUnderTheRoot)
{
    struct Case {
        const char* folder;
        const char* path;
        bool inside;
    };
    // Dots inside names and "." stay inside, and the folder itself counts as inside; any ".." that
    // climbs out fails, even when written with backslashes. A sibling sharing the prefix ("/bkx"),
    // a relative path or an empty folder also fails.
    const Case cases[] = {
        {"/bk/", "/bk/data/a.txt", true},
        {"/bk", "/bk/data/sub/b.TXT", true},
        {"/bk/", "/bk/a..b/..c/d..", true},
        {"/bk/", "/bk/./a.txt", true},
        {"/bk/", "/bk/", true},
        {"/bk/", "/bk/../etc/passwd", false},
        {"/bk/", "/bk/data/../../x", false},
        {"/bk/", "/bk/data/..", false},
        {"/bk/", "/bk/data\\..\\..\\x", false},
        {"/bk/", "/etc/passwd", false},
        {"/bk/", "/bkx/a.txt", false},
        {"/bk/", "bk/a.txt", false},
        {"", "/bk/a.txt", false},
        {"\\\\server\\share\\bk\\", "\\\\server\\share\\bk\\data\\a.txt", true},
        {"\\\\server\\share\\bk\\", "\\\\server\\share\\bk\\..\\other\\a.txt", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StaysUnderFolder(c.folder, c.path), c.inside) << c.folder << " " << c.path;
}
