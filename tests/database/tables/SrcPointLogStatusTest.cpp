/*
 * Checks the SrcPoint and LogStatus tables against the database set up by DatabaseTest: finding a
 * source point by URL and transfer order, the exact SQL that Insert, Update and Load build, and
 * how log rows turn action and status codes into texts and a lined-up report. Table tests go
 * through the set classes and then read back either through RawConnection or through the last
 * statement from GetQuery().GetSqlText(). Row tests use lone objects without a database. Tests
 * that compare formatted times call PinTimeZone("UTC") first. The test that depends on the clock
 * fixes it with SetClockForTesting and restores it right after.
 */
#include "support/DatabaseFixture.h"

#include "database/tables/DBLogStatusSet.h"
#include "database/tables/DBSrcPointSet.h"
#include "platform/system/Clock.h"

namespace {

// Builds a point with every stored column set to its own value, so a row read back or a statement
// text shows any column that is lost or moved. The times are seconds since the epoch, and 0x80
// appears as 128 in the SQL.
CDBSrcPoint MakePoint(const std::string& url, int transOrder)
{
    CDBSrcPoint point;
    point.m_nID_TransOrder = transOrder;
    point.m_strURL = url;
    point.m_nFileAttributes = 0x80;
    point.m_tCreationTime = 1775210709;
    point.m_tLastAccessTime = 1775210710;
    point.m_tLastWriteTime = 1775210711;
    point.m_nFileSizeHigh = 1;
    point.m_nFileSizeLow = 42;
    point.m_nStatus = 5;
    point.m_strStatusDescription = "stored";
    return point;
}

class SrcPointTableTest : public DatabaseTest {};

TEST_F(SrcPointTableTest, LookupFindsNoneOneOrTooMany)
{
    CDBSrcPointSet set(&m_db);
    // The apostrophe in the URL makes the lookup's SQL quote the value. This first insert gets ID
    // 1, which the expected row below relies on.
    ASSERT_TRUE(set.Insert(MakePoint("/src/O'Brien.txt", 3))) << set.GetErrorText();
    // Two rows with the same URL and transfer order set up the too-many case at the end.
    ASSERT_TRUE(set.Insert(MakePoint("/src/twice.txt", 3)));
    ASSERT_TRUE(set.Insert(MakePoint("/src/twice.txt", 3)));

    CDBSrcPoint missing;
    missing.m_strURL = "/src/new.txt";
    missing.m_nID_TransOrder = 3;
    // No stored row matches, yet Lookup succeeds: it marks the object new with status 1 and
    // "NewObj" and leaves its ID at 0.
    ASSERT_TRUE(set.Lookup(missing)) << set.GetErrorText();
    EXPECT_EQ(missing.m_nStatus, 1);
    EXPECT_EQ(missing.m_strStatusDescription, "NewObj");
    EXPECT_EQ(missing.m_nID, 0);

    CDBSrcPoint quoted;
    quoted.m_strURL = "/src/O'Brien.txt";
    quoted.m_nID_TransOrder = 3;
    // A status already on the object is overwritten by the stored one, as checked below.
    quoted.m_nStatus = 9;
    ASSERT_TRUE(set.Lookup(quoted)) << set.GetErrorText();
    CDBSrcPoint expected = MakePoint("/src/O'Brien.txt", 3);
    // Lookup copies the stored ID along with every other column.
    expected.m_nID = 1;
    EXPECT_TRUE(quoted.Equals(expected));
    EXPECT_EQ(quoted.m_nStatus, 5) << "the stored status is copied too";
    EXPECT_EQ(quoted.m_strStatusDescription, "stored");

    CDBSrcPoint otherOrder;
    otherOrder.m_strURL = "/src/O'Brien.txt";
    // The same URL under another transfer order counts as not found, so a match needs both URL and
    // order.
    otherOrder.m_nID_TransOrder = 4;
    ASSERT_TRUE(set.Lookup(otherOrder));
    EXPECT_EQ(otherOrder.m_strStatusDescription, "NewObj");

    CDBSrcPoint twice;
    twice.m_strURL = "/src/twice.txt";
    twice.m_nID_TransOrder = 3;
    // Two matching rows make Lookup fail rather than pick one, and the reason is left in the error
    // text.
    EXPECT_FALSE(set.Lookup(twice));
    EXPECT_EQ(set.GetErrorText(), "Too many SrcPoint objects");
}

TEST_F(SrcPointTableTest, StatementsAndLookupAll)
{
    // Times go into the SQL as formatted local time, so the zone is pinned for the expected text
    // to hold.
    PinTimeZone("UTC");
    CDBSrcPointSet set(&m_db);
    CDBSrcPoint point = MakePoint("/a", 1);
    ASSERT_TRUE(set.Insert(point));
    // Type and Note were never set and go in as 0 and ''. The ID column is left out of the insert.
    EXPECT_EQ(set.GetQuery().GetSqlText(),
              " INSERT INTO SrcPoint ( ID_TransOrder,Type,URL,FileAttributes,CreationTime,"
              "LastAccessTime,LastWriteTime,FileSizeHigh,FileSizeLow,Status,StatusDescription,"
              "Note  )  VALUES ( 1 , 0 , '/a' , 128 , '04/03/2026 10:05:09' , "
              "'04/03/2026 10:05:10' , '04/03/2026 10:05:11' , 1 , 42 , 5 , 'stored' , ''  )");
    // Update finds the row by ID, so the ID the insert produced is set by hand.
    point.m_nID = 1;
    point.m_strNote = "n";
    ASSERT_TRUE(set.Update(point));
    EXPECT_EQ(set.GetQuery().GetSqlText(),
              " UPDATE SrcPoint SET ID_TransOrder = 1 , Type = 0 , URL = '/a' , FileAttributes = "
              "128 , CreationTime = '04/03/2026 10:05:09' , LastAccessTime = '04/03/2026 "
              "10:05:10' , LastWriteTime = '04/03/2026 10:05:11' , FileSizeHigh = 1 , "
              "FileSizeLow = 42 , Status = 5 , StatusDescription = 'stored' , Note = 'n'   "
              "WHERE ID = 1");

    // An empty condition loads every row, so the head is the stored point with note 'n'.
    ASSERT_TRUE(set.Load(""));
    CDBSrcPoint* fresh = new CDBSrcPoint();
    fresh->m_strURL = "/b";
    fresh->m_nID_TransOrder = 1;
    // An unsaved point is appended after the loaded one, so LookupAll handles a found and a
    // missing object in one pass.
    set.AddTail(fresh);
    // LookupAll looks up each object in the set: the missing one is marked new, and the stored one
    // gets the note written by the update.
    ASSERT_TRUE(set.LookupAll()) << set.GetErrorText();
    EXPECT_EQ(fresh->m_strStatusDescription, "NewObj");
    EXPECT_EQ(static_cast<CDBSrcPoint*>(set.GetHead())->m_strNote, "n");
}

TEST(SrcPointRowTest, DefaultsStampTheCurrentTime)
{
    // The fixed clock is in place only around SetDefaults and is put back before the checks, so it
    // cannot outlive this test.
    quillon::SetClockForTesting([] { return time_t(5000); });
    CDBSrcPoint point = MakePoint("/x", 2);
    // SetDefaults clears what MakePoint set and stamps creation and last access with the clock's
    // time. Last write becomes 0.
    point.SetDefaults();
    quillon::SetClockForTesting(nullptr);
    EXPECT_EQ(point.m_tCreationTime, 5000);
    EXPECT_EQ(point.m_tLastAccessTime, 5000);
    EXPECT_EQ(point.m_tLastWriteTime, 0);
    EXPECT_EQ(point.m_strURL, "");
    EXPECT_EQ(point.m_nStatus, 0);
}

TEST(LogStatusTextTest, ActionAndEventTexts)
{
    // Expected text for each action code 0 to 5, indexed by code.
    const char* const actions[] = {"None", "Copy", "ToZip", "Ftp Transfer", "Delete", "ERROR"};
    for (int action = 0; action < 6; ++action) {
        CDBLogStatus row;
        row.m_nAction = action;
        EXPECT_EQ(row.GetActionText(), actions[action]) << "action " << action;
    }
    // Expected text for each status code 0 to 11; SetStatus stores the code and fills the
    // description from it.
    const char* const events[] = {"UNK",       "OK",          "FAIL",      "EXCLUDED",
                                  "Begin Job", "End Job",     "Begin Trans", "End Trans",
                                  "Start Op",  "End Op",      "Sync",      "ERROR"};
    for (int status = 0; status < 12; ++status) {
        CDBLogStatus row;
        row.SetStatus(status);
        EXPECT_EQ(row.m_nStatus, status);
        EXPECT_EQ(row.m_strStatusDescription, events[status]) << "status " << status;
    }
    CDBLogStatus negative;
    // A code below the range also gives "ERROR".
    negative.SetStatus(-1);
    EXPECT_EQ(negative.m_strStatusDescription, "ERROR");
}

class LogStatusTableTest : public DatabaseTest {};

TEST_F(LogStatusTableTest, TextLinesUpTheArrows)
{
    PinTimeZone("UTC");
    CDBLogStatusSet set(&m_db);
    // An empty set still produces one line break.
    EXPECT_EQ(set.GetText(), "\r\n");

    const struct {
        int action;
        int status;
        const char* from;
        const char* to;
    } rows[] = {
        {1, 1, "/a/bc", "/dst/a"},
        {3, 2, "/a/bcde", "ftp://h/x"},
        {0, 4, "/job", ""},
    };
    for (const auto& r : rows) {
        CDBLogStatus row;
        row.m_nID_TransOrder = 6;
        row.m_tDate = 1775210709;
        row.m_nAction = r.action;
        // Insert ignores this text and writes the description derived from the action code, as the
        // raw query below shows.
        row.m_strActionDescription = "ignored";
        row.SetStatus(r.status);
        row.m_strFromURL = r.from;
        row.m_strToURL = r.to;
        ASSERT_TRUE(set.Insert(row)) << set.GetErrorText();
    }
    RawConnection raw(m_path);
    EXPECT_EQ(raw.Query("SELECT ActionDescription FROM LogStatus ORDER BY ID"),
              (std::vector<std::string>{"Copy", "Ftp Transfer", "None"}))
        << "always written from the action code";

    ASSERT_TRUE(set.LoadForTransOrder(6));
    EXPECT_EQ(set.GetQuery().GetSqlText(),
              " SELECT ID,ID_TransOrder,Date,Phase,Service,Action,ActionDescription,FromURL,"
              "ToURL,Status,StatusDescription,Note  FROM LogStatus WHERE ID_TransOrder = 6");
    // Sources with a destination are padded with dots up to a fill width, here 7, the length of
    // "/a/bcde". So "/a/bc" (5 characters) gets two dots. A row with an empty destination gets no
    // dots and no arrow, and the report ends with an empty line.
    EXPECT_EQ(set.GetText(),
              "04/03/2026 10:05:09  Copy       OK  /a/bc..-> /dst/a\r\n"
              "04/03/2026 10:05:09 Ftp Transfer     FAIL  /a/bcde-> ftp://h/x\r\n"
              "04/03/2026 10:05:09  None Begin Job  /job \r\n"
              "\r\n");
}

TEST(LogStatusTextTest, FiveAndEightCharacterSourcesGetThreeDots)
{
    CDBLogStatus row;
    row.m_strFromURL = "12345";
    row.m_strToURL = "dst";
    // With a fill width of 8, the five-character source gets three dots: 5 + 3 = 8.
    row.m_nFillWidth = 8;
    const std::string line = row.GetDescription();
    EXPECT_NE(line.find(" 12345...-> dst"), std::string::npos) << line;
    row.m_strToURL.clear();
    // Without a destination the description has no arrow at all.
    EXPECT_EQ(row.GetDescription().find("->"), std::string::npos);
}

TEST_F(LogStatusTableTest, UpdateAndCopyRows)
{
    CDBLogStatusSet set(&m_db);
    CDBLogStatus row;
    row.m_nAction = 4;
    row.m_strFromURL = "/f";
    ASSERT_TRUE(set.Insert(row));
    ASSERT_TRUE(set.Load(""));
    auto* loaded = static_cast<CDBLogStatus*>(set.GetHead());
    loaded->m_nAction = 2;
    // The stale description is not used; Update writes the text that belongs to action 2.
    loaded->m_strActionDescription = "stale";
    ASSERT_TRUE(set.Update(*loaded));
    EXPECT_NE(set.GetQuery().GetSqlText().find(" , Action = 2 , ActionDescription = 'ToZip' , "),
              std::string::npos)
        << set.GetQuery().GetSqlText();

    CDBLogStatusSet copy(&m_db);
    // CopyRowsFrom fills the new set with rows equal to the source's, checked by Equals rather
    // than by pointer.
    copy.CopyRowsFrom(set);
    ASSERT_EQ(copy.GetCount(), 1u);
    EXPECT_TRUE(static_cast<CDBLogStatus*>(copy.GetHead())->Equals(*loaded));
}

} // namespace
