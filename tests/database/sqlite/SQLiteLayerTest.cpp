#include "support/DatabaseFixture.h"

#include "database/tables/DBScheduleObjSet.h"
#include "database/sqlite/SQLiteQuery.h"
#include "database/sqlite/SQLiteTransaction.h"
#include "database/sqlite/SqlText.h"
#include "platform/system/Clock.h"

#include <atomic>
#include <chrono>
#include <clocale>
#include <locale>
#include <thread>

namespace {

const char kScheduleSelect[] =
    " SELECT ID,Name,Description,StartDateTime,TargetFile,TargetGUID,Repeat,DaysOfWeek,"
    "DaysOfMonth,Timer,Status,StatusDescription,Note  FROM Schedule";

TEST(SqlTextTest, QuotingDoublesEveryQuote)
{
    const struct {
        const char* name;
        std::string text;
        std::string quoted;
    } cases[] = {
        {"one quote", "O'Brien", "'O''Brien'"},
        {"sixty quotes", std::string(60, '\''), "'" + std::string(120, '\'') + "'"},
        {"empty", "", "''"},
        {"no quote", "plain text", "'plain text'"},
        {"statement end", "x'); DROP TABLE Schedule; --", "'x''); DROP TABLE Schedule; --'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SqlQuote(c.text), c.quoted) << c.name;
    EXPECT_EQ(IntToText(-42), "-42");
}

TEST(SqlTextTest, UnreadableDatesGiveZero)
{
    PinTimeZone("UTC");
    const char* const texts[] = {
        "", "garbage", "04/03/2026", "13/01/2026 10:00:00", "00/10/2026 10:00:00",
        "02/30/2026 10:00:00", "04/03/2026 24:00:00", "04/03/2026 10:05:09x", "4-3-2026 10:05:09",
        "04/03/2026 10:05", "-4/03/2026 10:05:09",
    };
    for (const char* text : texts)
        EXPECT_EQ(ParseSqlTime(text), 0) << "'" << text << "'";
    EXPECT_EQ(ParseSqlTime("04/03/2026 10:05:09"), 1775210709);
    EXPECT_EQ(ParseSqlTime("4/3/2026 10:5:9"), 1775210709) << "digits without leading zeros";
}

TEST(SqlTextTest, TimeZeroRoundTripsWestAndEastOfGreenwich)
{
    for (const char* zone : {"America/New_York", "Europe/Berlin"}) {
        if (!HasZoneInfo(zone))
            continue;
        PinTimeZone(zone);
        EXPECT_EQ(ParseSqlTime(FormatSqlTime(0)), 0) << zone << ": " << FormatSqlTime(0);
    }
}

TEST(SqlTextTest, RepeatedHourReadsAsItsLaterInstantWhateverCameBefore)
{
    // Central European rules, as a rule text so no zone database is needed.
    PinTimeZone("CET-1CEST,M3.5.0,M10.5.0/3");
    // 26 October 2025: 02:30 comes at 00:30 UTC (summer time) and again at 01:30 UTC.
    const time_t later = 1761442200;
    // mktime's choice follows the offset of its previous call; a summer and a winter date read
    // just before must not change the answer.
    for (const char* before : {"07/01/2025 12:00:00", "01/01/2025 12:00:00",
             "10/26/2025 01:30:00", "10/26/2025 03:30:00"}) {
        ParseSqlTime(before);
        EXPECT_EQ(ParseSqlTime("10/26/2025 02:30:00"), later) << "after " << before;
    }
    // A leap second rolls into the repeated hour's next minute and reads as that minute does.
    EXPECT_EQ(ParseSqlTime("10/26/2025 02:30:60"), ParseSqlTime("10/26/2025 02:31:00"));
    EXPECT_EQ(ParseSqlTime("10/26/2025 02:30:60"), later + 60);
    // Either instant is written as the same text.
    EXPECT_EQ(FormatSqlTime(later - 3600), FormatSqlTime(later));
    // Every other time reads back as it was written, on both change days and around them.
    for (time_t t = 1743292800 - 3 * 3600; t < 1743292800 + 3 * 3600; t += 600)
        EXPECT_EQ(ParseSqlTime(FormatSqlTime(t)), t) << FormatSqlTime(t);
    // In October the first pass of the repeated hour (00:00 to 01:00 UTC) reads as the second.
    const time_t firstPass = later - 5400, secondPass = later - 1800;
    for (time_t t = later - 6 * 3600; t < later + 3 * 3600; t += 600) {
        const time_t expected = t >= firstPass && t < secondPass ? t + 3600 : t;
        EXPECT_EQ(ParseSqlTime(FormatSqlTime(t)), expected) << FormatSqlTime(t);
    }
}

class SQLiteLayerTest : public DatabaseTest {};

TEST_F(SQLiteLayerTest, QuotedTextsReadBackUnchanged)
{
    CDBScheduleObjSet set(&m_db);
    CDBScheduleObj row;
    row.m_strName = "O'Brien";
    row.m_strDescription = std::string(60, '\'');
    row.m_strDaysOfMonth = "007";
    ASSERT_TRUE(set.Insert(row)) << set.GetErrorText();
    ASSERT_TRUE(set.Load("Name = " + SqlQuote("O'Brien"))) << set.GetErrorText();
    ASSERT_EQ(set.GetCount(), 1u);
    const auto* loaded = static_cast<CDBScheduleObj*>(set.GetHead());
    EXPECT_EQ(loaded->m_strName, "O'Brien");
    EXPECT_EQ(loaded->m_strDescription, std::string(60, '\''));
    EXPECT_EQ(loaded->m_strDaysOfMonth, "007") << "a text column must not turn '007' into 7";
}

TEST_F(SQLiteLayerTest, LoadWithAndWithoutCondition)
{
    CDBScheduleObjSet set(&m_db);
    ASSERT_TRUE(set.Load(""));
    EXPECT_EQ(set.GetQuery().GetSqlText(), kScheduleSelect);
    ASSERT_TRUE(set.Load("ID = 3"));
    EXPECT_EQ(set.GetQuery().GetSqlText(), std::string(kScheduleSelect) + " WHERE ID = 3");
}

TEST_F(SQLiteLayerTest, LargestValueOfEmptyTableIsZero)
{
    CDBScheduleObjSet set(&m_db);
    int value = -1;
    ASSERT_TRUE(set.GetMaxValue("ID", value)) << set.GetErrorText();
    EXPECT_EQ(value, 0);

    CDBScheduleObj row;
    row.m_strName = "a";
    ASSERT_TRUE(set.Insert(row));
    ASSERT_TRUE(set.Insert(row));
    ASSERT_TRUE(set.GetMaxValue("ID", value));
    EXPECT_EQ(value, 2);
    EXPECT_FALSE(set.GetMaxValue("NoSuchColumn", value));
    EXPECT_NE(set.GetErrorText().find("no such column: NoSuchColumn"), std::string::npos)
        << set.GetErrorText();
}

TEST_F(SQLiteLayerTest, PopsAfterNoRows)
{
    CSQLiteQuery query(&m_db);
    ASSERT_TRUE(query.Execute("SELECT ID FROM Schedule"));
    EXPECT_FALSE(query.HasResults());
    EXPECT_EQ(query.PopValue(), "");
    int number = 7;
    query.PopInt(number);
    EXPECT_EQ(number, 0);
    std::string text = "x";
    query.PopString(text);
    EXPECT_EQ(text, "");
    time_t when = 5;
    query.PopTime(when);
    EXPECT_EQ(when, 0);
}

TEST_F(SQLiteLayerTest, ResultValuesComeRowAfterRowInColumnOrder)
{
    CSQLiteQuery query(&m_db);
    ASSERT_TRUE(query.Execute("SELECT 1, 'a', NULL UNION ALL SELECT 2, 'b', 3.5"));
    const char* const expected[] = {"1", "a", "", "2", "b", "3.5"};
    for (const char* value : expected)
        EXPECT_EQ(query.PopValue(), value);
    EXPECT_FALSE(query.HasResults());
}

TEST_F(SQLiteLayerTest, NullColumnsLoadAsEmptyTextOrZero)
{
    RawConnection raw(m_path);
    ASSERT_EQ(raw.Exec("INSERT INTO Schedule (Name) VALUES (NULL)"), "");
    CDBScheduleObjSet set(&m_db);
    ASSERT_TRUE(set.Load(""));
    ASSERT_EQ(set.GetCount(), 1u);
    const auto* row = static_cast<CDBScheduleObj*>(set.GetHead());
    EXPECT_EQ(row->m_nID, 1);
    EXPECT_EQ(row->m_strName, "");
    EXPECT_EQ(row->m_tStartDateTime, 0);
    EXPECT_EQ(row->m_nRepeat, 0);
    EXPECT_EQ(row->m_strNote, "");
    EXPECT_EQ(row->m_nEnabled, 1);
}

// Writes 10:05:09 on 3 April 2026 and reads it back; the stored text must be month first.
void ExpectAprilThirdRoundTrip(CSQLiteDatabase& db, const std::string& path, const char* label)
{
    const time_t written = quillon::MakeLocalTime(2026, 4, 3, 10, 5, 9);
    CDBScheduleObjSet set(&db);
    CDBScheduleObj row;
    row.m_strName = label;
    row.m_tStartDateTime = written;
    ASSERT_TRUE(set.Insert(row)) << set.GetErrorText();

    RawConnection raw(path);
    EXPECT_EQ(raw.Scalar("SELECT StartDateTime FROM Schedule WHERE Name = " + SqlQuote(label)),
              "04/03/2026 10:05:09")
        << label;
    ASSERT_TRUE(set.Load("Name = " + SqlQuote(label)));
    ASSERT_EQ(set.GetCount(), 1u) << label;
    const time_t read = static_cast<CDBScheduleObj*>(set.GetHead())->m_tStartDateTime;
    EXPECT_EQ(read, written) << label;
    const struct tm parts = quillon::LocalTime(read);
    EXPECT_EQ(parts.tm_mon + 1, 4) << label;
    EXPECT_EQ(parts.tm_mday, 3) << label;
    EXPECT_EQ(parts.tm_hour, 10) << label;
}

TEST_F(SQLiteLayerTest, DateReadsBackUnderTwoTimeZones)
{
    for (const char* zone : {"Europe/Berlin", "UTC"}) {
        ASSERT_TRUE(HasZoneInfo(zone)) << zone;
        PinTimeZone(zone);
        ExpectAprilThirdRoundTrip(m_db, m_path, zone);
    }
}

TEST_F(SQLiteLayerTest, DateReadsBackUnderAnotherLocale)
{
    PinTimeZone("Europe/Berlin");
    const char* const candidates[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "en_GB.UTF-8", "ru_RU.UTF-8",
                                      "en_US.UTF-8", "de_DE.utf8",  "en_GB.utf8"};
    const char* chosen = nullptr;
    for (const char* name : candidates) {
        if (std::setlocale(LC_ALL, name)) {
            chosen = name;
            break;
        }
    }
    TempDir localeFolder;
    std::string built;
    if (!chosen) {
        built = MakeTestLocale(localeFolder.Path());
        if (!built.empty() && std::setlocale(LC_ALL, built.c_str()))
            chosen = built.c_str();
    }
    // Never skipped: scripts/install-deps.sh installs the locale sources localedef needs.
    ASSERT_NE(chosen, nullptr) << "no locale other than C is installed, and de_DE.UTF-8 cannot "
                                  "be built (is the Debian package \"locales\" installed?)";
    std::locale::global(std::locale(chosen));
    ExpectAprilThirdRoundTrip(m_db, m_path, chosen);
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
}

TEST_F(SQLiteLayerTest, FailedStatementKeepsTheEnginesMessage)
{
    CSQLiteQuery query(&m_db);
    EXPECT_FALSE(query.Execute("SELECT * FROM NoSuchTable"));
    EXPECT_EQ(query.GetErrorText(), "no such table: NoSuchTable");

    CSQLiteDatabase closed;
    CSQLiteQuery onClosed(&closed);
    EXPECT_FALSE(onClosed.Execute("SELECT 1"));
    EXPECT_EQ(onClosed.GetErrorText(), "UNKNOWN ERROR");
}

TEST_F(SQLiteLayerTest, FailedLoadLeavesTheSetEmpty)
{
    CDBScheduleObjSet set(&m_db);
    CDBScheduleObj row;
    row.m_strName = "a";
    ASSERT_TRUE(set.Insert(row));
    ASSERT_TRUE(set.Load(""));
    ASSERT_EQ(set.GetCount(), 1u);
    EXPECT_FALSE(set.Load("NoSuchColumn = 1"));
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_EQ(set.GetErrorText(), "\nno such column: NoSuchColumn");
}

TEST_F(SQLiteLayerTest, FileWithoutTablesFailsEveryStatement)
{
    const std::string empty = (m_dir.Path() / "empty.db").string();
    WriteTextFile(empty, "");
    CSQLiteDatabase db(empty);
    ASSERT_TRUE(db.IsOpen()) << db.GetErrorText();
    CDBScheduleObjSet set(&db);
    EXPECT_FALSE(set.Load(""));
    EXPECT_NE(set.GetErrorText().find("no such table: Schedule"), std::string::npos);
}

TEST_F(SQLiteLayerTest, OpenNeverCreatesAFile)
{
    const std::string missing = (m_dir.Path() / "missing.db").string();
    CSQLiteDatabase db(missing);
    EXPECT_FALSE(db.IsOpen());
    EXPECT_EQ(db.GetErrorText(), "Can't open database: unable to open database file");
    EXPECT_FALSE(std::filesystem::exists(missing));

    // Close keeps the path, so the tray program can open the same file again.
    m_db.Close();
    EXPECT_FALSE(m_db.IsOpen());
    EXPECT_EQ(m_db.GetPath(), m_path);
    EXPECT_TRUE(m_db.Open(m_db.GetPath()));
}

TEST_F(SQLiteLayerTest, CopyFromKeepsEachRowsClass)
{
    CDBScheduleObjSet set(&m_db);
    CDBScheduleObj row;
    row.m_strName = "kept";
    row.m_nTimer = 45;
    ASSERT_TRUE(set.Insert(row));
    ASSERT_TRUE(set.Load(""));

    CDBScheduleObjSet copy(&m_db);
    copy.CopyFrom(set);
    ASSERT_EQ(copy.GetCount(), 1u);
    const auto* copied = dynamic_cast<CDBScheduleObj*>(copy.GetHead());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->m_strName, "kept");
    EXPECT_EQ(copied->m_nTimer, 45);
    EXPECT_NE(copied, set.GetHead());
    EXPECT_EQ(copy.GetTableName(), "Schedule");
}

TEST_F(SQLiteLayerTest, InsertWaitsForTheOtherProgramsWriteLock)
{
    // The other program's connection is one of ours, with the wait every program has: its COMMIT
    // must wait out the moment in which our waiting insert looks at the file (it holds a read
    // lock then). A connection without that wait fails its COMMIT at once, keeps its pending lock
    // and so locks our insert out until the insert gives up.
    CSQLiteDatabase other(m_path);
    ASSERT_TRUE(other.IsOpen()) << other.GetErrorText();
    CSQLiteQuery otherQuery(&other);
    ASSERT_TRUE(otherQuery.Execute("BEGIN IMMEDIATE")) << otherQuery.GetErrorText();
    ASSERT_TRUE(otherQuery.Execute("INSERT INTO Schedule (Name) VALUES ('other')"))
        << otherQuery.GetErrorText();
    // The other program lets go a while after our insert has begun. How long the wait lasts on a
    // busy machine does not matter: the insert must succeed, and it can only end after the
    // release (without the wait it would fail at once with "database is locked"). The hold is
    // short beside the insert's wait, so a stalled thread cannot use that wait up.
    std::atomic<bool> inserting {false};
    std::chrono::steady_clock::time_point released;
    std::string commitError;
    std::thread holder([&] {
        while (!inserting)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        released = std::chrono::steady_clock::now();
        if (!otherQuery.Execute("COMMIT"))
            commitError = otherQuery.GetErrorText();
    });

    CDBScheduleObjSet set(&m_db);
    CDBScheduleObj row;
    row.m_strName = "mine";
    inserting = true;
    const bool inserted = set.Insert(row);
    const auto finished = std::chrono::steady_clock::now();
    holder.join();

    EXPECT_TRUE(inserted) << set.GetErrorText();
    EXPECT_EQ(commitError, "");
    EXPECT_GE(finished, released) << "the insert ended while the other program held the lock";
    RawConnection check(m_path);
    EXPECT_EQ(check.Query("SELECT Name FROM Schedule ORDER BY ID"),
              (std::vector<std::string>{"other", "mine"}));
}

TEST_F(SQLiteLayerTest, InsertGetsThroughTheOtherProgramsStreamOfWrites)
{
    // The other program in a run: write after write, each holding the lock for a while, with
    // only a moment between them. A waiter that looked only now and then would miss those
    // moments for its whole wait and fail with "database is locked".
    CSQLiteDatabase other(m_path);
    ASSERT_TRUE(other.IsOpen()) << other.GetErrorText();
    std::atomic<bool> done {false};
    std::atomic<int> writes {0};
    std::string otherError;
    std::thread writer([&] {
        CSQLiteQuery query(&other);
        const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done && std::chrono::steady_clock::now() < cap) {
            if (!query.Execute("BEGIN IMMEDIATE") ||
                !query.Execute("INSERT INTO LogStatus (Note) VALUES ('other')")) {
                otherError = query.GetErrorText();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (!query.Execute("COMMIT")) {
                otherError = query.GetErrorText();
                return;
            }
            ++writes;
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    while (writes < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    CDBScheduleObjSet set(&m_db);
    CDBScheduleObj row;
    row.m_strName = "mine";
    const bool inserted = set.Insert(row);
    const bool otherStillWriting = !done && otherError.empty();
    done = true;
    writer.join();

    EXPECT_TRUE(inserted) << set.GetErrorText();
    EXPECT_TRUE(otherStillWriting) << otherError;
    EXPECT_EQ(otherError, "");
}

TEST_F(SQLiteLayerTest, ImmediateGroupHoldsTheWriteLockFromBegin)
{
    CSQLiteTransaction group(&m_db, CSQLiteTransaction::LockMode::Immediate);
    std::string error;
    ASSERT_TRUE(group.Begin(error)) << error;
    // Nothing written yet, and still the other program cannot write (the raw connection does not
    // wait) while it can read.
    RawConnection other(m_path);
    EXPECT_EQ(other.Exec("INSERT INTO Schedule (Name) VALUES ('other')"), "database is locked");
    EXPECT_EQ(other.Scalar("SELECT COUNT(*) FROM Schedule"), "0");

    CDBScheduleObjSet set(&m_db);
    CDBScheduleObj row;
    row.m_strName = "mine";
    ASSERT_TRUE(set.Insert(row)) << set.GetErrorText();
    {
        // Inside it, a group is a savepoint: its rollback undoes only its own statements.
        CSQLiteTransaction inner(&m_db, CSQLiteTransaction::LockMode::Immediate);
        ASSERT_TRUE(inner.Begin(error)) << error;
        row.m_strName = "undone";
        ASSERT_TRUE(set.Insert(row));
    }
    ASSERT_TRUE(group.Commit(error)) << error;
    EXPECT_EQ(other.Query("SELECT Name FROM Schedule"), std::vector<std::string>{"mine"});
    EXPECT_EQ(other.Exec("INSERT INTO Schedule (Name) VALUES ('other')"), "");
}

TEST_F(SQLiteLayerTest, ImmediateGroupThatIsNotCommittedLeavesNothing)
{
    {
        CSQLiteTransaction group(&m_db, CSQLiteTransaction::LockMode::Immediate);
        std::string error;
        ASSERT_TRUE(group.Begin(error)) << error;
        CDBScheduleObjSet set(&m_db);
        ASSERT_TRUE(set.Insert(CDBScheduleObj()));
    }
    RawConnection other(m_path);
    EXPECT_EQ(other.Scalar("SELECT COUNT(*) FROM Schedule"), "0");
    EXPECT_EQ(other.Exec("INSERT INTO Schedule (Name) VALUES ('other')"), "");
}

} // namespace
