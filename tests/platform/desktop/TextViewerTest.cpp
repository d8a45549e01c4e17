/*
 * Tests LaunchDesktopViewer, which starts xdg-open from PATH with the file path as its one
 * argument and returns without waiting. Also tested is OpenInViewer, which goes through a launcher
 * that can be replaced. Fake xdg-open scripts placed first on PATH write what they received to a
 * marker file, first under a ".part" name and then renamed, so the test never reads half a file.
 * OurChildren then checks that each finished child was collected.
 */
#include "platform/desktop/TextViewer.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Processes whose parent is this process (running or zombie).
std::vector<std::string> OurChildren()
{
    // Each numeric /proc entry is read for its parent id and kept as "pid state". A process that
    // ends between listing and reading fails the read and is skipped.
    std::vector<std::string> children;
    const std::string self = std::to_string(getpid());
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream in(entry.path() / "stat");
        std::string line;
        if (!std::getline(in, line))
            continue;
        // pid (comm) state ppid ...; the name may hold blanks and parentheses.
        const size_t close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        std::string ppid;
        rest >> state >> ppid;
        // A zombie keeps its stat entry until it is collected, so an uncollected child still shows
        // up here.
        if (ppid == self)
            children.push_back(pid + " " + state);
    }
    return children;
}

// Polls every 10 ms and checks the condition before the time limit, so a condition already true
// returns at once; returns false once limit has passed.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// A stand-in for xdg-open that waits (at most 5 s) until the test lets it go, then writes down
// the arguments it got.
void InstallFakeViewer(const fs::path& bin, const fs::path& release, const fs::path& marker)
{
    // The script polls for release at most 100 times, 0.05 s apart. It then writes the argument
    // count and each argument in brackets, e.g. one argument "a b" gives "1\n[a b]\n".
    const fs::path script = bin / "xdg-open";
    WriteTextFile(script, "#!/bin/sh\n"
                          "i=0\n"
                          "while [ ! -e '" + release.string() + "' ] && [ $i -lt 100 ]; do\n"
                          "  sleep 0.05; i=$((i+1))\n"
                          "done\n"
                          "{ echo \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > '" +
                              marker.string() + ".part'\n"
                          "mv '" + marker.string() + ".part' '" + marker.string() + "'\n");
    // Replaces the mode with read, write and run for the owner only, so the script can be started
    // from PATH.
    fs::permissions(script, fs::perms::owner_all, fs::perm_options::replace);
}

// The launch must return well before the script is let go. Shell characters must reach xdg-open as
// plain text, so nothing named pwned is created. A path starting with a dash is passed as "./-v",
// so it cannot be read as an option.
TEST(TextViewerTest, StartsXdgOpenWithTheVerbatimPathAndDoesNotWait)
{
    TempDir dir;
    const fs::path marker = dir.Path() / "viewer-args";
    const fs::path release = dir.Path() / "release";
    InstallFakeViewer(dir.Path(), release, marker);
    // The fake comes first on PATH; /usr/bin and /bin keep sh, sleep and mv reachable for the
    // script.
    setenv("PATH", (dir.Str() + ":/usr/bin:/bin").c_str(), 1);

    const struct {
        const char* name;
        std::string path;
        std::string received;
    } cases[] = {
        {"shell characters stay text", dir.Str() + "/Info $(touch pwned); 'x' `y` | z.txt",
         dir.Str() + "/Info $(touch pwned); 'x' `y` | z.txt"},
        {"leading dash is no option", "-v", "./-v"},
    };
    for (const auto& c : cases) {
        std::error_code ignored;
        // Removing both files resets the script's wait and the marker before each case.
        fs::remove(marker, ignored);
        fs::remove(release, ignored);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_TRUE(quillon::LaunchDesktopViewer(c.path)) << c.name;
        // Back while the viewer still waits to be let go: we never wait for it.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 3s) << c.name;
        EXPECT_FALSE(fs::exists(marker)) << c.name;
        // Lets the waiting script go on and write its marker.
        WriteTextFile(release, "");

        ASSERT_TRUE(WaitFor([&] { return fs::exists(marker); }, 10s)) << c.name;
        EXPECT_EQ(ReadTextFile(marker), "1\n[" + c.received + "]\n") << c.name;
        // The finished viewer is collected: no zombie is left behind.
        EXPECT_TRUE(WaitFor([] { return OurChildren().empty(); }, 5s))
            << c.name << ": " << testing::PrintToString(OurChildren());
    }
    // A pwned file in the working folder or in dir would mean a shell had run the path.
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists(dir.Path() / "pwned"));
}

// The child's standard input, output and error must all be /dev/null, and descriptor 57, left open
// without close-on-exec, must not reach it.
TEST(TextViewerTest, ViewerGetsNoneOfOurDescriptors)
{
    TempDir dir;
    const fs::path marker = dir.Path() / "viewer-fds";
    WriteTextFile(dir.Path() / "xdg-open",
        "#!/bin/sh\n"
        "seen=$(for fd in 0 1 2; do echo \"$fd $(readlink /proc/$$/fd/$fd)\"; done\n"
        "       test -e /proc/$$/fd/57 && echo 'inherited 57')\n"
        "echo \"$seen\" > '" + marker.string() + ".part'\n"
        "mv '" + marker.string() + ".part' '" + marker.string() + "'\n");
    fs::permissions(dir.Path() / "xdg-open", fs::perms::owner_all, fs::perm_options::replace);
    setenv("PATH", (dir.Str() + ":/usr/bin:/bin").c_str(), 1);

    // A descriptor of ours without close-on-exec, as a library may leave one.
    ASSERT_EQ(dup2(STDERR_FILENO, 57), 57);
    const bool launched = quillon::LaunchDesktopViewer(dir.Str() + "/Info.txt");
    // Closing it after the launch does not change what a child already started holds.
    close(57);
    ASSERT_TRUE(launched);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(marker); }, 10s));
    EXPECT_EQ(ReadTextFile(marker), "0 /dev/null\n1 /dev/null\n2 /dev/null\n");
    EXPECT_TRUE(WaitFor([] { return OurChildren().empty(); }, 5s));
}

// Neither call finds xdg-open; both report false, print nothing and leave no child behind.
TEST(TextViewerTest, MissingViewerIsQuiet)
{
    TempDir dir;
    setenv("PATH", dir.Str().c_str(), 1);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(quillon::LaunchDesktopViewer(dir.Str() + "/Info.txt"));
    EXPECT_FALSE(quillon::OpenInViewer(dir.Str() + "/Info.txt"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(OurChildren().empty());
}

TEST(TextViewerTest, LauncherCanBeReplacedAndRestored)
{
    TempDir dir;
    setenv("PATH", dir.Str().c_str(), 1); // no real viewer either way
    std::vector<std::string> opened;
    // The launcher receives the path OpenInViewer is given, and its result is what OpenInViewer
    // returns.
    quillon::SetViewerLauncher([&opened](const std::string& path) {
        opened.push_back(path);
        return true;
    });
    EXPECT_TRUE(quillon::OpenInViewer("/run/x/Info.txt"));
    // nullptr goes back to the default launch, which fails here since no xdg-open is on PATH.
    quillon::SetViewerLauncher(nullptr);
    EXPECT_FALSE(quillon::OpenInViewer("/run/x/Info.txt"));
    EXPECT_EQ(opened, std::vector<std::string>{"/run/x/Info.txt"});
}

} // namespace
