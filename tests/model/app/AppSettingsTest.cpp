/*
 * Tests CAppSettings, PrepareUserFolders and the built parvelle-setup program inside a temporary
 * home. Settings are staged and inspected through a CSettingsStore on the same "Settings" section
 * that CAppSettings uses, so each test can set what a load will find and see what a save left.
 * CAppSettings keeps a static cache shared by every test in the process. That cache is cleared
 * around each test, along with any fake clock a test installed. Together the tests pin down
 * several things: how paths and trailing slashes are composed, that getters other than the Zip
 * folder create nothing, that values reach the store only at SaveSettings or WriteSetting, file
 * modes, and that an interrupted save leaves the old file whole.
 */
#include "model/app/AppSettings.h"
#include "model/app/AppSetup.h"
#include "platform/files/AtomicFile.h"
#include "platform/system/Clock.h"
#include "platform/desktop/SettingsStore.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

extern char** environ;

namespace {

// Every test starts as a fresh program would: an empty cache in a temporary home.
class AppSettingsTest : public ::testing::Test {
protected:
    // The cache is reset here as well as in the destructor, so a test never sees values another
    // test left, even one that ended early.
    AppSettingsTest() { CAppSettings::ResetCacheForTesting(); }
    ~AppSettingsTest() override
    {
        CAppSettings::ResetCacheForTesting();
        // The log-name test installs a fixed clock; it is cleared after every test.
        quillon::SetClockForTesting(nullptr);
    }

    std::string HomeStr() const { return m_home.Home().string(); }
    fs::path SettingsFile() const { return m_home.Home() / ".config/Quillon/Parvelle.ini"; }
    // This store goes straight to the settings CAppSettings loads and saves, bypassing its cache.
    quillon::CSettingsStore Store() const { return quillon::CSettingsStore("Parvelle"); }

    TempHome m_home;
};

int Mode(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // Besides the permission bits, the mask keeps setuid, setgid and sticky. A failed stat is
    // reported, and the zeroed struct then gives 0.
    return static_cast<int>(info.st_mode & 07777);
}

TEST_F(AppSettingsTest, FoldersAndFilesAreComposedWithSlashes)
{
    // Folders below the documents folder end in "/", while GetMyDocumentsFolder itself has no
    // trailing slash.
    const std::string docs = HomeStr() + "/Documents/";
    const std::string data = HomeStr() + "/.local/share/Parvelle/";
    const struct {
        const char* getter;
        std::string value;
        std::string expected;
    } cases[] = {
        {"GetMyDocumentsFolder", CAppSettings::GetMyDocumentsFolder(), HomeStr() + "/Documents"},
        {"GetUserFolder", CAppSettings::GetUserFolder(), docs + "My Parvelle/"},
        {"GetSourceFilesFolder", CAppSettings::GetSourceFilesFolder(),
            docs + "My Parvelle/My SourceFiles/"},
        {"GetGraphicsFolder", CAppSettings::GetGraphicsFolder(),
            docs + "My Parvelle/My SourceFiles/Graphics/"},
        {"GetBackupFilesFolder", CAppSettings::GetBackupFilesFolder(),
            docs + "My Parvelle/My BackupFiles/"},
        {"GetAppDataFolder", CAppSettings::GetAppDataFolder(), data},
        {"GetProjectsFolder", CAppSettings::GetProjectsFolder(), data + "Projects/"},
        {"GetDatabaseFolder", CAppSettings::GetDatabaseFolder(), data + "Database/"},
        {"GetDatabaseFile", CAppSettings::GetDatabaseFile(), data + "Database/Parvelle.db"},
        {"GetExcludeFile", CAppSettings::GetExcludeFile(), data + "Projects/Exclude.txt"},
        {"GetCompany", CAppSettings::GetCompany(), "Quillon"},
        {"GetProduct", CAppSettings::GetProduct(), "Parvelle"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.getter;
    // Asking for paths must not make folders.
    EXPECT_FALSE(fs::exists(CAppSettings::GetUserFolder())) << "getters create nothing";
}

TEST_F(AppSettingsTest, DocumentsFolderFollowsTheUserDirectories)
{
    WriteTextFile(
        m_home.Home() / ".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(CAppSettings::GetUserFolder(), HomeStr() + "/Dokumente/My Parvelle/");
}

TEST_F(AppSettingsTest, ZipFolderIsCreatedOneLevelOnly)
{
    const std::string zip = CAppSettings::GetZipFolder();
    EXPECT_EQ(zip, HomeStr() + "/.local/share/Parvelle/Zip/");
    // While the data folder is missing, GetZipFolder returns the path but creates nothing. Once
    // the parent exists, it creates only the last level, with mode 0700.
    EXPECT_FALSE(fs::exists(zip)) << "the product folder must exist first";

    fs::create_directories(CAppSettings::GetAppDataFolder());
    EXPECT_EQ(CAppSettings::GetZipFolder(), zip);
    EXPECT_TRUE(fs::is_directory(zip));
    EXPECT_EQ(Mode(zip), 0700);
}

TEST_F(AppSettingsTest, NoCurProjectGivesTheSampleAndIsWrittenBackAtExit)
{
    const std::string sample = CAppSettings::GetProjectsFolder() + "SampleProject.dat";
    CAppSettings::LoadSettings();
    EXPECT_EQ(CAppSettings::GetCurProject(), sample);
    EXPECT_FALSE(fs::exists(SettingsFile())) << "nothing is written while the program runs";

    ASSERT_TRUE(CAppSettings::SaveSettings());
    EXPECT_EQ(Store().Read("Settings", "CurProject").value_or("-"), sample);
    // Unset values are written as empty strings rather than left out. value_or("-") tells a
    // missing key from an empty one.
    EXPECT_EQ(Store().Read("Settings", "SelNode").value_or("-"), "");
    EXPECT_EQ(Store().Read("Settings", "LeftTab").value_or("-"), "");
    EXPECT_EQ(Mode(SettingsFile()), 0600);
}

TEST_F(AppSettingsTest, ChangedValuesAreWrittenAtExitAndReadAtNextStart)
{
    ASSERT_TRUE(Store().Write("Settings", "CurProject", "/old/Solution.dat"));
    ASSERT_TRUE(Store().Write("Settings", "SelNode", "{OLD}"));
    CAppSettings::LoadSettings();
    EXPECT_EQ(CAppSettings::GetCurProject(), "/old/Solution.dat");
    EXPECT_EQ(CAppSettings::GetSelNode(), "{OLD}");

    CAppSettings::SetCurProject("/new/Solution.dat");
    CAppSettings::SetLeftTab(2);
    EXPECT_EQ(CAppSettings::GetLeftTab(), 2);
    // Setters change only the cache; the store still holds the old value until SaveSettings.
    EXPECT_EQ(Store().Read("Settings", "CurProject").value_or("-"), "/old/Solution.dat");
    ASSERT_TRUE(CAppSettings::SaveSettings());

    // Resetting the cache and loading again stands in for the next start of the program.
    CAppSettings::ResetCacheForTesting();
    CAppSettings::LoadSettings();
    EXPECT_EQ(CAppSettings::GetCurProject(), "/new/Solution.dat");
    EXPECT_EQ(CAppSettings::GetSelNode(), "{OLD}")
        << "an unchanged value is written as it was read";
    EXPECT_EQ(CAppSettings::GetLeftTab(), 2);
    EXPECT_EQ(Store().Read("Settings", "LeftTab").value_or("-"), "2");
}

TEST_F(AppSettingsTest, SaveWithoutLoadKeepsStoredValues)
{
    ASSERT_TRUE(Store().Write("Settings", "SelNode", "{KEEP}"));
    ASSERT_TRUE(Store().Write("Settings", "LeftTab", "3"));
    ASSERT_TRUE(CAppSettings::SaveSettings());
    // A save before any load does not overwrite values it never read.
    EXPECT_EQ(Store().Read("Settings", "SelNode").value_or("-"), "{KEEP}");
    EXPECT_EQ(Store().Read("Settings", "LeftTab").value_or("-"), "3");
}

TEST_F(AppSettingsTest, MissingLeftTabIsAskedForOnEveryCall)
{
    EXPECT_EQ(CAppSettings::GetLeftTab(), 0);
    ASSERT_TRUE(Store().Write("Settings", "LeftTab", "3"));
    // A missing value is not cached, so each call reads the store again until a number is found.
    // From then on the cached 3 hides the stored 1.
    EXPECT_EQ(CAppSettings::GetLeftTab(), 3) << "an empty cache reads the store again";
    ASSERT_TRUE(Store().Write("Settings", "LeftTab", "1"));
    EXPECT_EQ(CAppSettings::GetLeftTab(), 3) << "a filled cache does not";

    CAppSettings::ResetCacheForTesting();
    ASSERT_TRUE(Store().Write("Settings", "LeftTab", "x"));
    EXPECT_EQ(CAppSettings::GetLeftTab(), 0) << "no number reads as 0";
}

TEST_F(AppSettingsTest, WriteSettingDeletesAValueOrTheWholeSettings)
{
    ASSERT_TRUE(CAppSettings::WriteSetting(std::string("/a.dat"), std::string("CurProject")));
    ASSERT_TRUE(CAppSettings::WriteSetting(std::string("{G}"), std::string("SelNode")));
    ASSERT_TRUE(Store().Write("Shares", "server", "/mnt/server"));
    // A lower-case name finds the same value, so names are looked up without regard to case.
    EXPECT_EQ(CAppSettings::ReadSetting("curproject"), "/a.dat");

    EXPECT_TRUE(CAppSettings::WriteSetting(std::nullopt, std::string("CurProject")));
    EXPECT_EQ(CAppSettings::ReadSetting("CurProject"), "");
    EXPECT_FALSE(Store().Read("Settings", "CurProject")) << "deleted, not emptied";
    EXPECT_EQ(CAppSettings::ReadSetting("SelNode"), "{G}");

    // Without a name, the whole Settings section is deleted and the value is ignored. Other
    // sections, such as Shares, stay.
    EXPECT_TRUE(CAppSettings::WriteSetting(std::string("ignored"), std::nullopt));
    EXPECT_TRUE(Store().ReadSection("Settings").empty());
    EXPECT_EQ(Store().Read("Shares", "server").value_or("-"), "/mnt/server")
        << "other sub-keys stay";
}

TEST_F(AppSettingsTest, WriteSettingFailsWhenTheStoreCannotBeWritten)
{
    // A folder standing at the file's path makes every write fail. Both calls then return false,
    // and nothing lands in the cache either.
    fs::create_directories(SettingsFile());
    EXPECT_FALSE(CAppSettings::WriteSetting(std::string("x"), std::string("CurProject")));
    EXPECT_FALSE(CAppSettings::SaveSettings());
    EXPECT_EQ(CAppSettings::ReadSetting("CurProject"), "");
}

TEST_F(AppSettingsTest, CrashWhileSavingLeavesTheOldSettingsWhole)
{
    ASSERT_TRUE(Store().Write("Settings", "CurProject", "/old.dat"));
    const std::string before = ReadTextFile(SettingsFile());
    // The death test runs the block in a child process. The hook ends that child with code 3 just
    // before the rename, so the new contents never replace the file. The parent then finds the
    // file byte for byte as before.
    EXPECT_EXIT(
        {
            quillon::SetBeforeRenameHookForTesting(
                [](const std::string&, const std::string&) -> bool { _exit(3); });
            CAppSettings::SetCurProject("/new.dat");
            CAppSettings::SaveSettings();
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(ReadTextFile(SettingsFile()), before);
    EXPECT_EQ(CAppSettings::ReadSetting("CurProject"), "/old.dat");
}

TEST_F(AppSettingsTest, HomeIsTheSettingOrTheProgramFolder)
{
    // The program folder is the resolved path of the running executable, with a trailing slash.
    const std::string programFolder = fs::canonical("/proc/self/exe").parent_path().string() + "/";
    EXPECT_EQ(CAppSettings::GetHome(), programFolder);
    EXPECT_EQ(CAppSettings::GetWaitAnimationFile(), programFolder + "FINDCOMP.AVI");

    // The reset makes the next GetHome read the store again instead of its cached answer.
    CAppSettings::ResetCacheForTesting();
    // Trailing blanks are trimmed and one slash is added, so "/opt/parvelle  " gives
    // "/opt/parvelle/". A path that already ends in a slash is not given a second one.
    ASSERT_TRUE(Store().Write("Settings", "Home", "/opt/parvelle  "));
    EXPECT_EQ(CAppSettings::GetHome(), "/opt/parvelle/");
    EXPECT_EQ(CAppSettings::GetWaitAnimationFile(), "/opt/parvelle/FINDCOMP.AVI");

    CAppSettings::ResetCacheForTesting();
    ASSERT_TRUE(Store().Write("Settings", "Home", "/opt/parvelle/"));
    EXPECT_EQ(CAppSettings::GetHome(), "/opt/parvelle/");
}

TEST_F(AppSettingsTest, LogFileNameFollowsTheLocalMonth)
{
    // UTC0 has no daylight saving, so every local time built below maps to exactly one instant.
    setenv("TZ", "UTC0", 1);
    tzset();
    const struct {
        int year, month, day, hour;
        const char* expected;
    } cases[] = {
        {2011, 3, 15, 12, "Parvelle_2011_03.log"},
        {2011, 3, 31, 23, "Parvelle_2011_03.log"},
        {2011, 12, 1, 0, "Parvelle_2011_12.log"},
        {1999, 1, 1, 0, "Parvelle_1999_01.log"},
    };
    for (const auto& c : cases) {
        // Minute 30 is fixed for every case. 23:30 on 31 March is the last hour that still gives
        // 03, and 00:30 on 1 December is the first hour of its month.
        const time_t when = quillon::MakeLocalTime(c.year, c.month, c.day, c.hour, 30, 0);
        quillon::SetClockForTesting([when] { return when; });
        EXPECT_EQ(CAppSettings::GetLogFileName(), c.expected) << c.expected;
    }
    // The clock from the last case, January 1999, is still set, so the path uses that month. Log
    // files live in the Database folder.
    EXPECT_EQ(CAppSettings::GetLogFilePath(),
        HomeStr() + "/.local/share/Parvelle/Database/Parvelle_1999_01.log");
}

TEST_F(AppSettingsTest, HelpUrlHostIsASetting)
{
    EXPECT_EQ(CAppSettings::GetHelpUrl(), "https://www.quillon.com/index.htm");
    // Blanks around the stored host are trimmed before it goes into the URL.
    ASSERT_TRUE(Store().Write("Settings", CAppSettings::kHelpHostValue, " help.example.org "));
    EXPECT_EQ(CAppSettings::GetHelpUrl(), "https://help.example.org/index.htm");
}

TEST_F(AppSettingsTest, PrepareUserFoldersMakesBothChains)
{
    std::string error;
    ASSERT_TRUE(PrepareUserFolders(error)) << error;
    for (const std::string& folder :
        {CAppSettings::GetProjectsFolder(), CAppSettings::GetDatabaseFolder(),
            CAppSettings::GetAppDataFolder() + "Zip/", CAppSettings::GetGraphicsFolder(),
            CAppSettings::GetBackupFilesFolder()})
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
    EXPECT_EQ(Mode(CAppSettings::GetAppDataFolder()), 0700);
    EXPECT_EQ(Mode(CAppSettings::GetDatabaseFolder()), 0700);
    EXPECT_TRUE(PrepareUserFolders(error)) << "a second start finds everything in place";

    fs::remove_all(CAppSettings::GetUserFolder());
    // A file stands where the "My Parvelle" folder goes: the user folder without its trailing
    // slash.
    WriteTextFile(CAppSettings::GetUserFolder().substr(0, CAppSettings::GetUserFolder().size() - 1),
        "a file in the way");
    EXPECT_FALSE(PrepareUserFolders(error));
    EXPECT_NE(error.find("My Parvelle"), std::string::npos) << error;
}

// Runs the built set-up program in the temporary home; its exit code, and stderr in text.
int RunSetup(const fs::path& errorFile)
{
    const std::string program = QUILLON_BINARY_DIR "/setup/parvelle-setup";
    if (!fs::exists(program)) {
        ADD_FAILURE() << program << " is not built";
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's fd 2 is opened on the file and truncated on each run, so each read sees only
    // that run's stderr. stdout is inherited.
    posix_spawn_file_actions_addopen(
        &actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // posix_spawn takes non-const pointers but does not change the strings.
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    // The test's own environment is passed on, so the program works in the same temporary home as
    // the test.
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << program;
        return -1;
    }
    int status = 0;
    // Death by a signal, or a failed wait, gives -1, which no exit status can be.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST_F(AppSettingsTest, SetupProgramOnAFreshAccountLeavesTheFolderChain)
{
    // The error file lives outside the home, among none of the folders the program makes.
    const fs::path errors = m_home.Path() / "setup-errors.txt";
    ASSERT_FALSE(fs::exists(m_home.Home() / ".local"));
    ASSERT_FALSE(fs::exists(m_home.Home() / "Documents"));
    EXPECT_EQ(RunSetup(errors), 0) << ReadTextFile(errors);
    EXPECT_EQ(ReadTextFile(errors), "");
    const std::string data = HomeStr() + "/.local/share/Parvelle/";
    const std::string user = HomeStr() + "/Documents/My Parvelle/";
    for (const std::string& folder : {data + "Projects", data + "Database", data + "Zip",
             user + "My SourceFiles/Graphics", user + "My BackupFiles"})
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
    EXPECT_EQ(RunSetup(errors), 0) << "running it again changes nothing";

    fs::remove_all(data);
    // A file now stands where the data folder goes. The program must then exit 1 and write exactly
    // one line, starting with "parvelle-setup: "; rfind at 0 is a starts-with test.
    WriteTextFile(data.substr(0, data.size() - 1), "in the way");
    EXPECT_EQ(RunSetup(errors), 1);
    const std::string message = ReadTextFile(errors);
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_EQ(message.rfind("parvelle-setup: ", 0), 0u) << message;
}

} // namespace
