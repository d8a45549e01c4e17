// The real setup wizard behind the document's sheet seam: opening a one-node solution runs it, and
// a run through its widgets leaves Project > Task > Source > Destination in the tree, the solution
// written, and the new Source on the schedule with its job file.

#include "GuiTest.h"

#include "../wizard/WizardTestHelpers.h"
#include "../wizard/WizardTestUi.h"
#include "CommandsTestSupport.h"
#include "app/ZemApp.h"
#include "app/wizard/PageDestination.h"
#include "app/wizard/ScheduleSheet.h"
#include "app/wizard/WizardSheet.h"
#include "database/tables/DBLaunchOrderSet.h"
#include "engine/db/VrexEngine.h"
#include "platform/system/Clock.h"
#include "support/DatabaseFixture.h"
#include "ui/controls/ControlIds.h"

#include <QDateEdit>
#include <QDateTime>
#include <QLineEdit>
#include <QTabWidget>
#include <QPushButton>
#include <QTimeEdit>

using quillon::FindControl;

// Each test calls InstallDocumentSheets and ends by setting ZemDocSeams() back to a default
// CZemDocSeams, so the next test starts without installed sheets.
class WizardCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void oneNodeSolutionRunsTheWizard();
    void addToScheduleRunsTheScheduleSheet();
    void addToScheduleAgainMovesTheWaitingLaunch();
    void addWithDisabledTickedGivesADisabledDestination();
};

void WizardCommandsTest::oneNodeSolutionRunsTheWizard()
{
    // A fresh home gives the settings, the database file and the projects folder a clean start.
    apptest::FreshHome();
    quillon::test::CWizardTestUi ui;
    CSQLiteDatabase database(CAppSettings::GetDatabaseFile());
    QVERIFY(database.IsOpen());
    InstallDocumentSheets();
    const std::string data = QDir::homePath().toStdString() + "/Data/";
    for (const char* folder : {"Documents", "Backups"})
        std::filesystem::create_directories(data + folder);
    // Folder picks are queued in the order the wizard asks for them: source first, then
    // destination. The FromDocuments and ToBackups checks below depend on it.
    ui.pickerAnswers = {data + "Documents", data + "Backups"};
    const std::string path = CAppSettings::GetProjectsFolder() + "One.dat";
    {
        CZemNode root("My Solution", CObjNode::kSolution);
        root.RegenerateGuids(true);
        QVERIFY(root.SaveToFile(path));
    }
    // "Save changes?" after the wizard.
    ui.answers = {quillon::kIdYes};

    std::vector<std::string> captions;
    // The callback runs when the next CWizardSheet goes modal. It must be armed before
    // OnOpenDocument, which is what opens the sheet.
    quillon::test::InNextModal<CWizardSheet>([&](CWizardSheet& sheet) {
        quillon::test::WizardSteps steps{sheet, {}};
        steps.Next();
        steps.Edit(1001)->setText("Alpha");
        steps.Next();
        steps.Edit(1001)->setText("Nightly");
        steps.Next();
        steps.Click(1035);
        steps.Click(1004);
        steps.Next();
        steps.Next();
        steps.Click(1085); // Enable Schedule
        steps.Click(1012); // Weekly
        steps.Click(1015); // Monday
        steps.Next();
        steps.Click(1004);
        steps.Finish();
        // Copied out because steps lives only inside the lambda, and the captions are compared
        // after the document opens.
        captions = steps.captions;
        // A sheet that did not take Finish is not left open.
        if (sheet.isVisible())
            sheet.reject();
    });

    CZemDoc doc(&database);
    QVERIFY(doc.OnNewDocument());
    QVERIFY(doc.OnOpenDocument(path));
    QCOMPARE(captions, std::vector<std::string>({"Solution Name", "Project Name",
                           "Transaction Name", "What?", "How?", "Schedule", "Where?"}));
    QCOMPARE(ui.boxes.size(), size_t(1));
    QCOMPARE(ui.boxes[0].text, std::string("Save changes?"));

    // FindByName yields a CObjNode, so a cast is needed to reach the point and GUID.
    auto* source = dynamic_cast<CZemNode*>(doc.GetRoot()->FindByName("FromDocuments"));
    QVERIFY(source);
    QCOMPARE(source->GetType(), int(CObjNode::kSource));
    QCOMPARE(source->GetParent()->GetName(), std::string("Nightly"));
    QCOMPARE(source->GetParent()->GetParent()->GetName(), std::string("Alpha"));
    QVERIFY(source->FindByName("ToBackups"));
    // The stored path keeps the picked folder with a trailing slash added.
    QCOMPARE(source->GetPoint().GetPath(), data + "Documents/");
    // The solution is written, and the Source is scheduled weekly with its job file.
    QVERIFY(ReadTextFile(path).find("FromDocuments") != std::string::npos);
    // A separate raw connection reads what the document's database object wrote.
    RawConnection raw(CAppSettings::GetDatabaseFile());
    const std::vector<std::string> row =
        raw.Query("SELECT TargetGUID, TargetFile, Repeat FROM Schedule");
    // Query returns a flat list of values, so three values mean exactly one row of three columns.
    QCOMPARE(row.size(), size_t(3));
    QCOMPARE(row[0], source->GetGuid());
    QCOMPARE(row[2], std::to_string(CDBScheduleObj::RepeatWeekly));
    QVERIFY(std::filesystem::exists(row[1]));
    // The job file lies directly in the database folder and holds the new Source's subtree.
    QCOMPARE(std::filesystem::path(row[1]).parent_path().string() + "/",
        CAppSettings::GetDatabaseFolder());
    QVERIFY(ReadTextFile(row[1]).find("FromDocuments") != std::string::npos);
    // The document is closed before the seams are reset.
    doc.OnCloseDocument();
    ZemDocSeams() = CZemDocSeams();
}

void WizardCommandsTest::addToScheduleRunsTheScheduleSheet()
{
    cmdtest::Fixture f;
    InstallDocumentSheets();
    QStringList tabs;
    QString caption;
    quillon::test::InNextModal<CScheduleSheet>([&](CScheduleSheet& sheet) {
        caption = sheet.windowTitle();
        auto* tabWidget = sheet.findChild<QTabWidget*>();
        for (int i = 0; tabWidget && i < tabWidget->count(); ++i)
            tabs << tabWidget->tabText(i);
        CPageSchedule<CPageWizard>& page = sheet.GetSchedulePage();
        FindControl<QAbstractButton>(&page, 1085)->click(); // Enable Schedule
        FindControl<QAbstractButton>(&page, 1007)->click(); // Daily
        FindControl<QPushButton>(&sheet, quillon::kIdOk)->click();
        if (sheet.isVisible())
            sheet.reject();
    });
    QVERIFY(f.doc.ScheduleNode(f.Node("SrcB"), nullptr));
    QCOMPARE(caption, QString("Schedule"));
    QCOMPARE(tabs, QStringList({"Schedule"}));
    // The stored row takes the node's name and points at a job file that exists.
    const CDBScheduleObj* row = f.doc.FindSchedule(f.Node("SrcB")->GetGuid());
    QVERIFY(row);
    QCOMPARE(row->m_nRepeat, int(CDBScheduleObj::RepeatDaily));
    QCOMPARE(row->m_strName, std::string("SrcB"));
    QVERIFY(std::filesystem::exists(row->m_strTargetFile));
    ZemDocSeams() = CZemDocSeams();
}

void WizardCommandsTest::addToScheduleAgainMovesTheWaitingLaunch()
{
    using Page = CPageSchedule<CPageWizard>;
    cmdtest::Fixture f;
    InstallDocumentSheets();
    const QDate day(2025, 7, 9);
    // Turns a local time of that day into epoch seconds, the form the launches below are compared
    // in.
    const auto at = [&](int hour, int minute) {
        return static_cast<time_t>(QDateTime(day, QTime(hour, minute)).toSecsSinceEpoch());
    };
    const time_t noon = at(12, 0);
    // The engines read noon of that day until the test ends, however it ends.
    struct PinnedNoon {
        // The lambda captures the time by value, so the clock keeps returning noon after the
        // constructor returns.
        explicit PinnedNoon(time_t now) { quillon::SetClockForTesting([now] { return now; }); }
        ~PinnedNoon() { quillon::SetClockForTesting({}); }
    } pinned(noon);
    // Add to Schedule on SrcA through the sheet's widgets: enabled, once, that day at that time.
    const auto addToSchedule = [&](QTime time) {
        quillon::test::InNextModal<CScheduleSheet>([&](CScheduleSheet& sheet) {
            Page& page = sheet.GetSchedulePage();
            auto* enable = FindControl<QAbstractButton>(&page, Page::IDC_ENABLE);
            // Clicking toggles, and a second opening may already show the stored schedule enabled.
            // It is clicked only when unchecked.
            if (!enable->isChecked())
                enable->click();
            FindControl<QAbstractButton>(&page, Page::IDC_REPEAT_ONCE)->click();
            FindControl<QDateEdit>(&page, Page::IDC_START_DATE)->setDate(day);
            FindControl<QTimeEdit>(&page, Page::IDC_START_TIME)->setTime(time);
            FindControl<QPushButton>(&sheet, quillon::kIdOk)->click();
            if (sheet.isVisible())
                sheet.reject();
        });
        return f.doc.ScheduleNode(f.Node("SrcA"), nullptr);
    };
    // Korvath's planning, on its own connection to the file, and the launches it leaves.
    CSQLiteDatabase korvathDatabase(CAppSettings::GetDatabaseFile());
    CVrexEngine korvath(&korvathDatabase);
    const auto planned = [&] {
        std::vector<std::pair<int, time_t>> launches;
        // A planning failure gives an empty list, which then fails the comparison below.
        if (!korvath.PlanAllSchedules())
            return launches;
        CDBLaunchOrderSet set(&korvathDatabase);
        // "1 = 1" loads every launch, in the order they were inserted.
        if (set.Load("1 = 1 ORDER BY ID"))
            for (const CDBObj* row : set) {
                const auto* launch = static_cast<const CDBLaunchOrder*>(row);
                launches.emplace_back(launch->m_nStatus, launch->m_tDateScheduled);
            }
        return launches;
    };

    // At 23:50, later than the pinned noon, planning leaves one pending launch at that time.
    QVERIFY(addToSchedule(QTime(23, 50)));
    const std::vector<std::pair<int, time_t>> first = {{CDBLaunchOrder::StatusPending, at(23, 50)}};
    QCOMPARE(planned(), first);

    // Again with the time two minutes on, and Yes at "Duplicate Schedule": the launch waits for
    // the new time.
    f.ui.answers = {quillon::kIdYes};
    // At 12:02, two minutes after the pinned noon and still ahead, the "Duplicate Schedule" prompt
    // is answered Yes.
    QVERIFY(addToSchedule(QTime(12, 2)));
    QCOMPARE(f.ui.boxes.size(), size_t(1));
    QCOMPARE(f.ui.boxes[0].caption, std::string("Duplicate Schedule"));
    QCOMPARE(f.doc.FindSchedule(f.Node("SrcA")->GetGuid())->m_tStartDateTime, at(12, 2));
    const std::vector<std::pair<int, time_t>> second = {{CDBLaunchOrder::StatusPending, at(12, 2)}};
    // Only one entry remains: the 23:50 launch is not left pending beside the new one.
    QCOMPARE(planned(), second);
    ZemDocSeams() = CZemDocSeams();
}

void WizardCommandsTest::addWithDisabledTickedGivesADisabledDestination()
{
    cmdtest::Fixture f;
    quillon::test::CWizardTestUi ui;
    InstallDocumentSheets();
    std::filesystem::create_directories(f.data + "DstOff");
    ui.pickerAnswers = {f.data + "DstOff"};
    std::string lastCaption;
    quillon::test::InNextModal<CWizardSheet>([&](CWizardSheet& sheet) {
        quillon::test::WizardSteps steps{sheet, {}};
        // Next is pressed at most 8 times, so a wizard that never reaches "Where?" still ends.
        // lastCaption then shows where it stopped.
        for (int page = 0; page < 8 && steps.Page()->GetCaption() != "Where?"; ++page)
            steps.Next();
        lastCaption = steps.Page()->GetCaption().toStdString();
        steps.Click(1004);
        steps.Click(CPageDestination::IDC_DISABLED);
        steps.Finish();
        if (sheet.isVisible())
            sheet.reject();
    });
    f.doc.SelectNode(f.Node("SrcA"));
    // With SrcA selected, the wizard's destination is added under SrcA as "ToDstOff".
    f.doc.AddNode(nullptr);
    QCOMPARE(lastCaption, std::string("Where?"));
    CZemNode* added = f.Node("ToDstOff");
    QVERIFY(added);
    QCOMPARE(added->GetType(), int(CObjNode::kDestination));
    QVERIFY(added->IsDisabled());
    // Ticking the box disables only the new destination; DstA stays enabled.
    QVERIFY(!f.Node("DstA")->IsDisabled());

    // A run of the Source copies to its enabled destination only.
    f.doc.SelectNode(f.Node("SrcA"));
    ui.boxes.clear();
    ui.answers = {quillon::kIdYes};
    f.doc.RunItems();
    QVERIFY(std::filesystem::exists(f.data + "DstA/SrcA/a.txt"));
    // The run copied to DstA but left DstOff empty.
    QVERIFY(std::filesystem::is_empty(f.data + "DstOff"));
    ZemDocSeams() = CZemDocSeams();
}

QUILLON_GUI_TEST(WizardCommandsTest)
#include "WizardCommandsTest.moc"
