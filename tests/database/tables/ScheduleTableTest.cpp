/*
 * Checks the schedule row and its set. Validate runs its checks in a fixed order and names the
 * first failure, the text getters turn repeat kinds, statuses and start times into display
 * strings, and the set's calls are pinned to the SQL they issue. The lifecycle tests follow one
 * row through Add, Modify and Remove, reading the table through a second connection to show that
 * removal only marks a row Deleted, which LoadActive then skips. Other tests cover an insert
 * racing another program, rows the set does not hold, case-sensitive GUID lookup, and a full round
 * trip through load and copy.
 */
#include "support/DatabaseFixture.h"

#include "database/tables/DBScheduleObjSet.h"
#include "database/sqlite/SqlText.h"
#include "model/schedule/Month.h"
#include "platform/system/Clock.h"

namespace {

// Only name and repeat kind are set; every other field keeps what the constructor gives it.
CDBScheduleObj MakeSchedule(const std::string& name, int repeat)
{
    CDBScheduleObj row;
    row.m_strName = name;
    row.m_nRepeat = repeat;
    return row;
}

// The name is checked first, and blank or spaces-only names fail whatever the repeat kind; repeat
// kinds 0 to 5 are accepted and 6, 7 and -1 are not. Weekly needs a day bit: 0 and 128 fail while
// 64 passes. Monthly day lists split on spaces, commas and semicolons, take days 1 to 31 with
// leading zeros allowed, and name the first bad token. They fail when blank, yet pass when they
// hold only separators. Timer needs at least 30 minutes, so 29 fails and 30 passes.
TEST(ScheduleValidateTest, ChecksInOrderWithTheFirstFailureNamed)
{
    const struct {
        const char* name;
        int repeat;
        int daysOfWeek;
        const char* daysOfMonth;
        int timer;
        const char* error; // nullptr: passes
    } cases[] = {
        {"   ", 1, 0, "", 0, "Name is missing"},
        {"", 3, 0, "", 0, "Name is missing"},
        {"job", 6, 0, "", 0, "Wrong Schedule Type"},
        {"job", -1, 0, "", 0, "Wrong Schedule Type"},
        {"job", 7, 0, "", 0, "Wrong Schedule Type"},
        {"job", 0, 0, "", 0, nullptr},
        {"job", 1, 0, "", 0, nullptr},
        {"job", 2, 0, "", 0, nullptr},
        {"job", 3, 0, "", 0, "Week selection is missing"},
        {"job", 3, 128, "", 0, "Week selection is missing"},
        {"job", 3, 64, "", 0, nullptr},
        {"job", 4, 0, " 1 , 15 ; 31 ", 0, nullptr},
        {"job", 4, 0, "1,32", 0, "Wrong monnth format: '32'"},
        {"job", 4, 0, "1,x;3", 0, "Wrong monnth format: 'x'"},
        {"job", 4, 0, "0", 0, "Wrong monnth format: '0'"},
        {"job", 4, 0, "   ", 0, "Wrong monnth format"},
        {"job", 4, 0, "", 0, "Wrong monnth format"},
        {"job", 4, 0, ",;", 0, nullptr},
        {"job", 4, 0, "1 5", 0, nullptr},
        {"job", 4, 0, "07", 0, nullptr},
        {"job", 4, 0, "\t1\t32", 0, "Wrong monnth format: '32'"},
        {"job", 4, 0, " \t\r\n\v\f", 0, "Wrong monnth format"},
        {"job", 5, 0, "", 29, "Wrong Timer format, Timer value must be more than 30 minutes"},
        {"job", 5, 0, "", 30, nullptr},
    };
    for (const auto& c : cases) {
        CDBScheduleObj row = MakeSchedule(c.name, c.repeat);
        row.m_nDaysOfWeek = c.daysOfWeek;
        row.m_strDaysOfMonth = c.daysOfMonth;
        row.m_nTimer = c.timer;
        // The error is preset so the test can see that a passing Validate never writes to it.
        std::string error = "untouched";
        const bool valid = row.Validate(error);
        const std::string label = std::string("name '") + c.name + "' repeat " +
                                  std::to_string(c.repeat) + " days '" + c.daysOfMonth + "'";
        if (c.error) {
            EXPECT_FALSE(valid) << label;
            EXPECT_EQ(error, c.error) << label;
        } else {
            EXPECT_TRUE(valid) << label << ": " << error;
            EXPECT_EQ(error, "untouched") << label;
        }
    }
}

TEST(ScheduleValidateTest, DayListValidatesAsTheDueTestReadsIt)
{
    PinTimeZone("UTC");
    // Each list passes the check and runs on the 1st and the 5th, never on the 15th.
    const char* lists[] = {"1 5", "1,5", " 1 ; 5 ", "\t1 5", "\r1,5", "\n1;5", "\v1 5",
        "\f1 5", "1\t5", "1\r\n5\n", "\t\v\f 1,\t5"};
    // Tabs, carriage returns, line feeds, vertical tabs and form feeds must all act as separators
    // both for Validate and for IsInDayList. Otherwise a list one accepts could be read
    // differently by the other.
    for (const char* list : lists) {
        CDBScheduleObj row = MakeSchedule("job", CDBScheduleObj::RepeatMonthly);
        row.m_strDaysOfMonth = list;
        std::string error;
        EXPECT_TRUE(row.Validate(error)) << "'" << list << "': " << error;
        for (int day : {1, 5, 15}) {
            // UTC keeps noon on the named day; days 1 and 5 of April 2026 are in every list, day
            // 15 in none.
            EXPECT_EQ(CMonth(quillon::MakeLocalTime(2026, 4, day, 12, 0, 0)).IsInDayList(list),
                day != 15)
                << "'" << list << "' day " << day;
        }
    }
}

TEST(ScheduleTextTest, RepeatStatusAndWhenTexts)
{
    PinTimeZone("UTC");
    // Once shows the full start date to the minute, while daily, weekly and monthly show only the
    // time. Timer shows its minutes, a zero start reads NULL for Once and Monthly, and kind 6
    // reads "Not supported". Kinds outside 0 to 6 read ERROR with a NULL time.
    const time_t start = quillon::MakeLocalTime(2026, 4, 3, 10, 5, 9);
    const struct {
        int repeat;
        time_t start;
        int timer;
        const char* repeatText;
        const char* whenText;
    } cases[] = {
        {0, start, 0, "None", "None"},
        {1, start, 0, "Once", "04/03/2026 10:05"},
        {1, 0, 0, "Once", "NULL"},
        {2, start, 0, "Daily", "10:05"},
        {3, start, 0, "Weekly", "10:05"},
        {4, start, 0, "Monthly", "10:05"},
        {4, 0, 0, "Monthly", "NULL"},
        {5, start, 45, "Timer", "45 minutes"},
        {6, start, 0, "Manually", "Not supported"},
        {7, start, 0, "ERROR", "NULL"},
        {-1, start, 0, "ERROR", "NULL"},
    };
    for (const auto& c : cases) {
        CDBScheduleObj row = MakeSchedule("job", c.repeat);
        row.m_tStartDateTime = c.start;
        row.m_nTimer = c.timer;
        EXPECT_EQ(row.GetRepeatText(), c.repeatText) << "repeat " << c.repeat;
        EXPECT_EQ(row.GetWhenText(), c.whenText) << "repeat " << c.repeat;
    }

    // Only codes 0 to 2 have texts, and the lifecycle test shows Add, Modify and Remove writing
    // exactly these codes.
    const char* const statusTexts[] = {"New", "Deleted", "Modifyed", "ERROR"};
    for (int status = 0; status < 4; ++status) {
        CDBScheduleObj row;
        row.SetStatus(status);
        EXPECT_EQ(row.m_strStatusDescription, statusTexts[status]) << "status " << status;
    }

    CDBScheduleObj daily = MakeSchedule("job", 2);
    daily.m_tStartDateTime = start;
    // The description puts each value after a dotted label and ends every line in CRLF.
    EXPECT_EQ(daily.GetDescription(), "Schedule:\r\nRepeat:.......Daily\r\nWhen?.........10:05\r\n");
}

TEST(ScheduleTextTest, DefaultRowStartsNowAndDisabled)
{
    // The constructor takes its start time from the clock, so the stub shows a default row starts
    // now. Rows also start disabled, and the stub is cleared so later tests see the real clock.
    quillon::SetClockForTesting([] { return time_t(1234567); });
    CDBScheduleObj row;
    EXPECT_EQ(row.m_tStartDateTime, 1234567);
    EXPECT_EQ(row.m_nEnabled, 0);
    quillon::SetClockForTesting(nullptr);
}

class ScheduleTableTest : public DatabaseTest {};

TEST_F(ScheduleTableTest, StatementsKeepTheirShapes)
{
    PinTimeZone("UTC");
    CDBScheduleObjSet set(&m_db);
    // The apostrophe checks that text values are quoted with the quote doubled.
    CDBScheduleObj row = MakeSchedule("O'Brien", 4);
    row.m_nID = 9;
    row.m_strDescription = "d";
    row.m_tStartDateTime = quillon::MakeLocalTime(2026, 4, 3, 10, 5, 9);
    row.m_strTargetFile = "/db/x.dat";
    row.m_strTargetGUID = "{G}";
    row.m_nDaysOfWeek = 3;
    row.m_strDaysOfMonth = "1,2";
    row.m_nTimer = 30;
    row.SetStatus(2);
    row.m_strNote = "n";

    // INSERT lists every column except ID, leaving the table to assign it.
    ASSERT_TRUE(set.Insert(row)) << set.GetErrorText();
    EXPECT_EQ(set.GetQuery().GetSqlText(),
              " INSERT INTO Schedule ( Name,Description,StartDateTime,TargetFile,TargetGUID,Repeat,"
              "DaysOfWeek,DaysOfMonth,Timer,Status,StatusDescription,Note  )  VALUES ( 'O''Brien' , "
              "'d' , '04/03/2026 10:05:09' , '/db/x.dat' , '{G}' , 4 , 3 , '1,2' , 30 , 2 , "
              "'Modifyed' , 'n'  )");

    // UPDATE writes every column and finds the row by its ID 9.
    ASSERT_TRUE(set.Update(row));
    EXPECT_EQ(set.GetQuery().GetSqlText(),
              " UPDATE Schedule SET Name = 'O''Brien' , Description = 'd' , StartDateTime = "
              "'04/03/2026 10:05:09' , TargetFile = '/db/x.dat' , TargetGUID = '{G}' , Repeat = 4 , "
              "DaysOfWeek = 3 , DaysOfMonth = '1,2' , Timer = 30 , Status = 2 , StatusDescription = "
              "'Modifyed' , Note = 'n'   WHERE ID = 9");

    // UpdateStatus writes only the status code and its text.
    ASSERT_TRUE(set.UpdateStatus(row));
    EXPECT_EQ(set.GetQuery().GetSqlText(),
              " UPDATE Schedule SET Status = 2 , StatusDescription = 'Modifyed'  WHERE ID = 9");

    // LoadActive leaves out rows with status 1, the Deleted code.
    ASSERT_TRUE(set.LoadActive());
    EXPECT_EQ(set.GetQuery().GetSqlText(),
              " SELECT ID,Name,Description,StartDateTime,TargetFile,TargetGUID,Repeat,DaysOfWeek,"
              "DaysOfMonth,Timer,Status,StatusDescription,Note  FROM Schedule WHERE Status != 1");

    ASSERT_TRUE(set.Delete(row));
    EXPECT_EQ(set.GetQuery().GetSqlText(), " DELETE FROM Schedule WHERE ID = 9");
}

TEST_F(ScheduleTableTest, AddModifyRemoveLifecycle)
{
    CDBScheduleObjSet set(&m_db);
    RawConnection raw(m_path);
    ASSERT_EQ(raw.Exec("INSERT INTO Schedule (Name, Status) VALUES ('older', 0)"), "");

    CDBScheduleObj input = MakeSchedule("nightly", CDBScheduleObj::RepeatDaily);
    input.m_nID = 77;
    // The caller's ID 77 is ignored: the table assigns ID 2 because 'older' holds ID 1. Add also
    // sets status New, appends the stored copy at the set's tail and returns it, leaving the input
    // object unchanged.
    CDBScheduleObj* added = set.Add(input);
    ASSERT_NE(added, nullptr) << set.GetErrorText();
    EXPECT_EQ(added->m_nID, 2);
    EXPECT_EQ(added->m_nStatus, 0);
    EXPECT_EQ(added->m_strStatusDescription, "New");
    EXPECT_EQ(set.GetTail(), added);
    EXPECT_EQ(input.m_nID, 77) << "the caller's row is not changed";
    EXPECT_EQ(raw.Query("SELECT Name, Status, StatusDescription FROM Schedule WHERE ID = 2"),
              (std::vector<std::string>{"nightly", "0", "New"}));

    CDBScheduleObj changed(*added);
    changed.m_strName = "nightly backup";
    // Modify finds the loaded row by ID, copies the changes into it and marks it status 2
    // Modifyed, returning the same pointer Add gave.
    CDBScheduleObj* modified = set.Modify(changed);
    ASSERT_EQ(modified, added) << set.GetErrorText();
    EXPECT_EQ(modified->m_strName, "nightly backup");
    EXPECT_EQ(modified->m_strStatusDescription, "Modifyed");
    EXPECT_EQ(raw.Query("SELECT Name, Status, StatusDescription FROM Schedule WHERE ID = 2"),
              (std::vector<std::string>{"nightly backup", "2", "Modifyed"}));

    // Remove drops the row from the set, but in the table it only sets status 1 and Deleted,
    // keeping the row.
    ASSERT_TRUE(set.Remove(*modified));
    EXPECT_EQ(set.FindByID(2), nullptr);
    EXPECT_EQ(raw.Query("SELECT Name, Status, StatusDescription FROM Schedule WHERE ID = 2"),
              (std::vector<std::string>{"nightly backup", "1", "Deleted"}))
        << "removing only marks the row";

    // LoadActive then sees only 'older', while an empty Load clause reads both rows.
    ASSERT_TRUE(set.LoadActive());
    ASSERT_EQ(set.GetCount(), 1u);
    EXPECT_EQ(static_cast<CDBScheduleObj*>(set.GetHead())->m_strName, "older");
    ASSERT_TRUE(set.Load(""));
    EXPECT_EQ(set.GetCount(), 2u);
}

TEST_F(ScheduleTableTest, AddGivesItsOwnRowWhenAnotherProgramInsertsRightAfter)
{
    CDBScheduleObjSet set(&m_db);
    // The other connection writes its row right after the next commit, which here is the commit of
    // Add's insert.
    OtherProgramWritesAfterCommit other(
        m_db, "INSERT INTO Schedule (Name, Status) VALUES ('theirs', 0)");
    ASSERT_EQ(other.GetError(), "");
    CDBScheduleObj* added = set.Add(MakeSchedule("mine", CDBScheduleObj::RepeatDaily));
    ASSERT_NE(added, nullptr) << set.GetErrorText();
    ASSERT_TRUE(other.HasWritten());
    ASSERT_EQ(other.GetError(), "");

    RawConnection raw(m_path);
    EXPECT_EQ(raw.Query("SELECT ID, Name FROM Schedule ORDER BY ID"),
              (std::vector<std::string>{"1", "mine", "2", "theirs"}));
    // Add reports ID 1, its own row, not the highest ID in the table, which by then is the other
    // program's 2.
    EXPECT_EQ(added->m_nID, 1);
}

TEST_F(ScheduleTableTest, ModifyOfAnUnloadedRowIsRefused)
{
    CDBScheduleObjSet set(&m_db);
    CDBScheduleObj row = MakeSchedule("x", 1);
    row.m_nID = 5;
    // Modify works only on rows already in the set; for an ID it does not hold, it returns null
    // and sets this error text.
    EXPECT_EQ(set.Modify(row), nullptr);
    EXPECT_EQ(set.GetErrorText(), "Schedule object not found");
}

TEST_F(ScheduleTableTest, RemoveOfARowNotInTheSetStillMarksIt)
{
    RawConnection raw(m_path);
    ASSERT_EQ(raw.Exec("INSERT INTO Schedule (Name, Status) VALUES ('far', 0)"), "");
    CDBScheduleObjSet set(&m_db);
    CDBScheduleObj row = MakeSchedule("far", 1);
    row.m_nID = 1;
    // Remove marks the table row by its ID even when the set holds no copy of it.
    EXPECT_TRUE(set.Remove(row));
    EXPECT_EQ(raw.Scalar("SELECT Status FROM Schedule WHERE ID = 1"), "1");
}

TEST_F(ScheduleTableTest, FindByTargetGuidIsCaseSensitive)
{
    CDBScheduleObjSet set(&m_db);
    CDBScheduleObj row = MakeSchedule("g", 1);
    row.m_strTargetGUID = "{ABC}";
    ASSERT_NE(set.Add(row), nullptr);
    ASSERT_TRUE(set.Load(""));
    // The GUID match is exact, so the lower-case form finds nothing.
    EXPECT_NE(set.FindByTargetGuid("{ABC}"), nullptr);
    EXPECT_EQ(set.FindByTargetGuid("{abc}"), nullptr);
}

TEST_F(ScheduleTableTest, RowsReadBackEqual)
{
    // A start one second before the new year, in a zone off UTC, checks that the date text reads
    // back to the same time.
    PinTimeZone("Europe/Berlin");
    CDBScheduleObjSet set(&m_db);
    CDBScheduleObj row = MakeSchedule("full", 3);
    row.m_strDescription = "line 1\r\nline 2";
    row.m_tStartDateTime = quillon::MakeLocalTime(2025, 12, 31, 23, 59, 59);
    row.m_strTargetFile = "/data/Database/{X}.dat";
    row.m_strTargetGUID = "{X}";
    // 0x7f sets all seven day bits, and the value must read back unchanged.
    row.m_nDaysOfWeek = 0x7f;
    row.m_strNote = "ünïcödé";
    CDBScheduleObj* added = set.Add(row);
    ASSERT_NE(added, nullptr);

    CDBScheduleObjSet reloaded(&m_db);
    ASSERT_TRUE(reloaded.Load(""));
    ASSERT_EQ(reloaded.GetCount(), 1u);
    const auto* loaded = static_cast<CDBScheduleObj*>(reloaded.GetHead());
    EXPECT_TRUE(loaded->Equals(*added));
    EXPECT_EQ(loaded->m_nDaysOfWeek, 0x7f);

    CDBScheduleObjSet copy(&m_db);
    // CopyRowsFrom fills the new set with rows equal to the loaded ones.
    copy.CopyRowsFrom(reloaded);
    ASSERT_EQ(copy.GetCount(), 1u);
    EXPECT_TRUE(static_cast<CDBScheduleObj*>(copy.GetHead())->Equals(*loaded));
}

} // namespace
