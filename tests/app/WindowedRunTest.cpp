// Parvelle's Run of a few hundred files in its whole window, as a user makes it: what the window
// shows while the run goes and when it ends, Stop pressed during the run, and boxes that stand
// over the lines reported before them. The window catches up with the run only now and then, so
// each check looks at what the widgets show, against the lines the run sent on the bus.

#include "GuiTest.h"

#include "FrameTestSupport.h"
#include "app/doc/AppCommands.h"
#include "commands/CommandsTestSupport.h"
#include "app/views/NoteBar.h"
#include "app/views/NoteView.h"
#include "engine/job/ZemNode.h"
#include "model/bus/Msg.h"
#include "model/bus/MsgBox.h"
#include "model/bus/MsgIds.h"
#include "model/log/LogStatus.h"
#include "support/RecordingUi.h"
#include "support/TempHome.h"
#include "ui/commands/CommandIds.h"
#include "ui/commands/CommandRouter.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

using apptest::Window;
namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 300;

// Boxes recorded with what the run text showed when each was asked for; the pump is Qt's own.
struct SnapshotUi : quillon::CRecordingUi {
    bool PumpMessages() override
    {
        QCoreApplication::processEvents();
        return CRecordingUi::PumpMessages();
    }
    void InfoBox(void* owner, const std::string& text, const std::string& caption) override
    {
        Snap();
        CRecordingUi::InfoBox(owner, text, caption);
    }
    void ErrorBox(void* owner, const std::string& text, const std::string& caption) override
    {
        Snap();
        CRecordingUi::ErrorBox(owner, text, caption);
    }
    void Snap() { shown.push_back(edit ? edit->toPlainText() : QString()); }

    QPlainTextEdit* edit = nullptr;
    std::vector<QString> shown;
};

// Hears the run beside the window: keeps every status line in order and, at each step of the
// transfer bar (which follows each file's line), calls back with the files copied so far.
struct RunListener : CListener {
    RunListener() { CMsgBox::Instance().RegisterListener("RunListener", this); }
    ~RunListener() override { CMsgBox::Instance().Remove(this); }
    void OnMsg(CMsg* msg) override
    {
        if (onMsg)
            onMsg(msg);
        if (msg->GetId() == MSG_STATUS) {
            if (const auto* status = dynamic_cast<const CLogStatus*>(msg->GetPayload())) {
                lines.push_back(status->GetLine());
                copied += status->GetStatusCode() == CLogStatus::kOk ? 1 : 0;
            }
        } else if (msg->GetId() == MSG_PROGRESS && msg->GetC().GetInt() == PROGRESS_BAR_TRANSFER &&
                   msg->GetCode() == PROGRESS_POSITION) {
            copiedAtStep = copied;
            if (onFile)
                onFile(copied);
        }
    }
    // The run text as the note pane shows it, from the lines heard so far.
    QString Text() const
    {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\r\n";
        return QString::fromStdString(text).replace("\r\n", "\n");
    }
    std::vector<std::string> lines;
    int copied = 0;
    // The files copied by the last step of the bar: every window has heard their lines by then (a
    // window may catch up while a line is still on its way to the others).
    int copiedAtStep = 0;
    std::function<void(int)> onFile;
    // Hears every message first, after the windows (which registered before).
    std::function<void(CMsg*)> onMsg;
};

// The whole window on a solution whose source holds kFiles files, that source selected.
struct RunWindow {
    RunWindow()
    {
        apptest::FreshHome();
        data = QDir::homePath().toStdString() + "/Data/";
        fs::remove_all(data);
        for (int i = 0; i < kFiles; ++i)
            WriteTextFile(Source(i), "file " + std::to_string(i) + "\n");
        fs::create_directories(data + "Dst");
        CZemNode root("Sol", CObjNode::kSolution);
        auto* project = AttachChildNode(&root, new CZemNode("Proj", CObjNode::kProject));
        auto* task = AttachChildNode(project, new CZemNode("Task", CObjNode::kJob));
        CZemNode* source = cmdtest::FolderNode(task, "Src", CObjNode::kSource, data + "Src/");
        source->GetTransform().GetFilter().SetIncludeSubFolders(1);
        cmdtest::FolderNode(source, "Dst", CObjNode::kDestination, data + "Dst/");
        QVERIFY(w.OpenWithSelected(root, *source, "Run.dat"));
        ui.edit = w.Frame()->GetNoteView()->GetEdit();
        ui.boxes.clear();
    }
    std::string Source(int i) const
    {
        // Three folders of a hundred files each.
        return data + "Src/" + std::to_string(i / 100) + "/f" + std::to_string(i) + ".txt";
    }
    // Run, answered Yes, through the main window's commands as the tool bar sends it.
    void Run()
    {
        ui.answers = {quillon::kIdYes};
        QVERIFY(w.Frame()->GetRouter().Route(ID_RUN));
    }
    int CopiedFiles() const
    {
        int count = 0;
        for (const auto& entry : fs::recursive_directory_iterator(data + "Dst"))
            count += entry.is_regular_file() ? 1 : 0;
        return count;
    }
    QString Shown() const { return ui.edit->toPlainText(); }
    // Slows the run until the window has caught up with it at least once more: no check may
    // depend on how fast this machine copies.
    static void Linger() { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }

    SnapshotUi ui;
    std::string data;
    Window w;
    RunListener listener;
};

int CountOf(const QString& text, const QString& part)
{
    return text.count(part);
}

} // namespace

class WindowedRunTest : public QObject {
    Q_OBJECT

private slots:
    void showsEveryLineAndTheProgress();
    void stopDuringTheRun();
    void exitDuringTheRunAsksFirstAndStopsOnlyWhenCertain();
    void boxesStandOverTheLinesBefore();
    void namesAreShownWithTheirControlCharactersEscaped();
    void aNewRunNeverShowsTheLastRunsEnd();
};

void WindowedRunTest::showsEveryLineAndTheProgress()
{
    RunWindow r;
    CMainFrame* frame = r.w.Frame();
    QProgressBar* right = frame->GetStatusBar()->GetRightBar();
    // What the window showed each time it caught up during the run.
    struct Seen {
        bool busy, barShown;
        int value, maximum;
        QString pane, text;
        bool newestInSight;
        int filesSent; // file lines every window had heard by then
    };
    std::vector<Seen> seen;
    bool caughtUpMidRun = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QScrollBar* scroll = r.ui.edit->verticalScrollBar();
        seen.push_back({frame->IsBusy(), right->isVisible(), right->value(), right->maximum(),
            frame->GetStatusBar()->GetPaneText(), r.Shown(),
            // Within a line: the horizontal scroll bar that the first long line brings may
            // shorten the box after it was scrolled.
            scroll->value() >= scroll->maximum() - 1, r.listener.copiedAtStep});
        // The bar moves for the source's root and its first folder before any file: a window
        // that caught up then has no file line to show yet.
        caughtUpMidRun = caughtUpMidRun
            || (right->value() > 0 && right->value() < right->maximum() && r.listener.copiedAtStep > 0);
    });
    r.listener.onFile = [&](int) {
        if (!caughtUpMidRun)
            RunWindow::Linger();
    };
    watch.start();
    r.Run();
    watch.stop();

    QCOMPARE(r.ui.boxes.size(), size_t(1));
    QCOMPARE(r.CopiedFiles(), kFiles);
    // Every line once, in the order the run sent them.
    QCOMPARE(CountOf(r.Shown(), "OK"), kFiles);
    QCOMPARE(r.Shown(), r.listener.Text());
    QCOMPARE(r.Shown(), QString::fromStdString(r.w.Doc()->m_strT5).replace("\r\n", "\n"));
    // At the end the bars are hidden and back at 0, the pane says the run is done.
    QVERIFY(!right->isVisible());
    QCOMPARE(right->value(), 0);
    // The bar counts the folders as well as the files.
    QVERIFY(right->maximum() >= kFiles);
    QVERIFY(!frame->GetStatusBar()->GetWideBar()->isVisible());
    CNoteBar* noteBar = frame->GetNoteView()->GetNoteBar();
    QVERIFY(!noteBar->GetProgressBar()->isVisible());
    QCOMPARE(noteBar->GetProgressBar()->value(), 0);
    QVERIFY(!noteBar->IsProgressMode());
    QCOMPARE(frame->GetStatusBar()->GetPaneText(), QString("Done Transfer"));
    QVERIFY(!frame->IsBusy());
    QCOMPARE(r.ui.edit->verticalScrollBar()->value(), r.ui.edit->verticalScrollBar()->maximum());
    QVERIFY(r.ui.edit->verticalScrollBar()->maximum() > 0);

    // While the run went, the window showed it going: the bar between its ends, the last file in
    // the pane and whole lines of the text so far.
    const auto mid = std::find_if(seen.begin(), seen.end(),
        [&](const Seen& s) { return s.value > 0 && s.value < right->maximum() && s.filesSent > 0; });
    QVERIFY(mid != seen.end());
    QVERIFY(mid->busy && mid->barShown);
    QCOMPARE(mid->maximum, right->maximum());
    QVERIFY2(mid->pane.startsWith("OK: "), qPrintable(mid->pane));
    QVERIFY(r.Shown().startsWith(mid->text));
    QVERIFY(mid->text.endsWith("\n"));
    QVERIFY(mid->newestInSight);
    const int lines = CountOf(mid->text, "OK");
    QVERIFY2(lines > 0 && lines < kFiles && lines <= mid->value + 1,
        qPrintable(QString("%1 lines at %2").arg(lines).arg(mid->value)));
}

void WindowedRunTest::stopDuringTheRun()
{
    const struct {
        const char* name;
        bool fromTimer;
    } cases[] = {{"Stop from a progress message's handler", false}, {"Stop from a timer", true}};
    for (const auto& c : cases) {
        RunWindow r;
        CMainFrame* frame = r.w.Frame();
        bool armed = false;
        bool stopped = false;
        const auto stop = [&] {
            stopped = true;
            QVERIFY(frame->GetRouter().Route(ID_STOP));
        };
        r.listener.onFile = [&](int copied) {
            if (copied == 100 && !armed) {
                armed = true;
                if (c.fromTimer)
                    QTimer::singleShot(0, frame, stop);
                else
                    stop();
            }
            if (armed && !stopped)
                RunWindow::Linger();
        };
        r.Run();
        QVERIFY2(stopped, c.name);
        // The stop is heard at the next file, which fails as aborted: the run's one error.
        const int copied = r.CopiedFiles();
        if (c.fromTimer)
            QVERIFY2(copied >= 100 && copied < kFiles, qPrintable(QString::number(copied)));
        else
            QCOMPARE(copied, 100);
        QCOMPARE(CountOf(r.Shown(), "OK"), copied);
        QCOMPARE(CountOf(r.Shown(), "ERROR: Aborted by user"), 1);
        QCOMPARE(r.Shown(), r.listener.Text());
        QCOMPARE(r.ui.boxes.size(), size_t(2));
        QCOMPARE(r.ui.boxes[1].text,
            std::string("Found error while backing up files. Please see log information"));
        QVERIFY(!frame->IsBusy());
        QVERIFY(!frame->GetRouter().FindAction(ID_STOP)->isEnabled());
        QVERIFY(!frame->GetStatusBar()->GetRightBar()->isVisible());
    }
}

void WindowedRunTest::exitDuringTheRunAsksFirstAndStopsOnlyWhenCertain()
{
    const struct {
        const char* name;
        bool byCloseBox;
        int answer;
    } cases[] = {
        {"File > Exit, Cancel", false, quillon::kIdCancel},
        {"the close box, Cancel", true, quillon::kIdCancel},
        {"File > Exit, No", false, quillon::kIdNo},
        {"the close box, Yes", true, quillon::kIdYes},
    };
    for (const auto& c : cases) {
        RunWindow r;
        QPointer<CMainFrame> frame = r.w.Frame();
        // Unsaved changes: the exit has a question to ask.
        r.w.Doc()->SetModifiedFlag(true);
        bool asked = false;
        r.listener.onFile = [&](int copied) {
            if (copied != 100 || asked)
                return;
            asked = true;
            r.ui.answers = {c.answer};
            if (c.byCloseBox)
                frame->close();
            else
                QVERIFY(frame->GetRouter().Route(quillon::ID_APP_EXIT));
        };
        r.ui.answers = {quillon::kIdYes};
        QVERIFY(r.w.Frame()->GetRouter().Route(ID_RUN));
        QVERIFY2(asked, c.name);
        QVERIFY2(r.ui.boxes.size() >= 2, c.name);
        QCOMPARE(r.ui.boxes[1].text, std::string("Save changes?"));
        if (c.answer == quillon::kIdCancel) {
            // The run went on to its end, and the program stays.
            QCOMPARE(r.CopiedFiles(), kFiles);
            QCOMPARE(CountOf(r.Shown(), "Aborted by user"), 0);
            QCOMPARE(r.ui.boxes.size(), size_t(2));
            QTest::qWait(50);
            QVERIFY2(frame && frame->isVisible(), c.name);
            QVERIFY(r.w.Doc()->IsModified());
            continue;
        }
        // Stopped once the answer was given, as a stop is: at the next file, with its error, which
        // says that the program was ended (no one pressed Stop); then the window closes without
        // asking again.
        QCOMPARE(r.CopiedFiles(), 100);
        QCOMPARE(CountOf(r.Shown(), "ERROR: Interrupted: the program was ended during the run "), 1);
        QCOMPARE(CountOf(r.Shown(), "Aborted by user"), 0);
        QTRY_VERIFY2_WITH_TIMEOUT(!frame || !frame->isVisible(), c.name, 20000);
        QCOMPARE(r.ui.boxes.size(), size_t(3));
        QCOMPARE(r.ui.boxes[2].text,
            std::string("Interrupted: the program was ended during the run. Please see log information"));
    }
}

void WindowedRunTest::boxesStandOverTheLinesBefore()
{
    // A box in the middle of the run, and the run's own error box after a file that failed.
    const struct {
        const char* name;
        bool midRun;
    } cases[] = {{"a box during the run", true}, {"the error box of the run", false}};
    for (const auto& c : cases) {
        RunWindow r;
        QString expected;
        if (c.midRun) {
            r.listener.onFile = [&](int copied) {
                if (copied != 150 || !expected.isEmpty())
                    return;
                expected = r.listener.Text();
                quillon::Ui().InfoBox(nullptr, "Half way", "Run");
            };
        } else {
            // A folder where a file's copy belongs: that one file fails, the others are copied.
            fs::create_directories(r.data + "Dst/Src/1/f150.txt/inside");
        }
        r.Run();
        QCOMPARE(r.ui.boxes.size(), size_t(2));
        QCOMPARE(r.ui.shown.size(), size_t(1));
        if (!c.midRun)
            expected = r.listener.Text();
        QVERIFY2(CountOf(expected, "OK") >= 150, c.name);
        QCOMPARE(r.ui.shown[0], expected);
        QCOMPARE(r.Shown(), r.listener.Text());
    }
}

void WindowedRunTest::namesAreShownWithTheirControlCharactersEscaped()
{
    // A file named with a line break and one with a terminal's escape sequence: the run's text in
    // the window shows them escaped, one line a file, and the copies have the exact names.
    RunWindow r;
    const std::vector<std::string> names = {"two\nSys -- OK + salary.xls", "esc\x1b[2J.txt"};
    for (const std::string& name : names)
        WriteTextFile(r.data + "Src/" + name, name);
    r.Run();
    QCOMPARE(r.CopiedFiles(), kFiles + 2);
    for (const std::string& name : names)
        QCOMPARE(ReadTextFile(r.data + "Dst/Src/" + name), name);
    const QString shown = r.Shown();
    QCOMPARE(shown, r.listener.Text());
    for (const QString& line : shown.split('\n')) {
        QVERIFY2(!line.startsWith("Sys -- OK"), qPrintable(line));
        QVERIFY2(std::none_of(line.begin(), line.end(), [](QChar c) { return c.unicode() < 0x20; }), qPrintable(line));
    }
    QCOMPARE(CountOf(shown, "+ two\\nSys -- OK + salary.xls  "), 1);
    QCOMPARE(CountOf(shown, "+ esc\\x1b[2J.txt "), 1);
}

void WindowedRunTest::aNewRunNeverShowsTheLastRunsEnd()
{
    // The status line reads "Done Transfer" when a run ends; from the start of the next run until
    // its end it shows that run (its file lines), never the last run's end.
    RunWindow r;
    CMainFrame* frame = r.w.Frame();
    r.Run();
    QCOMPARE(frame->GetStatusBar()->GetPaneText(), QString("Done Transfer"));
    fs::remove_all(r.data + "Dst/Src");
    // The status line at every message while the run is busy, up to its end record.
    std::vector<QString> panes;
    bool ended = false;
    r.listener.onMsg = [&](CMsg* msg) {
        const auto* status = msg->GetId() == MSG_STATUS ? dynamic_cast<const CLogStatus*>(msg->GetPayload()) : nullptr;
        ended = ended || (status && status->GetStatusCode() == CLogStatus::kEndJob);
        if (frame->IsBusy() && !ended)
            panes.push_back(frame->GetStatusBar()->GetPaneText());
    };
    r.Run();
    r.listener.onMsg = nullptr;
    QCOMPARE(r.CopiedFiles(), kFiles);
    QVERIFY(!panes.empty());
    for (const QString& pane : panes)
        QVERIFY2(pane != "Done Transfer", qPrintable(QString("%1 of %2 messages").arg(
            std::count(panes.begin(), panes.end(), pane)).arg(panes.size())));
    QCOMPARE(frame->GetStatusBar()->GetPaneText(), QString("Done Transfer"));
}

QUILLON_GUI_TEST(WindowedRunTest)
#include "WindowedRunTest.moc"
