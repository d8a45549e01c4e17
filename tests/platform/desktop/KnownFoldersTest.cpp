/*
 * Checks how the desktop folder lookups pick their paths. The documents folder comes from
 * XDG_DOCUMENTS_DIR, then from user-dirs.dirs, then from ~/Documents. The data, config and temp
 * folders come from their variables, with defaults under the home. The runtime folder must turn
 * out to be a directory owned by the current user with mode 0700, or no path at all. Each test
 * builds a TempHome, builds its expected paths from that tree, and sets or clears variables before
 * each call, because every lookup reads the environment at the moment it is called.
 */
#include "platform/desktop/KnownFolders.h"
#include "platform/text/StrUtil.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A folder the runtime check must accept: a real folder, ours, mode 0700.
void ExpectPrivateFolder(const std::string& path)
{
    // lstat rather than stat, so a symlink to a private directory fails the S_ISDIR check instead
    // of being judged by its target.
    struct stat info {};
    ASSERT_EQ(lstat(path.c_str(), &info), 0) << path;
    EXPECT_TRUE(S_ISDIR(info.st_mode)) << path;
    EXPECT_EQ(info.st_uid, getuid()) << path;
    // Masking with 07777 keeps the setuid, setgid and sticky bits, so 0700 has to match exactly.
    EXPECT_EQ(info.st_mode & 07777, 0700u) << path;
}

TEST(KnownFoldersTest, DocumentsFolderFromEnvironmentUserDirsOrDefault)
{
    const struct {
        const char* name;
        const char* environment;  // XDG_DOCUMENTS_DIR, null for unset
        const char* userDirsLine; // line in user-dirs.dirs, null for no file
        // For example, "~/Papers" with the temporary home at /h becomes "/h/Papers"; a trailing
        // slash in the source value is dropped, as "/data/docs/" giving "/data/docs" shows.
        const char* expected;     // "~" stands for the temporary home
    } cases[] = {
        {"environment wins", "/data/docs/", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"", "/data/docs"},
        {"relative environment ignored", "docs", nullptr, "~/Documents"},
        {"user-dirs with $HOME", nullptr, "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"", "~/Papers"},
        {"user-dirs absolute", nullptr, "  XDG_DOCUMENTS_DIR=\"/srv/papers/\"", "/srv/papers"},
        {"user-dirs escaped quote", nullptr, "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"",
         "~/My \"Docs\""},
        {"user-dirs other variable only", nullptr, "XDG_MUSIC_DIR=\"$HOME/Music\"", "~/Documents"},
        {"user-dirs commented out", nullptr, "# XDG_DOCUMENTS_DIR=\"$HOME/Papers\"", "~/Documents"},
        {"user-dirs $HOMER is not $HOME", nullptr, "XDG_DOCUMENTS_DIR=\"$HOMER/x\"", "~/Documents"},
        {"user-dirs relative", nullptr, "XDG_DOCUMENTS_DIR=\"Papers\"", "~/Documents"},
        {"no user-dirs", nullptr, nullptr, "~/Documents"},
    };
    TempHome home;
    for (const auto& c : cases) {
        // Each case starts from nothing: the variable is unset and any user-dirs file from the
        // previous case is removed, so cases cannot leak into each other.
        unsetenv("XDG_DOCUMENTS_DIR");
        // The error_code overload keeps remove from throwing when there is no file to remove.
        std::error_code ignored;
        fs::remove(home.Home() / ".config/user-dirs.dirs", ignored);
        if (c.environment)
            setenv("XDG_DOCUMENTS_DIR", c.environment, 1);
        if (c.userDirsLine)
            WriteTextFile(home.Home() / ".config/user-dirs.dirs",
                          std::string("# written by xdg-user-dirs-update\n") + c.userDirsLine + "\n");
        std::string expected = c.expected;
        // Every expected value is non-empty, so front() is always valid.
        if (expected.front() == '~')
            expected = home.Home().string() + expected.substr(1);
        EXPECT_EQ(quillon::DocumentsFolder(), expected) << c.name;
    }
}

TEST(KnownFoldersTest, DataConfigAndTempFoldersHonourTheEnvironment)
{
    TempHome home;
    // With nothing else set, the data and config folders default to fixed paths below the
    // temporary home.
    const std::string h = home.Home().string();
    EXPECT_EQ(quillon::HomeFolder(), h);
    EXPECT_EQ(quillon::AppDataFolder(), h + "/.local/share");
    EXPECT_EQ(quillon::ConfigFolder(), h + "/.config");
    // TempHome points TMPDIR at its own tmp folder, as this expectation requires.
    EXPECT_EQ(quillon::TempFolder(), (home.Path() / "tmp").string());

    // The trailing slash is dropped again: "/var/data/" comes back as "/var/data".
    setenv("XDG_DATA_HOME", "/var/data/", 1);
    setenv("XDG_CONFIG_HOME", "/etc/conf", 1);
    EXPECT_EQ(quillon::AppDataFolder(), "/var/data");
    EXPECT_EQ(quillon::ConfigFolder(), "/etc/conf");

    // Relative or empty values count as unset.
    setenv("XDG_DATA_HOME", "data", 1);
    setenv("XDG_CONFIG_HOME", "", 1);
    EXPECT_EQ(quillon::AppDataFolder(), h + "/.local/share");
    EXPECT_EQ(quillon::ConfigFolder(), h + "/.config");

    // With TMPDIR unset, the temp folder falls back to /tmp.
    unsetenv("TMPDIR");
    EXPECT_EQ(quillon::TempFolder(), "/tmp");
}

TEST(KnownFoldersTest, RuntimeFolderIsMadePrivate)
{
    TempHome home;
    // The expected path lies under home.Path()/run, which is where the runtime base folder of the
    // temporary home points.
    const std::string expected = (home.Path() / "run/Quillon").string();
    EXPECT_EQ(quillon::RuntimeFolder(), expected);
    ExpectPrivateFolder(expected);
    // A second call finds the folder it made.
    EXPECT_EQ(quillon::RuntimeFolder(), expected);
}

TEST(KnownFoldersTest, RuntimeFolderOfOursOpenToOthersIsClosed)
{
    TempHome home;
    const fs::path place = home.Path() / "run/Quillon";
    // The two modes are 0750 and 0777. An existing folder of ours is tightened to 0700 rather than
    // refused.
    for (const fs::perms open : {fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
             fs::perms::all}) {
        std::error_code ignored;
        fs::remove_all(place, ignored);
        fs::create_directory(place);
        fs::permissions(place, open, fs::perm_options::replace);
        EXPECT_EQ(quillon::RuntimeFolder(), place.string());
        ExpectPrivateFolder(place.string());
    }
}

TEST(KnownFoldersTest, RuntimeFolderRefusesWhatIsNotOursAlone)
{
    TempHome home;
    const fs::path place = home.Path() / "run/Quillon";
    const fs::path elsewhere = home.Path() / "elsewhere";

    struct Case {
        const char* name;
        void (*plant)(const fs::path& place, const fs::path& elsewhere);
    };
    const Case cases[] = {
        {"symlink to a private folder",
         [](const fs::path& p, const fs::path& e) {
             fs::create_directory(e);
             fs::permissions(e, fs::perms::owner_all, fs::perm_options::replace);
             fs::create_directory_symlink(e, p);
         }},
        {"dangling symlink",
         [](const fs::path& p, const fs::path& e) { fs::create_directory_symlink(e, p); }},
        {"plain file", [](const fs::path& p, const fs::path&) { WriteTextFile(p, "x"); }},
    };
    // Each case clears both places first, so the plant of one case cannot affect the next.
    for (const Case& c : cases) {
        std::error_code ignored;
        fs::remove_all(place, ignored);
        fs::remove_all(elsewhere, ignored);
        c.plant(place, elsewhere);
        EXPECT_EQ(quillon::RuntimeFolder(), "") << c.name;
        // The planted thing is left alone: a link is neither followed nor replaced.
        EXPECT_TRUE(fs::exists(fs::symlink_status(place))) << c.name;
        // Nothing may be created inside the link's target, which proves the lookup did not follow
        // the link.
        EXPECT_FALSE(fs::exists(elsewhere / "Quillon")) << c.name;
    }

    // Handing a folder to another user needs root, so this case runs only under root.
    if (getuid() == 0) {
        // Only root can hand a folder to somebody else; another user's folder is never ours.
        std::error_code ignored;
        fs::remove_all(place, ignored);
        fs::create_directory(place);
        fs::permissions(place, fs::perms::owner_all, fs::perm_options::replace);
        // Gives the folder to a different uid and gid, while its mode stays 0700.
        ASSERT_EQ(chown(place.c_str(), 65534, 65534), 0);
        EXPECT_EQ(quillon::RuntimeFolder(), "") << "folder of another user";
    }
}

TEST(KnownFoldersTest, RuntimeFolderFallsBackToTheTempFolderWithoutXdgRuntimeDir)
{
    // TMPDIR points into the temporary home: the user's real folder is neither used nor left
    // behind by the test.
    TempHome home;
    // The fallback is the temp folder plus "/Quillon-<uid>"; for uid 1000 that is
    // ".../tmp/Quillon-1000".
    const std::string fallback = (home.Path() / "tmp").string()
        + quillon::StrFormat("/Quillon-%u", static_cast<unsigned>(getuid()));
    // A null value means unset. The empty and relative values must be treated the same way as
    // unset.
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/run"}) {
        if (value)
            setenv("XDG_RUNTIME_DIR", value, 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(quillon::RuntimeFolder(), fallback) << (value ? value : "(unset)");
    }
    ExpectPrivateFolder(fallback);
}

TEST(KnownFoldersTest, RuntimeFolderUnderAMissingXdgRuntimeDirIsNone)
{
    TempHome home;
    // No second fallback: every process of the user must agree on the one folder.
    setenv("XDG_RUNTIME_DIR", (home.Path() / "missing").c_str(), 1);
    // The variable here is absolute but names a folder that does not exist, so the lookup yields
    // an empty path instead of falling back.
    EXPECT_EQ(quillon::RuntimeFolder(), "");
}

} // namespace
