// The rows the engine writes for a launch: transfer orders made from operations and read back into
// operations, the log rows of a run, the finishing of a transfer order, and a source file's row.

#include "EngineFixture.h"
#include "database/tables/DBSrcPointSet.h"
#include "engine/db/FillSrcPoint.h"
#include "engine/job/ZemItems.h"
#include "engine/local/LocalFile.h"
#include "engine/run/RunEngine.h"
#include "engine/run/RunState.h"
#include "platform/desktop/SecretProtector.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace {

const char kFtpPassword[] = "ftp'Pw&<1>";
const char kZipPassword[] = "zip \"pw\" 2";

CTansPoint FolderPoint(const std::string& path, const std::string& name)
{
    CTansPoint point;
    point.SetType(CTansPoint::kFolder);
    point.SetPath(path);
    point.SetName(name);
    return point;
}

CTansPoint FtpPoint(const std::string& host, const std::string& remote)
{
    CTansPoint point;
    point.SetType(CTansPoint::kFtpSite);
    point.SetName("site");
    point.GetLogin().SetHostAddress(host);
    point.GetLogin().SetRemotePath(CFtpPath(remote));
    point.SetLoginName("backup");
    point.SetPassword(kFtpPassword);
    return point;
}

// A local folder uploaded to an FTP site, with a filter worth carrying and an archive password.
CZemItem UploadItem()
{
    CTansform transform;
    // Both flags are OR-ed into one type value, and the round trip below compares that combined
    // value as a whole.
    transform.SetType(CTansform::kSimpleCopy | CTansform::kPasswordProtected);
    transform.SetZipPassword(kZipPassword);
    transform.SetArchiveFile("/home/u/.local/share/Parvelle/Zip/Bk_2025.zip");
    transform.GetFilter().SetIncludeSubFolders(0);
    transform.GetFilter().SetExcludeText("tmp; bak");
    // Splitting has to follow SetExcludeText, because the test later compares the excluded
    // extensions derived here with those read back from the row.
    transform.GetFilter().SplitExcludeText();
    // The first folder holds an apostrophe and an ampersand, so the exclude list must survive
    // those characters on its way through the stored row.
    transform.GetFilter().SetExcludedFolders({"/srv/data/it's & old/", "/srv/data/cache/"});
    return CZemItem(FolderPoint("/srv/data/", "Data"), transform, FtpPoint("127.0.0.1", "/in/"));
}

class TransOrderRowsTest : public EngineTest {
protected:
    // A schedule with one launch order, as planning leaves them.
    void SetUp() override
    {
        EngineTest::SetUp();
        // A daily schedule from 1750000000; the launch below is due at 1750003600, one hour (3600
        // s) later.
        m_schedule = AddSchedule(MakeSchedule("rows", CDBScheduleObj::RepeatDaily, 1750000000));
        // AddLaunch gives only the new ID, so the schedule link and due time are copied by hand;
        // every transfer order row is expected to repeat both of them.
        m_launch.m_nID = AddLaunch(m_schedule, CDBLaunchOrder::StatusPending, 1750003600, 0);
        m_launch.m_nID_Schedule = m_schedule.m_nID;
        m_launch.m_tDateScheduled = 1750003600;
    }

    // Opens a second connection on the same database file, to read columns the row objects hide
    // and to install triggers that make writes fail.
    RawConnection Raw() { return RawConnection(m_path); }

    CDBScheduleObj m_schedule;
    CDBLaunchOrder m_launch;
};

TEST_F(TransOrderRowsTest, OperationsBecomePendingRowsOfTheLaunchAndReadBackAsTheSameOperations)
{
    CZemItems operations;
    operations.AddTail(new CZemItem(UploadItem()));
    CTansform copy;
    copy.SetType(CTansform::kSimpleCopy);
    copy.GetFilter().SetDefaults();
    operations.AddTail(new CZemItem(FolderPoint("/srv/data/", "Data"), copy,
        FolderPoint("/media/usb/", "Usb")));

    CDBTransOrderObjSet set(&m_db);
    set.AddTail(new CDBTransOrderObj()); // emptied first
    ASSERT_TRUE(m_engine.CreateTransOrders(m_launch, operations, set)) << m_engine.GetError();
    // The count is 2, not 3, because the placeholder added above is gone.
    EXPECT_EQ(set.GetCount(), 2u);

    // A fresh set loaded from the database, so the checks cover what was really stored rather than
    // what the engine kept in memory.
    CDBTransOrderObjSet stored(&m_db);
    ASSERT_TRUE(stored.LoadForLaunchOrder(m_launch.m_nID)) << stored.GetErrorText();
    ASSERT_EQ(stored.GetCount(), 2u);
    // The stored rows are walked in step with the operations, which relies on LoadForLaunchOrder
    // returning them in the order they were created.
    auto it = operations.begin();
    for (const CDBObj* base : stored) {
        const auto& row = *static_cast<const CDBTransOrderObj*>(base);
        const CZemItem& original = **it++;
        SCOPED_TRACE(original.GetTitle());
        EXPECT_EQ(row.m_nID_Schedule, m_schedule.m_nID);
        EXPECT_EQ(row.m_nID_LaunchOrder, m_launch.m_nID);
        EXPECT_EQ(row.m_tDateScheduled, m_launch.m_tDateScheduled);
        EXPECT_EQ(row.m_tDatePerformed, 0);
        EXPECT_EQ(row.m_nStatus, CDBTransOrderObj::StatusPending);
        EXPECT_EQ(row.m_strStatusDescription, "Pending");
        // This is 0 for both rows, even the upload with its exclude filter, yet that filter still
        // comes back intact in the comparison below.
        EXPECT_EQ(row.m_nID_TransformFilter, 0);
        EXPECT_EQ(row.m_strFromURL, original.GetFromPoint().GetUrl());
        EXPECT_EQ(row.m_strToURL, original.GetToPoint().GetUrl());

        CZemItem back;
        m_engine.TransOrderToItem(row, back);
        const CTansPoint& from = back.GetFromPoint();
        const CTansPoint& to = back.GetToPoint();
        EXPECT_EQ(from.GetType(), original.GetFromPoint().GetType());
        EXPECT_EQ(from.GetName(), original.GetFromPoint().GetName());
        EXPECT_EQ(from.GetUrl(), original.GetFromPoint().GetUrl());
        EXPECT_EQ(from.GetLocation(), original.GetFromPoint().GetLocation());
        EXPECT_EQ(to.GetType(), original.GetToPoint().GetType());
        EXPECT_EQ(to.GetName(), original.GetToPoint().GetName());
        EXPECT_EQ(to.GetUrl(), original.GetToPoint().GetUrl());
        EXPECT_EQ(to.GetLocation(), original.GetToPoint().GetLocation());
        EXPECT_EQ(to.GetLoginName(), original.GetToPoint().GetLoginName());
        EXPECT_EQ(to.GetPassword(), original.GetToPoint().GetPassword());
        const CTansform& transform = back.GetTransform();
        const CTansform& expected = original.GetTransform();
        EXPECT_EQ(transform.GetType(), expected.GetType());
        EXPECT_EQ(transform.GetZipPassword(), expected.GetZipPassword());
        EXPECT_EQ(transform.GetArchiveFile(), expected.GetArchiveFile());
        std::string filter, expectedFilter;
        // Writing both filters out as attribute text compares all their attributes in one string.
        transform.GetFilter().WriteAttributes(filter);
        expected.GetFilter().WriteAttributes(expectedFilter);
        EXPECT_EQ(filter, expectedFilter);
        // The excluded extensions produced by SplitExcludeText are compared on their own as well.
        EXPECT_EQ(transform.GetFilter().GetExcludedExtensions(),
            expected.GetFilter().GetExcludedExtensions());
    }

    // The upload's point is a local folder: no login goes with it. The passwords are stored
    // sealed, never as they are.
    RawConnection raw = Raw();
    // LIMIT 1 with ORDER BY ID picks the upload, which was the first operation added.
    const std::vector<std::string> columns = raw.Query(
        "SELECT FromLogin, FromPWD, ToLogin, ToPWD, TransformPWD FROM TransOrder ORDER BY ID LIMIT 1");
    ASSERT_EQ(columns.size(), 5u);
    EXPECT_EQ(columns[0], "");
    EXPECT_EQ(columns[1], "");
    EXPECT_EQ(columns[2], "backup");
    // Both the FTP password and the archive password are checked, and neither plain text may
    // appear in either column.
    for (const std::string& stored : {columns[3], columns[4]}) {
        EXPECT_TRUE(quillon::IsProtectedSecret(stored)) << stored;
        EXPECT_EQ(stored.find(kFtpPassword), std::string::npos);
        EXPECT_EQ(stored.find(kZipPassword), std::string::npos);
    }
}

// The row has no column for the port: a site on another port than 21 names it in its URL and gets
// it back, so a scheduled run logs in where the job says.
TEST_F(TransOrderRowsTest, AnFtpSiteKeepsItsPortThroughTheRow)
{
    struct Case {
        const char* host;
        int port;
        std::string url;
    };
    // Port 21 is left out of the URL, any other port is written after the host, and an IPv6 host
    // is put in brackets; the double slash comes from the remote path's own leading slash
    // following the host.
    const Case cases[] = {
        {"127.0.0.1", 2121, "ftp://127.0.0.1:2121//in/"},
        {"127.0.0.1", 21, "ftp://127.0.0.1//in/"},
        {"::1", 990, "ftp://[::1]:990//in/"},
    };
    for (const Case& c : cases) {
        CTansPoint site = FtpPoint(c.host, "/in/");
        site.GetLogin().SetPort(c.port);
        CDBTransOrderObj row;
        // ItemToTransOrder only fills the row object, so this test needs no stored launch.
        m_engine.ItemToTransOrder(CZemItem(FolderPoint("/srv/data/", "Data"), CTansform(), site), row);
        EXPECT_EQ(row.m_strToURL, c.url) << c.port;
        CZemItem back;
        m_engine.TransOrderToItem(row, back);
        EXPECT_EQ(back.GetToPoint().GetLogin().GetPort(), c.port) << c.port;
        EXPECT_EQ(back.GetToPoint().GetLogin().GetHostAddress(), c.host) << c.port;
        // The remote location must also survive, not only the host and port.
        EXPECT_EQ(back.GetToPoint().GetLocation(), site.GetLocation()) << c.port;
    }
}

TEST_F(TransOrderRowsTest, ALoginOnAPointThatIsNoFtpSiteStaysOutOfTheRow)
{
    CTansPoint folder = FolderPoint("/srv/data/", "Data");
    // The login and password are set on a folder point, where they have no use, and the same point
    // is used as both source and destination.
    folder.GetLogin().SetLoginName("left-over");
    folder.GetLogin().SetPassword("left-over-secret");
    CTansform copy;
    copy.SetType(CTansform::kSimpleCopy);
    CDBTransOrderObj row;
    m_engine.ItemToTransOrder(CZemItem(folder, copy, folder), row);
    EXPECT_EQ(row.m_strFromLogin, "");
    EXPECT_EQ(row.m_strFromPWD, "");
    EXPECT_EQ(row.m_strToLogin, "");
    EXPECT_EQ(row.m_strToPWD, "");
    // The file scheme followed by an absolute path gives three slashes.
    EXPECT_EQ(row.m_strFromURL, "file:///srv/data/");
}

TEST_F(TransOrderRowsTest, ARowThatCannotBeStoredLeavesNoRowsOfTheLaunch)
{
    RawConnection raw = Raw();
    // The second order of the launch is refused.
    ASSERT_EQ(raw.Exec("CREATE TRIGGER refuse BEFORE INSERT ON TransOrder "
                       "WHEN (SELECT COUNT(*) FROM TransOrder) >= 1 "
                       "BEGIN SELECT RAISE(ABORT, 'no room for this order'); END"),
        "");
    CZemItems operations;
    for (int i = 0; i < 3; ++i)
        operations.AddTail(new CZemItem(UploadItem()));
    CDBTransOrderObjSet set(&m_db);
    EXPECT_FALSE(m_engine.CreateTransOrders(m_launch, operations, set));
    EXPECT_NE(m_engine.GetError().find("no room for this order"), std::string::npos)
        << m_engine.GetError();
    // The first order, which did get inserted, is gone as well, so creating the orders of a launch
    // stores either all of them or none.
    EXPECT_EQ(raw.Scalar("SELECT COUNT(*) FROM TransOrder"), "0");
    EXPECT_EQ(raw.Scalar("SELECT COUNT(*) FROM TransformFilter"), "0");
}

TEST_F(TransOrderRowsTest, LogRowsBelongToTheCurrentTransferOrderWithSlashesAndTheTextAppended)
{
    // Pins the engine's clock, so every log row carries this exact date.
    PinnedClock clock(Local(2025, 7, 9, 21, 30, 15));
    CDBTransOrderObj order;
    order.m_nID = 77;
    // Log rows take their transfer order ID, here 77, from the current order that this pointer
    // points to.
    m_engine.SetCurTransOrder(&order);
    const struct {
        int status;
        const char* source;
        const char* destination;
        int action;
        const char* text;
        const char* fromURL;
        const char* toURL;
        const char* description;
        const char* actionText;
    } cases[] = {
        {kRowBeginTrans, "Simple copy folder:", "C:\\Data\\Reports\\", kActionCopy, "",
            "Simple copy folder:", "C:/Data/Reports/", "Begin Trans", "Copy"},
        {kRowOk, "/srv/data/a.txt", "", kActionToZip, "", "/srv/data/a.txt", "", "OK", "ToZip"},
        {kRowFail, "\\\\server\\share\\x", "/in/y", kActionFtpTransfer, "Ftp error:  refused",
            "//server/share/x", "/in/y", "FAILFtp error:  refused: ", "Ftp Transfer"},
        {kRowEndJob, "Transfer", "", kActionDelete, "", "Transfer", "", "End Job", "Delete"},
        {11, "", "", 5, "odd", "", "", "ERRORodd: ", "ERROR"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(m_engine.WriteLogStatus(c.status, c.source, c.destination, c.action, c.text))
            << m_engine.GetError();

    RawConnection raw = Raw();
    const std::vector<std::string> rows = raw.Query(
        "SELECT ID_TransOrder, Date, Phase, Service, Action, ActionDescription, FromURL, ToURL, "
        "Status, StatusDescription FROM LogStatus ORDER BY ID");
    // Query returns every column of every row in one flat list: 10 columns for each of the 5 cases
    // makes 50 strings.
    ASSERT_EQ(rows.size(), 10u * std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.description);
        // Points at the start of the i-th row in that flat list.
        const std::string* row = &rows[i * 10];
        EXPECT_EQ(row[0], "77");
        // The date is stored as month/day/year with a 24-hour time.
        EXPECT_EQ(row[1], "07/09/2025 21:30:15");
        // Every row written this way has phase 0 and an empty service.
        EXPECT_EQ(row[2], "0");
        EXPECT_EQ(row[3], "");
        EXPECT_EQ(row[4], std::to_string(c.action));
        EXPECT_EQ(row[5], c.actionText);
        EXPECT_EQ(row[6], c.fromURL);
        EXPECT_EQ(row[7], c.toURL);
        EXPECT_EQ(row[8], std::to_string(c.status));
        EXPECT_EQ(row[9], c.description);
    }
}

TEST_F(TransOrderRowsTest, ALogRowThatCannotBeWrittenLeavesTheReason)
{
    RawConnection raw = Raw();
    // This trigger aborts every insert into LogStatus, and its message must reach the engine's
    // error text.
    ASSERT_EQ(raw.Exec("CREATE TRIGGER refuse BEFORE INSERT ON LogStatus "
                       "BEGIN SELECT RAISE(ABORT, 'log is full'); END"),
        "");
    EXPECT_FALSE(m_engine.WriteLogStatus(kRowOk, "a", "b", kActionCopy, ""));
    EXPECT_NE(m_engine.GetError().find("log is full"), std::string::npos) << m_engine.GetError();
}

// The transfer orders of the launch, stored and loaded into the engine.
class FinishTransOrderTest : public TransOrderRowsTest {
protected:
    void SetUp() override
    {
        TransOrderRowsTest::SetUp();
        CZemItems operations;
        for (int i = 0; i < 2; ++i)
            operations.AddTail(new CZemItem(UploadItem()));
        CDBTransOrderObjSet set(&m_db);
        ASSERT_TRUE(m_engine.CreateTransOrders(m_launch, operations, set)) << m_engine.GetError();
        // Setting the launch loads its stored orders into the engine's set; the copies taken from
        // the head and tail are what later calls point the engine at.
        m_engine.SetCurLaunchOrder(&m_launch);
        ASSERT_EQ(m_engine.GetTransOrderSet().GetCount(), 2u);
        m_first = *static_cast<const CDBTransOrderObj*>(m_engine.GetTransOrderSet().GetHead());
        m_second = *static_cast<const CDBTransOrderObj*>(m_engine.GetTransOrderSet().GetTail());
    }

    // Reads back the three columns that finishing an order sets, for the order with this ID.
    std::vector<std::string> Stored(const CDBTransOrderObj& order)
    {
        return Raw().Query("SELECT Status, StatusDescription, DatePerformed FROM TransOrder "
                           "WHERE ID = " + std::to_string(order.m_nID));
    }

    CDBTransOrderObj m_first;
    CDBTransOrderObj m_second;
};

TEST_F(FinishTransOrderTest, AFailedTransferOrderShowsTheErrorOfItsLastFailureRow)
{
    PinnedClock clock(Local(2025, 7, 9, 22, 0, 0));
    m_engine.SetCurTransOrder(&m_first);
    // The error row, then the row of the same failure that names the paths, then an exception's
    // closing row without a text, then the closing rows of the transfer.
    ASSERT_TRUE(m_engine.WriteLogStatus(kRowFail, "", "", kActionCopy, "Write access error:  /out/a"));
    ASSERT_TRUE(m_engine.WriteLogStatus(kRowFail, "/in/a", "/out/a", kActionCopy, "/out/a"));
    ASSERT_TRUE(m_engine.WriteLogStatus(kRowFail, "", "", kActionCopy, ""));
    ASSERT_TRUE(m_engine.WriteLogStatus(kRowEndTrans, "Simple copy folder:", "", kActionCopy, ""));
    // StatusFail is stored as 4. The description takes the text of the last failure row that has
    // one: the third failure row has an empty text and the end row is no failure, so the text used
    // is "/out/a".
    ASSERT_TRUE(m_engine.FinishTransOrder(CDBTransOrderObj::StatusFail)) << m_engine.GetError();
    EXPECT_EQ(Stored(m_first),
        (std::vector<std::string>{"4", "FAIL/out/a: ", "07/09/2025 22:00:00"}));

    // A failure row of another transfer order is not this one's error.
    m_engine.SetCurTransOrder(&m_second);
    // No rows were logged for the second order, so its description is the bare "FAIL".
    ASSERT_TRUE(m_engine.FinishTransOrder(CDBTransOrderObj::StatusFail)) << m_engine.GetError();
    EXPECT_EQ(Stored(m_second), (std::vector<std::string>{"4", "FAIL", "07/09/2025 22:00:00"}));
}

TEST_F(FinishTransOrderTest, AProcessedTransferOrderIsStampedNowAndTheOtherIsUntouched)
{
    PinnedClock clock(Local(2025, 7, 9, 22, 5, 0));
    m_engine.SetCurTransOrder(&m_second);
    ASSERT_TRUE(m_engine.WriteLogStatus(kRowFail, "", "", kActionCopy, "Read access error:  x"));
    // A processed order's description is "Processed" (status 3), even though a failure row was
    // logged for it.
    ASSERT_TRUE(m_engine.FinishTransOrder(CDBTransOrderObj::StatusProcessed));
    EXPECT_EQ(Stored(m_second),
        (std::vector<std::string>{"3", "Processed", "07/09/2025 22:05:00"}));
    // The first order is still pending (status 1), so finishing one order leaves the others alone.
    EXPECT_EQ(Stored(m_first)[0], "1");
    EXPECT_EQ(Stored(m_first)[1], "Pending");
}

TEST_F(FinishTransOrderTest, AFinishThatCannotBeWrittenLeavesTheReason)
{
    RawConnection raw = Raw();
    // This trigger blocks every update of TransOrder, so finishing fails and the engine must
    // report why.
    ASSERT_EQ(raw.Exec("CREATE TRIGGER refuse BEFORE UPDATE ON TransOrder "
                       "BEGIN SELECT RAISE(ABORT, 'orders are read-only'); END"),
        "");
    m_engine.SetCurTransOrder(&m_first);
    EXPECT_FALSE(m_engine.FinishTransOrder(CDBTransOrderObj::StatusProcessed));
    EXPECT_NE(m_engine.GetError().find("orders are read-only"), std::string::npos)
        << m_engine.GetError();
}

TEST_F(TransOrderRowsTest, ASourceFileRowTakesTheFileAsItIs)
{
    // A file name with a space and quotes, stored as it is in the source row's URL.
    const fs::path file = m_dir.Path() / "report 'q'.txt";
    {
        std::ofstream out(file, std::ios::binary);
        // 5000 bytes fit in the low 32 bits of the size, so the high part is expected to be 0.
        out << std::string(5000, 'x');
    }
    // A leap day, so the date must make it through to the row's write time.
    const time_t written = Local(2024, 2, 29, 13, 14, 15);
    const struct timespec times[2] = {{written, 0}, {written, 0}};
    // Sets both the access time and the modification time to the pinned value.
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

    CLocalFile data{CFtpPath(file.string())};
    ASSERT_TRUE(data.CheckSource());
    CDBSrcPoint row;
    row.m_nID_TransOrder = 9;
    FillSrcPoint(data, row);
    EXPECT_EQ(row.m_nType, 0);
    EXPECT_EQ(row.m_strURL, data.GetLocationText());
    EXPECT_EQ(row.m_tLastWriteTime, written);
    EXPECT_EQ(row.m_nFileSizeHigh, 0);
    EXPECT_EQ(row.m_nFileSizeLow, 5000);
    // Only a non-zero attribute value is required, not any particular one.
    EXPECT_NE(row.m_nFileAttributes, 0);

    // Stored and found again by its location.
    CDBSrcPointSet set(&m_db);
    ASSERT_TRUE(set.Insert(row)) << set.GetErrorText();
    // The copy keeps the location but is expected to come back with the ID given to it by the
    // insert.
    CDBSrcPoint lookedUp(row);
    ASSERT_TRUE(set.Lookup(lookedUp)) << set.GetErrorText();
    EXPECT_EQ(lookedUp.m_nID, set.GetInsertedID());
    EXPECT_EQ(lookedUp.m_tLastWriteTime, written);
    EXPECT_EQ(lookedUp.m_nFileSizeLow, 5000);
}

} // namespace
