// Names a Linux folder may hold, uploaded to an FTP site: each lands under its own name byte for
// byte, a "\" and white space at either end included, and a dangling link is skipped.

#include "tests/engine/ftp/FtpTransferFixture.h"

#include <string>
#include <vector>

namespace {

const std::vector<std::string> kListedNames = {
    "b\\c.txt",
    "trailing ",
    " leading",
    "a\\\\b",
    "Gr\xC3\xBC\xC3\x9F" "e.txt",
    "dir\\x/inner.txt",
    "folder /in space.txt",
    "z-last.txt",
};

TEST_F(FtpTransferTest, AnUploadKeepsEveryListedName)
{
    FtpServerFixture& server = StartServer();
    for (size_t i = 0; i < kListedNames.size(); ++i)
        WriteTextFile(LocalPath("data") / kListedNames[i], "bytes of " + std::to_string(i) + " " + kListedNames[i]);
    fs::create_symlink(LocalPath("gone"), LocalPath("data") / "dangling");
    Run({Operation(Point(CTansPoint::kFolder, Local("data/")), Site(server, server.OnServer("/in/")))});
    EXPECT_EQ(RunState::ErrorCount, 0);
    EXPECT_EQ(RunState::SkippedCount, 1);
    EXPECT_EQ(RunState::ProcessedCount, int(kListedNames.size()));
    for (const std::string& name : kListedNames)
        EXPECT_EQ(ReadTextFile(server.Root() / "in" / "data" / name), ReadTextFile(LocalPath("data") / name))
            << "[" << name << "]";
    Lines expected;
    for (const std::string& name : Tree(LocalPath("data")))
        if (name != "dangling")
            expected.push_back(name);
    EXPECT_EQ(Tree(server.Root() / "in" / "data"), expected);
}

} // namespace
