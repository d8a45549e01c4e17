// The walk of a folder tree on a few threads against the walk on one: the same entries in the same
// order, the same folders reported in the same places, on real folders, links and limits.

#include "model/location/FileFilter.h"
#include "model/location/FolderWalk.h"
#include "model/tree/ObjNode.h"
#include "platform/desktop/SettingsStore.h"
#include "platform/desktop/ShareResolver.h"
#include "support/ChildProcess.h"
#include "support/ShareMountGuard.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kSkipped = 77;
constexpr int kNotHandedOver = 78; // the test's folder could not be handed to the other user
constexpr uid_t kOtherUser = 65534; // "nobody", whom a test running as root becomes

// What a walk told its callbacks, one line each in the order told, and what it saw besides.
struct Walked {
    std::vector<std::string> lines;
    bool offCallingThread = false; // a callback ran on another thread
    size_t mostThreads = 0;        // the most threads the process had at a visit, when counted
};

std::string Describe(const quillon::FolderEntry& entry, int depth)
{
    const quillon::FileInfo& info = entry.info;
    return std::to_string(depth) + " " + entry.fullPath + " [" + entry.name + "]" + (entry.isFolder ? " folder" : "")
        + (entry.isRegularFile ? " file" : "") + (entry.isSymlink ? " link" : "") + " attr "
        + std::to_string(info.attributes) + " size " + std::to_string(info.GetSize()) + " written "
        + std::to_string(info.lastWriteTime) + " made " + std::to_string(info.creationTime);
}

size_t ThreadsOfProcess()
{
    size_t count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks))
            count += entry->d_name[0] != '.';
        ::closedir(tasks);
    }
    return count;
}

struct WalkArgs {
    std::string path;
    const CFileFilter* filter = nullptr;
    int maxDepth = CObjNode::kMaxDepth;
    bool countThreads = false;
};

FolderWalkFailure RecordFailures(Walked& walked, std::thread::id caller)
{
    return [&walked, caller](const std::string& folder, const std::string& reason) {
        walked.lines.push_back("unlisted " + folder + " (" + reason + ")");
        walked.offCallingThread = walked.offCallingThread || std::this_thread::get_id() != caller;
    };
}

Walked OnOneThread(const WalkArgs& args)
{
    Walked walked;
    const std::thread::id caller = std::this_thread::get_id();
    WalkFolderTree(args.path, args.filter, args.maxDepth,
        [&](const quillon::FolderEntry& entry, int depth) {
            walked.lines.push_back(Describe(entry, depth));
            return true;
        },
        RecordFailures(walked, caller));
    return walked;
}

Walked OnThreads(const WalkArgs& args)
{
    Walked walked;
    const std::thread::id caller = std::this_thread::get_id();
    WalkFolderTreeOnThreads(args.path, args.filter, args.maxDepth,
        [&](quillon::FolderEntry& entry, int depth) {
            walked.lines.push_back(Describe(entry, depth));
            walked.offCallingThread = walked.offCallingThread || std::this_thread::get_id() != caller;
            if (args.countThreads)
                walked.mostThreads = std::max(walked.mostThreads, ThreadsOfProcess());
            // The walk is done with the entry: taking its path leaves the rest as it was.
            const std::string taken = std::move(entry.fullPath);
        },
        RecordFailures(walked, caller));
    return walked;
}

// The first line where two walks part, or an empty text.
std::string FirstDifference(const std::vector<std::string>& expected, const std::vector<std::string>& actual)
{
    for (size_t i = 0; i < std::max(expected.size(), actual.size()); ++i) {
        const std::string want = i < expected.size() ? expected[i] : "(nothing)";
        const std::string got = i < actual.size() ? actual[i] : "(nothing)";
        if (want != got)
            return "line " + std::to_string(i) + ": expected \"" + want + "\", got \"" + got + "\"";
    }
    return std::string();
}

void Touch(const fs::path& path, const std::string& text = "x")
{
    WriteTextFile(path, text);
}

// A tree of nested folders, hidden entries, links to folders and files, a link loop, a dangling
// link, an empty folder, a file and a folder the filter of ExcludingFilter leaves out, and enough
// folders that the walk takes threads.
void MakeTree(const fs::path& root)
{
    Touch(root / "a.txt", "alpha");
    Touch(root / ".hidden", "h");
    Touch(root / "notes.skip", "left out");
    fs::create_directories(root / "empty");
    Touch(root / ".cache" / "c.bin", std::string(3000, 'c'));
    Touch(root / "excluded" / "in.txt");
    fs::create_directories(root / "excluded" / "below");
    for (int d = 0; d < 12; ++d) {
        const fs::path folder = root / ("d" + std::to_string(d));
        for (int f = 0; f < 5; ++f)
            Touch(folder / ("f" + std::to_string(f) + (f == 4 ? ".skip" : ".dat")), std::string(size_t(d * 10 + f), 'f'));
        for (int s = 0; s < 3; ++s) {
            const fs::path sub = folder / ("s" + std::to_string(s));
            for (int f = 0; f < 3; ++f)
                Touch(sub / ("g" + std::to_string(f)), "g");
            Touch(sub / "deep" / "deeper" / "x.txt", "x");
        }
    }
    fs::create_directory_symlink(root / "d1", root / "linkdir");
    fs::create_symlink(root / "a.txt", root / "linkfile");
    fs::create_symlink(root / "nowhere", root / "dangling");
    fs::create_directory_symlink("..", root / "d2" / "loop");
}

// Sub-folders entered, files of the extension "skip" and the folder "excluded" left out.
CFileFilter ExcludingFilter(const fs::path& root)
{
    CFileFilter filter;
    filter.SetDefaults();
    filter.SetExcludeText("skip");
    filter.SetExcludedFolders({(root / "excluded").string()});
    return filter;
}

// In a child: works in the folder from now on, and, when it runs as root, becomes another user,
// who owns the folder and what is in it, so that a folder's mode holds as it would for a user.
// The child names what is in the folder by relative paths, so the folders above it need not be
// open to that user (a private temporary folder is 0700). FALSE when that cannot be done here.
bool WorkInFolderAsOwner(const fs::path& folder)
{
    if (::geteuid() == 0) {
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (::lchown(entry.path().c_str(), kOtherUser, kOtherUser) != 0)
                return false;
        if (::chown(folder.c_str(), kOtherUser, kOtherUser) != 0)
            return false;
    }
    if (::chdir(folder.c_str()) != 0)
        return false;
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0))
        return false;
    return ::access(".", R_OK | W_OK | X_OK) == 0;
}

// The tree as a child that works in the test's folder names it.
const fs::path kTreeFromTheFolder = "tree";

// A child's comparison of the two walks: prints where they part.
int SameWalks(const Walked& expected, const Walked& actual)
{
    const std::string difference = FirstDifference(expected.lines, actual.lines);
    if (!difference.empty())
        std::fprintf(stderr, "child: the walks part at %s\n", difference.c_str());
    if (actual.offCallingThread)
        std::fprintf(stderr, "child: a callback ran off the calling thread\n");
    return difference.empty() && !actual.offCallingThread ? 0 : 1;
}

class FolderWalkTest : public ::testing::Test {
protected:
    void SetUp() override { MakeTree(Root()); }
    fs::path Root() const { return dir.Path() / "tree"; }

    TempDir dir;
};

} // namespace

// Every kind of entry, filtered or not, to every depth, from a folder, a file, a share path and a
// folder that is not there.
TEST_F(FolderWalkTest, OnThreadsTellsWhatTheWalkOnOneThreadTells)
{
    TempHome home;
    FakeMountTable mountTable({dir.Str()});
    ASSERT_TRUE(quillon::CSettingsStore(quillon::kShareMapProgramKey)
                    .Write(quillon::kShareMapSection, "\\\\fileserver\\backup", dir.Str()));
    const CFileFilter filter = ExcludingFilter(Root());
    const CFileFilter shareFilter = ExcludingFilter("\\\\fileserver\\backup\\tree");
    const struct {
        const char* name;
        std::string path;
        const CFileFilter* filter;
        int maxDepth;
        size_t leastLines;
    } cases[] = {
        {"whole tree", Root().string(), nullptr, CObjNode::kMaxDepth, 250},
        {"filtered", Root().string(), &filter, CObjNode::kMaxDepth, 200},
        {"trailing slash", Root().string() + "/", &filter, CObjNode::kMaxDepth, 200},
        {"depth 0", Root().string(), &filter, 0, 0},
        {"depth 1", Root().string(), &filter, 1, 15},
        {"depth 2", Root().string(), &filter, 2, 60},
        {"depth 3", Root().string(), &filter, 3, 100},
        {"share path", "\\\\fileserver\\backup\\tree", &shareFilter, CObjNode::kMaxDepth, 200},
        {"share path, depth 2", "\\\\fileserver\\backup\\tree\\", &shareFilter, 2, 60},
        {"a folder of files", (Root() / "d3" / "s1").string(), nullptr, CObjNode::kMaxDepth, 4},
        {"one file", (Root() / "a.txt").string(), nullptr, CObjNode::kMaxDepth, 0},
        {"missing folder", (Root() / "gone").string(), nullptr, CObjNode::kMaxDepth, 1},
        {"unmapped share", "\\\\otherserver\\backup", nullptr, CObjNode::kMaxDepth, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WalkArgs args {c.path, c.filter, c.maxDepth};
        const Walked expected = OnOneThread(args);
        const Walked actual = OnThreads(args);
        ASSERT_GE(expected.lines.size(), c.leastLines) << "the tree is not what the case wants";
        EXPECT_EQ(FirstDifference(expected.lines, actual.lines), "");
        EXPECT_FALSE(actual.offCallingThread);
    }
    // The filter did leave entries out, and links were listed, not entered.
    const std::vector<std::string> filtered = OnThreads({Root().string(), &filter}).lines;
    for (const std::string& line : filtered) {
        EXPECT_EQ(line.find(".skip"), std::string::npos) << line;
        EXPECT_EQ(line.find("/excluded"), std::string::npos) << line;
        EXPECT_EQ(line.find("linkdir/"), std::string::npos) << line;
        EXPECT_EQ(line.find("loop/"), std::string::npos) << line;
    }
}

// Folders are listed on threads beside the calling one, at most four; a tree of one folder takes
// none.
TEST_F(FolderWalkTest, ThreadsListATreeOfFoldersOnlyAndAtMostFour)
{
    // A thread made and ended first: a helper thread the runtime starts with the first one (a
    // sanitizer's) is then counted before the walks.
    std::thread([] {}).join();
    const size_t before = ThreadsOfProcess();
    const Walked tree = OnThreads({Root().string(), nullptr, CObjNode::kMaxDepth, true});
    EXPECT_GT(tree.mostThreads, before) << "the folders were listed on the calling thread alone";
    EXPECT_LE(tree.mostThreads, before + kFolderWalkThreads);

    const fs::path flat = dir.Path() / "flat";
    for (int f = 0; f < 300; ++f)
        Touch(flat / ("f" + std::to_string(f)));
    const Walked oneFolder = OnThreads({flat.string(), nullptr, CObjNode::kMaxDepth, true});
    EXPECT_EQ(oneFolder.lines.size(), 300u);
    EXPECT_EQ(oneFolder.mostThreads, before);
    // Every thread is gone once the walk is.
    EXPECT_EQ(ThreadsOfProcess(), before);
}

// Folders that cannot be listed (no permission for the run's user) are reported where the walk
// on one thread reports them, with its texts, and the rest is walked.
TEST_F(FolderWalkTest, UnlistedFoldersAreReportedInWalkOrder)
{
    const fs::path root = kTreeFromTheFolder;
    const std::vector<fs::path> closed = {root / "d3", root / "d5" / "s1", root / "d7" / "s2" / "deep",
        root / "d11" / "s2" / "deep" / "deeper"};
    const int code = InChild([&] {
        if (!WorkInFolderAsOwner(dir.Path()))
            return kNotHandedOver;
        for (const fs::path& folder : closed)
            if (::chmod(folder.c_str(), 0) != 0) {
                std::fprintf(stderr, "child: cannot close %s: %s\n", folder.c_str(), std::strerror(errno));
                return 2;
            }
        const CFileFilter filter = ExcludingFilter(root);
        const WalkArgs args {root.string(), &filter};
        const Walked expected = OnOneThread(args);
        size_t reported = 0;
        for (const std::string& line : expected.lines)
            reported += line.rfind("unlisted ", 0) == 0 && line.find("(Permission denied)") != std::string::npos;
        if (reported != closed.size()) {
            std::fprintf(stderr, "child: %zu folders reported by the walk on one thread\n", reported);
            return 2;
        }
        return SameWalks(expected, OnThreads(args));
    });
    if (code == kNotHandedOver)
        GTEST_SKIP() << "the test's folder " << dir.Str() << " cannot be handed to another user here";
    EXPECT_EQ(code, 0);
}

// With no thread to be had (a task limit of one for the walk's user), the calling thread lists
// every folder, and nothing is reported for it.
TEST_F(FolderWalkTest, NoThreadToBeHadLeavesTheWalkToTheCallingThread)
{
    const int code = InChild([&] {
        if (!WorkInFolderAsOwner(dir.Path()))
            return kNotHandedOver;
        if (!SetSoftLimit(RLIMIT_NPROC, 1))
            return kSkipped;
        try {
            std::thread([] {}).join();
            return kSkipped; // the limit does not hold here
        } catch (const std::system_error&) {
        }
        const CFileFilter filter = ExcludingFilter(kTreeFromTheFolder);
        const WalkArgs args {kTreeFromTheFolder.string(), &filter, CObjNode::kMaxDepth, true};
        const size_t before = ThreadsOfProcess();
        const Walked expected = OnOneThread(args);
        const Walked actual = OnThreads(args);
        if (actual.mostThreads != before) {
            std::fprintf(stderr, "child: %zu threads, %zu before\n", actual.mostThreads, before);
            return 1;
        }
        return SameWalks(expected, actual);
    });
    if (code == kNotHandedOver)
        GTEST_SKIP() << "the test's folder " << dir.Str() << " cannot be handed to another user here";
    if (code == kSkipped)
        GTEST_SKIP() << "no task limit can be set for the walk's user here";
    EXPECT_EQ(code, 0);
}

// With descriptors for one listing at a time, threads that cannot open their folders lose none:
// the calling thread lists them. With none at all, the root is reported as the walk on one thread
// reports it.
TEST_F(FolderWalkTest, FoldersThreadsCouldNotOpenAreListedByTheCallingThread)
{
#ifdef __SANITIZE_ADDRESS__
    // The undefined-behaviour checks of an object's type open a pipe, and find none to be had.
    GTEST_SKIP() << "the sanitizers want descriptors of their own";
#endif
    const CFileFilter filter = ExcludingFilter(Root());
    const WalkArgs args {Root().string(), &filter};
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    for (const int freeDescriptors : {1, 0}) {
        SCOPED_TRACE(std::to_string(freeDescriptors) + " free descriptors");
        // The lowest descriptor free: below the limit set there are freeDescriptors free.
        const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(lowest, 0);
        ::close(lowest);
        Walked expected;
        Walked actual;
        for (int round = 0; round < 5; ++round) {
            ASSERT_TRUE(SetSoftLimit(RLIMIT_NOFILE, rlim_t(lowest + freeDescriptors)));
            expected = OnOneThread(args);
            actual = OnThreads(args);
            ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
            ASSERT_EQ(FirstDifference(expected.lines, actual.lines), "") << "round " << round;
            EXPECT_FALSE(actual.offCallingThread);
        }
        if (freeDescriptors == 0)
            EXPECT_EQ(actual.lines,
                std::vector<std::string> {"unlisted " + Root().string() + " (Too many open files)"});
        else
            EXPECT_GT(actual.lines.size(), 200u);
    }
}
