// The document's change codes in order, the items and note texts of a selection, the run's
// messages, the schedules on a real database, and code 1 over the selection.

#include "GuiTest.h"

#include "AppTestSupport.h"
#include "app/doc/AppCommands.h"
#include "app/doc/BrowseTargets.h"
#include "app/doc/ChangeCodes.h"
#include "app/doc/DocSeams.h"
#include "database/sqlite/SQLiteDatabase.h"
#include "model/app/FtpLoginInfo.h"
#include "model/bus/MsgBox.h"
#include "model/bus/MsgIds.h"
#include "model/bus/MsgSend.h"
#include "model/log/LogStatus.h"
#include "platform/system/Clock.h"
#include "support/RecordingUi.h"
#include "ui/commands/CommandIds.h"


using apptest::CRecordingPage;
using apptest::CRecordingView;
using apptest::HeardLog;

namespace {

// A destination below source: complete (a folder) or not (no location).
CZemNode* AddDestination(CZemNode* source, const std::string& name, bool complete)
{
    // A destination always gets the folder type; only a complete one gets a location, and that
    // location is what lets the selection turn it into an item.
    auto* destination = AttachChildNode(source, new CZemNode(name, CObjNode::kDestination));
    destination->GetPoint().SetType(CTansPoint::kFolder);
    if (complete)
        destination->GetPoint().SetUrl("/tmp/to-" + name);
    destination->CreateGuid();
    return destination;
}

CZemNode* AddSource(CZemNode* job, const std::string& name, int pointType = CTansPoint::kFolder)
{
    // Each source is a child of the job and gets the folder type unless told otherwise.
    auto* source = AttachChildNode(job, new CZemNode(name, CObjNode::kSource));
    source->GetPoint().SetType(pointType);
    source->GetPoint().SetUrl(pointType == CTansPoint::kFtpSite ? "ftp://127.0.0.1/in"
                                                                : "/tmp/from-" + name);
    source->GetTransform().SetType(1);
    source->CreateGuid();
    return source;
}

// A page under id 3 or 4 that records what it was given to browse.
class CBrowsePage : public CRecordingPage, public IFtpBrowseTarget, public IFolderBrowseTarget {
public:
    // Logged under the name "browse", so its heard codes can be told apart from those of the view
    // and the other pages.
    CBrowsePage(HeardLog& log) : CRecordingPage(log, "browse") {}
    // Each browse call only appends to seen, so a test can see which page was fed and with what.
    void BrowseFtpSite(const CFtpLoginInfo& login) override { seen.push_back("ftp " + login.GetHostAddress()); }
    void BrowseFolder(const std::string& location) override { seen.push_back("folder " + location); }
    std::vector<std::string> seen;
};

// The document with a recording view and a recording page in each set.
struct Fixture {
    // Members are built in their declared order, not the order of this list: log and doc come
    // before view, so the view is given a document and log that already exist.
    explicit Fixture(CSQLiteDatabase* database = nullptr) : doc(database), view(&doc, log)
    {
        // Page 9 goes on the right and page 5 on the left; codesInOrder relies on 5 being a left
        // page and 6 not being one.
        doc.GetRightPages().AddPage(9, new CRecordingPage(log, "right"), &host);
        doc.GetLeftPages().AddPage(5, new CRecordingPage(log, "left"), &host);
    }
    ~Fixture()
    {
        // Both the document's flag and each node's own modified word are cleared, since either one
        // makes the document count as modified.
        doc.SetModifiedFlag(false);
        if (doc.GetRoot())
            doc.GetRoot()->ClearModifiedTree();
    }
    // A solution with one task of two sources, each with a complete and an incomplete
    // destination, and a disabled complete destination on the second.
    void Build()
    {
        // The file does not exist, so the document makes its sample tree; the children are then
        // replaced with the fixed tree below.
        doc.OnOpenDocument(CAppSettings::GetProjectsFolder() + "Notify.dat");
        CZemNode* root = doc.GetRoot();
        root->DeleteChildren();
        project = AttachChildNode(root, new CZemNode("Proj", CObjNode::kProject));
        task = AttachChildNode(project, new CZemNode("Task", CObjNode::kJob));
        first = AddSource(task, "one");
        firstComplete = AddDestination(first, "a", true);
        AddDestination(first, "b", false);
        second = AddSource(task, "two");
        AddDestination(second, "c", true);
        AddDestination(second, "d", false);
        // The disabled destination is complete, so only its disabled state keeps it from giving an
        // item.
        disabled = AddDestination(second, "e", true);
        disabled->SetDisabled(true);
        // The codes from opening and building are dropped, so each test counts only its own calls.
        log.clear();
    }
    std::vector<int> Codes()
    {
        std::vector<int> codes;
        // A log that EachCodeInOrder rejects becomes {-1}, so every comparison with an expected
        // list fails visibly.
        if (!apptest::EachCodeInOrder(log, codes))
            codes.assign(1, -1);
        return codes;
    }

    HeardLog log;
    QWidget host;
    CZemDoc doc;
    CRecordingView view;
    CZemNode* project = nullptr;
    CZemNode* task = nullptr;
    CZemNode* first = nullptr;
    CZemNode* firstComplete = nullptr;
    CZemNode* second = nullptr;
    CZemNode* disabled = nullptr;
};

} // namespace

class ZemDocNotifyTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test slot, so each test starts on its own home.
    void init() { apptest::FreshHome(); }
    void codesInOrder();
    void itemsOfASelection();
    void noteTextsPerKind();
    void runMessages();
    void statusLinesCostTheSame();
    void schedulesOnARealDatabase();
    void removedSubtreeIsForgotten();
    void browseFeedsTheCurrentRightPage();
};

void ZemDocNotifyTest::codesInOrder()
{
    quillon::CRecordingUi ui;
    Fixture f;
    QVERIFY(f.doc.OnNewDocument());
    // The codes of OnNewDocument are dropped; only the project load is counted.
    f.log.clear();
    // The project: 4 from DeleteContents, then the load with 7 first and 6 last.
    CProject project;
    project.SetPath(CAppSettings::GetProjectsFolder() + "Codes.dat");
    f.doc.OpenProject(project);
    QCOMPARE(f.Codes(), (std::vector<int>{4, 7, 17, 6}));
    f.log.clear();
    // Opening the current project repeats the load sequence and adds 18 at the end.
    f.doc.OpenCurrentProject();
    QCOMPARE(f.Codes(), (std::vector<int>{4, 7, 17, 6, 18}));

    f.Build();
    f.doc.SelectNode(f.task);
    // Selecting sends 7, then 17, then 5, and the first code carries the selected node.
    QCOMPARE(f.Codes(), (std::vector<int>{7, 17, 5}));
    QCOMPARE(f.log[0].object, static_cast<CObj*>(f.task));
    f.log.clear();
    f.doc.RefreshSelection();
    // Refreshing skips the 7 that a new selection sends.
    QCOMPARE(f.Codes(), (std::vector<int>{17, 5}));
    f.log.clear();
    CZemItem* item = f.doc.GetItems().GetHead();
    f.doc.ShowItem(item);
    QCOMPARE(f.Codes(), (std::vector<int>{15, 5}));
    QCOMPARE(f.log[0].object, static_cast<CObj*>(item));
    // Showing an item also copies its description into the note text.
    QCOMPARE(f.doc.m_strT5, item->GetDescription());
    f.log.clear();
    f.doc.ApplyItem(item);
    QCOMPARE(f.Codes(), (std::vector<int>{8, 17}));
    // Applying an item reports 8 on the item's source (the first source), then 17.
    QCOMPARE(f.log[0].object, static_cast<CObj*>(f.first));
    f.log.clear();
    QVERIFY(f.doc.SwitchLeftPage(5));
    QCOMPARE(f.Codes(), (std::vector<int>{14}));
    f.log.clear();
    // 6 is not a registered left page, so the switch fails and nothing is heard.
    QVERIFY(!f.doc.SwitchLeftPage(6));
    QVERIFY(f.log.empty());
    f.doc.NotifyNodeChanged(f.second);
    QCOMPARE(f.Codes(), (std::vector<int>{8}));
    QCOMPARE(f.log[0].object, static_cast<CObj*>(f.second));
    f.log.clear();
    // A null node sends nothing.
    f.doc.NotifyNodeChanged(nullptr);
    QVERIFY(f.log.empty());
    f.doc.DeleteContents();
    QCOMPARE(f.Codes(), (std::vector<int>{4}));
    // DeleteContents sends 4, drops the root and leaves the document unmodified.
    QCOMPARE(f.doc.GetRoot(), nullptr);
    QVERIFY(!f.doc.IsModified());
}

void ZemDocNotifyTest::itemsOfASelection()
{
    quillon::CRecordingUi ui;
    Fixture f;
    f.Build();
    f.doc.SelectNode(f.task);
    // One complete destination per source; the incomplete and the disabled give none.
    QCOMPARE(f.doc.GetItems().GetCount(), size_t(2));
    QCOMPARE(f.task->GetState() & CObjNode::kStateMarked, int(CObjNode::kStateMarked));
    CZemItems expected;
    f.task->CollectItems(expected, CAppSettings::GetZipFolder());
    // The document's operations match what CollectItems gives for the same task with the zip
    // folder.
    QCOMPARE(f.doc.GetOperations().GetDescription(), expected.GetDescription());
    QCOMPARE(f.doc.GetOperations().GetCount(), expected.GetCount());
    QCOMPARE(f.doc.m_strT5, expected.GetDescription());
    f.doc.SelectNode(f.disabled);
    QCOMPARE(f.doc.GetItems().GetCount(), size_t(0));
    // Moving the selection away from the task clears the task's marked bit.
    QCOMPARE(f.task->GetState() & CObjNode::kStateMarked, 0);
    QCOMPARE(f.doc.GetSelectedName(), std::string("e"));
    QCOMPARE(f.doc.GetSelectedGuid(), f.disabled->GetGuid());
    // A null selection leaves no items and an empty selected name.
    f.doc.SelectNode(nullptr);
    QCOMPARE(f.doc.GetItems().GetCount(), size_t(0));
    QCOMPARE(f.doc.GetSelectedName(), std::string());
}

void ZemDocNotifyTest::noteTextsPerKind()
{
    quillon::CRecordingUi ui;
    Fixture f;
    f.Build();
    struct Case {
        CZemNode* node;
        std::string t2;
        std::string t4;
    };
    const Case cases[] = {
        {f.doc.GetRoot(), "Solution:", f.doc.GetRoot()->GetName()},
        {f.project, "Project:", "Proj"},
        {f.task, "Task:", "Task"},
        {f.first, "Source:", f.first->GetPointLocation()},
        {f.firstComplete, "Destination:", f.firstComplete->GetPointLocation()},
    };
    for (const Case& c : cases) {
        f.doc.SelectNode(c.node);
        // T1 and T3 are fixed labels for every kind; T2 names the kind, and T4 holds the name or,
        // for sources and destinations, the point location.
        QCOMPARE(f.doc.m_strT1, std::string("Folder:"));
        QCOMPARE(f.doc.m_strT2, c.t2);
        QCOMPARE(f.doc.m_strT3, std::string("Content:"));
        QCOMPARE(f.doc.m_strT4, c.t4);
    }
    // A non-empty location keeps the source and destination cases from passing on two empty
    // strings.
    QVERIFY(!f.first->GetPointLocation().empty());
}

void ZemDocNotifyTest::runMessages()
{
    quillon::CRecordingUi ui;
    Fixture f;
    QVERIFY(f.doc.OnNewDocument());
    // The seams are set to do nothing, so enabling these commands opens no dialog.
    ZemDocSeams().logFile = [](CZemDoc&) {};
    ZemDocSeams().wizard = [](CZemDoc&) {};
    ZemDocSeams().solutionManager = [](CZemDoc&, CProject&) { return 2; };
    ZemDocSeams().networkBrowse = [](CZemDoc&) {};
    f.doc.OnOpenDocument(CAppSettings::GetProjectsFolder() + "Run.dat");
    const int commands[] = {ID_SOLUTION_MANAGER, quillon::ID_FILE_OPEN, quillon::ID_FILE_SAVE,
        ID_LOG_FILE, ID_WIZARD, ID_HELP_PAGE, ID_NETWORK_BROWSE};
    auto enabled = [&](int id) {
        quillon::CCommandState state(id);
        f.doc.RunCommandUpdate(id, state);
        return state.IsEnabled();
    };
    for (int id : commands)
        QVERIFY(enabled(id));
    { CMsgSend start(MSG_RUN_START, 0); }
    QVERIFY(f.doc.IsBusy());
    for (int id : commands)
        QCOMPARE(enabled(id), id == ID_NETWORK_BROWSE);
    { CMsgSend end(MSG_RUN_END, 0); }
    QVERIFY(!f.doc.IsBusy());
    ZemDocSeams() = CZemDocSeams();
    // Once the seams are reset, the log file command is disabled, so its enabled state follows the
    // logFile seam.
    QVERIFY(!enabled(ID_LOG_FILE));

    // A status line without a selection still reaches the run text.
    f.doc.SetRunText("before\r\n");
    f.log.clear();
    const int pumps = ui.pumps;
    CLogStatus status;
    status.Report(CLogStatus::kOk, "Sys", "copied", "file.txt", 0);
    // The line is appended with CRLF after the existing text, and the append start is the length
    // of that text: "before\r\n" gives 8.
    QCOMPARE(f.doc.m_strT5, "before\r\n" + status.GetLine() + "\r\n");
    QCOMPARE(f.doc.GetRunTextAppendStart(), std::string("before\r\n").size());
    QCOMPARE(f.Codes(), (std::vector<int>{5}));
    // Appending a line also pumps the UI.
    QVERIFY(ui.pumps > pumps);
    // Message 13 without a record: nothing.
    f.log.clear();
    { CMsgSend bare(MSG_STATUS, 0); }
    QVERIFY(f.log.empty());
    f.doc.OnCloseDocument();
}

void ZemDocNotifyTest::statusLinesCostTheSame()
{
    quillon::CRecordingUi ui;
    // A bare document with no database and no view still collects the status lines.
    CZemDoc doc(nullptr);
    QVERIFY(doc.OnNewDocument());
    CLogStatus status;
    status.Set(CLogStatus::kOk, "Sys", "copied a file with a long enough name to matter", 0);
    // The line is formatted once, before the loop, so GetLine gives the text that each message
    // appends.
    status.FormatLine();
    // Appending, the text moves only when it outgrows its room, a few dozen times for 20,000
    // lines; building a new text per line would move it at every line.
    int moves = 0;
    // Comparing the buffer's address after each line counts how often the text was reallocated.
    const char* at = doc.m_strT5.data();
    for (int i = 0; i < 20000; ++i) {
        CMsgSend line(status);
        if (doc.m_strT5.data() != at) {
            ++moves;
            at = doc.m_strT5.data();
        }
    }
    QVERIFY2(moves < 100, qPrintable(QString("the text moved %1 times").arg(moves)));
    // Each line adds its length plus two bytes for CRLF: a 60-character line gives 20000 × 62 =
    // 1,240,000.
    QCOMPARE(doc.m_strT5.size(), 20000 * (status.GetLine().size() + 2));
    doc.OnCloseDocument();
}

void ZemDocNotifyTest::schedulesOnARealDatabase()
{
    quillon::CRecordingUi ui;
    CSQLiteDatabase database;
    QVERIFY(database.Open(CAppSettings::GetDatabaseFile()));
    // The document uses the database opened here, so closing it below also closes the document's
    // view of it.
    Fixture f(&database);
    QVERIFY(f.doc.OnNewDocument());
    f.Build();
    const std::string guid = f.first->GetGuid();
    QCOMPARE(f.doc.FindSchedule(guid), nullptr);
    CDBScheduleObj row;
    row.m_strName = "Nightly";
    row.m_nRepeat = CDBScheduleObj::RepeatDaily;
    row.m_nEnabled = 1;
    row.m_tStartDateTime = quillon::MakeLocalTime(2030, 1, 2, 3, 4, 0);
    const std::string jobFile = CAppSettings::GetDatabaseFolder() + "job.dat";
    // The returned row is the stored one, not the row passed in.
    const CDBScheduleObj* saved = f.doc.SaveSchedule(jobFile, guid, row);
    QVERIFY(saved);
    QCOMPARE(saved->m_strName, std::string("Nightly"));
    QVERIFY(f.doc.FindSchedule(guid));
    CDBScheduleObj copy;
    QVERIFY(f.doc.LoadScheduleInto(guid, copy));
    QCOMPARE(copy.m_strName, std::string("Nightly"));
    QVERIFY(!f.doc.LoadScheduleInto("no-such-guid", copy));
    // Dropping for the task removes the schedule of the first source, which lies below the task.
    f.doc.DropSchedules(f.task);
    QCOMPARE(f.doc.FindSchedule(guid), nullptr);

    // The database closed: lookups find nothing, writes do nothing.
    QVERIFY(f.doc.SaveSchedule(jobFile, guid, row));
    database.Close();
    QVERIFY(!f.doc.IsDatabaseOpen());
    QCOMPARE(f.doc.FindSchedule(guid), nullptr);
    QVERIFY(!f.doc.LoadScheduleInto(guid, copy));
    // With the database closed, a save returns null.
    QCOMPARE(f.doc.SaveSchedule(jobFile, f.second->GetGuid(), row), nullptr);
    f.doc.DropSchedules(f.task);
}

void ZemDocNotifyTest::removedSubtreeIsForgotten()
{
    quillon::CRecordingUi ui;
    {
        // The selected node inside the subtree that goes.
        Fixture f;
        f.Build();
        f.doc.SelectNode(f.firstComplete);
        // The removal is announced before the nodes are freed, so the document drops its pointers
        // while they are still valid.
        f.doc.NotifyAll(f.first, kChangeNodeRemoved);
        QCOMPARE(f.doc.GetSelectedNode(), nullptr);
        QCOMPARE(f.doc.GetItems().GetCount(), size_t(0));
        delete f.task->DetachChild(f.first);
        // Selecting again clears no bit of the freed node (the sanitizer build would see it).
        f.doc.SelectNode(f.second);
        QCOMPARE(f.doc.GetSelectedNode(), f.second);
    }
    {
        // The current item belongs to a destination below the deleted source.
        Fixture f;
        f.Build();
        f.doc.SelectNode(f.task);
        CZemItem* item = f.doc.GetItems().GetHead();
        f.doc.ShowItem(item);
        QCOMPARE(f.doc.GetCurrentItem(), item);
        f.doc.NotifyAll(f.first, kChangeNodeRemoved);
        // Only the current item is cleared; the task stays selected because it lies outside the
        // removed subtree.
        QCOMPARE(f.doc.GetCurrentItem(), nullptr);
        QCOMPARE(f.doc.GetSelectedNode(), f.task);
        delete f.task->DetachChild(f.first);
        f.doc.RefreshSelection();
        // After the refresh only the second source remains, and of its destinations only c gives
        // an item.
        QCOMPARE(f.doc.GetItems().GetCount(), size_t(1));
    }
}

void ZemDocNotifyTest::browseFeedsTheCurrentRightPage()
{
    quillon::CRecordingUi ui;
    Fixture f;
    f.Build();
    auto* ftpPage = new CBrowsePage(f.log);
    auto* folderPage = new CBrowsePage(f.log);
    f.doc.GetRightPages().AddPage(3, ftpPage, &f.host);
    f.doc.GetRightPages().AddPage(4, folderPage, &f.host);
    // The FTP source is added after Build, as the task's third source.
    CZemNode* ftp = AddSource(f.task, "site", CTansPoint::kFtpSite);

    f.doc.SelectNode(ftp);
    QVERIFY(f.doc.GetRightPages().ShowPage(4));
    f.doc.BrowseSelectedPoint();
    // The folder page is current, so an FTP source feeds nothing to it.
    QVERIFY(folderPage->seen.empty());
    QVERIFY(f.doc.GetRightPages().ShowPage(3));
    f.doc.BrowseSelectedPoint();
    // The FTP page receives the login, whose host comes from the source's address.
    QCOMPARE(ftpPage->seen, (std::vector<std::string>{"ftp 127.0.0.1"}));

    f.doc.SelectNode(f.first);
    f.doc.BrowseSelectedPoint();
    // A folder source with the FTP page current adds nothing to the FTP page.
    QCOMPARE(ftpPage->seen.size(), size_t(1));
    QVERIFY(f.doc.GetRightPages().ShowPage(4));
    f.doc.BrowseSelectedPoint();
    // The folder page receives the source's point location.
    QCOMPARE(folderPage->seen, (std::vector<std::string>{"folder " + f.first->GetPointLocation()}));
    // A task is never browsed.
    f.doc.SelectNode(f.task);
    f.doc.BrowseSelectedPoint();
    QCOMPARE(folderPage->seen.size(), size_t(1));
}

QUILLON_GUI_TEST(ZemDocNotifyTest)
#include "ZemDocNotifyTest.moc"
