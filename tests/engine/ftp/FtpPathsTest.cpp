/*
 * Checks three FTP path helpers. The first spots CR, LF and NUL in a path before it goes into a
 * command line. The second resolves a path against the current folder into an absolute one. The
 * third escapes each segment for a URL, with the leading "/" of the top folder itself becoming
 * "%2F".
 */
#include "engine/ftp/FtpPaths.h"

#include <gtest/gtest.h>

using namespace quillon;

TEST(FtpPaths, LineBreaksAndNulAreFound)
{
    EXPECT_FALSE(HasLineBreakOrNul("/a b/#%/\xc3\xbc"));
    EXPECT_TRUE(HasLineBreakOrNul("a\rb"));
    EXPECT_TRUE(HasLineBreakOrNul("a\nDELE x"));
    // The explicit length 3 keeps the NUL inside the string; built from the literal alone, the
    // string would stop before it.
    EXPECT_TRUE(HasLineBreakOrNul(std::string("a\0b", 3)));
}

TEST(FtpPaths, PathsResolveToAbsoluteOnes)
{
    struct Case {
        const char* current;
        const char* path;
        const char* expected;
    };
    // An empty current folder acts as "/". Doubled and final slashes collapse, "." vanishes, ".."
    // above the top stays at "/", and "..." is an ordinary name.
    const Case cases[] = {
        {"/home/alice", "/pub//x/", "/pub/x"},
        {"/home/alice", "sub/file.txt", "/home/alice/sub/file.txt"},
        {"/", "file", "/file"},
        {"/home/alice", "", "/home/alice"},
        {"/home/alice", "/", "/"},
        {"/home/alice", "//", "/"},
        {"", "x", "/x"},
        {"/home/alice", ".", "/home/alice"},
        {"/home/alice", "./a/./b", "/home/alice/a/b"},
        {"/home/alice", "../bob/x", "/home/bob/x"},
        {"/home/alice", "/../../x", "/x"},
        {"/home/alice", "...", "/home/alice/..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveFtpPath(c.current, c.path), c.expected) << c.current << " + " << c.path;
}

TEST(FtpPaths, EachSegmentIsEscapedBehindTheTopFolder)
{
    // Only the first "/" becomes "%2F", so the URL path starts at the top folder; later slashes
    // stay separators, while space, "#", "%" and "?" are escaped and "-" is not.
    EXPECT_EQ(EscapeFtpUrlPath("/"), "%2F");
    EXPECT_EQ(EscapeFtpUrlPath("/a b/c"), "%2Fa%20b/c");
    EXPECT_EQ(EscapeFtpUrlPath("/pub/dir/"), "%2Fpub/dir/");
    EXPECT_EQ(EscapeFtpUrlPath("/x#1%2?.txt"), "%2Fx%231%252%3F.txt");
    EXPECT_EQ(EscapeFtpUrlPath("/\xc3\xbc/-lead"), "%2F%C3%BC/-lead");
    // A segment can never hold "/"; ".." stays a plain segment for the server to judge.
    EXPECT_EQ(EscapeFtpUrlPath("/a/../b"), "%2Fa/../b");
}
