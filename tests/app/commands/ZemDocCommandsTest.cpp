// The document's editing and schedule commands on a real database file and real job files: Add to
// Schedule in its states, the schedule stored from the properties, store failures, deleting and
// duplicating, Add with a solution file that cannot be written, and the commands' enabling.

#include "GuiTest.h"

#include "CommandsTestSupport.h"
#include "app/doc/AppCommands.h"
#include "app/tree/FrmLeftView.h"
#include "app/tree/LeftTreeCtrl.h"
#include "engine/db/VrexEngine.h"
#include "model/bus/MsgIds.h"
#include "model/bus/MsgSend.h"
#include "platform/system/Clock.h"
#include "support/DatabaseFixture.h"
#include "ui/commands/CommandIds.h"

#include <QTreeWidgetItemIterator>

#include <csignal>
#include <sys/resource.h>

using cmdtest::Fixture;
using cmdtest::ScriptedSheets;

namespace {

std::unique_ptr<CZemNode> LoadJobFile(const std::string& path)
{
    CZemNode holder;
    return std::unique_ptr<CZemNode>(dynamic_cast<CZemNode*>(holder.LoadTreeFromFile(path)));
}

int EnableSchedule(CDBScheduleObj& row)
{
    row.m_nEnabled = 1;
    row.m_nRepeat = CDBScheduleObj::RepeatDaily;
    return 1;
}

int DisableSchedule(CDBScheduleObj& row)
{
    row.m_nEnabled = 0;
    return 1;
}

std::vector<std::string> Rows(const std::string& sql)
{
    return RawConnection(CAppSettings::GetDatabaseFile()).Query(sql);
}

// The rows not marked deleted (a deleted schedule keeps its row with that status).
std::string ScheduleCount()
{
    return RawConnection(CAppSettings::GetDatabaseFile())
        .Scalar("SELECT COUNT(*) FROM Schedule WHERE Status <> " +
            std::to_string(CDBScheduleObj::StatusDeleted));
}

const char* const kDuplicate = "Attention!\nThis item already scheduled.Your previously scheduled "
                               "task will be replaced\nDo you want to make changes?";
const char* const kDeleteConfirmation =
    "Attention!\nThis scheduled item will be deleted from the schedule list.\nDo you want to "
    "continue?";

// The file size limit lowered for a scope, with SIGXFSZ ignored, so a write fails with EFBIG.
struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    rlimit saved {};
    void (*previous)(int) = nullptr;
};

} // namespace

class ZemDocCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void addToScheduleStates();
    void propertiesStoreTheSchedule();
    void aOnceScheduleMovedAfterRunJobNowRunsAtItsNewTime();
    void storeFailures();
    void deletingDropsSchedules();
    void deleteAnswersAndTheRoot();
    void deletingWithTheTreePage();
    void deletePromptsShowNamesEscaped();
    void duplicate();
    void addNodeSavesAndKeepsAFailedSaveModified();
    void enablingBySelection();
};

void ZemDocCommandsTest::addToScheduleStates()
{
    Fixture f;
    ScriptedSheets sheets;
    CZemNode* source = f.Node("SrcA");
    const std::string guid = source->GetGuid();
    sheets.schedule = EnableSchedule;

    // First time: one job file ("TASK" of kind 3 holding the Source subtree, private) and one row.
    QVERIFY(f.doc.ScheduleNode(source, nullptr));
    QVERIFY(f.ui.boxes.empty());
    QCOMPARE(sheets.rows.at(0).m_strName, std::string("SrcA"));
    QCOMPARE(sheets.rows.at(0).m_strDescription, std::string("Sol.Sol.Proj.Task.SrcA"));
    const std::vector<std::string> files = Fixture::JobFiles();
    QCOMPARE(files.size(), size_t(1));
    QCOMPARE(cmdtest::FileMode(files[0]), 0600);
    {
        const std::unique_ptr<CZemNode> task = LoadJobFile(files[0]);
        QVERIFY(task);
        QCOMPARE(task->GetName(), std::string("TASK"));
        QCOMPARE(task->GetType(), int(CObjNode::kJob));
        QCOMPARE(task->GetChildren().GetCount(), size_t(1));
        CObjNode* copied = task->GetChildren().GetHead();
        QCOMPARE(copied->GetGuid(), guid);
        QVERIFY(copied->FindByName("DstA"));
    }
    QCOMPARE(Rows("SELECT TargetFile, TargetGUID FROM Schedule"),
        (std::vector<std::string>{files[0], guid}));
    QCOMPARE(f.Codes().back(), int(kChangeSchedules));

    // Again, with a Destination added in between: Yes keeps the job file, which shows it now.
    cmdtest::FolderNode(source, "DstNew", CObjNode::kDestination, f.data + "DstNew/");
    f.ui.answers = {quillon::kIdYes};
    QVERIFY(f.doc.ScheduleNode(source, nullptr));
    QCOMPARE(f.ui.boxes.size(), size_t(1));
    QCOMPARE(f.ui.boxes[0].text, std::string(kDuplicate));
    QCOMPARE(f.ui.boxes[0].caption, std::string("Duplicate Schedule"));
    // The sheet opened on the stored row.
    QCOMPARE(sheets.rows.at(1).m_strTargetFile, files[0]);
    QCOMPARE(Fixture::JobFiles(), files);
    QVERIFY(LoadJobFile(files[0])->FindByName("DstNew"));
    QCOMPARE(Rows("SELECT TargetFile FROM Schedule"), (std::vector<std::string>{files[0]}));

    // No at the question: nothing changes.
    f.ui.boxes.clear();
    f.ui.answers = {quillon::kIdNo};
    sheets.schedule = [](CDBScheduleObj& row) {
        row.m_strName = "Renamed";
        return 1;
    };
    QVERIFY(!f.doc.ScheduleNode(source, nullptr));
    QCOMPARE(Rows("SELECT Name FROM Schedule"), (std::vector<std::string>{"SrcA"}));

    // Yes, but the job file cannot be rewritten: the row and the file stay as they were.
    const std::string jobText = ReadTextFile(files[0]);
    f.ui.boxes.clear();
    f.ui.answers = {quillon::kIdYes};
    {
        FileSizeLimit limit(64);
        QVERIFY(!f.doc.ScheduleNode(source, nullptr));
    }
    QCOMPARE(f.ui.boxes.back().kind, std::string("error"));
    QCOMPARE(Rows("SELECT Name FROM Schedule"), (std::vector<std::string>{"SrcA"}));
    QCOMPARE(ReadTextFile(files[0]), jobText);

    // A cancelled sheet asks nothing.
    f.ui.boxes.clear();
    sheets.schedule = [](CDBScheduleObj&) { return 2; };
    QVERIFY(!f.doc.ScheduleNode(source, nullptr));
    QVERIFY(f.ui.boxes.empty());

    // Enable cleared and Yes: the row and its job file go.
    sheets.schedule = DisableSchedule;
    f.ui.answers = {quillon::kIdYes};
    QVERIFY(f.doc.ScheduleNode(source, nullptr));
    QCOMPARE(f.ui.boxes.at(0).caption, std::string("Delete Confirmation"));
    QCOMPARE(f.ui.boxes.at(0).text, std::string(kDeleteConfirmation));
    QVERIFY2(ScheduleCount() == "0", ScheduleCount().c_str());
    QVERIFY(Fixture::JobFiles().empty());

    // Never scheduled and not enabled: nothing asked, nothing stored, code 9 all the same.
    f.ui.boxes.clear();
    f.log.clear();
    QVERIFY(f.doc.ScheduleNode(f.Node("SrcB"), nullptr));
    QVERIFY(f.ui.boxes.empty());
    QCOMPARE(f.Codes(), (std::vector<int>{kChangeSchedules}));
    QVERIFY2(ScheduleCount() == "0", ScheduleCount().c_str());
    QVERIFY(!f.doc.ScheduleNode(nullptr, nullptr));
}

void ZemDocCommandsTest::propertiesStoreTheSchedule()
{
    Fixture f;
    ScriptedSheets sheets;
    sheets.schedule = EnableSchedule;
    QVERIFY(f.doc.ScheduleNode(f.Node("SrcA"), nullptr));
    const std::vector<std::string> files = Fixture::JobFiles();

    // A Task's properties carry no schedule page: the Task's cleared row reaches its first
    // Source, which is scheduled, so "Delete Confirmation" is asked; No keeps the schedule and
    // the Task's edit is applied all the same.
    sheets.wizard = [](CZemItem& item, CDBScheduleObj&) {
        item.SetJobName(item.GetJobName() + "2");
        return 12325;
    };
    for (const int answer : {quillon::kIdNo, quillon::kIdYes}) {
        f.ui.boxes.clear();
        f.ui.answers = {answer};
        f.doc.EditNodeProperties(f.Node(answer == quillon::kIdNo ? "Task" : "Task2"), nullptr);
        QCOMPARE(sheets.modes.back(), 1);
        QCOMPARE(sheets.pageIndexes.back(), &CZemDoc::NodePageIndex());
        QCOMPARE(f.ui.boxes.size(), size_t(1));
        QCOMPARE(f.ui.boxes[0].caption, std::string("Delete Confirmation"));
        QCOMPARE(Fixture::JobFiles().size(), size_t(answer == quillon::kIdNo ? 1 : 0));
    }
    QVERIFY(f.Node("Task22"));
    QVERIFY(f.doc.IsModified());

    // A Destination's properties store nothing: no Source lies at or below it.
    f.ui.boxes.clear();
    sheets.wizard = [](CZemItem&, CDBScheduleObj& row) { return EnableSchedule(row); };
    f.doc.EditNodeProperties(f.Node("DstB"), nullptr);
    QVERIFY(f.ui.boxes.empty());
    QVERIFY(Fixture::JobFiles().empty());
    QVERIFY2(ScheduleCount() == "0", ScheduleCount().c_str());
}

// Scheduled Once at 12:30 and run three times by Korvath's "Run Job Now", then moved to 13:00 with
// the schedule command and Yes at "This item already scheduled": Korvath's engine plans it at
// 13:00 and runs it then, once. The launches that ran stay with their rows.
void ZemDocCommandsTest::aOnceScheduleMovedAfterRunJobNowRunsAtItsNewTime()
{
    struct PinnedClock {
        explicit PinnedClock(time_t start) : now(start) { quillon::SetClockForTesting([this] { return now; }); }
        ~PinnedClock() { quillon::SetClockForTesting({}); }
        time_t now;
    } clock(quillon::MakeLocalTime(2025, 7, 9, 12, 0, 0));
    Fixture f;
    ScriptedSheets sheets;
    time_t start = quillon::MakeLocalTime(2025, 7, 9, 12, 30, 0);
    sheets.schedule = [&start](CDBScheduleObj& row) {
        row.m_nEnabled = 1;
        row.m_nRepeat = CDBScheduleObj::RepeatOnce;
        row.m_tStartDateTime = start;
        return 1;
    };
    CZemNode* source = f.Node("SrcA");
    QVERIFY(f.doc.ScheduleNode(source, nullptr));

    // Korvath: its own engine and connection.
    CSQLiteDatabase korvathDb;
    QVERIFY(korvathDb.Open(CAppSettings::GetDatabaseFile()));
    CVrexEngine korvath(&korvathDb);
    QVERIFY(korvath.PlanAllSchedules());
    QVERIFY(korvath.LoadSchedules());
    CDBScheduleObj schedule;
    QVERIFY(korvath.GetScheduleByGuid(source->GetGuid(), schedule));
    for (int i = 0; i < 3; ++i) {
        clock.now += 60;
        QVERIFY2(korvath.RunNow(&schedule), korvath.GetError().c_str());
    }
    const std::string id = std::to_string(schedule.m_nID);
    const std::string launches = "SELECT Status || ' ' || StatusDescription FROM LaunchOrder WHERE ID_Schedule = " + id +
                                 " ORDER BY ID";
    QCOMPARE(Rows(launches), (std::vector<std::string>{"1 Pending", "3 Processed", "3 Processed", "3 Processed"}));
    const std::string logRows = "SELECT COUNT(*) FROM LogStatus WHERE ID_TransOrder IN (SELECT ID FROM TransOrder "
                                "WHERE ID_Schedule = " + id + ")";
    const std::string logRowsBefore = Rows(logRows).at(0);

    // Moved in Parvelle.
    start = quillon::MakeLocalTime(2025, 7, 9, 13, 0, 0);
    f.ui.answers = {quillon::kIdYes};
    QVERIFY(f.doc.ScheduleNode(source, nullptr));
    QCOMPARE(f.ui.boxes.back().text, std::string(kDuplicate));
    std::filesystem::remove_all(f.data + "DstA/SrcA");

    // Korvath's checks: planned at 13:00, run then and only then.
    clock.now = quillon::MakeLocalTime(2025, 7, 9, 12, 59, 0);
    QVERIFY(korvath.PlanAllSchedules());
    QVERIFY(korvath.RunAllDue());
    QCOMPARE(Rows(launches), (std::vector<std::string>{"3 Processed", "3 Processed", "3 Processed", "5 Replaced", "1 Pending"}));
    QVERIFY(!std::filesystem::exists(f.data + "DstA/SrcA"));
    clock.now = quillon::MakeLocalTime(2025, 7, 9, 13, 0, 0);
    QVERIFY(korvath.PlanAllSchedules());
    QVERIFY(korvath.RunAllDue());
    QCOMPARE(ReadTextFile(f.data + "DstA/SrcA/a.txt"), std::string("alpha\n"));
    clock.now = quillon::MakeLocalTime(2025, 7, 9, 18, 0, 0);
    QVERIFY(korvath.PlanAllSchedules());
    QVERIFY(korvath.RunAllDue());
    QCOMPARE(Rows(launches), (std::vector<std::string>{"3 Processed", "3 Processed", "3 Processed", "5 Replaced", "3 Processed"}));
    QCOMPARE(Rows("SELECT Note FROM LaunchOrder WHERE ID_Schedule = " + id + " ORDER BY ID").at(0),
        std::string("Manual starting"));
    QVERIFY(std::stoi(Rows(logRows).at(0)) > std::stoi(logRowsBefore));
}

void ZemDocCommandsTest::storeFailures()
{
    enum Failure { kTrigger, kFileTooLarge, kNoDatabase };
    struct Case {
        const char* name;
        Failure failure;
        const char* boxText; // part of the error box's text
    };
    const Case cases[] = {
        {"insert refused", kTrigger, "inserts refused for the test"},
        {"job file cannot be written", kFileTooLarge, "An error occurred while writing"},
        {"no database", kNoDatabase, "database is not open"},
    };
    for (const Case& c : cases) {
        Fixture f(c.failure != kNoDatabase);
        ScriptedSheets sheets;
        sheets.schedule = EnableSchedule;
        if (c.failure == kTrigger)
            QCOMPARE(RawConnection(CAppSettings::GetDatabaseFile())
                         .Exec("CREATE TRIGGER refuse BEFORE INSERT ON Schedule BEGIN SELECT "
                               "RAISE(ABORT, 'inserts refused for the test'); END"),
                std::string());
        bool stored = true;
        {
            std::optional<FileSizeLimit> limit;
            if (c.failure == kFileTooLarge)
                limit.emplace(64);
            stored = f.doc.ScheduleNode(f.Node("SrcA"), nullptr);
        }
        QVERIFY2(!stored, c.name);
        QVERIFY2(Fixture::JobFiles().empty(), c.name);
        QCOMPARE(f.ui.boxes.size(), size_t(1));
        QCOMPARE(f.ui.boxes[0].kind, std::string("error"));
        QVERIFY2(f.ui.boxes[0].text.find(c.boxText) != std::string::npos, f.ui.boxes[0].text.c_str());
        if (c.failure != kNoDatabase)
            QVERIFY2(ScheduleCount() == "0", ScheduleCount().c_str());
        if (c.failure == kTrigger)
            QCOMPARE(f.ui.boxes[0].caption, std::string("Error"));
    }
}

void ZemDocCommandsTest::deletingDropsSchedules()
{
    Fixture f;
    ScriptedSheets sheets;
    sheets.schedule = EnableSchedule;
    for (const char* name : {"SrcA", "SrcB"})
        QVERIFY(f.doc.ScheduleNode(f.Node(name), nullptr));
    QCOMPARE(Fixture::JobFiles().size(), size_t(2));

    // Delete in the Transactions list, with the tree's selection on the Destination: its whole
    // Source goes with its schedule, and the selection is forgotten.
    f.doc.SelectNode(f.Node("DstA"));
    CZemItem* item = f.doc.GetItems().GetHead();
    QCOMPARE(item->GetToPoint().GetName(), std::string("DstA"));
    f.ui.boxes.clear();
    f.ui.answers = {quillon::kIdYes};
    QVERIFY(f.doc.DeleteItem(item));
    QCOMPARE(f.ui.boxes.at(0).text, std::string("Are you sure you want to delete 'SrcA/DstA' ?"));
    QCOMPARE(f.ui.boxes.at(0).caption, std::string("Delete"));
    QVERIFY(!f.Node("SrcA") && !f.Node("DstA"));
    QCOMPARE(f.doc.GetSelectedNode(), nullptr);
    QCOMPARE(Fixture::JobFiles().size(), size_t(1));
    QVERIFY2(ScheduleCount() == "1", ScheduleCount().c_str());
    QVERIFY(f.doc.IsModified());

    // DeleteNode on the Task: the schedule of the Source below goes too.
    f.ui.answers = {quillon::kIdYes};
    QVERIFY(f.doc.DeleteNode(f.Node("Task")));
    QVERIFY(!f.Node("Task") && !f.Node("SrcB"));
    QVERIFY(Fixture::JobFiles().empty());
    QVERIFY2(ScheduleCount() == "0", ScheduleCount().c_str());
}

void ZemDocCommandsTest::deleteAnswersAndTheRoot()
{
    Fixture f;
    // Only Yes deletes.
    for (const int answer : {quillon::kIdNo, quillon::kIdCancel}) {
        f.ui.answers = {answer};
        QVERIFY(!f.doc.DeleteNode(f.Node("SrcB")));
        QVERIFY(f.Node("SrcB"));
    }
    QCOMPARE(f.ui.boxes.at(0).text, std::string("Are you sure you want to delete 'SrcB' ?"));
    // The selected node itself: its parent keeps the tree, the selection is forgotten.
    f.doc.SelectNode(f.Node("SrcB"));
    f.log.clear();
    f.ui.answers = {quillon::kIdYes};
    QVERIFY(f.doc.DeleteNode(f.Node("SrcB")));
    QCOMPARE(f.Codes(), (std::vector<int>{kChangeNodeRemoved}));
    QCOMPARE(f.doc.GetSelectedNode(), nullptr);
    QVERIFY(f.Node("Task") && !f.Node("DstB"));
    // Code 1 without a node changes nothing.
    f.doc.NotifyAll(nullptr, kChangeNodeRemoved);
    QVERIFY(f.Node("SrcA"));
    // The root: the document is left without a tree.
    f.doc.SelectNode(f.Node("DstA"));
    f.ui.answers = {quillon::kIdYes};
    QVERIFY(f.doc.DeleteNode(f.doc.GetRoot()));
    QCOMPARE(f.doc.GetRoot(), nullptr);
    QCOMPARE(f.doc.GetSelectedNode(), nullptr);
    QVERIFY(f.doc.GetItems().IsEmpty());
    QVERIFY(f.doc.IsModified());
}

void ZemDocCommandsTest::deletingWithTheTreePage()
{
    // The solution tree page destroys what code 1 names; the document frees nothing twice.
    Fixture f;
    QWidget host;
    host.resize(300, 400);
    auto* page = new CFrmLeftView(&f.doc, &host);
    f.doc.GetLeftPages().AddPage(5, page, &host);
    f.doc.GetLeftPages().ShowPage(5);
    host.show();
    f.doc.NotifyAll(nullptr, kChangeSolutionLoaded);
    auto items = [&] {
        int count = 0;
        for (QTreeWidgetItemIterator it(page->GetTree()); *it; ++it)
            ++count;
        return count;
    };
    QCOMPARE(items(), 7);
    f.doc.SelectNode(f.Node("DstA"));
    f.ui.answers = {quillon::kIdYes, quillon::kIdYes, quillon::kIdYes};
    QVERIFY(f.doc.DeleteItem(f.doc.GetItems().GetHead()));
    QVERIFY(!f.Node("SrcA"));
    QCOMPARE(f.doc.GetSelectedNode(), f.Node("Task"));
    QCOMPARE(items(), 5);
    QVERIFY(f.doc.DeleteNode(f.Node("Task")));
    QCOMPARE(f.doc.GetSelectedNode(), f.Node("Proj"));
    QCOMPARE(items(), 2);
    QVERIFY(f.doc.DeleteNode(f.doc.GetRoot()));
    QCOMPARE(f.doc.GetRoot(), nullptr);
    QCOMPARE(items(), 0);
}

void ZemDocCommandsTest::deletePromptsShowNamesEscaped()
{
    // Sources and destinations named after folders whose names hold a line break, a terminal's
    // escape and a tab: the delete prompts show them as the log writes them, on the prompt's one
    // line, and Yes still deletes that very node.
    Fixture f;
    const std::pair<const char*, std::string> renamed[] = {
        {"SrcA", "line\nbreak.txt"}, {"DstA", "esc\x1b[31mred.txt"}, {"SrcB", "tab\there"}};
    for (const auto& [old, name] : renamed) {
        CZemNode* node = f.Node(old);
        node->SetName(name);
        node->GetPoint().SetName(name);
    }
    f.doc.SelectNode(f.Node("esc\x1b[31mred.txt"));
    f.ui.answers = {quillon::kIdNo};
    QVERIFY(!f.doc.DeleteItem(f.doc.GetItems().GetHead()));
    f.ui.answers = {quillon::kIdYes};
    QVERIFY(f.doc.DeleteNode(f.Node("tab\there")));
    QCOMPARE(f.ui.boxes.size(), size_t(2));
    QCOMPARE(f.ui.boxes[0].text,
        std::string("Are you sure you want to delete 'line\\nbreak.txt/esc\\x1b[31mred.txt' ?"));
    QCOMPARE(f.ui.boxes[1].text, std::string("Are you sure you want to delete 'tab\\there' ?"));
    for (const auto& box : f.ui.boxes)
        QCOMPARE(box.caption, std::string("Delete"));
    QVERIFY(f.Node("line\nbreak.txt") && f.Node("esc\x1b[31mred.txt"));
    QVERIFY(!f.Node("tab\there"));
}

void ZemDocCommandsTest::duplicate()
{
    Fixture f;
    CZemNode* source = f.Node("SrcA");
    CObjNode* parent = source->GetParent();
    std::vector<std::string> before;
    source->ForEach([&](CObjNode* node, void*) { before.push_back(node->GetGuid()); }, nullptr);
    f.doc.SelectNode(source);
    f.log.clear();
    QVERIFY(f.doc.DuplicateNode(source));
    auto* copy = dynamic_cast<CZemNode*>(f.doc.GetRoot()->FindByName("SrcA(Copy)"));
    QVERIFY(copy);
    QCOMPARE(copy->GetParent(), parent);
    QCOMPARE(parent->GetChildren().GetCount(), size_t(3));
    QVERIFY(copy->FindByName("DstA"));
    copy->ForEach([&](CObjNode* node, void*) {
        QVERIFY(!node->GetGuid().empty());
        QVERIFY(std::find(before.begin(), before.end(), node->GetGuid()) == before.end());
        // The copy is not a second selection.
        QVERIFY(!(node->GetState() & CObjNode::kStateMarked));
    }, nullptr);
    QVERIFY(source->GetState() & CObjNode::kStateMarked);
    QCOMPARE(f.Codes(), (std::vector<int>{kChangeNode}));
    QVERIFY(f.doc.IsModified());
    // The root has no parent: nothing.
    f.log.clear();
    QVERIFY(!f.doc.DuplicateNode(f.doc.GetRoot()));
    QVERIFY(!f.doc.DuplicateNode(nullptr));
    QVERIFY(f.log.empty());
}

void ZemDocCommandsTest::addNodeSavesAndKeepsAFailedSaveModified()
{
    for (const bool writable : {true, false}) {
        Fixture f;
        ScriptedSheets sheets;
        sheets.wizard = [](CZemItem& item, CDBScheduleObj& row) {
            item.GetFromPoint().SetName("SrcNew");
            item.GetFromPoint().SetType(CTansPoint::kFolder);
            item.GetFromPoint().SetUrl("/tmp/new/");
            item.GetToPoint().SetName("DstNew");
            return EnableSchedule(row);
        };
        if (!writable) {
            const std::string blocker = CAppSettings::GetProjectsFolder() + "blocker";
            WriteTextFile(blocker, "x");
            f.doc.SetPathName(blocker + "/Sol.dat");
        }
        f.doc.SelectNode(f.Node("Task"));
        // An earlier edit of the tree, not yet saved.
        f.Node("Proj")->SetModified(1);
        f.doc.AddNode(nullptr);
        QCOMPARE(sheets.modes, (std::vector<int>{0}));
        QCOMPARE(sheets.pageStarts, (std::vector<int>{0}));
        CZemNode* added = f.Node("SrcNew");
        QVERIFY(added);
        QVERIFY(added->FindByName("DstNew"));
        // The new Source is scheduled with the sheet's row.
        QVERIFY(f.doc.FindSchedule(added->GetGuid()));
        QCOMPARE(Fixture::JobFiles().size(), size_t(1));
        QVERIFY(f.doc.IsModified());
        if (writable) {
            QVERIFY(ReadTextFile(f.path).find("SrcNew") != std::string::npos);
            QVERIFY(f.ui.boxes.empty());
            QCOMPARE(f.Node("Proj")->GetModified(), 0u);
        } else {
            // The edit stays marked, so it is asked about at exit.
            QCOMPARE(f.ui.boxes.at(0).kind, std::string("error"));
            QCOMPARE(f.Node("Proj")->GetModified(), 1u);
        }
    }
}

void ZemDocCommandsTest::enablingBySelection()
{
    Fixture f;
    ScriptedSheets sheets;
    const int ids[] = {ID_ADD_NODE, quillon::ID_EDIT_CLEAR, ID_PROPERTIES, ID_DUPLICATE, ID_RUN,
        ID_ADD_TO_SCHEDULE};
    struct Case {
        const char* selected; // null: none, "" the root
        std::vector<bool> enabled;
    };
    const Case cases[] = {
        {nullptr, {false, false, false, false, false, false}},
        {"", {true, false, true, false, true, false}},
        {"Proj", {true, true, true, true, true, false}},
        {"SrcA", {true, true, true, true, true, true}},
        {"DstA", {false, true, true, true, true, false}},
    };
    auto enabled = [&](int id) {
        quillon::CCommandState state(id);
        f.doc.RunCommandUpdate(id, state);
        return state.IsEnabled();
    };
    for (const Case& c : cases) {
        f.doc.SelectNode(!c.selected ? nullptr : *c.selected ? f.Node(c.selected) : f.doc.GetRoot());
        std::vector<bool> got;
        for (int id : ids)
            got.push_back(enabled(id));
        QVERIFY2(got == c.enabled, c.selected ? c.selected : "none");
    }
    // Busy: Run is off.
    { CMsgSend start(MSG_RUN_START, 0); }
    QVERIFY(!enabled(ID_RUN));
    { CMsgSend end(MSG_RUN_END, 0); }
    QVERIFY(enabled(ID_RUN));
    // Without the sheets the commands that need them are off.
    ZemDocSeams() = CZemDocSeams();
    f.doc.SelectNode(f.Node("SrcA"));
    QVERIFY(!enabled(ID_ADD_NODE) && !enabled(ID_PROPERTIES) && !enabled(ID_ADD_TO_SCHEDULE));
    QVERIFY(enabled(quillon::ID_EDIT_CLEAR));
}

QUILLON_GUI_TEST(ZemDocCommandsTest)
#include "ZemDocCommandsTest.moc"
