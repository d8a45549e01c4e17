// The application in this process, ended by SIGTERM, SIGINT or SIGHUP the way a session's end,
// Ctrl+C or the closing of its terminal ends it: no one is there to answer, so nothing may wait
// for an answer. Unsaved changes reach
// the solution file (and the log says so), a run is stopped as Exit stops it, a box that stands
// open goes away, and the program ends. A first start has nothing to ask about at all.

#include "GuiTest.h"

#include "AppTestSupport.h"
#include "app/ZemApp.h"
#include "app/doc/AppCommands.h"
#include "app/frame/MainFrame.h"
#include "commands/CommandsTestSupport.h"
#include "model/bus/Msg.h"
#include "model/bus/MsgBox.h"
#include "model/bus/MsgIds.h"
#include "model/log/LogFile.h"
#include "model/log/LogStatus.h"
#include "support/RecordingUi.h"
#include "ui/app/QtUiService.h"
#include "ui/commands/CommandIds.h"
#include "ui/commands/CommandRouter.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <functional>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kBoundMs = 10000;
constexpr int kFiles = 300;
// What a run says of itself when the program's end stopped it; no manual run runs again.
const char kInterrupted[] = "Interrupted: the program was ended during the run";

const char* SignalName(int signal)
{
    return signal == SIGINT ? "SIGINT" : signal == SIGHUP ? "SIGHUP" : "SIGTERM";
}

std::string LogText()
{
    CLogFile::Flush();
    const fs::path path = CAppSettings::GetLogFilePath();
    return fs::exists(path) ? ReadTextFile(path) : std::string();
}

// Runs the application's event loop as main does, until the program ends or the bound is over
// (then every loop is told to end, so a program that waits fails the test instead of hanging it).
// The milliseconds it took; -1 past the bound.
qint64 RunUntilEnded()
{
    bool overBound = false;
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [&overBound] {
        overBound = true;
        QCoreApplication::exit(1);
    });
    bound.start(kBoundMs);
    QElapsedTimer clock;
    clock.start();
    QApplication::exec();
    return overBound ? -1 : clock.elapsed();
}

void RaiseSoon(int signal, int afterMs = 0)
{
    QTimer::singleShot(afterMs, [signal] { ::kill(::getpid(), signal); });
}

// Boxes recorded and answered from the queue; the pump is Qt's own, as the program's is.
struct PumpingUi : quillon::CRecordingUi {
    bool PumpMessages() override
    {
        QCoreApplication::processEvents();
        return CRecordingUi::PumpMessages();
    }
};

// Hears the run: the files copied so far, and a call at each one.
struct RunListener : CListener {
    RunListener() { CMsgBox::Instance().RegisterListener("SignalRunListener", this); }
    ~RunListener() override { CMsgBox::Instance().Remove(this); }
    void OnMsg(CMsg* msg) override
    {
        if (msg->GetId() != MSG_STATUS)
            return;
        const auto* status = dynamic_cast<const CLogStatus*>(msg->GetPayload());
        if (!status)
            return;
        aborted += status->GetLine().find("Aborted by user") != std::string::npos ? 1 : 0;
        interrupted += status->GetLine().find(kInterrupted) != std::string::npos ? 1 : 0;
        if (status->GetStatusCode() == CLogStatus::kOk) {
            ++copied;
            if (onFile)
                onFile(copied);
        }
    }
    int copied = 0;
    int aborted = 0;
    int interrupted = 0;
    std::function<void(int)> onFile;
};

// A saved solution "Sig.dat" as "CurProject": Sol > Proj > Task > Src (a folder of kFiles files)
// > Dst, so the program starts unmodified.
struct Solution {
    Solution()
    {
        apptest::FreshHome();
        data = QDir::homePath().toStdString() + "/SignalData/";
        fs::remove_all(data);
        for (int i = 0; i < kFiles; ++i)
            WriteTextFile(data + "Src/" + std::to_string(i / 100) + "/f" + std::to_string(i) + ".txt",
                "file " + std::to_string(i) + "\n");
        fs::create_directories(data + "Dst");
        CZemNode root("Sol", CObjNode::kSolution);
        auto* project = AttachChildNode(&root, new CZemNode("Proj", CObjNode::kProject));
        auto* task = AttachChildNode(project, new CZemNode("Task", CObjNode::kJob));
        CZemNode* source = cmdtest::FolderNode(task, "Src", CObjNode::kSource, data + "Src/");
        source->GetTransform().GetFilter().SetIncludeSubFolders(1);
        cmdtest::FolderNode(source, "Dst", CObjNode::kDestination, data + "Dst/");
        root.RegenerateGuids(true);
        taskGuid = task->GetGuid();
        path = CAppSettings::GetProjectsFolder() + "Sig.dat";
        QVERIFY(root.SaveToFile(path));
        QVERIFY(CAppSettings::WriteSetting(path, std::string("CurProject")));
        CAppSettings::ResetCacheForTesting();
    }
    // A change as a drag with Ctrl makes it: a copy of the task beside it.
    static void Change(CZemDoc& doc, const std::string& taskGuid)
    {
        CZemNode* task = FindTreeNodeByGuid(doc.GetRoot(), taskGuid);
        QVERIFY(task);
        QVERIFY(doc.DropCopy(task, static_cast<CZemNode*>(task->GetParent())));
        QVERIFY(doc.IsModified());
    }
    // The tasks the solution file holds now.
    int TasksOnDisk() const
    {
        CZemNode holder;
        std::unique_ptr<CObjNode> root(holder.LoadTreeFromFile(path));
        if (!root)
            return -1;
        int tasks = 0;
        root->ForEach(
            [&tasks](CObjNode* node, void*) { tasks += node->GetType() == CObjNode::kJob ? 1 : 0; },
            nullptr);
        return tasks;
    }
    int CopiedFiles() const
    {
        int count = 0;
        for (const auto& entry : fs::recursive_directory_iterator(data + "Dst"))
            count += entry.is_regular_file() ? 1 : 0;
        return count;
    }

    std::string data;
    std::string path;
    std::string taskGuid;
};

// The log's line for changes saved because the program was ended by the signal.
bool LogSaysSaved(const std::string& log, const std::string& path, int signal)
{
    return log.find("The unsaved changes were saved to " + path + ": the program was ended by " +
                    SignalName(signal)) != std::string::npos;
}

} // namespace

class EndOnSignalTest : public QObject {
    Q_OBJECT

private slots:
    void signalSavesTheChangesAndEnds();
    void signalDuringARunStopsItAndEnds();
    void signalTakesAwayAnOpenBox();
    void signalLeavesAnUnreadableFileAlone();
    void firstStartHasNothingToAsk();
};

void EndOnSignalTest::signalSavesTheChangesAndEnds()
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        Solution solution;
        quillon::CRecordingUi ui;
        {
            CZemApp app;
            app.InstallSignalHandlers();
            QVERIFY(app.InitInstance({"parvelle"}));
            Solution::Change(*app.GetDocument(), solution.taskGuid);
            QCOMPARE(solution.TasksOnDisk(), 1);
            RaiseSoon(signal);
            const qint64 took = RunUntilEnded();
            QVERIFY2(took >= 0, SignalName(signal));
            QVERIFY2(!app.GetMainFrame() || !app.GetMainFrame()->isVisible(), SignalName(signal));
            QCOMPARE(app.ExitInstance(), 0);
        }
        QVERIFY2(ui.boxes.empty(), ui.boxes.empty() ? "" : ui.boxes[0].text.c_str());
        QCOMPARE(solution.TasksOnDisk(), 2);
        const std::string log = LogText();
        QVERIFY2(LogSaysSaved(log, solution.path, signal), log.c_str());
        QVERIFY(log.find("==Exit App", log.rfind("==Start App")) != std::string::npos);
    }
}

void EndOnSignalTest::signalDuringARunStopsItAndEnds()
{
    Solution solution;
    PumpingUi ui;
    RunListener listener;
    {
        CZemApp app;
        app.InstallSignalHandlers();
        QVERIFY(app.InitInstance({"parvelle"}));
        CZemDoc* doc = app.GetDocument();
        Solution::Change(*doc, solution.taskGuid);
        // The first task's source (the copy comes after it).
        auto* source = dynamic_cast<CZemNode*>(doc->GetRoot()->FindByName("Src"));
        QVERIFY(source);
        doc->SelectNode(source);
        QVERIFY(!doc->GetOperations().IsEmpty());
        // Run, answered Yes as the tool bar sends it, from the program's own loop; the signal
        // comes after a third of the files.
        ui.answers = {quillon::kIdYes};
        QPointer<CMainFrame> frame = app.GetMainFrame();
        QTimer::singleShot(0, frame, [frame] { frame->GetRouter().Route(ID_RUN); });
        listener.onFile = [](int copied) {
            if (copied == 100)
                ::kill(::getpid(), SIGTERM);
            // The window catches up with the run now and then; the files after the signal are
            // slowed down until it has, however fast this machine copies.
            if (copied >= 100)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
        const qint64 took = RunUntilEnded();
        QVERIFY(took >= 0);
        QVERIFY(!frame || !frame->isVisible());
        QCOMPARE(app.ExitInstance(), 0);
    }
    // Stopped as a stop is: at a file, with its error, well before the end. No one pressed Stop:
    // the run's line says that the program was ended during it.
    QVERIFY2(solution.CopiedFiles() < kFiles, std::to_string(solution.CopiedFiles()).c_str());
    QCOMPARE(listener.aborted, 0);
    QCOMPARE(listener.interrupted, 1);
    // The run's confirmation was the only box; the run's error box after the stop was not shown
    // but written to the log, in the same words.
    QCOMPARE(ui.boxes.size(), size_t(1));
    QCOMPARE(ui.boxes[0].text, std::string("Are you sure you want to run the transaction?"));
    QCOMPARE(solution.TasksOnDisk(), 2);
    const std::string log = LogText();
    QVERIFY2(LogSaysSaved(log, solution.path, SIGTERM), log.c_str());
    QVERIFY2(log.find(std::string("ERROR: ") + kInterrupted + " \r\n") != std::string::npos, log.c_str());
    const std::string box = std::string("Error: ") + kInterrupted +
                            ". Please see log information (not shown: the program was ended by SIGTERM; answered OK)";
    QVERIFY2(log.find(box) != std::string::npos, log.c_str());
    QVERIFY2(log.find("Aborted by user") == std::string::npos, log.c_str());
    QVERIFY2(log.find("Found error while backing up files") == std::string::npos, log.c_str());
}

void EndOnSignalTest::signalTakesAwayAnOpenBox()
{
    // The program's own boxes: File > Exit with a change asks "Save changes?" and waits there.
    Solution solution;
    quillon::CQtUiService service;
    quillon::SetUiService(&service);
    bool asked = false;
    {
        CZemApp app;
        app.InstallSignalHandlers();
        QVERIFY(app.InitInstance({"parvelle"}));
        service.SetMainWindow(app.GetMainFrame());
        Solution::Change(*app.GetDocument(), solution.taskGuid);
        QPointer<CMainFrame> frame = app.GetMainFrame();
        QTimer::singleShot(0, frame, [frame] { frame->GetRouter().Route(quillon::ID_APP_EXIT); });
        // Once the question stands, the signal.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (asked || !box || box->text() != "Save changes?")
                return;
            asked = true;
            ::kill(::getpid(), SIGTERM);
        });
        watch.start(20);
        const qint64 took = RunUntilEnded();
        watch.stop();
        QVERIFY(asked);
        QVERIFY(took >= 0);
        QVERIFY(!frame || !frame->isVisible());
        QCOMPARE(app.ExitInstance(), 0);
    }
    quillon::SetUiService(nullptr);
    for (QWidget* widget : QApplication::topLevelWidgets())
        QVERIFY2(!qobject_cast<QMessageBox*>(widget) || !widget->isVisible(),
            qPrintable(static_cast<QMessageBox*>(widget)->text()));
    QCOMPARE(solution.TasksOnDisk(), 2);
    QVERIFY(LogSaysSaved(LogText(), solution.path, SIGTERM));
}

void EndOnSignalTest::signalLeavesAnUnreadableFileAlone()
{
    // The sample stands in for a solution file that cannot be read: unsaved, so Exit would ask,
    // but no one chose to replace the file. A change made on the sample is saved as any change.
    const std::string garbage = "this is no solution";
    for (const bool changed : {false, true}) {
        apptest::FreshHome();
        const std::string path = CAppSettings::GetProjectsFolder() + "Damaged.dat";
        WriteTextFile(path, garbage);
        QVERIFY(CAppSettings::WriteSetting(path, std::string("CurProject")));
        CAppSettings::ResetCacheForTesting();
        quillon::CRecordingUi ui;
        {
            CZemApp app;
            app.InstallSignalHandlers();
            QVERIFY(app.InitInstance({"parvelle"}));
            CZemDoc* doc = app.GetDocument();
            QVERIFY(doc->IsModified());
            if (changed) {
                auto* job = static_cast<CZemNode*>(doc->GetRoot()->FindByName("Job"));
                QVERIFY(doc->DropCopy(job, static_cast<CZemNode*>(job->GetParent())));
            }
            RaiseSoon(SIGTERM);
            QVERIFY(RunUntilEnded() >= 0);
            QCOMPARE(app.ExitInstance(), 0);
        }
        // The one box is the start's own, about the file.
        QCOMPARE(ui.boxes.size(), size_t(1));
        QVERIFY(ui.boxes[0].text.rfind("Cannot read the solution file", 0) == 0);
        const std::string log = LogText();
        if (!changed) {
            QCOMPARE(ReadTextFile(path), garbage);
            QVERIFY(log.find("The sample solution standing in for the unreadable file " + path +
                             " was not saved: the program was ended by SIGTERM") != std::string::npos);
        } else {
            QVERIFY(ReadTextFile(path).find("SampleSolution") != std::string::npos);
            QCOMPARE(ReadTextFile(CAppSettings::GetProjectsFolder() + "Damaged.bak"), garbage);
            QVERIFY(LogSaysSaved(log, path, SIGTERM));
        }
    }
}

void EndOnSignalTest::firstStartHasNothingToAsk()
{
    // A new user: no "CurProject", no solution file.
    apptest::FreshHome();
    const std::string sample = CAppSettings::GetProjectsFolder() + "SampleProject.dat";
    QVERIFY(!fs::exists(sample));
    quillon::CRecordingUi ui;
    std::string guid;
    {
        CZemApp app;
        QVERIFY(app.InitInstance({"parvelle"}));
        CZemDoc* doc = app.GetDocument();
        QCOMPARE(doc->GetRoot()->GetName(), std::string("SampleSolution"));
        QVERIFY(!doc->IsModified());
        guid = doc->GetRoot()->GetGuid();
        // The sample is the project's file from the start, GUIDs and all.
        QVERIFY(fs::exists(sample));
        CZemNode holder;
        std::unique_ptr<CObjNode> onDisk(holder.LoadTreeFromFile(sample));
        QVERIFY(onDisk);
        QCOMPARE(onDisk->GetGuid(), guid);
        QCOMPARE(onDisk->CountNodes(), doc->GetRoot()->CountNodes());
        QPointer<CMainFrame> frame = app.GetMainFrame();
        QVERIFY(frame->GetRouter().Route(quillon::ID_APP_EXIT));
        QVERIFY(!frame || !frame->isVisible());
        QCOMPARE(app.ExitInstance(), 0);
    }
    QVERIFY2(ui.boxes.empty(), ui.boxes.empty() ? "" : ui.boxes[0].text.c_str());
    // The next start opens the same solution.
    CAppSettings::ResetCacheForTesting();
    {
        CZemApp app;
        QVERIFY(app.InitInstance({"parvelle"}));
        QCOMPARE(app.GetDocument()->GetRoot()->GetGuid(), guid);
        QVERIFY(!app.GetDocument()->IsModified());
        QCOMPARE(app.ExitInstance(), 0);
    }
    QVERIFY(ui.boxes.empty());
}

QUILLON_GUI_TEST(EndOnSignalTest)
#include "EndOnSignalTest.moc"
