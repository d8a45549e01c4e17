/*
 * Checks how transfer orders are stored. Their filter text is split into TransformFilter rows on
 * write and rebuilt on load, and their three passwords are kept only in protected form. Writes
 * span both tables, so a failure leaves neither changed. Tests go through CDBTransOrderObjSet and
 * then inspect the file with RawConnection or the last statement from GetQuery().GetSqlText().
 * Some tests break things on purpose and check the error and what is left: aborting triggers, a
 * dropped table, a damaged stored value, an unusable key folder, or a reader holding a
 * transaction. A timing test checks that loading orders with their filters grows in proportion to
 * their number.
 */
#include "support/DatabaseFixture.h"

#include "database/tables/DBScheduleObj.h"
#include "database/tables/DBTransOrderObjSet.h"
#include "database/tables/DBTransformFilterSet.h"
#include "database/sqlite/SqlText.h"
#include "model/core/Obj.h"
#include "platform/system/Clock.h"
#include "platform/desktop/SecretProtector.h"

#include <algorithm>
#include <ctime>

namespace {

// Two passwords hold characters that need escaping in SQL or attribute text: a quote, an ampersand
// and a greater-than sign. The tests search for all three strings to show none is stored or shown
// in plain form.
const char kFromPassword[] = "from-Secret'1";
const char kZipPassword[] = "zip secret 2";
const char kToPassword[] = "to&secret>3";

// Builds an order with every field set, all three passwords filled and status Pending; only
// schedule, launch order and filter text vary per call. Transform type 0x13 shows as
// "CopyCompress" in the description test.
CDBTransOrderObj MakeOrder(int scheduleID, int launchOrderID, const std::string& filterText)
{
    CDBTransOrderObj order;
    order.m_nID_Schedule = scheduleID;
    order.m_nID_LaunchOrder = launchOrderID;
    order.m_nFromType = 4;
    order.m_strFromName = "site";
    order.m_strFromURL = "ftp://127.0.0.1/in";
    order.m_strFromLogin = "alice";
    order.m_strFromPWD = kFromPassword;
    order.m_nTransformType = 0x13;
    order.m_strTransformPWD = kZipPassword;
    order.m_strTransformFile = "/zip/a.zip";
    order.m_nToType = 1;
    order.m_strToName = "backup";
    order.m_strToURL = "file:///backup/out";
    order.m_strToPWD = kToPassword;
    order.m_tDateScheduled = 1775210709;
    order.SetStatus(CDBTransOrderObj::StatusPending);
    order.m_strFilterText = filterText;
    return order;
}

TEST(TransOrderTextTest, TransformStatusAndDescriptionTexts)
{
    // Each entry pairs a transform bit mask with the words GetTransformText builds from it; 0x18
    // yields no words at all.
    const struct {
        int bits;
        const char* text;
    } transforms[] = {
        {0x21, "CopyDelete"}, {0x1, "Copy"},   {0x7, "CopySyncCompress"},
        {0x18, ""},           {0x22, "CompressDelete"},
    };
    for (const auto& c : transforms) {
        CDBTransOrderObj order;
        order.m_nTransformType = c.bits;
        EXPECT_EQ(order.GetTransformText(), c.text) << "bits " << c.bits;
    }
    // Status codes 0 to 5 with their descriptions; code 0 has an empty one.
    const char* const statuses[] = {"", "Pending", "Processing", "Processed", "FAIL", "ERROR"};
    for (int status = 0; status < 6; ++status) {
        CDBTransOrderObj order;
        order.SetStatus(status);
        EXPECT_EQ(order.m_strStatusDescription, statuses[status]) << "status " << status;
    }

    const CDBTransOrderObj order = MakeOrder(1, 1, "");
    const std::string description = order.GetDescription();
    // The description lists operation, status, source and destination only; logins, passwords and
    // the transform file stay out of it.
    EXPECT_EQ(description, "\r\n//  Operation.....CopyCompress  //\r\nStatus:.......Pending\r\n"
                           "Source:.......ftp://127.0.0.1/in\r\n"
                           "Destination:..file:///backup/out\r\n");
    // Each password is searched for, to show none leaks into the description.
    for (const char* password : {kFromPassword, kZipPassword, kToPassword})
        EXPECT_EQ(description.find(password), std::string::npos) << password;
}

class TransOrderTableTest : public DatabaseTest {};

TEST_F(TransOrderTableTest, FilterTextBecomesRowsAndReloadsTheSame)
{
    CDBTransOrderObjSet set(&m_db);
    // Upper-case keys and an upper-case value show that keys are stored in lower case while values
    // keep their case. An empty value still yields a row.
    const std::string filterText =
        " FFILTER-INCSUBFOLDERS='1'  ffilter-exclude=''  ffilter-mask='*.TXT' ";
    const CDBTransOrderObj order = MakeOrder(1, 2, filterText);
    ASSERT_TRUE(set.Insert(order)) << set.GetErrorText();
    // Insert takes the order by const reference and leaves its ID at 0. The stored row gets ID 1,
    // which its filter rows reference.
    EXPECT_EQ(order.m_nID, 0) << "the given row is not changed";

    RawConnection raw(m_path);
    // One row per key=value pair, in text order, each pointing at order 1 with status 0 and an
    // empty description and note.
    EXPECT_EQ(raw.Query("SELECT ID_TransOrder, Key, Value, Status, StatusDescription, Note "
                        "FROM TransformFilter ORDER BY ID"),
              (std::vector<std::string>{"1", "ffilter-incsubfolders", "1", "0", "", "",
                                        "1", "ffilter-exclude", "", "0", "", "",
                                        "1", "ffilter-mask", "*.TXT", "0", "", ""}));

    ASSERT_TRUE(set.LoadForLaunchOrder(2)) << set.GetErrorText();
    ASSERT_EQ(set.GetCount(), 1u);
    const auto* loaded = static_cast<CDBTransOrderObj*>(set.GetHead());
    // The rebuilt text uses the lower-case keys with a space on each side of every pair, so two
    // spaces lie between pairs.
    EXPECT_EQ(loaded->m_strFilterText,
              " ffilter-incsubfolders='1'  ffilter-exclude=''  ffilter-mask='*.TXT' ");
}

TEST_F(TransOrderTableTest, FilterValueWithQuoteSurvivesTheRoundTrip)
{
    CDBTransOrderObjSet set(&m_db);
    // The value holds a quote, '>' and '&'. The attribute text carries it escaped, while the
    // TransformFilter row holds it in plain form, as the raw query shows.
    const std::string filterText = FormatAttribute("ffilter-exclude", "it's > a & b") +
                                   FormatAttribute("ffilter-incsubfolders", "0");
    ASSERT_TRUE(set.Insert(MakeOrder(1, 1, filterText))) << set.GetErrorText();
    RawConnection raw(m_path);
    EXPECT_EQ(raw.Scalar("SELECT Value FROM TransformFilter WHERE Key = 'ffilter-exclude'"),
              "it's > a & b");
    ASSERT_TRUE(set.LoadForSchedule(1));
    ASSERT_EQ(set.GetCount(), 1u);
    // Loading escapes the value again, so the text read back is identical to what FormatAttribute
    // produced.
    EXPECT_EQ(static_cast<CDBTransOrderObj*>(set.GetHead())->m_strFilterText, filterText);
}

TEST_F(TransOrderTableTest, EmptyFilterTextGivesNoRows)
{
    CDBTransOrderObjSet set(&m_db);
    ASSERT_TRUE(set.Insert(MakeOrder(1, 1, "")));
    RawConnection raw(m_path);
    // An empty filter text adds no filter rows, and loading gives back an empty text.
    EXPECT_EQ(raw.Scalar("SELECT COUNT(*) FROM TransformFilter"), "0");
    ASSERT_TRUE(set.Load(""));
    ASSERT_EQ(set.GetCount(), 1u);
    EXPECT_EQ(static_cast<CDBTransOrderObj*>(set.GetHead())->m_strFilterText, "");
}

TEST_F(TransOrderTableTest, LoadingAnEmptyTableLeavesTransformFilterAlone)
{
    RawConnection raw(m_path);
    // With the filter table gone, any query on it would fail. So the successful load shows that an
    // empty order table leads to no filter query.
    ASSERT_EQ(raw.Exec("DROP TABLE TransformFilter"), "");
    CDBTransOrderObjSet set(&m_db);
    EXPECT_TRUE(set.Load("")) << set.GetErrorText();
    EXPECT_TRUE(set.IsEmpty());
}

TEST_F(TransOrderTableTest, UpdateRewritesTheFilters)
{
    CDBTransOrderObjSet set(&m_db);
    ASSERT_TRUE(set.Insert(MakeOrder(1, 1, " a='1'  b='2' ")));
    ASSERT_TRUE(set.Load(""));
    auto* order = static_cast<CDBTransOrderObj*>(set.GetHead());
    // Both the filter text and the note change, so the update has to rewrite the order row and
    // replace its filter rows.
    order->m_strFilterText = " c='3' ";
    order->m_strNote = "changed";
    ASSERT_TRUE(set.Update(*order)) << set.GetErrorText();

    RawConnection raw(m_path);
    // The old pairs a and b are gone, and only the new pair is left under order 1.
    EXPECT_EQ(raw.Query("SELECT ID_TransOrder, Key, Value FROM TransformFilter"),
              (std::vector<std::string>{"1", "c", "3"}));
    CDBTransOrderObjSet reloaded(&m_db);
    ASSERT_TRUE(reloaded.Load("ID = 1"));
    const auto* loaded = static_cast<CDBTransOrderObj*>(reloaded.GetHead());
    // A fresh set loaded by ID matches the edited object under Equals and rebuilds the new filter
    // text.
    EXPECT_TRUE(loaded->Equals(*order));
    EXPECT_EQ(loaded->m_strFilterText, " c='3' ");
}

TEST_F(TransOrderTableTest, DeleteRemovesTheFilterRowsFirst)
{
    CDBTransOrderObjSet set(&m_db);
    ASSERT_TRUE(set.Insert(MakeOrder(1, 1, " a='1' ")));
    // The two orders get IDs 1 and 2, each with its own filter pair, so deleting order 1 must
    // leave order 2's row.
    ASSERT_TRUE(set.Insert(MakeOrder(1, 1, " b='2' ")));
    CDBTransOrderObj first;
    // Delete needs only the ID to find the order and its filter rows.
    first.m_nID = 1;
    ASSERT_TRUE(set.Delete(first)) << set.GetErrorText();
    RawConnection raw(m_path);
    EXPECT_EQ(raw.Query("SELECT ID FROM TransOrder"), (std::vector<std::string>{"2"}));
    EXPECT_EQ(raw.Query("SELECT ID_TransOrder, Key FROM TransformFilter"),
              (std::vector<std::string>{"2", "b"}));
}

TEST_F(TransOrderTableTest, DeleteForSchedule)
{
    CDBTransOrderObjSet set(&m_db);
    CDBScheduleObj schedule;
    schedule.m_nID = 1;
    // Deleting for a schedule that has no orders is not an error.
    EXPECT_TRUE(set.DeleteForSchedule(schedule)) << "a schedule without orders";

    ASSERT_TRUE(set.Insert(MakeOrder(1, 1, " a='1' ")));
    ASSERT_TRUE(set.Insert(MakeOrder(2, 2, " b='2' ")));
    ASSERT_TRUE(set.Insert(MakeOrder(1, 3, " c='3' ")));
    ASSERT_TRUE(set.DeleteForSchedule(schedule)) << set.GetErrorText();
    // The last statement run is the order delete, so the filter rows of the schedule's orders were
    // removed before it.
    EXPECT_EQ(set.GetQuery().GetSqlText(), " DELETE FROM TransOrder WHERE ID_Schedule = 1");
    RawConnection raw(m_path);
    // Orders 1 and 3 belong to schedule 1 and are gone with their filters. Order 2 of schedule 2
    // keeps its row and its filter b.
    EXPECT_EQ(raw.Query("SELECT ID FROM TransOrder"), (std::vector<std::string>{"2"}));
    EXPECT_EQ(raw.Query("SELECT Key FROM TransformFilter"), (std::vector<std::string>{"b"}));
}

TEST_F(TransOrderTableTest, PasswordsAreStoredProtectedAndReadBack)
{
    CDBTransOrderObjSet set(&m_db);
    const CDBTransOrderObj order = MakeOrder(1, 1, "");
    ASSERT_TRUE(set.Insert(order)) << set.GetErrorText();
    const std::string insertSql = set.GetQuery().GetSqlText();
    // rfind from position 0 returns 0 only when the SQL starts with this text. This checks the
    // column list and the values up to where the protected FromPWD follows.
    EXPECT_EQ(insertSql.rfind(" INSERT INTO TransOrder ( ID_Schedule,ID_LaunchOrder,FromType,"
                              "FromName,FromURL,FromLogin,FromPWD,TransformType,ID_TransformFilter,"
                              "TransformPWD,TransformFile,ToType,ToName,ToURL,ToLogin,ToPWD,"
                              "DateScheduled,DatePerformed,Status,StatusDescription,Note  )  "
                              "VALUES ( 1 , 1 , 4 , 'site' , ",
                              0),
              0u)
        << insertSql;

    RawConnection raw(m_path);
    const std::vector<std::string> stored =
        raw.Query("SELECT FromPWD, TransformPWD, ToPWD FROM TransOrder");
    ASSERT_EQ(stored.size(), 3u);
    const char* const plain[] = {kFromPassword, kZipPassword, kToPassword};
    for (int i = 0; i < 3; ++i) {
        // Each stored value is in protected form and holds no trace of its password, and neither
        // does the insert statement.
        EXPECT_TRUE(quillon::IsProtectedSecret(stored[i])) << stored[i];
        EXPECT_EQ(stored[i].find(plain[i]), std::string::npos) << plain[i];
        EXPECT_EQ(insertSql.find(plain[i]), std::string::npos) << plain[i];
    }

    // Loading turns each protected value back into the original password.
    ASSERT_TRUE(set.Load("")) << set.GetErrorText();
    const auto* loaded = static_cast<CDBTransOrderObj*>(set.GetHead());
    EXPECT_EQ(loaded->m_strFromPWD, kFromPassword);
    EXPECT_EQ(loaded->m_strTransformPWD, kZipPassword);
    EXPECT_EQ(loaded->m_strToPWD, kToPassword);

    // The update protects them again.
    ASSERT_TRUE(set.Update(*loaded));
    // The update statement carries the protected form, never the plain password.
    EXPECT_EQ(set.GetQuery().GetSqlText().find(kFromPassword), std::string::npos);
    EXPECT_TRUE(quillon::IsProtectedSecret(raw.Scalar("SELECT ToPWD FROM TransOrder")));
}

TEST_F(TransOrderTableTest, NoKeyMeansNoPasswordIsStored)
{
    // A file where the configuration folder should be: no key can be made or read.
    const std::filesystem::path blocked = m_home.Path() / "blocked";
    WriteTextFile(blocked, "");
    // The third argument 1 overwrites any value the variable already has.
    setenv("XDG_CONFIG_HOME", blocked.c_str(), 1);
    CDBTransOrderObjSet set(&m_db);
    // The insert fails before anything reaches either table, so neither the order row nor its
    // filter row a is written.
    EXPECT_FALSE(set.Insert(MakeOrder(1, 1, " a='1' ")));
    EXPECT_NE(set.GetErrorText().find("Can't protect the password"), std::string::npos)
        << set.GetErrorText();
    RawConnection raw(m_path);
    EXPECT_EQ(raw.Scalar("SELECT COUNT(*) FROM TransOrder"), "0");
    EXPECT_EQ(raw.Scalar("SELECT COUNT(*) FROM TransformFilter"), "0");

    // Without passwords there is nothing to protect, and the order is written.
    CDBTransOrderObj local = MakeOrder(1, 1, "");
    local.m_strFromPWD.clear();
    local.m_strTransformPWD.clear();
    local.m_strToPWD.clear();
    // Empty passwords need no key, so the insert succeeds and stores empty strings.
    EXPECT_TRUE(set.Insert(local)) << set.GetErrorText();
    EXPECT_EQ(raw.Query("SELECT FromPWD, TransformPWD, ToPWD FROM TransOrder"),
              (std::vector<std::string>{"", "", ""}));
}

TEST_F(TransOrderTableTest, PlainStoredPasswordReadsUnchanged)
{
    RawConnection raw(m_path);
    // Values written straight into the file without protection; 'x''y' is the SQL literal for x'y.
    ASSERT_EQ(raw.Exec("INSERT INTO TransOrder (ID_Schedule, FromPWD, TransformPWD, ToPWD) "
                       "VALUES (1, 'old plain', '', 'x''y')"),
              "");
    CDBTransOrderObjSet set(&m_db);
    ASSERT_TRUE(set.Load("")) << set.GetErrorText();
    const auto* loaded = static_cast<CDBTransOrderObj*>(set.GetHead());
    // A value not in protected form is read back unchanged.
    EXPECT_EQ(loaded->m_strFromPWD, "old plain");
    EXPECT_EQ(loaded->m_strTransformPWD, "");
    EXPECT_EQ(loaded->m_strToPWD, "x'y");
}

TEST_F(TransOrderTableTest, DamagedProtectedPasswordIsReported)
{
    CDBTransOrderObjSet set(&m_db);
    ASSERT_TRUE(set.Insert(MakeOrder(1, 1, " a='1' ")));
    RawConnection raw(m_path);
    const std::string stored = raw.Scalar("SELECT FromPWD FROM TransOrder");
    std::string damaged = stored;
    // The third character from the end becomes 'A', or 'B' if it already was 'A', so the stored
    // value always differs from the original.
    damaged[damaged.size() - 3] = damaged[damaged.size() - 3] == 'A' ? 'B' : 'A';
    // SqlQuote turns the damaged value into an SQL literal. The statement needs no WHERE because
    // the table holds one order.
    ASSERT_EQ(raw.Exec("UPDATE TransOrder SET FromPWD = " + SqlQuote(damaged)), "");

    // The load reports failure and names the order in the error, yet keeps the row in the set.
    EXPECT_FALSE(set.Load(""));
    EXPECT_NE(set.GetErrorText().find("transfer order 1"), std::string::npos)
        << set.GetErrorText();
    ASSERT_EQ(set.GetCount(), 1u);
    const auto* loaded = static_cast<CDBTransOrderObj*>(set.GetHead());
    // Only the damaged field is cleared; the other password and the filter text load normally.
    EXPECT_EQ(loaded->m_strFromPWD, "") << "a damaged value is never the password";
    EXPECT_EQ(loaded->m_strToPWD, kToPassword);
    EXPECT_EQ(loaded->m_strFilterText, " a='1' ");
}

TEST_F(TransOrderTableTest, FailureBeforeTheFilterRowsLeavesTheDatabaseAsItWas)
{
    CDBTransOrderObjSet set(&m_db);
    ASSERT_TRUE(set.Insert(MakeOrder(1, 1, " kept='1' ")));
    RawConnection raw(m_path);
    // The trigger aborts every insert into TransformFilter, so any write that adds filter rows
    // fails after its order statement has run.
    ASSERT_EQ(raw.Exec("CREATE TRIGGER refuse_filters BEFORE INSERT ON TransformFilter "
                       "BEGIN SELECT RAISE(ABORT, 'injected failure'); END"),
              "");
    // Snapshots both tables in one list. Filter rows are marked 'f' and padded with NULLs to the
    // 22 columns of TransOrder, so UNION ALL can join them.
    const std::vector<std::string> before = raw.Query(
        "SELECT * FROM TransOrder UNION ALL SELECT 'f', ID, ID_TransOrder, Key, Value, "
        "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
        "NULL, NULL, NULL FROM TransformFilter");

    // Insert: the order row is written, then its first filter row fails.
    EXPECT_FALSE(set.Insert(MakeOrder(1, 2, " a='1'  b='2' ")));
    EXPECT_NE(set.GetErrorText().find("injected failure"), std::string::npos)
        << set.GetErrorText();

    // Update: the order row and the filter delete succeed, the rewrite fails.
    ASSERT_TRUE(set.Load("ID = 1"));
    auto* order = static_cast<CDBTransOrderObj*>(set.GetHead());
    order->m_strNote = "changed";
    order->m_strFilterText = " other='2' ";
    // Here the filter delete goes through and the new pair's insert is refused, so the update
    // fails midway.
    EXPECT_FALSE(set.Update(*order));

    // Both tables match the snapshot, so the order and filter changes from both failed calls were
    // rolled back.
    EXPECT_EQ(raw.Query("SELECT * FROM TransOrder UNION ALL SELECT 'f', ID, ID_TransOrder, Key, "
                        "Value, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
                        "NULL, NULL, NULL, NULL, NULL, NULL, NULL FROM TransformFilter"),
              before);

    // The failed attempt did not leave a row that a retry would duplicate.
    ASSERT_EQ(raw.Exec("DROP TRIGGER refuse_filters"), "");
    // With the trigger gone the same insert succeeds, and exactly one order for launch order 2
    // exists.
    ASSERT_TRUE(set.Insert(MakeOrder(1, 2, " a='1' "))) << set.GetErrorText();
    EXPECT_EQ(raw.Scalar("SELECT COUNT(*) FROM TransOrder WHERE ID_LaunchOrder = 2"), "1");

    // Delete: the filter rows go first, then the order delete fails.
    ASSERT_EQ(raw.Exec("CREATE TRIGGER refuse_delete BEFORE DELETE ON TransOrder "
                       "BEGIN SELECT RAISE(ABORT, 'injected failure'); END"),
              "");
    CDBTransOrderObj first;
    first.m_nID = 1;
    // The filter rows go first and then the order delete is refused; order 1 still has its filter
    // row, so that removal was undone too.
    EXPECT_FALSE(set.Delete(first));
    EXPECT_EQ(raw.Query("SELECT Key FROM TransformFilter WHERE ID_TransOrder = 1"),
              (std::vector<std::string>{"kept"}));
}

TEST_F(TransOrderTableTest, CommitThatMeetsAReaderLeavesNoTransactionOpen)
{
    // The other program holds a read transaction past the busy wait, so the commit fails.
    RawConnection reader(m_path);
    // The reader opens a transaction and reads, which keeps the writer from committing.
    ASSERT_EQ(reader.Exec("BEGIN"), "");
    ASSERT_EQ(reader.Scalar("SELECT COUNT(*) FROM TransOrder"), "0");
    // Writes on this connection wait at most 100 ms for the lock before failing as busy.
    sqlite3_busy_timeout(m_db.GetHandle(), 100);

    CDBTransOrderObjSet set(&m_db);
    EXPECT_FALSE(set.Insert(MakeOrder(1, 1, " a='1' ")));
    // sqlite3_get_autocommit returns nonzero only when no transaction is open on the connection.
    EXPECT_NE(sqlite3_get_autocommit(m_db.GetHandle()), 0)
        << "a transaction left open would swallow every later statement";
    ASSERT_EQ(reader.Exec("COMMIT"), "");

    // A later insert must reach the file, not an open transaction lost on close.
    ASSERT_TRUE(set.Insert(MakeOrder(1, 2, " b='2' "))) << set.GetErrorText();
    RawConnection check(m_path);
    // Only launch order 2 reached the file, so the failed insert left nothing behind.
    EXPECT_EQ(check.Query("SELECT ID_LaunchOrder FROM TransOrder"),
              (std::vector<std::string>{"2"}));
    EXPECT_EQ(check.Query("SELECT Key FROM TransformFilter"), (std::vector<std::string>{"b"}));
}

TEST_F(TransOrderTableTest, UpdatePerformedWritesNowAndLeavesTheRow)
{
    PinTimeZone("UTC");
    CDBTransOrderObjSet set(&m_db);
    ASSERT_TRUE(set.Insert(MakeOrder(1, 1, "")));
    ASSERT_TRUE(set.Load(""));
    auto* order = static_cast<CDBTransOrderObj*>(set.GetHead());
    // The status is set in memory only; UpdatePerformed writes it along with the time.
    order->SetStatus(CDBTransOrderObj::StatusProcessed);
    quillon::SetClockForTesting([] { return time_t(1775210709); });
    // UpdatePerformed takes the time from the clock, so the fixed clock decides the DatePerformed
    // written.
    ASSERT_TRUE(set.UpdatePerformed(*order));
    quillon::SetClockForTesting(nullptr);
    // Only DatePerformed, Status and StatusDescription are written, and the row is found by ID.
    EXPECT_EQ(set.GetQuery().GetSqlText(),
              " UPDATE TransOrder SET DatePerformed = '04/03/2026 10:05:09' , Status = 3 , "
              "StatusDescription = 'Processed'   WHERE ID = 1");
    // The object keeps DatePerformed at 0; only the row in the file gets the time.
    EXPECT_EQ(order->m_tDatePerformed, 0);
}

double ThreadSeconds()
{
    // CPU time used by the calling thread, in seconds including the nanosecond part; time spent
    // waiting does not count.
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Writes count orders for the schedule straight into the file, each with three filter pairs.
// The pairs are written kind by kind, so one order's rows lie far apart in the table.
void AddOrdersWithFilters(RawConnection& raw, int scheduleID, int count)
{
    const std::string schedule = std::to_string(scheduleID);
    // One transaction wraps all inserts, so the rows are written together.
    ASSERT_EQ(raw.Exec("BEGIN"), "");
    // The recursive CTE counts from 1 to count and adds one order per number, with that number as
    // launch order, empty passwords and status 1.
    ASSERT_EQ(raw.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                       std::to_string(count) +
                       ") INSERT INTO TransOrder (ID_Schedule, ID_LaunchOrder, FromURL, ToURL, "
                       "FromPWD, TransformPWD, ToPWD, Status) SELECT " +
                       schedule + ", i, '/src/' || i, '/dst/' || i, '', '', '', 1 FROM n"),
              "");
    // Each pass adds one pair to every order of the schedule, so an order's three rows end up
    // about count rows apart.
    for (const char* pair : {"'ffilter-include', '*.txt'", "'ffilter-exclude', '*.tmp'",
                             "'ffilter-incsubfolders', '1'"})
        ASSERT_EQ(raw.Exec(std::string("INSERT INTO TransformFilter (ID_TransOrder, Key, Value, "
                                       "Status, StatusDescription, Note) SELECT ID, ") +
                           pair + ", 0, '', '' FROM TransOrder WHERE ID_Schedule = " + schedule),
                  "");
    ASSERT_EQ(raw.Exec("COMMIT"), "");
}

TEST_F(TransOrderTableTest, LoadTimeGrowsInLineWithTheOrders)
{
    RawConnection raw(m_path);
    // ASSERT inside a void helper only returns from it; ASSERT_NO_FATAL_FAILURE makes such a
    // failure stop the test.
    ASSERT_NO_FATAL_FAILURE(AddOrdersWithFilters(raw, 1, 4000));
    // The second schedule has ten times the orders, and both share the two tables, so each load
    // has to pick out its own rows.
    ASSERT_NO_FATAL_FAILURE(AddOrdersWithFilters(raw, 2, 40000));

    // The processor time this thread spends, so other programs busy on a shared machine do not
    // count; the best of a few loads, taken in turns, so a passing disturbance does not decide.
    const auto loadSeconds = [&](int scheduleID, size_t expected) {
        CDBTransOrderObjSet set(&m_db);
        const double start = ThreadSeconds();
        EXPECT_TRUE(set.LoadForSchedule(scheduleID)) << set.GetErrorText();
        const double seconds = ThreadSeconds() - start;
        EXPECT_EQ(set.GetCount(), expected);
        // The first and last orders loaded must both carry all three pairs in the order they were
        // written.
        for (const CDBObj* row : {set.GetHead(), set.GetTail()}) {
            if (row) {
                EXPECT_EQ(static_cast<const CDBTransOrderObj*>(row)->m_strFilterText,
                          " ffilter-include='*.txt'  ffilter-exclude='*.tmp'  "
                          "ffilter-incsubfolders='1' ");
            }
        }
        return seconds;
    };
    double small = 0, large = 0;
    for (int run = 0; run < 3; ++run) {
        const double smallRun = loadSeconds(1, 4000);
        const double largeRun = loadSeconds(2, 40000);
        // For each size, the smallest time of the three runs counts.
        small = run == 0 ? smallRun : std::min(small, smallRun);
        large = run == 0 ? largeRun : std::min(large, largeRun);
    }
    // Ten times the orders take about ten times as long; a lookup per order through every
    // filter row would take about a hundred times.
    EXPECT_LT(large, 30 * small) << "4,000 orders: " << small << " s, 40,000 orders: " << large
                                 << " s";
}

TEST_F(TransOrderTableTest, FilterSetTextAndStatements)
{
    CDBTransformFilterSet filters(&m_db);
    CDBTransformFilter row;
    row.m_nID_TransOrder = 4;
    row.m_strKey = "k";
    row.m_strValue = "v'v";
    // The quote in v'v is doubled in the SQL literal.
    ASSERT_TRUE(filters.Insert(row));
    EXPECT_EQ(filters.GetQuery().GetSqlText(),
              " INSERT INTO TransformFilter ( ID_TransOrder,Key,Value,Status,StatusDescription,"
              "Note  )  VALUES ( 4 , 'k' , 'v''v' , 0 , '' , ''  )");
    row.m_nID_TransOrder = 5;
    row.m_strKey = "j";
    ASSERT_TRUE(filters.Insert(row));
    // LoadForTransOrders takes the ID list as SQL text, parentheses included.
    ASSERT_TRUE(filters.LoadForTransOrders("(4,5) "));
    // GetFilterText joins the pairs of one order, with the quote escaped as &#39;.
    EXPECT_EQ(filters.GetFilterText(4), " k='v&#39;v' ");
    // An ID of -1 joins the pairs of every loaded row.
    EXPECT_EQ(filters.GetFilterText(-1), " k='v&#39;v'  j='v&#39;v' ");
    // An order with no loaded rows gives an empty text.
    EXPECT_EQ(filters.GetFilterText(6), "");
}

} // namespace
