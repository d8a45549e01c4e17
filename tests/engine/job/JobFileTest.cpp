/*
 * Saves a job tree to a file and reads it back, checking that every node, point, transform and
 * filter survives and that the source's schedule row in the database still ties the file to the
 * read source. The archive password goes to the file sealed under the home's secret key. A load
 * under another home's key reports it once, marks it unreadable and saves the sealed value back
 * unchanged. The DatabaseTest fixture supplies the database, the temporary folder and the home,
 * and CRecordingUi collects the message boxes that a load or save shows.
 */
#include "database/tables/DBScheduleObjSet.h"
#include "engine/job/ZemItem.h"
#include "engine/job/ZemNode.h"
#include "model/app/FtpLoginInfo.h"
#include "platform/desktop/UiService.h"
#include "support/DatabaseFixture.h"
#include "support/RecordingUi.h"
#include "support/TempHome.h"
#include "JobTrees.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

// The password holds a quote, a '>' and an '&', which the single-quoted markup must carry through
// a round trip; its start, Zq7, is what the tests search files and reports for.
constexpr const char* kZipPassword = "Zq7'Job>Pw&1";

// Solution > Project > Task > Source (schedule, transform with filter and password) > two
// destinations, the second disabled.
struct StoredJob : SourceChain {
    // These members are set up after SourceChain's, so source already exists when the destinations
    // are added under it.
    CZemNode* usb = AddNode(source, "Usb", CObjNode::kDestination);
    CZemNode* site = AddNode(source, "Site", CObjNode::kDestination);

    StoredJob()
    {
        source->GetPoint() = MakePoint(CTansPoint::kFolder, "/srv/data/reports/", "Reports");
        CTansform& transform = source->GetTransform();
        // The same bits must read back at the source.
        transform.SetType(0x2 | 0x8 | 0x10);
        transform.SetZipPrefix("Bk");
        transform.SetZipPassword(kZipPassword);
        transform.GetFilter().SetIncludeSubFolders(1);
        transform.GetFilter().SetExcludeText("tmp bak");
        transform.GetFilter().SetExcludedFolders({"/srv/data/reports/old/", "/srv/data/reports/cache/"});
        source->SetNote("weekday backups");
        usb->GetPoint() = MakePoint(CTansPoint::kFolder, "/media/usb/backup/", "Usb");
        // An FTP destination on the loopback host with a port of its own; its whole login must
        // read back equal.
        site->GetPoint() = MakeFtpPoint("127.0.0.1", "/in/", "backup");
        site->GetPoint().GetLogin().SetPort(2121);
        site->GetPoint().SetName("Site");
        // Disabled, so the flag's round trip is checked.
        site->SetDisabled(true);
        // GUIDs are assigned once the whole tree exists; the tests find the read nodes by these
        // GUIDs.
        root->RegenerateGuids(true);
    }
};

// Writes a node and everything under it into one string, so whole trees compare as text.
std::string Markup(const CObjNode& node)
{
    std::string text;
    node.ToMarkup(text);
    return text;
}

class JobFileTest : public DatabaseTest {
protected:
    // Builds a path for a named file in the fixture's temporary folder.
    std::string FilePath(const char* name) const { return (m_dir.Path() / name).string(); }
};

TEST_F(JobFileTest, JobTreeReadsBackAsJobNodesWithPointsTransformsAndSchedule)
{
    StoredJob stored;
    const std::string path = FilePath("Backups.dat");

    // The schedule row of the source lives in the Schedule table under the source's GUID.
    CDBScheduleObjSet schedules(&m_db);
    CDBScheduleObj row;
    row.m_strName = "Nightly";
    row.m_tStartDateTime = 1700000000;
    row.m_nRepeat = CDBScheduleObj::RepeatDaily;
    // The row names the job file it belongs to, which is checked after loading.
    row.m_strTargetFile = path;
    // The row goes to the source first, and the source's copy is what gets added, so the table
    // holds the source's own schedule. Add returns the stored row, and that row is put back into
    // the source.
    stored.source->SetSchedule(row);
    const CDBScheduleObj* added = schedules.Add(stored.source->GetSchedule());
    ASSERT_NE(added, nullptr) << schedules.GetErrorText();
    stored.source->SetSchedule(*added);

    std::string error;
    ASSERT_TRUE(stored.root->SaveToFile(path, &error)) << error;
    const std::string bytes = ReadTextFile(path);
    // The file may hold neither the plain password nor its FTP-style encoding.
    EXPECT_EQ(bytes.find("Zq7"), std::string::npos);
    EXPECT_EQ(bytes.find(EncodeFtpPassword(kZipPassword)), std::string::npos);

    CZemNode holder;
    // LoadTreeFromFile builds a new tree; NodePtr frees it with DeleteTree when the test ends.
    NodePtr read(holder.LoadTreeFromFile(path));
    ASSERT_NE(read, nullptr);
    int nodes = 0;
    // The lambda captures nothing, so the counter travels through ForEach's void* argument.
    read->ForEach([](CObjNode* node, void* count) {
        EXPECT_NE(dynamic_cast<CZemNode*>(node), nullptr) << node->GetName();
        ++*static_cast<int*>(count);
    }, &nodes);
    // Six nodes: solution, project, job, source and the two destinations.
    EXPECT_EQ(nodes, 6);

    // Every node, point, transform and filter as written.
    EXPECT_EQ(Markup(*read), Markup(*stored.root));
    auto* source = FindTreeNodeByGuid(read.get(), stored.source->GetGuid());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetType(), CZemNode::kSource);
    EXPECT_EQ(source->GetNote(), "weekday backups");
    EXPECT_EQ(source->GetPoint().GetPath(), "/srv/data/reports/");
    const CTansform& transform = source->GetTransform();
    EXPECT_EQ(transform.GetType(), 0x2 | 0x8 | 0x10);
    EXPECT_EQ(transform.GetZipPrefix(), "Bk");
    EXPECT_EQ(transform.GetZipPassword(), kZipPassword);
    EXPECT_EQ(transform.GetFilter().GetIncludeSubFolders(), 1);
    EXPECT_EQ(transform.GetFilter().GetExcludeText(), "tmp bak");
    EXPECT_EQ(transform.GetFilter().GetExcludedFolders(),
        stored.source->GetTransform().GetFilter().GetExcludedFolders());
    auto* site = FindTreeNodeByGuid(read.get(), stored.site->GetGuid());
    ASSERT_NE(site, nullptr);
    EXPECT_TRUE(site->IsDisabled());
    EXPECT_EQ(site->GetImage(), 11);
    EXPECT_TRUE(site->GetPoint().GetLogin().IsEqual(stored.site->GetPoint().GetLogin()));
    EXPECT_EQ(site->GetPoint().GetLocation(), "127.0.0.1/in/");

    // The schedule, read back from the table, names this file and finds the read source.
    CDBScheduleObjSet loaded(&m_db);
    // A fresh set reads the table again, so the row comes from the database and not from memory.
    ASSERT_TRUE(loaded.LoadActive()) << loaded.GetErrorText();
    const CDBScheduleObj* schedule = loaded.FindByTargetGuid(source->GetGuid());
    ASSERT_NE(schedule, nullptr);
    EXPECT_EQ(schedule->m_strTargetFile, path);
    // The row's target GUID finds the source in the read tree, so GUIDs survive the file.
    EXPECT_EQ(FindTreeNodeByGuid(read.get(), schedule->m_strTargetGUID), source);
    source->SetSchedule(*schedule);
    EXPECT_TRUE(source->GetSchedule().Equals(stored.source->GetSchedule()));

    // Items built from the read tree are those of the stored tree.
    const CZemItem fromRead(*FindTreeNodeByGuid(read.get(), stored.usb->GetGuid()));
    const CZemItem fromStored(*stored.usb);
    EXPECT_EQ(fromRead.GetDescription(), fromStored.GetDescription());
    // The title takes the last folder names of the paths, backup from /media/usb/backup/ and
    // reports from /srv/data/reports/, and not the point names Usb and Reports.
    EXPECT_EQ(fromRead.GetTitle(), "Compress: To 'backup' From 'reports'");

    // Written again, the file is the same to the byte.
    const std::string again = FilePath("Again.dat");
    // Reading and saving again must change nothing, the sealed password included.
    ASSERT_TRUE(read->SaveToFile(again, &error)) << error;
    EXPECT_EQ(ReadTextFile(again), bytes);
}

// The text below is the old markup: a CRLF before each node, single-quoted attributes, and
// tf-zip-pwd holding the password as it is.
TEST_F(JobFileTest, OlderFileWithPlainPasswordReads)
{
    // As older versions wrote it: no escapes, the archive password in the clear.
    const std::string text =
        "\r\n<NODE  name='Backups' value='' guid='{11111111-1111-1111-1111-111111111111}' "
        "sibindex='0' type='1' modified='0' state='0' op=''  doc='' note=''  t-point-type='1' "
        "t-point-name='' t-point-url='' ftp_host_name=''  ftp_host_addr='' ftp_pwd='' "
        "tf-type='1' tf-zip-name='' tf-zip-prefix='' tf-zip-pwd=''  ffilter-incsubfolders='1' >"
        "\r\n<NODE  name='Nightly' value='' guid='{22222222-2222-2222-2222-222222222222}' "
        "sibindex='0' type='3' modified='0' state='0' op='' >"
        "\r\n<NODE  name='Reports' value='' guid='{33333333-3333-3333-3333-333333333333}' "
        "sibindex='0' type='4' modified='0' state='0' op=''  t-point-type='1' "
        "t-point-name='Reports' t-point-url='C:/Data/Reports/' tf-type='18' "
        "tf-zip-name='Weekly.zip' tf-zip-prefix='' tf-zip-pwd='old plain pw' "
        "ffilter-incsubfolders='1'  tf-exclude='tmp' ffilter-showfile='1' "
        "ffilter-excludefolders='C:/Data/Reports/Old/' >"
        "\r\n<NODE  name='To' value='' guid='{44444444-4444-4444-4444-444444444444}' "
        "sibindex='0' type='5' modified='0' state='2' op=''  t-point-type='5' "
        "t-point-url='\\\\nas\\backup\\' ></NODE></NODE></NODE></NODE>";
    const std::string path = FilePath("Old.dat");
    WriteTextFile(path, text);

    // Boxes are recorded from here on, which shows that a plain password reads without any report.
    quillon::CRecordingUi ui;
    CZemNode holder;
    NodePtr read(holder.LoadTreeFromFile(path));
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(ui.boxes.empty());
    auto* source = FindTreeNodeByGuid(read.get(), "{33333333-3333-3333-3333-333333333333}");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetTransform().GetZipPassword(), "old plain pw");
    // A plain password reads as readable, not flagged like one sealed under another key.
    EXPECT_FALSE(source->GetTransform().IsZipPasswordUnreadable());
    // tf-exclude is read into the filter's exclude text.
    EXPECT_EQ(source->GetTransform().GetFilter().GetExcludeText(), "tmp");
    auto* destination = FindTreeNodeByGuid(read.get(), "{44444444-4444-4444-4444-444444444444}");
    ASSERT_NE(destination, nullptr);
    // The destination is the only node written with state='2', and it reads as disabled.
    EXPECT_TRUE(destination->IsDisabled());
    EXPECT_EQ(destination->GetPoint().GetType(), CTansPoint::kNetwork);

    // The item is built from the destination and walks up through its parents for the names.
    const CZemItem item(*destination);
    // No project between solution and job: the walk up stops at the job.
    EXPECT_EQ(item.GetSolutionName(), "My Solution");
    // Neither 'My Solution' nor 'My Project' appears in the file; the item supplies them itself.
    EXPECT_EQ(item.GetProjectName(), "My Project");
    EXPECT_EQ(item.GetJobName(), "Nightly");
    // The title takes backup from the share and Reports from C:/Data/Reports/.
    EXPECT_EQ(item.GetTitle(), "Compress: To 'backup' From 'Reports'");

    // Saving seals the password.
    std::string error;
    // Saved over the same path, so no trace of the plain text may remain there.
    ASSERT_TRUE(read->SaveToFile(path, &error)) << error;
    EXPECT_EQ(ReadTextFile(path).find("old plain pw"), std::string::npos);
}

// A save whose password can't be sealed must fail, report once and leave the earlier file as it
// was.
TEST_F(JobFileTest, ArchivePasswordThatCannotBeProtectedFailsTheSaveAndKeepsTheFile)
{
    StoredJob stored;
    const std::string path = FilePath("Backups.dat");
    std::string error;
    // A first save, made while the key is available, gives the file to compare against.
    ASSERT_TRUE(stored.root->SaveToFile(path, &error)) << error;
    const std::string before = ReadTextFile(path);

    // With the key folder blocked, the next save cannot seal.
    m_home.BlockSecretKeyFolder();
    quillon::CRecordingUi ui;
    // The new password must show neither in the error text nor in the file.
    stored.source->GetTransform().SetZipPassword("Another'Pw9");
    EXPECT_FALSE(stored.root->SaveToFile(path, &error));
    EXPECT_NE(error.find("could not be protected"), std::string::npos) << error;
    EXPECT_EQ(error.find("Pw9"), std::string::npos) << "never the password: " << error;
    // Exactly one message box tells the user.
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ReadTextFile(path), before) << "the file keeps the password it had";
}

// A password sealed under one home's key, read under another's: it is reported once, left empty
// and unusable, and written back exactly as sealed.
TEST_F(JobFileTest, PasswordSealedUnderAnotherKeyIsReportedNeverUsedAndKept)
{
    StoredJob stored;
    const std::string path = FilePath("Backups.dat");
    std::string error;
    ASSERT_TRUE(stored.root->SaveToFile(path, &error)) << error;
    const std::string bytes = ReadTextFile(path);
    // A saved value starts with the QSB1: marker right after the attribute's opening quote.
    const size_t at = bytes.find("tf-zip-pwd='QSB1:");
    ASSERT_NE(at, std::string::npos);
    // at + 12 skips the 12 characters of tf-zip-pwd=' and the value runs to the next quote, so
    // sealed is the QSB1: marker and what follows it.
    const std::string sealed = bytes.substr(at + 12, bytes.find('\'', at + 12) - at - 12);

    std::string rewritten;
    {
        TempHome otherUser; // another key
        quillon::CRecordingUi ui;
        CZemNode holder;
        NodePtr read(holder.LoadTreeFromFile(path));
        ASSERT_NE(read, nullptr);
        // One box for the one password that can't be opened.
        ASSERT_EQ(ui.boxes.size(), 1u);
        const std::string& report = ui.boxes[0].text;
        EXPECT_EQ(ui.boxes[0].caption, "Error");
        // The report names the job and the source but shows neither the password, its sealed text
        // nor the marker.
        EXPECT_NE(report.find("Nightly"), std::string::npos) << report;
        EXPECT_NE(report.find("Reports"), std::string::npos) << report;
        EXPECT_EQ(report.find("Zq7"), std::string::npos) << report;
        EXPECT_EQ(report.find(sealed), std::string::npos) << report;
        EXPECT_EQ(report.find("QSB1"), std::string::npos) << report;

        auto* source = FindTreeNodeByGuid(read.get(), stored.source->GetGuid());
        ASSERT_NE(source, nullptr);
        // Unreadable is kept as a flag, and the password itself reads as empty.
        EXPECT_TRUE(source->GetTransform().IsZipPasswordUnreadable());
        EXPECT_EQ(source->GetTransform().GetZipPassword(), "");
        // The operations carry the state to the archive step, never the sealed text.
        const CZemItem item(*FindTreeNodeByGuid(read.get(), stored.usb->GetGuid()));
        EXPECT_TRUE(item.GetTransform().IsZipPasswordUnreadable());
        EXPECT_EQ(item.GetTransform().GetZipPassword(), "");
        // The item's description leaves the sealed text out as well.
        EXPECT_EQ(item.GetDescription().find(sealed), std::string::npos);

        const std::string other = FilePath("Other.dat");
        // Saving under the other key still succeeds.
        ASSERT_TRUE(read->SaveToFile(other, &error)) << error;
        rewritten = ReadTextFile(other);
    }
    // Saved by the other user, the sealed value is kept as it was, so its own key still opens it.
    EXPECT_EQ(rewritten, bytes);
    // Outside the block the first home's key opens the value again: reading the rewritten text
    // shows no box and gives back the password.
    quillon::CRecordingUi ui;
    CZemNode holder;
    NodePtr back(holder.LoadTreeFromText(rewritten));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(FindTreeNodeByGuid(back.get(), stored.source->GetGuid())
                  ->GetTransform()
                  .GetZipPassword(),
        kZipPassword);
}

} // namespace
