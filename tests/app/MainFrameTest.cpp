// The main frame under the run's bus messages, its wait notice, progress bars, layout, tool bar
// and status bar, on the real document and views.

#include "GuiTest.h"

#include "FrameTestSupport.h"
#include "app/doc/AppCommands.h"
#include "app/views/NoteBar.h"
#include "app/views/NoteView.h"
#include "app/views/ViewLeft.h"
#include "app/views/ZemView.h"
#include "model/app/AppSettings.h"
#include "model/bus/MsgBox.h"
#include "model/bus/MsgIds.h"
#include "model/bus/MsgProgress.h"
#include "model/bus/MsgSend.h"
#include "model/log/LogStatus.h"
#include "support/RecordingUi.h"
#include "ui/commands/CommandIds.h"
#include "ui/commands/CommandRouter.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QSplitter>

using apptest::Window;

namespace {

// A listener that keeps the stop messages it hears.
struct StopListener : CListener {
    // Registers with the message box on construction and removes itself on destruction, so it
    // hears only the messages sent while it is in scope.
    StopListener() { CMsgBox::Instance().RegisterListener("StopListener", this); }
    ~StopListener() override { CMsgBox::Instance().Remove(this); }
    void OnMsg(CMsg* msg) override
    {
        // Only stop messages are kept; the first argument of each is appended in the order heard,
        // so a single stop carrying 1 reads back as {1}.
        if (msg->GetId() == MSG_STOP)
            stops.push_back(msg->GetA().GetInt());
    }
    std::vector<int> stops;
};

// Reporting on the status object is what puts the status on the bus for the frame. With a file,
// the pane shows only the file's name without its directory: "/data/report.txt" reads "OK: copied
// report.txt".
void SendStatus(int code, bool withFile, const std::string& path = "/data/report.txt")
{
    CLogStatus status;
    if (withFile) {
        CFtpPath file;
        file.SetPath(path);
        status.ReportFile(code, "copied", file);
    } else {
        // Without a file the pane shows the text argument after the message: "EXCLUDED: copied the
        // text".
        status.Report(code, "Sys", "copied", "the text", 0);
    }
}

// A progress message as the runner sends it.
int SendProgress(int command, int a, int b, int bar)
{
    // The message takes its arguments as value, bar, command, second value; this helper reorders
    // them so callers write the command first. The result is the frame's answer: a pump answers 1
    // on a visible bar while no run goes on, and 0 otherwise.
    CMsgProgress msg(a, bar, command, b);
    return msg.GetResult();
}

} // namespace

class MainFrameTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before every test function, so each one starts from a fresh home and no
    // setting written by one test reaches the next.
    void init() { apptest::FreshHome(); }
    void busMessages();
    void stopEndsTheRunAtOnce();
    void waitNoticeCountsDots();
    void waitWindowLeavesTheNoteBarClear();
    void progressCommands();
    void layoutAtEachSize();
    void solutionTreeKeepsItsWidth();
    void toolBarAndIndicators();
};

// Sends one bus message per step, in order, and after each checks busy, waiting, the status pane,
// and whether Stop and Save are enabled. Each expected state depends on the steps before it, so
// steps cannot be reordered freely.
void MainFrameTest::busMessages()
{
    quillon::CRecordingUi ui;
    Window w;
    QVERIFY(w.Open());
    CMainFrame* frame = w.Frame();
    quillon::CCommandRouter& router = frame->GetRouter();
    // The pane as it reads.
    auto pane = [&] { return quillon::test::ReadText(frame->GetStatusBar()->findChild<QLabel*>("pane0")); };
    auto enabled = [&](int id) { return router.Query(id).IsEnabled(); };
    // The row for one message: its name for failure output, the sender, and the frame state
    // expected right after it.
    struct Step {
        const char* name;
        std::function<void()> send;
        bool busy;
        bool waiting;
        const char* pane; // null: unchanged
        bool stop;
        bool save;
    };
    // A known text is seeded so the first step can show that a status arriving while not busy
    // leaves the pane alone.
    frame->GetStatusBar()->SetPaneText("start");
    // Steps whose pane is null must keep whatever the previous step left. For example, RunJob
    // keeps "Done Loading from ftp.example", and the status after the run's end keeps "Done
    // Transfer".
    const Step steps[] = {
        {"7 while not busy", [] { SendStatus(CLogStatus::kOk, true); }, false, false, "start", false, true},
        // A new run clears the last one's text.
        {"9", [] { CMsgSend m(MSG_RUN_START, 0); }, true, false, "", true, false},
        {"11 a=1", [] { CMsgSend m(1, std::string("Loading from ftp.example")); }, true, true,
            "Loading from ftp.example .", true, false},
        {"11 a=0", [] { CMsgSend m(0, std::string("Loading from ftp.example")); }, true, false,
            "Done Loading from ftp.example", true, false},
        {"13 RunJob", [] { SendStatus(CLogStatus::kRunJob, false); }, true, false, nullptr, true, false},
        {"13 OK with a file", [] { SendStatus(CLogStatus::kOk, true); }, true, false,
            "OK: copied report.txt", true, false},
        {"13 Excluded without", [] { SendStatus(CLogStatus::kExcluded, false); }, true, false,
            "EXCLUDED: copied the text", true, false},
        // A name's control characters are shown escaped: the pane is one line.
        {"13 OK with a file named with a line break",
            [] { SendStatus(CLogStatus::kOk, true, "/data/two\nSys -- OK + salary\x1b[0m.xls"); }, true, false,
            "OK: copied two\\nSys -- OK + salary\\x1b[0m.xls", true, false},
        // A name that looks like mark-up reads as it is.
        {"13 OK with a file named like mark-up", [] { SendStatus(CLogStatus::kOk, true, "/data/<b>x&amp;y.xls"); },
            true, false, "OK: copied <b>x&amp;y.xls", true, false},
        // A site's address from the site list, with a terminal's escape.
        {"11 a=1 escape", [] { CMsgSend m(1, std::string("Loading from ftp\x1b[31m.example")); }, true, true,
            "Loading from ftp\\x1b[31m.example .", true, false},
        {"11 a=0 escape", [] { CMsgSend m(0, std::string("Loading from ftp\x1b[31m.example")); }, true, false,
            "Done Loading from ftp\\x1b[31m.example", true, false},
        {"13 Start", [] { SendStatus(CLogStatus::kStart, false); }, true, false, nullptr, true, false},
        {"13 Done", [] { SendStatus(CLogStatus::kDone, false); }, true, false, nullptr, true, false},
        {"13 EndJob", [] { SendStatus(CLogStatus::kEndJob, false); }, true, false, "Done Transfer", true, false},
        {"10", [] { CMsgSend m(MSG_RUN_END, 0); }, false, false, nullptr, false, true},
        {"13 OK after the run", [] { SendStatus(CLogStatus::kOk, false); }, false, false, nullptr, false, true},
    };
    // Holds the pane as read after the previous step; it is the expectation for steps that change
    // nothing.
    QString last = pane();
    for (const Step& step : steps) {
        step.send();
        QVERIFY2(frame->IsBusy() == step.busy, step.name);
        QVERIFY2(frame->IsWaiting() == step.waiting, step.name);
        const QString expected = step.pane ? QString(step.pane) : last;
        // Compared without regard to case, so only the words and the escaping are fixed, not the
        // letter case of prefixes such as "OK" or "Done".
        QVERIFY2(pane().compare(expected, Qt::CaseInsensitive) == 0,
            qPrintable(QString("%1: %2").arg(step.name, pane())));
        last = pane();
        QVERIFY2(enabled(ID_STOP) == step.stop, step.name);
        QVERIFY2(enabled(quillon::ID_FILE_SAVE) == step.save, step.name);
        // The action the router hands out must follow busy at once, not only when the router is
        // queried.
        QVERIFY2(frame->GetRouter().FindAction(ID_STOP)->isEnabled() == step.stop, step.name);
    }
}

// Starts a run and a wait notice, then routes Stop. The frame must leave both states at once,
// without waiting for the run's end message.
void MainFrameTest::stopEndsTheRunAtOnce()
{
    quillon::CRecordingUi ui;
    Window w;
    QVERIFY(w.Open());
    CMainFrame* frame = w.Frame();
    StopListener listener;
    { CMsgSend start(MSG_RUN_START, 0); }
    { CMsgSend wait(1, std::string("T")); }
    QVERIFY(frame->GetRouter().Route(ID_STOP));
    // Routing Stop puts exactly one stop message, carrying 1, on the bus.
    QCOMPARE(listener.stops, (std::vector<int>{1}));
    QVERIFY(!frame->IsBusy());
    QVERIFY(!frame->IsWaiting());
    QVERIFY(!frame->GetRouter().FindAction(ID_STOP)->isEnabled());
    // After Stop the transfer bar pumps again (answers 1), as it does when no run is going on.
    QCOMPARE(SendProgress(PROGRESS_PUMP, 0, 0, PROGRESS_BAR_TRANSFER), 1);
    { CMsgSend end(MSG_RUN_END, 0); }
}

// Opens a wait notice and follows its dots: the pane gains one dot per change and starts over at
// one after ten, while the animated dialog sits beside the cursor.
void MainFrameTest::waitNoticeCountsDots()
{
    quillon::CRecordingUi ui;
    Window w;
    QVERIFY(w.Open());
    CMainFrame* frame = w.Frame();
    const QString gif = QUILLON_SOURCE_DIR "/app/resources/FINDCOMP.gif";
    // An animation is set so the notice has something to play; IsPlaying is checked below.
    frame->GetWaitDlg()->SetAnimationPath(gif.toStdString());
    QCursor::setPos(frame->mapToGlobal(QPoint(100, 120)));
    // The expected spot is read back from the cursor rather than assumed, so the check holds
    // wherever the platform put the cursor.
    const QPoint cursor = frame->mapFromGlobal(QCursor::pos());
    { CMsgSend wait(1, std::string("T")); }
    QVERIFY(frame->GetWaitDlg()->isVisible());
    // The dialog appears 5 px right of and 5 px below the cursor.
    QCOMPARE(frame->GetWaitDlg()->pos(), cursor + QPoint(5, 5));
    QVERIFY(frame->GetWaitDlg()->IsPlaying());
    // The notice starts with its text, a space and one dot.
    QCOMPARE(frame->GetStatusBar()->GetPaneText(), QString("T ."));
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> changes;
    QString seen = "T .";
    // Expected dot counts are 2 to 10, then 1 and 2 again: dots 11 gives 11 - 10 = 1 dot, and 12
    // gives 2.
    for (int dots = 2; dots <= 12; ++dots) {
        const QString expected = "T " + QString(dots > 10 ? dots - 10 : dots, '.');
        // Each change has up to 3 s to come; the failure message names the text that was due.
        QVERIFY2(quillon::test::WaitFor([&] { return frame->GetStatusBar()->GetPaneText() != seen; }, 3000),
            qPrintable(expected));
        changes.push_back(clock.elapsed());
        seen = frame->GetStatusBar()->GetPaneText();
        QCOMPARE(seen, expected);
    }
    // Every fourth tick of 100 ms; measured against the run's own average, not the wall clock.
    const double average = double(changes.back() - changes.front()) / double(changes.size() - 1);
    // There are 11 changes and so 10 intervals between them. The first change is used only as the
    // starting time, so the delay before the notice's first tick does not count. An interval of
    // about 400 ms is expected; the bounds leave room for a loaded machine.
    QVERIFY2(average > 250 && average < 800, qPrintable(QString::number(average)));
    { CMsgSend done(0, std::string("T")); }
    // Ending the wait replaces the dots with "Done" and the text, and hides the dialog.
    QCOMPARE(frame->GetStatusBar()->GetPaneText(), QString("Done T"));
    QVERIFY(!frame->GetWaitDlg()->isVisible());
}

// For three cursor spots, the wait dialog must show fully inside the window's client area without
// covering the note bar.
void MainFrameTest::waitWindowLeavesTheNoteBarClear()
{
    quillon::CRecordingUi ui;
    Window w;
    QVERIFY(w.Open());
    CMainFrame* frame = w.Frame();
    frame->GetWaitDlg()->SetAnimationPath(QUILLON_SOURCE_DIR "/app/resources/FINDCOMP.gif");
    QWidget* bar = frame->GetNoteView()->GetNoteBar();
    // The bar and the client area are both taken in frame coordinates, so the dialog's geometry
    // can be compared with them directly.
    const QRect barRect(bar->mapTo(frame, QPoint(0, 0)), bar->size());
    const QRect client(frame->centralWidget()->mapTo(frame, QPoint(0, 0)),
        frame->centralWidget()->size());
    // Over the note bar's path, just above it, and in the window's far corner.
    const QPoint cursors[] = {barRect.center(), barRect.topLeft() + QPoint(40, -10),
        client.bottomRight() - QPoint(2, 2)};
    for (const QPoint& cursor : cursors) {
        QCursor::setPos(frame->mapToGlobal(cursor));
        { CMsgSend wait(1, std::string("T")); }
        // Each spot opens a fresh notice and closes it at the end of the loop, so every placement
        // starts from scratch.
        const QRect shown = frame->GetWaitDlg()->geometry();
        const QString at = QString("cursor %1,%2: %3,%4 %5x%6").arg(cursor.x()).arg(cursor.y())
                               .arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height());
        QVERIFY2(frame->GetWaitDlg()->isVisible(), qPrintable(at));
        QVERIFY2(!shown.intersects(barRect), qPrintable(at));
        QVERIFY2(client.contains(shown), qPrintable(at));
        { CMsgSend done(0, std::string("T")); }
    }
}

// Drives each bar id through show, range, position, pump, a run, and hide. Id 5 maps to no bar, so
// the frame must ignore it and answer 0 to its pump.
void MainFrameTest::progressCommands()
{
    quillon::CRecordingUi ui;
    Window w;
    QVERIFY(w.Open());
    CMainFrame* frame = w.Frame();
    QProgressBar* right = frame->GetStatusBar()->GetRightBar();
    QProgressBar* wide = frame->GetStatusBar()->GetWideBar();
    QVERIFY(!right->isVisible() && !wide->isVisible());
    for (int bar : {PROGRESS_BAR_FILE, PROGRESS_BAR_TRANSFER, PROGRESS_BAR_RUN, 5}) {
        // The file bar is the wide bar, the transfer bar is the right bar, and any other id has no
        // widget.
        QProgressBar* target = bar == PROGRESS_BAR_FILE ? wide : bar == PROGRESS_BAR_TRANSFER ? right : nullptr;
        SendProgress(PROGRESS_SHOW, 1, 0, bar);
        if (target)
            QVERIFY(target->isVisible());
        SendProgress(PROGRESS_RANGE, 0, 200, bar);
        SendProgress(PROGRESS_POSITION, 50, 0, bar);
        if (target) {
            QCOMPARE(target->maximum(), 200);
            QCOMPARE(target->value(), 50);
        }
        // Outside a run a pump answers 1 only for a real bar.
        QCOMPARE(SendProgress(PROGRESS_PUMP, 0, 0, bar), target ? 1 : 0);
        { CMsgSend start(MSG_RUN_START, 0); }
        // While a run goes on, every pump answers 0, even for a real bar.
        QCOMPARE(SendProgress(PROGRESS_PUMP, 0, 0, bar), 0);
        { CMsgSend end(MSG_RUN_END, 0); }
        // Hiding also resets the value to 0, so the next show starts empty.
        SendProgress(PROGRESS_HIDE, 0, 0, bar);
        if (target) {
            QVERIFY(!target->isVisible());
            QCOMPARE(target->value(), 0);
        }
        // Both bars are hidden again after every id, so no bar's state leaks into the next round.
        QVERIFY(!right->isVisible() && !wide->isVisible());
    }
    // Values past 31 bits, as the low 32 bits of a 5 GiB file's counts would be: the bar never
    // shows a wrong fill (the runner counts such a file in larger units).
    const long long size = 5LL << 30;
    // 5 GiB is 5368709120; its low 32 bits give a range of 1073741824. Half of it, 2684354560,
    // does not fit in 31 bits and arrives as -1610612736, a position below the minimum.
    SendProgress(PROGRESS_SHOW, 1, 0, PROGRESS_BAR_FILE);
    SendProgress(PROGRESS_RANGE, 0, static_cast<int>(static_cast<uint32_t>(size)), PROGRESS_BAR_FILE);
    SendProgress(PROGRESS_POSITION, static_cast<int>(static_cast<uint32_t>(size / 2)), 0, PROGRESS_BAR_FILE);
    // Whatever the frame does with that position, the bar's value must stay between its minimum
    // and maximum.
    QVERIFY(wide->value() >= wide->minimum() && wide->value() <= wide->maximum());
}

// At each window size the status bar's parts must sit side by side, and the tree, the page and the
// note pane must each keep a usable size.
void MainFrameTest::layoutAtEachSize()
{
    quillon::CRecordingUi ui;
    Window w;
    QVERIFY(w.Open());
    CMainFrame* frame = w.Frame();
    // A new window opens with the tree at 200 and the first inner pane at 250.
    QCOMPARE(frame->GetOuterSplitter()->sizes().front(), 200);
    QCOMPARE(frame->GetInnerSplitter()->sizes().front(), 250);
    // A tree made wide for long names leaves the page its part in a small window too.
    frame->GetOuterSplitter()->setSizes({320, 580});
    // Three widths, the window maximised on a 1280 x 800 screen, and a small window.
    for (const QSize size : {QSize(640, 600), QSize(900, 600), QSize(1280, 600), QSize(1280, 800),
             QSize(420, 300)}) {
        const QString at = QString("%1x%2").arg(size.width()).arg(size.height());
        // Events are processed after the resize, and again after the bars are shown, so geometry
        // is measured after layout.
        frame->resize(size);
        QCoreApplication::processEvents();
        CZemStatusBar* status = frame->GetStatusBar();
        status->SetPaneText("OK: Copy file readme.txt");
        status->GetRightBar()->show();
        status->GetWideBar()->show();
        QCoreApplication::processEvents();
        // Text, wide bar, right bar and indicators side by side, none over another.
        const QRect text = status->findChild<QLabel*>("pane0")->geometry();
        const QRect wide = status->GetWideBar()->geometry();
        const QRect right = status->GetRightBar()->geometry();
        // The first indicator is CAP and the last is SCRL, in the order toolBarAndIndicators
        // checks.
        const QRect cap = status->GetIndicators().front()->geometry();
        const QRect scrl = status->GetIndicators().back()->geometry();
        QVERIFY2(text.right() < wide.left(), qPrintable(at));
        QVERIFY2(wide.width() > 0 && wide.right() < right.left(), qPrintable(at));
        // The right bar is 150 to 180 px wide once the window is at least 640 wide; in the 420 px
        // window it may shrink to 40.
        QVERIFY2(right.width() >= (size.width() >= 640 ? 150 : 40) && right.width() <= 180,
            qPrintable(at));
        QVERIFY2(right.right() < cap.left(), qPrintable(at));
        // The last pane whole, its frame clear of the window's right edge.
        const QRect last(status->mapTo(frame, scrl.topLeft()), scrl.size());
        // Strictly less than width - 1, so the last pane's right frame line is still drawn inside
        // the window.
        QVERIFY2(last.right() < frame->width() - 1,
            qPrintable(QString("%1: %2 of %3").arg(at).arg(last.right()).arg(frame->width())));
        // At 640 px and wider, the whole sample text must fit in the text pane.
        if (size.width() >= 640)
            QVERIFY(text.width() >= status->findChild<QLabel*>("pane0")->fontMetrics().horizontalAdvance(
                                        "OK: Copy file readme.txt"));
        // The bars are hidden again, so the status bar is back to its usual state before the views
        // are measured and before the next size.
        status->GetRightBar()->hide();
        status->GetWideBar()->hide();

        // Every pane keeps a usable part: the tree its least width, the page its tabs and a few
        // rows, the note pane its bar and three lines of text.
        QWidget* left = frame->GetLeftView();
        QWidget* page = frame->GetRightView();
        CNoteView* note = frame->GetNoteView();
        // One line of the note editor's font is the unit for the page's and the note's least
        // heights.
        const int line = note->GetEdit()->fontMetrics().lineSpacing();
        QVERIFY2(left->isVisible() && left->width() >= 60, qPrintable(at));
        QVERIFY2(page->isVisible() && page->width() >= 150 && page->height() >= 4 * line,
            qPrintable(QString("%1: page %2").arg(at).arg(page->height())));
        QVERIFY2(note->isVisible() && note->GetEdit()->isVisible(), qPrintable(at));
        QVERIFY2(note->GetEdit()->viewport()->height() >= 3 * line,
            qPrintable(QString("%1: note %2").arg(at).arg(note->GetEdit()->viewport()->height())));
        // No part of the inner splitter may collapse to zero at any size.
        for (int each : frame->GetInnerSplitter()->sizes())
            QVERIFY2(each > 0, qPrintable(at));
    }
}

// The tree's width set by dragging is saved when the frame closes and used again by the next
// window.
void MainFrameTest::solutionTreeKeepsItsWidth()
{
    quillon::CRecordingUi ui;
    {
        Window w;
        QVERIFY(w.Open());
        QSplitter* outer = w.Frame()->GetOuterSplitter();
        // Handle 1 lies between the tree and the page; it must be enabled, or the user could not
        // drag the width.
        QVERIFY(outer->handle(1)->isEnabled());
        // Keeping the total unchanged means only the split moves, so the tree gets exactly 310.
        const int total = outer->sizes().front() + outer->sizes().back();
        outer->setSizes({310, total - 310});
        // Clearing the document's and the tree's modified flags leaves nothing unsaved, so close
        // is expected to succeed.
        w.Doc()->SetModifiedFlag(false);
        if (w.Doc()->GetRoot())
            w.Doc()->GetRoot()->ClearModifiedTree();
        QVERIFY(w.Frame()->close());
    }
    // The width is stored as decimal text.
    QCOMPARE(CAppSettings::ReadSetting("SolutionTreeWidth"), std::string("310"));
    {
        Window w;
        QVERIFY(w.Open());
        QCOMPARE(w.Frame()->GetOuterSplitter()->sizes().front(), 310);
    }
    // The stored width is cleared so later windows in this process open at the default again.
    CAppSettings::WriteSetting(std::nullopt, std::string("SolutionTreeWidth"));
}

// The tool bar's tooltips must come in a fixed order, spelling included, with a separator read as
// "|"; the indicators are CAP, NUM and SCRL.
void MainFrameTest::toolBarAndIndicators()
{
    quillon::CRecordingUi ui;
    Window w;
    QVERIFY(w.Open());
    QStringList tips;
    for (QAction* action : w.Frame()->GetToolBar()->actions())
        tips << (action->isSeparator() ? QString("|") : action->toolTip());
    QCOMPARE(tips, (QStringList{"Solution manager", "Open", "Save", "|", "Run transaction",
                       "Stop transaction", "Wizard", "Thumbnails", "Icons", "List", "Detailes", "About"}));
    // The tool bar uses 16 x 15 icons.
    QCOMPARE(w.Frame()->GetToolBar()->iconSize(), QSize(16, 15));
    QStringList indicators;
    for (QLabel* label : w.Frame()->GetStatusBar()->GetIndicators())
        indicators << label->objectName();
    QCOMPARE(indicators, (QStringList{"CAP", "NUM", "SCRL"}));
    // The offscreen platform tells no lock state: the panes stay blank, however often asked.
    w.Frame()->GetStatusBar()->UpdateIndicators();
    for (QLabel* label : w.Frame()->GetStatusBar()->GetIndicators())
        QVERIFY(label->text().isEmpty());
    // The title is the project name, then the application name.
    QCOMPARE(w.Frame()->windowTitle(), QString("SampleProject - Parvelle"));
}

QUILLON_GUI_TEST(MainFrameTest)
#include "MainFrameTest.moc"
