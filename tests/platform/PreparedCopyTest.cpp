#include "platform/PreparedCopy.h"
#include "support/FileState.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace quillon;

namespace {

void SetTime(const fs::path& path, time_t seconds)
{
    ASSERT_TRUE(SetLastWrite(path, seconds, 250));
}

// What a prepared copy finds and makes, and that the target shows none of it before the commit:
// same bytes (only the mode and time to change), new bytes, no target; given up or committed.
TEST(PreparedCopyTest, NothingShowsBeforeTheCommit)
{
    using Outcome = CPreparedCopy::Outcome;
    struct Case {
        const char* what;
        std::function<void(const fs::path& target)> target;
        Outcome outcome;
    };
    const std::vector<Case> cases = {
        {"the same bytes, mode and time", [](const fs::path& target) {
             WriteTextFile(target, "source bytes");
             fs::permissions(target, fs::perms(0640));
             SetTime(target, 1'500'000'000);
         },
            Outcome::kSame},
        {"the same bytes, another mode and time", [](const fs::path& target) {
             WriteTextFile(target, "source bytes");
             fs::permissions(target, fs::perms(0600));
             SetTime(target, 12);
         },
            Outcome::kSame},
        {"other bytes of the same size", [](const fs::path& target) { WriteTextFile(target, "SOURCE BYTES"); },
            Outcome::kReplacement},
        {"a longer file", [](const fs::path& target) { WriteTextFile(target, "source bytes and more"); },
            Outcome::kReplacement},
        {"no target", [](const fs::path&) {}, Outcome::kNewFile},
    };
    for (const bool commit : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (commit ? ", committed" : ", given up"));
            TempDir dir;
            const fs::path source = dir.Path() / "source";
            WriteTextFile(source, "source bytes");
            fs::permissions(source, fs::perms(0640));
            SetTime(source, 1'500'000'000);
            fs::create_directories(dir.Path() / "bk");
            const fs::path target = dir.Path() / "bk" / "file";
            c.target(target);
            const FileState before = StateOf(target);
            const CUniqueFd staging(::open((dir.Path() / "bk").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));

            CPreparedCopy copy;
            copy.Prepare(source.string(), "source", target.string(), staging.Get(), staging.Get());
            EXPECT_EQ(copy.GetOutcome(), c.outcome);
            EXPECT_EQ(StateOf(target), before);
            const std::vector<std::string> names = FolderEntries(dir.Path() / "bk");
            EXPECT_EQ(names.size(), before.mode ? 1u : 0u) << "a version made ahead has no name";
            if (commit) {
                std::string reason;
                bool retry = true;
                EXPECT_TRUE(copy.Commit(staging.Get(), reason, retry)) << reason;
                EXPECT_FALSE(retry);
                EXPECT_EQ(StateOf(target), StateOf(source));
            } else {
                copy.Discard();
                EXPECT_EQ(StateOf(target), before);
            }
            EXPECT_EQ(FolderEntries(dir.Path() / "bk").size(), before.mode || commit ? 1u : 0u);
        }
    }
}

// A new file's place taken after the preparing: the commit leaves the newcomer alone and asks for
// the usual copy.
TEST(PreparedCopyTest, ANewFilesPlaceTakenMeanwhileIsLeftAlone)
{
    TempDir dir;
    const fs::path source = dir.Path() / "source";
    WriteTextFile(source, "source bytes");
    const fs::path target = dir.Path() / "file";
    const CUniqueFd staging(::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    CPreparedCopy copy;
    copy.Prepare(source.string(), "source", target.string(), staging.Get(), staging.Get());
    ASSERT_EQ(copy.GetOutcome(), CPreparedCopy::Outcome::kNewFile);
    WriteTextFile(target, "came meanwhile");
    std::string reason;
    bool retry = false;
    EXPECT_FALSE(copy.Commit(staging.Get(), reason, retry));
    EXPECT_TRUE(retry);
    EXPECT_EQ(ReadTextFile(target), "came meanwhile");
}

} // namespace
