#include "platform/FileDescriptor.h"
#include "platform/ReplacementFile.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace quillon;

namespace {

using Names = std::vector<std::string>;

// A version another process is writing stays while that process lives, and goes once it is
// killed; a version nobody holds goes at once; other names, links and folders stay.
TEST(LeftoverVersionsTest, OnlyVersionsNobodyHoldsAreRemoved)
{
    TempDir dir;
    WriteTextFile(dir.Path() / "file", "old");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        CReplacementFile version;
        std::string reason;
        const bool written = version.Open((dir.Path() / "file").string(), reason) && version.Write("new", 3, reason);
        const std::string name = written ? fs::path(version.GetTemporaryPath()).filename().string() : "";
        if (!WriteAll(ready[1], name + "\n"))
            _exit(2);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    std::string live;
    char c = 0;
    while (::read(ready[0], &c, 1) == 1 && c != '\n')
        live += c;
    ::close(ready[0]);
    ASSERT_FALSE(live.empty()) << "the child made no version";

    for (const char* name : {".file.tmp-Qw12Er", ".file.tmp-abcde", "file.tmp-ABCDEF", ".file.tmp-ABCDE!"})
        WriteTextFile(dir.Path() / name, "complete");
    fs::create_symlink(dir.Path() / "file", dir.Path() / ".l.tmp-ABCDEF");
    fs::create_directory(dir.Path() / ".d.tmp-ABCDEF");
    const Names others = {".d.tmp-ABCDEF", ".file.tmp-ABCDE!", ".file.tmp-abcde", ".l.tmp-ABCDEF", "file",
        "file.tmp-ABCDEF"};
    const CUniqueFd folder(::open(dir.Path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder.IsOpen());

    RemoveLeftoverVersions(folder.Get());
    Names expected = others;
    expected.push_back(live);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderEntries(dir.Path()), expected) << "only the version nobody holds goes";

    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    RemoveLeftoverVersions(folder.Get());
    EXPECT_EQ(FolderEntries(dir.Path()), others) << "the killed writer's version goes";
    EXPECT_EQ(ReadTextFile(dir.Path() / "file"), "old");
}

} // namespace
