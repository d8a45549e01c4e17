/*
 * Tests how backslash share paths (\\server\share\rest) become local folders. Parsing refuses
 * escapes, and smb URLs, octal mount-table fields and GVfs folder names are encoded and decoded.
 * Lookup goes through the settings map, then CIFS mount lines, then GVfs folders, and falls back
 * to mounting through an installed launcher. Each test sets up a TempHome and a FakeMountTable and
 * installs a RecordingMounter through ScopedShareMounter. Every mount attempt is therefore
 * recorded instead of run, and the mounter's URL list shows whether resolution stayed a lookup.
 * MapShare writes the map entries that resolution reads.
 */
#include "platform/desktop/SettingsStore.h"
#include "platform/desktop/ShareResolver.h"
#include "support/ShareMountGuard.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace quillon;

namespace {

// A mounter that records what it was asked and runs an optional action (e.g. making the GVfs
// folder a real mount would make).
struct RecordingMounter {
    // Every URL the launcher was asked to mount, in call order; an empty list proves resolution
    // never reached the mounter.
    std::vector<std::string> urls;
    // False by default, so any mount the test did not plan for fails with the text below.
    bool succeed = false;
    // Runs before the result is returned, so a test can create the folder a real mount would make
    // and the resolver then finds it on its next lookup.
    std::function<void()> action;

    // The closure captures this, so the RecordingMounter must outlive every resolver call that may
    // use the launcher.
    ShareMountLauncher Launcher()
    {
        return [this](const std::string& url, std::string& error) {
            urls.push_back(url);
            if (action)
                action();
            // The error is only filled on refusal; FailedMountIsCleanAndNotRetriedAtOnce checks
            // that this text reaches ConnectShare's error.
            if (!succeed)
                error = "refused by the test";
            return succeed;
        };
    }
};

void MapShare(const std::string& remote, const std::string& folder)
{
    std::string error;
    // ASSERT_TRUE in a void helper ends only this helper on failure, not the calling test. The
    // remote name is stored as written, so later lookups must match it without case.
    ASSERT_TRUE(CSettingsStore(kShareMapProgramKey).Write(kShareMapSection, remote, folder, &error))
        << error;
}

// Splits on '\n' and drops the separators: "a\n" gives {"a"} with no empty last line, while
// "a\n\nb" gives {"a", "", "b"}.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> SplitBlanks(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    // The appended blank flushes the last field; runs of blanks or tabs count as one separator, so
    // "a  b\t" gives {"a", "b"}.
    for (const char c : line + " ") {
        if (c != ' ' && c != '\t') {
            field += c;
        } else if (!field.empty()) {
            fields.push_back(field);
            field.clear();
        }
    }
    return fields;
}

std::string CleanPath(std::string path)
{
    // Strips trailing slashes but keeps a lone "/", so "/proc/" becomes "/proc" and "/" stays "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// One ParseSharePath expectation. Server, share, rest and trailing are compared only when ok is
// true, and trailing says the input ended with a separator.
struct ParseCase {
    std::string text;
    bool ok;
    const char* server;
    const char* share;
    std::vector<std::string> rest;
    bool trailing;
};

} // namespace

// After the leading two backslashes, forward slashes also separate, and "." and empty components
// below the share drop out. Refused: ".." anywhere, control characters or NUL, an empty or "."
// server, an empty share, and any other start. Each refusal must come with a non-empty error.
TEST(ShareResolverTest, ParsesSharePathsAndRefusesEscapes)
{
    const ParseCase cases[] = {
        {"\\\\srv\\data", true, "srv", "data", {}, false},
        {"\\\\srv\\data\\", true, "srv", "data", {}, true},
        {"\\\\srv\\data\\a\\b.txt", true, "srv", "data", {"a", "b.txt"}, false},
        {"\\\\srv/data/a/./b/", true, "srv", "data", {"a", "b"}, true},
        {"\\\\srv\\data\\\\a", true, "srv", "data", {"a"}, false},
        {"\\\\srv\\my share\\x y", true, "srv", "my share", {"x y"}, false},
        {"\\\\srv", false, "", "", {}, false},
        {"\\\\srv\\", false, "", "", {}, false},
        {"\\\\\\srv\\data", false, "", "", {}, false},
        {"\\\\srv\\\\data", false, "", "", {}, false},
        {"\\\\.\\data", false, "", "", {}, false},
        {"\\\\srv\\..", false, "", "", {}, false},
        {"\\\\srv\\data\\..\\x", false, "", "", {}, false},
        {"\\\\srv\\data\\a\\..", false, "", "", {}, false},
        {"\\\\sr\x01v\\data", false, "", "", {}, false},
        {"\\\\srv\\da\x7fta", false, "", "", {}, false},
        {std::string("\\\\srv\\data\\a\0b", 13), false, "", "", {}, false},
        {"//srv/data", false, "", "", {}, false},
        {"C:\\x", false, "", "", {}, false},
        {"", false, "", "", {}, false},
    };
    for (const ParseCase& c : cases) {
        ShareName name;
        std::vector<std::string> rest;
        bool trailing = false;
        std::string error;
        // On failure only the error is inspected; name, rest and trailing are checked just for
        // accepted paths.
        const bool ok = ParseSharePath(c.text, name, rest, trailing, error);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (!ok) {
            EXPECT_FALSE(error.empty()) << c.text;
            continue;
        }
        EXPECT_EQ(name.server, c.server) << c.text;
        EXPECT_EQ(name.share, c.share) << c.text;
        EXPECT_EQ(rest, c.rest) << c.text;
        EXPECT_EQ(trailing, c.trailing) << c.text;
    }
}

// Expected encodings: a space, '#', '?', '&', '%' and each byte of a multi-byte character are
// percent-encoded. Dots in the server stay as they are.
TEST(ShareResolverTest, UrlsEncodeNamesAndMountFieldsDecode)
{
    EXPECT_EQ(ShareUrl({"srv.example.org", "data"}), "smb://srv.example.org/data");
    EXPECT_EQ(ShareUrl({"srv", "my share"}), "smb://srv/my%20share");
    EXPECT_EQ(ShareUrl({"srv", "a#b?c&d%"}), "smb://srv/a%23b%3Fc%26d%25");
    EXPECT_EQ(ShareUrl({"srv", "\xC3\xA4"}), "smb://srv/%C3%A4");

    // Only full three-digit octal escapes decode, e.g. \040 becomes a blank; a cut or non-octal
    // escape stays as written.
    EXPECT_EQ(UnescapeMountField("/mnt/my\\040share"), "/mnt/my share");
    EXPECT_EQ(UnescapeMountField("a\\134b\\011c\\012"), "a\\b\tc\n");
    EXPECT_EQ(UnescapeMountField("a\\04"), "a\\04") << "cut escape stays";
    EXPECT_EQ(UnescapeMountField("a\\999"), "a\\999") << "no octal, no escape";

    struct GvfsCase {
        const char* folder;
        bool ok;
        const char* server;
        const char* share;
    };
    // The share must be named by the key=value list after "smb-share:", which holds both server
    // and share. Other keys such as domain and user are passed over, share is percent-decoded, and
    // server case is kept. A decoded slash or NUL, a ".." server, or another folder kind is
    // refused.
    const GvfsCase cases[] = {
        {"smb-share:server=srv,share=data", true, "srv", "data"},
        {"smb-share:domain=WORK,server=SRV,share=my%20data,user=bob", true, "SRV", "my data"},
        {"smb-share:server=srv", false, "", ""},
        {"smb-share:server=srv,share=a%2Fb", false, "", ""},
        {"smb-share:server=srv,share=a%00", false, "", ""},
        {"smb-share:server=..,share=x", false, "", ""},
        {"smb-server:server=srv", false, "", ""},
        {"sftp:host=srv,user=bob", false, "", ""},
    };
    for (const GvfsCase& c : cases) {
        ShareName name;
        EXPECT_EQ(ParseGvfsShareFolder(c.folder, name), c.ok) << c.folder;
        if (c.ok) {
            EXPECT_EQ(name.server, c.server) << c.folder;
            EXPECT_EQ(name.share, c.share) << c.folder;
        }
    }
}

TEST(ShareResolverTest, MappedShareResolvesWithoutMounting)
{
    TempHome home;
    const fs::path folder = home.Path() / "data";
    fs::create_directories(folder);
    // The folder is listed as mounted here; MappedFolderCountsOnlyWhileSomethingIsMountedThere
    // shows an unmounted mapped folder is passed over.
    FakeMountTable mounts({folder.string()});
    RecordingMounter mounter;
    ScopedShareMounter installed(mounter.Launcher());
    // The mapping's own trailing slash is not doubled when the rest is appended, and a trailing
    // separator on the input is kept.
    MapShare("\\\\Srv\\Data", folder.string() + "/");

    std::string local, error;
    ASSERT_TRUE(ConnectShare("\\\\srv\\DATA\\sub\\f.txt", local, error)) << error;
    EXPECT_EQ(local, folder.string() + "/sub/f.txt") << "names compare without case";
    ASSERT_TRUE(ResolveSharePath("\\\\SRV\\data\\", local));
    EXPECT_EQ(local, folder.string() + "/");
    ASSERT_TRUE(ResolveSharePath("\\\\SRV\\data", local));
    EXPECT_EQ(local, folder.string());
    EXPECT_TRUE(mounter.urls.empty());

    // The ".." is refused before any lookup, so local stays empty and the launcher is never
    // called.
    EXPECT_FALSE(ConnectShare("\\\\srv\\data\\..\\..\\etc\\passwd", local, error));
    EXPECT_TRUE(local.empty());
    EXPECT_NE(error.find(".."), std::string::npos) << error;
    EXPECT_TRUE(mounter.urls.empty()) << "a refused path never reaches the mounter";
}

// Map entries whose folder is missing or relative are passed over. The missing one falls through
// to the CIFS line and is never created. The relative one leads to a mount attempt, and the
// mapping of a bare server is not used for its shares.
TEST(ShareResolverTest, MapEntryOfAMissingFolderIsPassedOver)
{
    TempHome home;
    FakeMountTable mounts("//srv/data /mnt/cifs-data cifs rw 0 0\n");
    RecordingMounter mounter;
    ScopedShareMounter installed(mounter.Launcher());
    MapShare("\\\\srv\\data", (home.Path() / "not-there").string());
    MapShare("\\\\srv\\relative", "relative/folder");
    MapShare("\\\\srv", (home.Path()).string());

    std::string local;
    ASSERT_TRUE(ResolveSharePath("\\\\srv\\data\\x", local));
    EXPECT_EQ(local, "/mnt/cifs-data/x") << "an absent mapped folder is never filled";
    EXPECT_FALSE(fs::exists(home.Path() / "not-there"));
    EXPECT_FALSE(ResolveSharePath("\\\\srv\\relative", local));
    // ResolveSharePath, not only ConnectShare, asks the mounter once for a share that had nothing
    // usable.
    EXPECT_EQ(mounter.urls, std::vector<std::string>{"smb://srv/relative"});
}

// A mapped folder counts only while it is itself a mount point: named by the mount table, or on a
// device of its own as "/proc/" is under a table naming only "listed". A link to one counts, but a
// folder below one does not. Otherwise ConnectShare reports "not mounted", leaves local empty and
// asks the mounter for the share.
TEST(ShareResolverTest, MappedFolderCountsOnlyWhileSomethingIsMountedThere)
{
    TempHome home;
    RecordingMounter mounter;
    ScopedShareMounter installed(mounter.Launcher());
    const fs::path plain = home.Path() / "plain";
    fs::create_directories(plain);
    fs::create_directories(home.Path() / "listed");
    fs::create_symlink("/proc", home.Path() / "to-proc");

    // A tmpfs of the real mount table, wherever this machine has one.
    std::string tmpfs;
    // The first tmpfs whose mount point holds no escape sequence and is a folder, so its path can
    // be used as written; without one the last case is left out.
    for (const std::string& line : SplitLines(ReadTextFile("/proc/self/mounts"))) {
        const std::vector<std::string> fields = SplitBlanks(line);
        if (fields.size() >= 3 && fields[2] == "tmpfs" && fields[1].find('\\') == std::string::npos
            && fs::is_directory(fields[1])) {
            tmpfs = fields[1];
            break;
        }
    }

    struct Case {
        const char* name;
        std::string folder;
        bool realTable; // the system's mount table, else one that names only "listed"
        bool taken;
    };
    const Case cases[] = {
        {"an empty folder with nothing mounted", plain.string(), true, false},
        {"the same under a mount table of our own", plain.string(), false, false},
        {"a folder the mount table names", (home.Path() / "listed").string(), false, true},
        {"/proc, named by the mount table", "/proc", true, true},
        {"/proc on a device of its own", "/proc/", false, true},
        {"a link to a mount point", (home.Path() / "to-proc").string(), false, true},
        {"a folder below a mount point", "/proc/self", true, false},
        {"a tmpfs of the mount table", tmpfs, true, true},
    };
    for (const Case& c : cases) {
        if (c.folder.empty()) {
            std::printf("no tmpfs is mounted here: case \"%s\" left out\n", c.name);
            continue;
        }
        // Without a fake table the system's own mount table stays in force for this case.
        std::optional<FakeMountTable> table;
        if (!c.realTable)
            table.emplace(MountLine("tmpfs", (home.Path() / "listed").string()));
        // Each case rewrites the same map entry. A new launcher is installed so a failed mount
        // from the previous case is not remembered.
        MapShare("\\\\srv\\data", c.folder);
        mounter.urls.clear();
        SetShareMountLauncher(mounter.Launcher());
        std::string local, error;
        EXPECT_EQ(ConnectShare("\\\\srv\\data\\2026\\jan", local, error), c.taken) << c.name;
        if (c.taken) {
            // The rest is appended after the folder with its trailing slashes removed: "/proc/"
            // gives "/proc/2026/jan".
            EXPECT_EQ(local, CleanPath(c.folder) + "/2026/jan") << c.name;
            EXPECT_TRUE(mounter.urls.empty()) << c.name;
        } else {
            EXPECT_TRUE(local.empty()) << c.name;
            EXPECT_NE(error.find("not mounted"), std::string::npos) << c.name << ": " << error;
            EXPECT_EQ(mounter.urls, std::vector<std::string>{"smb://srv/data"}) << c.name;
        }
    }
    // Nothing was created inside the unmounted folder while the cases ran.
    EXPECT_TRUE(fs::is_empty(plain)) << "nothing lands on the disk below an empty mount point";
}

// cifs and smb3 lines resolve without case after octal decoding, and trailing slashes on source
// and mount point are dropped. A source naming a path below the share, an nfs line and a relative
// mount point are not used. Those fall to the refusing mounter and leave local empty.
TEST(ShareResolverTest, CifsMountLinesResolve)
{
    TempHome home;
    FakeMountTable mounts(
        "/dev/sda1 / ext4 rw,relatime 0 0\n"
        "//FileServer/My\\040Share /mnt/my\\040share cifs rw,relatime,vers=3.0 0 0\n"
        "//other/x/sub /mnt/sub cifs rw 0 0\n"
        "//nfshost/share /mnt/nfs nfs rw 0 0\n"
        "//smb3host/s/ /mnt/s3/ smb3 rw 0 0\n"
        "//bad/share relative cifs rw 0 0\n");
    RecordingMounter mounter;
    ScopedShareMounter installed(mounter.Launcher());

    struct Case {
        const char* unc;
        bool ok;
        const char* local;
    };
    const Case cases[] = {
        {"\\\\fileserver\\my share\\a\\b.txt", true, "/mnt/my share/a/b.txt"},
        {"\\\\FILESERVER\\MY SHARE", true, "/mnt/my share"},
        {"\\\\smb3host\\S\\f", true, "/mnt/s3/f"},
        {"\\\\other\\x\\sub", false, ""},
        {"\\\\nfshost\\share", false, ""},
        {"\\\\bad\\share", false, ""},
    };
    for (const Case& c : cases) {
        std::string local;
        EXPECT_EQ(ResolveSharePath(c.unc, local), c.ok) << c.unc;
        EXPECT_EQ(local, c.local) << c.unc;
    }
}

TEST(ShareResolverTest, GvfsMountsResolveAndTheMapComesFirst)
{
    TempHome home;
    const fs::path mapped = home.Path() / "mapped";
    // mapped is listed as mounted, so the map entry added later counts.
    FakeMountTable mounts({mapped.string()}, "//srv/both /mnt/cifs-both cifs rw 0 0\n");
    RecordingMounter mounter;
    ScopedShareMounter installed(mounter.Launcher());
    const fs::path gvfs = home.Path() / "run" / "gvfs";
    fs::create_directories(gvfs / "smb-share:server=srv,share=pub");
    fs::create_directories(gvfs / "smb-share:domain=W,server=srv,share=both,user=u");
    fs::create_directories(gvfs / "sftp:host=srv");
    fs::create_directories(mapped);

    std::string local;
    ASSERT_TRUE(ResolveSharePath("\\\\SRV\\Pub\\dir\\", local));
    EXPECT_EQ(local, (gvfs / "smb-share:server=srv,share=pub").string() + "/dir/");
    ASSERT_TRUE(ResolveSharePath("\\\\srv\\both", local));
    EXPECT_EQ(local, "/mnt/cifs-both") << "CIFS before GVfs";
    MapShare("\\\\srv\\both", mapped.string());
    ASSERT_TRUE(ResolveSharePath("\\\\srv\\both", local));
    EXPECT_EQ(local, mapped.string()) << "the map before everything";

    // Four entries in source order: the one map entry, the one CIFS line, and the two smb-share
    // GVfs folders. The sftp folder is not listed, and a share seen from several sources appears
    // once per source.
    const std::vector<KnownShare> known = ListKnownShares();
    ASSERT_EQ(known.size(), 4u);
    EXPECT_EQ(known[0].source, ShareSource::kSettings);
    EXPECT_EQ(known[1].source, ShareSource::kCifs);
    EXPECT_EQ(known[2].source, ShareSource::kGvfs);
    EXPECT_EQ(known[2].name.share, "both") << "GVfs folders in name order";
    EXPECT_EQ(known[3].name.share, "pub");
    EXPECT_TRUE(mounter.urls.empty());
}

// A share found nowhere is mounted through the launcher, whose action creates the GVfs folder, and
// the path then resolves against it. The name is percent-encoded in the URL and decoded back from
// the folder name.
TEST(ShareResolverTest, ConnectMountsThroughTheLauncherAndResolvesAgain)
{
    TempHome home;
    FakeMountTable mounts("");
    const fs::path mount = home.Path() / "run" / "gvfs" / "smb-share:server=srv,share=new%20share";
    RecordingMounter mounter;
    mounter.succeed = true;
    mounter.action = [&] { fs::create_directories(mount); };
    ScopedShareMounter installed(mounter.Launcher());

    std::string local, error;
    ASSERT_TRUE(ConnectShare("\\\\srv\\new share\\a.txt", local, error)) << error;
    EXPECT_EQ(local, mount.string() + "/a.txt");
    EXPECT_EQ(mounter.urls, std::vector<std::string>{"smb://srv/new%20share"});
    ASSERT_TRUE(ConnectShare("\\\\srv\\new share", local, error));
    EXPECT_EQ(mounter.urls.size(), 1u) << "mounted shares are only looked up";
}

// A refused mount clears local even when it held text before. The error names the share and
// carries the launcher's text.
TEST(ShareResolverTest, FailedMountIsCleanAndNotRetriedAtOnce)
{
    TempHome home;
    FakeMountTable mounts("");
    RecordingMounter mounter;
    ScopedShareMounter installed(mounter.Launcher());

    std::string local = "stale", error;
    EXPECT_FALSE(ConnectShare("\\\\srv\\none\\dir\\f.txt", local, error));
    EXPECT_TRUE(local.empty());
    EXPECT_NE(error.find("\\\\srv\\none"), std::string::npos) << error;
    EXPECT_NE(error.find("refused by the test"), std::string::npos) << error;
    // The failure is remembered: a resolve right after, spelled in other case, makes no new
    // attempt.
    EXPECT_FALSE(ResolveSharePath("\\\\SRV\\NONE", local));
    EXPECT_EQ(mounter.urls, std::vector<std::string>{"smb://srv/none"})
        << "a share that just failed is not tried again at once";

    ScopedShareMounter again(mounter.Launcher());
    EXPECT_FALSE(ResolveSharePath("\\\\srv\\none", local));
    EXPECT_EQ(mounter.urls.size(), 2u) << "a new mounter starts afresh";
}

// With PATH naming an empty folder, LaunchGioMount has no program to start and must report that.
// PATH is put back right after the call, before any expectation can end the test.
TEST(ShareResolverTest, GioThatCannotBeStartedFailsCleanly)
{
    TempHome home;
    FakeMountTable mounts("");
    TempDir emptyBin;
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    setenv("PATH", emptyBin.Str().c_str(), 1);
    std::string error;
    const bool launched = LaunchGioMount("smb://srv/data", error);
    setenv("PATH", savedPath.c_str(), 1);
    EXPECT_FALSE(launched);
    EXPECT_NE(error.find("could not be started"), std::string::npos) << error;
}
