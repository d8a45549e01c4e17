/*
 * Checks the launch-order row type and its set against a real database. It covers status codes
 * mapping to texts, dates formatting to the minute with an unset date shown as NULL, and each set
 * call pinned to the exact SQL it issues and to what that SQL leaves in the table. Rows are
 * written either through the set or straight through a second raw connection, and read back either
 * way, so both directions of the mapping are checked. Tests whose expected text holds a date pin
 * the time zone first.
 */
#include "support/DatabaseFixture.h"

#include "database/tables/DBLaunchOrderSet.h"
#include "database/tables/DBScheduleObj.h"
#include "database/sqlite/SqlText.h"
#include "platform/system/Clock.h"

namespace {

// The set calls below take a whole schedule, but the SQL they build uses only its ID, so that is
// the one field filled.
CDBScheduleObj ScheduleWithID(int id)
{
    CDBScheduleObj schedule;
    schedule.m_nID = id;
    return schedule;
}

TEST(LaunchOrderTextTest, StatusTextsAndDates)
{
    PinTimeZone("UTC");
    // Indexed by status code: only 1, 3 and 4 have their own texts, and codes 0, 2 and 5 all read
    // ERROR.
    const char* const texts[] = {"ERROR", "Pending", "ERROR", "Processed", "FAIL", "ERROR"};
    for (int status = 0; status < 6; ++status) {
        CDBLaunchOrder order;
        order.SetStatus(status);
        EXPECT_EQ(order.m_strStatusDescription, texts[status]) << "status " << status;
    }
    CDBLaunchOrder failed;
    // The second argument is appended to the status text, so FAIL plus ": source missing" gives
    // "FAIL: source missing".
    failed.SetStatus(CDBLaunchOrder::StatusFail, ": source missing");
    EXPECT_EQ(failed.m_strStatusDescription, "FAIL: source missing");

    CDBLaunchOrder order;
    // With UTC pinned, the description shows the scheduled time to the minute, so 10:05:09 prints
    // as 10:05, while the performed date, never set, prints as NULL.
    order.m_tDateScheduled = quillon::MakeLocalTime(2026, 4, 3, 10, 5, 9);
    EXPECT_EQ(order.GetDatePerformedText(), "NULL");
    EXPECT_EQ(order.GetDescription(),
              "Scheduled:....04/03/2026 10:05\r\nPerformed:....NULL\r\n");
}

class LaunchOrderTableTest : public DatabaseTest {
protected:
    // Inserts a launch order straight into the table.
    void AddRaw(int scheduleID, const char* performed, int status)
    {
        RawConnection raw(m_path);
        // Exec gives back an error text that is empty on success. Every row gets the same
        // scheduled date and empty texts, and the status code goes in without a status text, so
        // only ID_Schedule, DatePerformed and Status differ between rows.
        ASSERT_EQ(raw.Exec("INSERT INTO LaunchOrder (ID_Schedule, DateScheduled, DatePerformed, "
                           "Status, StatusDescription, Note) VALUES (" +
                           std::to_string(scheduleID) + ", '01/01/2026 00:00:00', " +
                           SqlQuote(performed) + ", " + std::to_string(status) + ", '', '')"),
                  "");
    }
};

TEST_F(LaunchOrderTableTest, LoadLatestWithNoRowsAndWithTwo)
{
    CDBLaunchOrderSet set(&m_db);
    CDBLaunchOrder target;
    target.m_nID = 99;
    target.m_strNote = "untouched";
    // With no rows for the schedule, LoadLatest still returns true but writes nothing into the
    // target; the preset ID 99 and note show that.
    ASSERT_TRUE(set.LoadLatest(ScheduleWithID(4), target));
    // The latest row is the one with the highest ID for the schedule, not the newest date.
    EXPECT_EQ(set.GetQuery().GetSqlText(),
              " SELECT ID,ID_Schedule,DateScheduled,DatePerformed,Status,StatusDescription,Note  "
              "FROM LaunchOrder WHERE ID = (SELECT MAX(ID) FROM LaunchOrder where ID_Schedule = 4)");
    EXPECT_EQ(target.m_nID, 99);
    EXPECT_EQ(target.m_strNote, "untouched");

    CDBLaunchOrder order;
    order.m_nID_Schedule = 4;
    order.SetStatus(CDBLaunchOrder::StatusPending);
    order.m_strNote = "first";
    ASSERT_TRUE(set.Insert(order)) << set.GetErrorText();
    order.m_strNote = "second";
    ASSERT_TRUE(set.Insert(order));
    order.m_nID_Schedule = 5;
    order.m_strNote = "other schedule";
    ASSERT_TRUE(set.Insert(order));

    ASSERT_TRUE(set.LoadLatest(ScheduleWithID(4), target));
    // IDs 1 and 2 belong to schedule 4 and ID 3 to schedule 5, so the highest ID for schedule 4 is
    // 2, the "second" row.
    EXPECT_EQ(target.m_nID, 2);
    EXPECT_EQ(target.m_strNote, "second");
    EXPECT_EQ(target.m_strStatusDescription, "Pending");
}

TEST_F(LaunchOrderTableTest, LoadLatestAfterAnInsertGivesThatRowWhateverCameSince)
{
    CDBLaunchOrderSet set(&m_db);
    CDBLaunchOrder order;
    order.m_nID_Schedule = 4;
    order.SetStatus(CDBLaunchOrder::StatusPending);
    order.m_strNote = "older";
    ASSERT_TRUE(set.Insert(order)) << set.GetErrorText();
    {
        // The other connection writes its row right after the next commit, so "theirs" lands with
        // ID 3 just after "mine" takes ID 2.
        OtherProgramWritesAfterCommit other(
            m_db, "INSERT INTO LaunchOrder (ID_Schedule, Status, Note) VALUES (4, 1, 'theirs')");
        ASSERT_EQ(other.GetError(), "");
        order.m_strNote = "mine";
        ASSERT_TRUE(set.Insert(order)) << set.GetErrorText();
        ASSERT_TRUE(other.HasWritten());
        ASSERT_EQ(other.GetError(), "");
    }

    CDBLaunchOrder target;
    // After its own insert, the set returns the row it inserted for that schedule rather than the
    // higher ID written by the other program.
    ASSERT_TRUE(set.LoadLatest(ScheduleWithID(4), target)) << set.GetErrorText();
    EXPECT_EQ(target.m_strNote, "mine");
    EXPECT_EQ(target.m_nID, 2);

    // A set that inserted nothing for the schedule still reads the newest row of all.
    CDBLaunchOrderSet reader(&m_db);
    ASSERT_TRUE(reader.LoadLatest(ScheduleWithID(4), target));
    EXPECT_EQ(target.m_strNote, "theirs");
    // Once the set's last insert is for schedule 5, it has no own row for schedule 4 and falls
    // back to that schedule's highest ID, "theirs".
    order.m_nID_Schedule = 5;
    ASSERT_TRUE(set.Insert(order));
    ASSERT_TRUE(set.LoadLatest(ScheduleWithID(4), target));
    EXPECT_EQ(target.m_strNote, "theirs");

    // Once its own row is gone, the newest row of the schedule is the latest again.
    order.m_nID_Schedule = 4;
    order.m_strNote = "deleted";
    // IDs 1 to 4 are taken, so this row takes ID 5, which is why the delete below names ID 5.
    ASSERT_TRUE(set.Insert(order));
    CDBLaunchOrder inserted;
    inserted.m_nID = 5;
    ASSERT_TRUE(set.Delete(inserted));
    ASSERT_TRUE(set.LoadLatest(ScheduleWithID(4), target));
    EXPECT_EQ(target.m_strNote, "theirs");
}

TEST_F(LaunchOrderTableTest, InsertedRowReadsBackWithItsZeroDate)
{
    // In New York a zero time is 19:00 on 12/31/1969, which is why the unset DatePerformed is
    // written as that text; the Equals below shows it reads back as zero, shown as NULL.
    PinTimeZone("America/New_York");
    CDBLaunchOrderSet set(&m_db);
    CDBLaunchOrder order;
    order.m_nID_Schedule = 3;
    order.m_tDateScheduled = quillon::MakeLocalTime(2026, 4, 3, 10, 5, 9);
    order.SetStatus(CDBLaunchOrder::StatusPending);
    ASSERT_TRUE(set.Insert(order));
    EXPECT_EQ(set.GetQuery().GetSqlText(),
              " INSERT INTO LaunchOrder ( ID_Schedule,DateScheduled,DatePerformed,Status,"
              "StatusDescription,Note  )  VALUES ( 3 , '04/03/2026 10:05:09' , "
              "'12/31/1969 19:00:00' , 1 , 'Pending' , ''  )");
    // LoadPending selects the schedule's rows whose Status is 1, the Pending code.
    ASSERT_TRUE(set.LoadPending(ScheduleWithID(3)));
    EXPECT_NE(set.GetQuery().GetSqlText().find(" WHERE ID_Schedule = 3 AND Status = 1"),
              std::string::npos);
    ASSERT_EQ(set.GetCount(), 1u);
    auto* loaded = static_cast<CDBLaunchOrder*>(set.GetHead());
    // The inserted row's ID is the only field the set assigned, so setting it lets the two rows
    // compare field by field.
    order.m_nID = 1;
    EXPECT_TRUE(loaded->Equals(order));
    EXPECT_EQ(loaded->GetDatePerformedText(), "NULL");
}

TEST_F(LaunchOrderTableTest, UpdatePerformedWritesNowAndLeavesTheRow)
{
    PinTimeZone("UTC");
    CDBLaunchOrderSet set(&m_db);
    CDBLaunchOrder order;
    order.m_nID_Schedule = 1;
    order.SetStatus(CDBLaunchOrder::StatusPending);
    ASSERT_TRUE(set.Insert(order));
    // LoadLatest fills the order with its table ID 1, which the UPDATE below uses in its WHERE
    // clause.
    ASSERT_TRUE(set.LoadLatest(ScheduleWithID(1), order));

    // UpdatePerformed reads the time from the clock, so stubbing it fixes the written date; the
    // stub is cleared right after so later tests see the real clock.
    quillon::SetClockForTesting([] { return quillon::MakeLocalTime(2026, 4, 3, 10, 5, 9); });
    order.SetStatus(CDBLaunchOrder::StatusFail, ": 3 errors");
    ASSERT_TRUE(set.UpdatePerformed(order));
    quillon::SetClockForTesting(nullptr);
    EXPECT_EQ(set.GetQuery().GetSqlText(),
              " UPDATE LaunchOrder SET DatePerformed = '04/03/2026 10:05:09' , Status = 4 , "
              "StatusDescription = 'FAIL: 3 errors'   WHERE ID = 1");
    // Only DatePerformed, Status and StatusDescription are written to the table; the object passed
    // in keeps its zero performed date.
    EXPECT_EQ(order.m_tDatePerformed, 0) << "the row's own member stays";

    RawConnection raw(m_path);
    EXPECT_EQ(raw.Query("SELECT DatePerformed, Status, StatusDescription FROM LaunchOrder"),
              (std::vector<std::string>{"04/03/2026 10:05:09", "4", "FAIL: 3 errors"}));
}

TEST_F(LaunchOrderTableTest, LoadForScheduleIsNewestFirstAcrossAYearBoundary)
{
    PinTimeZone("UTC");
    // Dates go in unsorted and two rows share a date. The expected order is chronological, newest
    // first, which a descending text sort of these MM/DD/YYYY strings would not give, since
    // "12/15/2025" sorts above "01/10/2026". Of the equal dates, ID 4 comes before ID 2. Schedule
    // 8's row stays out, and with no status filter the status 4 row is listed.
    AddRaw(7, "12/15/2025 08:00:00", 3);
    AddRaw(7, "01/10/2026 09:00:00", 3);
    AddRaw(7, "06/01/2025 10:00:00", 4);
    AddRaw(7, "01/10/2026 09:00:00", 3);
    AddRaw(8, "02/01/2026 00:00:00", 3);

    CDBLaunchOrderSet set(&m_db);
    ASSERT_TRUE(set.LoadForSchedule(7)) << set.GetErrorText();
    EXPECT_EQ(set.GetQuery().GetSqlText(),
              " SELECT ID,ID_Schedule,DateScheduled,DatePerformed,Status,StatusDescription,Note  "
              "FROM LaunchOrder WHERE ID_Schedule = 7 order by DatePerformed desc");
    std::vector<std::string> order;
    for (const CDBObj* row : set)
        order.push_back(std::to_string(row->m_nID) + " " +
                        static_cast<const CDBLaunchOrder*>(row)->GetDatePerformedText());
    EXPECT_EQ(order, (std::vector<std::string>{"4 01/10/2026 09:00", "2 01/10/2026 09:00",
                                               "1 12/15/2025 08:00", "3 06/01/2025 10:00"}));
}

TEST_F(LaunchOrderTableTest, UpdateDeleteAndDeleteForSchedule)
{
    AddRaw(1, "01/01/2026 00:00:00", 1);
    AddRaw(1, "01/02/2026 00:00:00", 1);
    AddRaw(2, "01/03/2026 00:00:00", 1);
    CDBLaunchOrderSet set(&m_db);
    // Load takes a raw WHERE clause; here it picks the first row added above.
    ASSERT_TRUE(set.Load("ID = 1"));
    auto* first = static_cast<CDBLaunchOrder*>(set.GetHead());
    first->m_strNote = "it's noted";
    ASSERT_TRUE(set.Update(*first));
    // The apostrophe in the note is doubled in the SQL text, and the raw read shows a single quote
    // stored.
    EXPECT_NE(set.GetQuery().GetSqlText().find(" , Note = 'it''s noted'   WHERE ID = 1"),
              std::string::npos);

    RawConnection raw(m_path);
    EXPECT_EQ(raw.Scalar("SELECT Note FROM LaunchOrder WHERE ID = 1"), "it's noted");
    // Deletes both rows of schedule 1, IDs 1 and 2, leaving ID 3 of schedule 2.
    ASSERT_TRUE(set.DeleteForSchedule(ScheduleWithID(1)));
    EXPECT_EQ(set.GetQuery().GetSqlText(), " DELETE FROM LaunchOrder WHERE ID_Schedule = 1");
    EXPECT_EQ(raw.Query("SELECT ID FROM LaunchOrder"), (std::vector<std::string>{"3"}));
    CDBLaunchOrder third;
    third.m_nID = 3;
    // Delete uses only the ID of the object passed.
    ASSERT_TRUE(set.Delete(third));
    EXPECT_EQ(raw.Scalar("SELECT COUNT(*) FROM LaunchOrder"), "0");
}

} // namespace
