/*
 * Tests the step that builds the database file from the embedded schema. It checks the tables,
 * columns, indexes and private mode that step produces. It checks that an existing file of any
 * content is kept, that a missing folder is an error, and that eight processes starting at once
 * leave one good file. Further tests cover the start-up step and the setup program in a fresh
 * home, and the version journal placed beside the database. Every check of the table list goes
 * through TablesOf and compares it with kTables.
 */
#include "support/DatabaseFixture.h"

#include "database/tables/DBScheduleObjSet.h"
#include "database/setup/DatabaseSchema.h"
#include "model/app/AppSettings.h"
#include "platform/versions/VersionJournal.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The tables the schema must create, in the order TablesOf returns them (by name,
// case-insensitive).
const std::vector<std::string> kTables = {"LaunchOrder", "LogStatus",       "Schedule",
                                          "SrcPoint",    "TransformFilter", "TransOrder"};

// Lists the file's own tables, skipping SQLite's internal sqlite_ tables, sorted
// case-insensitively so the result can be compared with kTables directly.
std::vector<std::string> TablesOf(const std::string& path)
{
    RawConnection raw(path);
    return raw.Query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                     "'sqlite_%' ORDER BY name COLLATE NOCASE");
}

TEST(DatabaseSetupTest, CreatesTheFileOnceFromTheSchema)
{
    TempDir dir;
    const std::string path = (dir.Path() / "Parvelle.db").string();
    std::string error;
    ASSERT_TRUE(CreateDatabaseFile(path, error)) << error;
    EXPECT_EQ(TablesOf(path), kTables);
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"Parvelle.db"}))
        << "no temporary file is left behind";

    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // Masking with 0777 keeps only the permission bits, so 0600 means read and write for the owner
    // and nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    RawConnection raw(path);
    EXPECT_EQ(raw.Query("SELECT name FROM pragma_table_info('Schedule') ORDER BY cid"),
              (std::vector<std::string>{"ID", "Name", "Description", "StartDateTime",
                                        "TargetFile", "TargetGUID", "Repeat", "DaysOfWeek",
                                        "DaysOfMonth", "Timer", "Status", "StatusDescription",
                                        "Note"}));
    // Only the INTEGER columns of TransOrder, so both the names and the declared type are checked.
    EXPECT_EQ(raw.Query("SELECT name FROM pragma_table_info('TransOrder') WHERE type = "
                        "'INTEGER' ORDER BY cid"),
              (std::vector<std::string>{"ID", "ID_Schedule", "ID_LaunchOrder", "FromType",
                                        "TransformType", "ID_TransformFilter", "ToType",
                                        "Status"}));
    // Indexes the schema declares itself; automatic indexes SQLite makes for constraints have
    // sqlite_ names and are excluded.
    EXPECT_EQ(raw.Scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name NOT "
                         "LIKE 'sqlite_%'"),
              "6");

    // Loading Schedule through the program's own layer shows the created columns match what
    // CDBScheduleObjSet selects.
    CSQLiteDatabase db;
    EXPECT_TRUE(db.Open(path)) << db.GetErrorText();
    CDBScheduleObjSet set(&db);
    EXPECT_TRUE(set.Load("")) << set.GetErrorText();
}

TEST(DatabaseSetupTest, LeavesAnExistingFileUntouched)
{
    TempDir dir;
    const std::string path = (dir.Path() / "Parvelle.db").string();
    std::string error;
    ASSERT_TRUE(CreateDatabaseFile(path, error)) << error;
    {
        RawConnection raw(path);
        ASSERT_EQ(raw.Exec("INSERT INTO Schedule (Name) VALUES ('mine')"), "");
    }
    // The file's bytes before and after a second call must be equal, so the row added in between
    // survives and the file is not rebuilt.
    const std::string before = ReadTextFile(path);
    ASSERT_TRUE(CreateDatabaseFile(path, error)) << error;
    EXPECT_EQ(ReadTextFile(path), before);

    // Not even a file that is not a database is replaced.
    const std::string other = (dir.Path() / "other.db").string();
    WriteTextFile(other, "not a database");
    ASSERT_TRUE(CreateDatabaseFile(other, error)) << error;
    EXPECT_EQ(ReadTextFile(other), "not a database");
}

TEST(DatabaseSetupTest, MissingFolderIsAnError)
{
    TempDir dir;
    std::string error;
    EXPECT_FALSE(CreateDatabaseFile((dir.Path() / "no" / "Parvelle.db").string(), error));
    // Only a substring is checked, so whatever detail follows the message may vary.
    EXPECT_NE(error.find("Can't create database"), std::string::npos) << error;
}

TEST(DatabaseSetupTest, ConcurrentStartsMakeOneGoodFile)
{
    TempDir dir;
    const std::string path = (dir.Path() / "Parvelle.db").string();
    // Separate processes, as two programs starting together would be.
    std::vector<pid_t> children;
    // Eight forked children call CreateDatabaseFile on one path. Each exits 0 on success and 1 on
    // failure through _exit, which skips the parent's test framework teardown and exit handlers.
    for (int i = 0; i < 8; ++i) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::string error;
            _exit(CreateDatabaseFile(path, error) ? 0 : 1);
        }
        children.push_back(pid);
    }
    // Every child must exit normally with status 0; afterwards the one file must hold all tables
    // with nothing else left in the folder.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(TablesOf(path), kTables);
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"Parvelle.db"}));
}

TEST(DatabaseSetupTest, StartUpStepMakesFoldersAndDatabaseInAFreshHome)
{
    TempHome home;
    std::string error;
    ASSERT_TRUE(PrepareUserData(error)) << error;
    const std::string path = CAppSettings::GetDatabaseFile();
    // rfind with position 0 returns 0 only when the path starts with the temporary home, so the
    // settings follow that home.
    EXPECT_EQ(path.rfind(home.Path().string(), 0), 0u) << path;
    EXPECT_EQ(TablesOf(path), kTables);
    EXPECT_TRUE(fs::is_directory(CAppSettings::GetProjectsFolder()));
    ASSERT_TRUE(PrepareUserData(error)) << "a second start: " << error;
}

// Both programs start with this step: the versions their runs make on disks that store no mark
// are recorded in the one journal beside the database (made at the first record, private).
TEST(DatabaseSetupTest, StartUpStepNamesTheJournalOfVersionsBesideTheDatabase)
{
    TempHome home;
    std::string error;
    ASSERT_TRUE(PrepareUserData(error)) << error;
    const fs::path journal = CAppSettings::GetVersionJournalFile();
    EXPECT_EQ(journal.parent_path(), fs::path(CAppSettings::GetDatabaseFile()).parent_path());
    // PrepareUserData only names the journal; the file appears at the first Record.
    EXPECT_FALSE(fs::exists(journal)) << "made before anything was recorded";
    // Record must return a nonzero handle for the path, which Close then ends.
    const uint64_t record = quillon::ProcessVersionJournal().Record((home.Path() / ".file.tmp-Ab12Cd").string());
    EXPECT_NE(record, 0u);
    quillon::ProcessVersionJournal().Close(record);
    struct stat made {};
    ASSERT_EQ(::stat(journal.c_str(), &made), 0) << journal;
    EXPECT_EQ(made.st_mode & 0777, 0600u);
    // Undoes the journal choice made by PrepareUserData so it does not carry into later tests.
    quillon::UseVersionJournal(std::string());
}

TEST(DatabaseSetupTest, SetupProgramLeavesTheDatabaseInAFreshHome)
{
    const fs::path program = fs::path(QUILLON_BINARY_DIR) / "setup" / "parvelle-setup";
    ASSERT_TRUE(fs::exists(program)) << program;
    TempHome home;
    // The program runs after TempHome is set up, so it must put the database in the temporary home
    // and exit with status 0.
    ASSERT_EQ(std::system(program.c_str()), 0);
    const fs::path path = fs::path(CAppSettings::GetDatabaseFile());
    ASSERT_TRUE(fs::exists(path)) << path;
    EXPECT_EQ(TablesOf(path.string()), kTables);
}

TEST(DatabaseSetupTest, EmbeddedSchemaIsTheShippedFile)
{
    // The schema compiled into the program must equal schema.sql byte for byte.
    EXPECT_EQ(std::string(GetDatabaseSchema()),
              ReadTextFile(fs::path(QUILLON_SOURCE_DIR) / "database" / "setup" / "schema.sql"));
}

} // namespace
