// The whole setup wizard through its widgets on a one-node solution, then the caller's steps:
// the item added below the root gives Project > Task > Source > Destination with the typed values.

#include "GuiTest.h"
#include "WizardTestHelpers.h"
#include "WizardTestUi.h"

#include "app/wizard/FtpSiteDialog.h"
#include "app/wizard/WizardSheet.h"
#include "engine/job/ZemItem.h"
#include "engine/job/ZemNode.h"
#include "ui/controls/ControlIds.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <string>
#include <vector>

using quillon::FindControl;

namespace {

CZemNode* OnlyChild(CObjNode* node)
{
    if (!node || node->GetChildren().GetCount() != 1)
        return nullptr;
    return dynamic_cast<CZemNode*>(node->GetChildren().GetHead());
}

// From the first page to the source page: the project and job names.
void NameProjectAndJob(quillon::test::WizardSteps& steps)
{
    steps.Next();
    steps.Edit(1001)->setText("Alpha");
    steps.Next();
    steps.Edit(1001)->setText("Nightly");
    steps.Next();
}

// The wizard on a one-node solution, the source and destination pages filled by the steps given,
// and its item added below the root: the points its source and destination nodes hold. A failed
// check returns early; the caller looks at QTest::currentTestFailed().
void SavePointsThroughTheWizard(const std::function<void(quillon::test::WizardSteps&)>& sourcePage,
    const std::function<void(quillon::test::WizardSteps&)>& destinationPage, CTansPoint& sourcePoint,
    CTansPoint& destinationPoint)
{
    quillon::test::CWizardTestUi ui;
    CZemNode root("My Solution", 1);
    root.SetGuid("{root}");
    CZemItem item(root);
    CWizardSheet sheet(&item, &root, CWizardSheet::kModeWizard);
    quillon::test::WizardSteps steps{sheet, {}};
    const int result = quillon::test::RunModal(sheet, [&] { return sheet.DoModal(); }, [&] {
        NameProjectAndJob(steps);
        sourcePage(steps);
        steps.Next();
        steps.Next();
        steps.Next();
        destinationPage(steps);
        steps.Finish();
    });
    QVERIFY2(ui.boxes.empty(), ui.LastText().c_str());
    QVERIFY(CWizardSheet::IsAccepted(result));
    CZemNode* added = root.AddItem(item);
    QVERIFY(added);
    added->UpdateFromItem(item);
    CZemNode* source = OnlyChild(OnlyChild(OnlyChild(&root)));
    CZemNode* destination = OnlyChild(source);
    QVERIFY(source && destination);
    sourcePoint = source->GetPoint();
    destinationPoint = destination->GetPoint();
}

} // namespace

class WizardEndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void WizardBuildsTheWholePath();
    void FoldersTypedWithoutASeparatorNameFolders();
    void FtpDestinationFolderTypedWithoutASlashNamesTheFolder();
};

void WizardEndToEndTest::WizardBuildsTheWholePath()
{
    quillon::test::CWizardTestUi ui;
    ui.pickerAnswers = {std::string("/tmp/e2e/Documents"), std::string("/tmp/e2e/Backups")};
    CZemNode root("My Solution", 1);
    root.SetGuid("{root}");
    CZemItem item(root);
    CWizardSheet sheet(&item, &root, CWizardSheet::kModeWizard);
    quillon::test::WizardSteps steps{sheet, {}};
    const int result = quillon::test::RunModal(sheet, [&] { return sheet.DoModal(); }, [&] {
        NameProjectAndJob(steps);
        steps.Click(1035);
        steps.Click(1004);
        steps.Next();
        steps.Click(CPageCompress::IDC_COMPRESS);
        steps.Edit(CPageCompress::IDC_ZIP_NAME)->setText("docs.zip");
        steps.Click(CPageCompress::IDC_PASSWORD_PROTECT);
        steps.Edit(CPageCompress::IDC_PASSWORD)->setText("s3cret");
        steps.Edit(CPageCompress::IDC_PASSWORD_RETYPE)->setText("s3cret");
        steps.Next();
        steps.Click(1085); // Enable Schedule
        steps.Click(1012); // Weekly
        steps.Click(1015); // Monday
        steps.Next();
        steps.Click(1004);
        steps.Finish();
    });
    QVERIFY2(ui.boxes.empty(), ui.LastText().c_str());
    QVERIFY(CWizardSheet::IsAccepted(result));
    QCOMPARE(steps.captions, std::vector<std::string>({"Solution Name", "Project Name",
                           "Transaction Name", "What?", "How?", "Schedule", "Where?"}));

    // What the document's Wizard command does with an accepted sheet.
    CZemNode* added = root.AddItem(item);
    QVERIFY(added);
    added->UpdateFromItem(item);
    CZemNode* project = OnlyChild(&root);
    CZemNode* task = OnlyChild(project);
    CZemNode* source = OnlyChild(task);
    CZemNode* destination = OnlyChild(source);
    QVERIFY(project && task && source && destination);
    QCOMPARE(project->GetName(), std::string("Alpha"));
    QCOMPARE(task->GetName(), std::string("Nightly"));
    QCOMPARE(source->GetName(), std::string("FromDocuments"));
    QCOMPARE(source->GetPoint().GetPath(), std::string("/tmp/e2e/Documents/"));
    QCOMPARE(source->GetTransform().GetType(),
        CTansform::kCompress | CTansform::kPasswordProtected);
    QCOMPARE(source->GetTransform().GetZipName(), std::string("docs.zip"));
    QCOMPARE(source->GetTransform().GetZipPassword(), std::string("s3cret"));
    QCOMPARE(destination->GetName(), std::string("ToBackups"));
    QCOMPARE(destination->GetPoint().GetPath(), std::string("/tmp/e2e/Backups/"));
    // The schedule row the document stores for the new source.
    const CDBScheduleObj& row = item.GetSchedule();
    QCOMPARE(row.m_nEnabled, 1);
    QCOMPARE(row.m_nRepeat, int(CDBScheduleObj::RepeatWeekly));
    QCOMPARE(row.m_nDaysOfWeek & 0x7f, 2);
    QCOMPARE(row.m_strName, std::string("FromDocuments"));
    QCOMPARE(row.m_strDescription, std::string("My Solution.Alpha.Nightly.FromDocuments"));
    QCOMPARE(sheet.GetScheduleRow().m_nRepeat, int(CDBScheduleObj::RepeatWeekly));
}

// Folders typed by hand, without the closing "/" that Browse gives: the saved points still name
// the folders (local and share), so a run copies into them; a File point keeps its text.
void WizardEndToEndTest::FoldersTypedWithoutASeparatorNameFolders()
{
    struct Case {
        int sourceRadio;
        const char* source;
        const char* sourceSaved;
        int destinationRadio;
        const char* destination;
        const char* destinationSaved;
    };
    const Case cases[] = {
        {1035, "/tmp/x/src", "/tmp/x/src/", 1035, "/tmp/x/dest", "/tmp/x/dest/"},
        {1036, "/tmp/x/one.txt", "/tmp/x/one.txt", 1038, "\\\\nas\\backup", "\\\\nas\\backup\\"},
        {1038, "\\\\nas\\data\\", "\\\\nas\\data\\", 1035, "/tmp/x/dest/", "/tmp/x/dest/"},
    };
    for (const Case& c : cases) {
        CTansPoint source;
        CTansPoint destination;
        SavePointsThroughTheWizard(
            [&c](quillon::test::WizardSteps& steps) {
                steps.Click(c.sourceRadio);
                steps.Edit(1001)->setText("From");
                steps.Edit(1003)->setText(c.source);
            },
            [&c](quillon::test::WizardSteps& steps) {
                steps.Click(c.destinationRadio);
                steps.Edit(1001)->setText("To");
                steps.Edit(1003)->setText(c.destination);
            },
            source, destination);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(source.GetPath(), std::string(c.sourceSaved));
        QCOMPARE(destination.GetPath(), std::string(c.destinationSaved));
    }
}

// The remote path of an FTP site, as "Connection Props" gives it: a destination's names the folder
// the files go into and is saved closed with "/" (as Browse of a local folder gives it); a
// source's stays as it was given.
void WizardEndToEndTest::FtpDestinationFolderTypedWithoutASlashNamesTheFolder()
{
    struct Case {
        const char* source;
        const char* sourceSaved;
        const char* destination;
        const char* destinationSaved;
    };
    const Case cases[] = {
        {"/pub", "/pub", "/Neu Ordner", "/Neu Ordner/"},
        {"/pub/", "/pub/", "/Sicherung \xc3\x9c", "/Sicherung \xc3\x9c/"},
        {"", "", "/in/Plain/", "/in/Plain/"},
        {"/pub", "/pub", "", ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> remotes = {c.source, c.destination};
        quillon::SetFtpSiteDialogRunner([&remotes](QWidget*, CFtpLoginInfo& login) {
            if (remotes.empty())
                return int(quillon::kIdCancel);
            login.SetHostAddress("127.0.0.1");
            login.SetRemotePath(CFtpPath(remotes.front()));
            remotes.erase(remotes.begin());
            return int(quillon::kIdOk);
        });
        CTansPoint source;
        CTansPoint destination;
        const auto pickSite = [](const char* name) {
            return [name](quillon::test::WizardSteps& steps) {
                steps.Click(1037);
                steps.Edit(1001)->setText(name);
                steps.Click(1004);
            };
        };
        SavePointsThroughTheWizard(pickSite("From"), pickSite("To"), source, destination);
        quillon::SetFtpSiteDialogRunner({});
        if (QTest::currentTestFailed())
            return;
        QVERIFY(remotes.empty());
        QCOMPARE(source.GetLogin().GetRemotePath().GetPath(), std::string(c.sourceSaved));
        QCOMPARE(destination.GetLogin().GetRemotePath().GetPath(), std::string(c.destinationSaved));
        QCOMPARE(destination.GetLocation(), "127.0.0.1" + std::string(c.destinationSaved));
    }
}

QUILLON_GUI_TEST(WizardEndToEndTest)
#include "WizardEndToEndTest.moc"
