// Korvath's main dialog on real widgets over a real database file with real job files, its
// executer on a shortened tick, boxes through the recorder: layout, lists, engine messages from a
// second thread, "Run Job Now", Stop and schedule properties.

#include "GuiTest.h"
#include "KorvathWorld.h"
#include "TrayWindows.h"
#include "tests/scheduler/BusyExecuter.h"

#include "model/bus/MsgIds.h"
#include "model/bus/MsgProgress.h"
#include "model/log/LogStatus.h"
#include "scheduler/DBOpenScope.h"
#include "scheduler/ExecuterMutex.h"
#include "scheduler/LockExecuter.h"
#include "support/RecordingUi.h"
#include "tray/MainDialog.h"
#include "ui/app/DisplayPacer.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/ListHelpers.h"
#include "ui/sheet/SheetHost.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include <atomic>
#include <future>
#include <thread>

using korvath_test::KorvathWorld;
using korvath_test::MenuOutsideTheLists;
using korvath_test::RecordingTrayHost;
using quillon::CRecordingUi;
using quillon::FindControl;
using quillon::test::WaitFor;
using namespace std::chrono_literals;

namespace {

// Looks up the dialog's schedule list by its control id, so each test reaches it without keeping a
// pointer of its own.
QTreeWidget* Schedules(CMainDialog& dialog)
{
    return FindControl<QTreeWidget>(&dialog, CMainDialog::IDC_SCHEDULES);
}
// Looks up the launch list by its control id, the same way Schedules finds the schedule list.
QTreeWidget* Launches(CMainDialog& dialog)
{
    return FindControl<QTreeWidget>(&dialog, CMainDialog::IDC_LAUNCHES);
}

// Gathers the text of every column of one top-level row. For a row that does not exist,
// topLevelItem gives a null item, the loop condition stops at once, and the list comes back empty.
QStringList Row(QTreeWidget* list, int row)
{
    QStringList texts;
    QTreeWidgetItem* item = list->topLevelItem(row);
    for (int c = 0; item && c < list->columnCount(); ++c)
        texts << item->text(c);
    return texts;
}

// Searches column 0 from the top and gives the first row whose text matches exactly. Gives -1 when
// no row matches, so callers can check for a missing name.
int RowOf(QTreeWidget* list, const QString& name)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->text(0) == name)
            return i;
    }
    return -1;
}

// Sets both the current item and the selection, because in Qt these are kept apart. The row must
// exist: a null item from topLevelItem would be dereferenced on the second line.
void Select(QTreeWidget* list, int row)
{
    list->setCurrentItem(list->topLevelItem(row));
    list->topLevelItem(row)->setSelected(true);
}

// The dialog as the program makes it in its world, its executer on the given tick, boxes going to
// the recorder.
struct Korvath {
    // Members are built in the order they are declared, so the world's database and job files and
    // the host exist before the dialog is built with &host, and the dialog is destroyed first. The
    // tick is set before Initialize, the same order the cut-off test uses. The 20ms default lets
    // the executer act quickly in the Run Job Now test, while most tests pass an hour so no tick
    // comes during the test.
    explicit Korvath(std::chrono::milliseconds tick = 20ms) : dialog(&host)
    {
        dialog.SetExecuterTick(tick);
        dialog.Initialize();
        dialog.show();
    }
    // Declared first, so it is built before and destroyed after everything that works on its
    // database and files.
    KorvathWorld world;
    CRecordingUi ui;
    RecordingTrayHost host;
    // Declared last, so it is torn down while the world, recorder and host it uses still exist.
    CMainDialog dialog;
};

} // namespace

// Each private slot is one test. Every test that builds a dialog calls End(0) on it before the
// test returns.
class MainDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Checks the dialog's geometry at 640x400. The schedule list spans 4..636, which is 640 less 4
    // on each side. The launch list starts at 86, that is 4 + 80 + 2, and the status line sits at
    // 86 + 270 = 356. The buttons are 60 wide with a 6 gap, at x 6, 72 and 138. The two 9-high
    // bars at 378 and 387 fill the 18-pixel button row from 200 to 636.
    void controlsSitWhereTheLayoutTablePutsThem()
    {
        KorvathWorld world;
        // Every later step depends on the world's database and files, so the test stops here if
        // they are not ready.
        QVERIFY(world.IsReady());
        // No tray host is given: only the layout is tested, and Initialize is not called.
        CMainDialog dialog(nullptr);
        dialog.show();
        dialog.resize(640, 400);
        // Delivers the show and resize events so the layout has been applied before any geometry
        // is read.
        QCoreApplication::processEvents();
        QCOMPARE(dialog.rect(), QRect(0, 0, 640, 400));
        const struct {
            int id;
            QRect rect;
        } table[] = {
            {CMainDialog::IDC_SCHEDULES, QRect(4, 4, 632, 80)},
            {CMainDialog::IDC_LAUNCHES, QRect(4, 86, 632, 270)},
            {CMainDialog::IDC_STATUS, QRect(4, 356, 632, 16)},
            {CMainDialog::IDC_DETAILS, QRect(6, 378, 60, 18)},
            {CMainDialog::IDC_CLOSE, QRect(72, 378, 60, 18)},
            {CMainDialog::IDC_STOP, QRect(138, 378, 60, 18)},
            {CMainDialog::IDC_OPERATION_BAR, QRect(200, 378, 436, 9)},
            {CMainDialog::IDC_FILE_BAR, QRect(200, 387, 436, 9)},
        };
        // Geometry is relative to the dialog, so each expected rect is measured from its top-left
        // corner.
        for (const auto& row : table)
            QCOMPARE(FindControl<QWidget>(&dialog, row.id)->geometry(), row.rect);
        // The schedule list: the smaller of half the inner height and 80.
        for (const auto& [inner, height] : {std::pair{200, 80}, std::pair{120, 60}}) {
            // Worked numbers: 208 tall gives an inner height of 200, half of it is 100, so 80 is
            // used. 128 tall gives an inner height of 120, half of it is 60, so 60 is used. The
            // 400-tall case above gives 392, half 196, and so 80.
            dialog.resize(640, inner + 8);
            QCoreApplication::processEvents();
            QCOMPARE(Schedules(dialog)->height(), height);
        }
        // Both bars are hidden until a run shows them.
        QVERIFY(FindControl<QProgressBar>(&dialog, CMainDialog::IDC_OPERATION_BAR)->isHidden());
        QVERIFY(FindControl<QProgressBar>(&dialog, CMainDialog::IDC_FILE_BAR)->isHidden());
        dialog.End(0);
    }

    // The hour-long tick keeps the executer from running during the test, so only what the test
    // wrote is in the database.
    void listsShowTheSchedulesAndTheSelectedOnesHistory()
    {
        Korvath korvath(std::chrono::hours(1));
        QVERIFY(korvath.world.IsReady());
        KorvathWorld& world = korvath.world;
        CRecordingUi& ui = korvath.ui;
        CMainDialog& dialog = korvath.dialog;
        // Shown in the Run column as "08:30", as the expected row below checks.
        const time_t start = quillon::MakeLocalTime(2025, 7, 1, 8, 30, 0);
        // Called without a description, ScheduleJob gives "Backs up " followed by the name, as the
        // expected Daily row shows.
        const CDBScheduleObj daily = world.ScheduleJob("Daily job", CDBScheduleObj::RepeatDaily, start);
        world.ScheduleJob("Weekly job", CDBScheduleObj::RepeatWeekly, start,
            "Backs up every picture of the family library to the spare disk, once a week");
        world.ScheduleJob("Timer job", CDBScheduleObj::RepeatTimer, start);
        // The second launch has no performed time, which leaves it in the Processing state.
        world.AddLaunch(daily.m_nID, "07/08/2025 08:30:00", "07/08/2025 08:30:04", 3, "Processed");
        world.AddLaunch(daily.m_nID, "07/09/2025 08:30:00", "", 2, "Processing");
        // The world wrote to the database behind the dialog's back, so the lists must be reloaded
        // before they show the new rows.
        dialog.RefreshLists();

        QTreeWidget* schedules = Schedules(dialog);
        QTreeWidget* launches = Launches(dialog);
        // The list is flat and selects whole rows.
        QVERIFY(!schedules->rootIsDecorated());
        QCOMPARE(schedules->selectionBehavior(), QAbstractItemView::SelectRows);
        const QStringList scheduleTitles = {"Name", "Repeat", "Run", "Description", "Status"};
        // Lower bounds only: columns may grow past these to fit their texts.
        const int scheduleWidths[] = {85, 85, 85, 255, 55};
        // As wide as made at least, and wide enough for every text in them.
        const auto textsFit = [](QTreeWidget* list, int c) {
            for (int row = 0; row < list->topLevelItemCount(); ++row) {
                QTreeWidgetItem* item = list->topLevelItem(row);
                if (list->columnWidth(c) < list->fontMetrics().horizontalAdvance(item->text(c)))
                    return false;
            }
            return list->columnWidth(c) > list->header()->fontMetrics().horizontalAdvance(
                                              list->headerItem()->text(c));
        };
        for (int c = 0; c < 5; ++c) {
            QCOMPARE(schedules->headerItem()->text(c), scheduleTitles[c]);
            QVERIFY(schedules->columnWidth(c) >= scheduleWidths[c]);
            QVERIFY2(textsFit(schedules, c), qPrintable(scheduleTitles[c]));
        }
        const QStringList launchTitles = {"", "Scheduled", "Performed", "Status"};
        for (int c = 0; c < 4; ++c) {
            QCOMPARE(launches->headerItem()->text(c), launchTitles[c]);
            // Column 0 holds only the row number, so its lower bound is smaller than the date
            // columns' 105.
            QVERIFY(launches->columnWidth(c) >= (c == 0 ? 20 : 105));
            QVERIFY2(textsFit(launches, c), qPrintable(launchTitles[c]));
        }

        QCOMPARE(schedules->topLevelItemCount(), 3);
        const int dailyRow = RowOf(schedules, "Daily job");
        QCOMPARE(Row(schedules, dailyRow),
            (QStringList{"Daily job", "Daily", "08:30", "Backs up Daily job", ""}));
        QCOMPARE(Row(schedules, RowOf(schedules, "Timer job")).at(1), QString("Timer"));
        // With no schedule selected, the launch list stays empty.
        QCOMPARE(launches->topLevelItemCount(), 0);

        // Selecting a schedule fills the launch list with only that schedule's history, and column
        // 0 numbers the rows from 0.
        Select(schedules, dailyRow);
        QCOMPARE(launches->topLevelItemCount(), 2);
        QStringList statuses;
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(Row(launches, i).at(0), QString::number(i));
            statuses << Row(launches, i).at(3);
        }
        // The two launches may come in either order, so their statuses are sorted before they are
        // compared.
        statuses.sort();
        QCOMPARE(statuses, (QStringList{"Processed", "Processing"}));
        // Finds whichever row is the finished launch. Its performed time, stored with seconds
        // ":04", is shown only to the minute, the same as its scheduled time.
        const int done = Row(launches, 0).at(3) == "Processed" ? 0 : 1;
        QCOMPARE(Row(launches, done).mid(1, 2),
            (QStringList{"07/08/2025 08:30", "07/08/2025 08:30"}));

        // Details: enabled with a selection while the note window is hidden; it shows the job.
        auto* details = FindControl<QPushButton>(&dialog, CMainDialog::IDC_DETAILS);
        // With a schedule selected and the note window hidden, Details must be enabled.
        QVERIFY(details->isEnabled());
        details->click();
        // The note names the job's target path, so it must hold the world's USB folder.
        QVERIFY(dialog.GetNote().isVisible());
        QVERIFY(dialog.GetNote().GetText().find(world.Usb().string()) != std::string::npos);
        // Once the note window is visible, UpdateData turns Details off.
        dialog.UpdateData();
        QVERIFY(!details->isEnabled());
        // A click in the launch list puts the launch order's details there.
        Select(launches, done);
        // Select does not emit a click, so the signal is emitted by hand. Afterwards
        // GetClickedList reads 1 for the launch list, and the note holds the launch's dot-padded
        // fields.
        emit launches->itemClicked(launches->topLevelItem(done), 0);
        QCOMPARE(dialog.GetClickedList(), 1);
        QVERIFY2(dialog.GetNote().GetText().find("Performed:....07/08/2025 08:30") !=
                     std::string::npos,
            dialog.GetNote().GetText().c_str());
        // Clicking the schedule list again puts the job's text back in the note.
        emit schedules->itemClicked(schedules->topLevelItem(dailyRow), 0);
        QVERIFY(dialog.GetNote().GetText().find(world.Usb().string()) != std::string::npos);

        // After a refresh the remembered schedule is selected again, its history shown.
        world.ScheduleJob("Another", CDBScheduleObj::RepeatDaily, start);
        // The list now holds four schedules, and the selection is found again by the remembered
        // schedule, not by its old row number.
        dialog.RefreshLists();
        QCOMPARE(schedules->topLevelItemCount(), 4);
        QCOMPARE(schedules->selectedItems().size(), 1);
        QCOMPARE(schedules->selectedItems().front()->text(0), QString("Daily job"));
        QCOMPARE(launches->topLevelItemCount(), 2);
        // No message box came up at any step of this test.
        QVERIFY(ui.boxes.empty());
        dialog.End(0);
    }

    // Two schedules at different times, each with a finished launch: the Details of a launch
    // name its own schedule's time, also after the executer's check has gone over every schedule
    // in the engine the dialog shares with it.
    void aLaunchsDetailsNameItsOwnSchedulesTime()
    {
        Korvath korvath(std::chrono::hours(1));
        QVERIFY(korvath.world.IsReady());
        KorvathWorld& world = korvath.world;
        CMainDialog& dialog = korvath.dialog;
        // K1 runs at 09:05 and K2 at 09:00, so each schedule's Details show a different time.
        const CDBScheduleObj k1 = world.ScheduleJob("K1", CDBScheduleObj::RepeatOnce,
            quillon::MakeLocalTime(2025, 7, 8, 9, 5, 0));
        const CDBScheduleObj k2 = world.ScheduleJob("K2", CDBScheduleObj::RepeatOnce,
            quillon::MakeLocalTime(2025, 7, 8, 9, 0, 0));
        world.AddLaunch(k1.m_nID, "07/08/2025 09:05:00", "07/08/2025 09:05:02", 3, "Processed");
        world.AddLaunch(k2.m_nID, "07/08/2025 09:00:00", "07/08/2025 09:00:03", 3, "Processed");
        dialog.RefreshLists();
        QTreeWidget* schedules = Schedules(dialog);
        QTreeWidget* launches = Launches(dialog);

        // What the note window shows after a click on the only launch of the named schedule.
        const auto launchDetails = [&](const QString& name) {
            Select(schedules, RowOf(schedules, name));
            emit schedules->itemClicked(schedules->topLevelItem(RowOf(schedules, name)), 0);
            if (launches->topLevelItemCount() != 1)
                return std::string("no single launch");
            Select(launches, 0);
            emit launches->itemClicked(launches->topLevelItem(0), 0);
            dialog.GetNote().HideIfVisible();
            dialog.UpdateData();
            FindControl<QPushButton>(&dialog, CMainDialog::IDC_DETAILS)->click();
            return dialog.GetNote().GetText();
        };
        // The executer's check, as it runs on its tick: every active schedule, under its lock.
        const auto check = [&] {
            std::lock_guard<quillon::CTimedRecursiveMutex> lock(ExecuterMutex());
            CVrexEngine& engine = dialog.GetDoc().GetEngine();
            CDBOpenScope scope(engine);
            return scope.IsOpen() && engine.PlanAllSchedules() && engine.RunAllDue();
        };
        const struct {
            const char* name;
            const char* when;
            const char* scheduled;
        } table[] = {
            {"K1", "When?.........07/08/2025 09:05", "Scheduled:....07/08/2025 09:05"},
            {"K2", "When?.........07/08/2025 09:00", "Scheduled:....07/08/2025 09:00"},
        };
        auto* details = FindControl<QPushButton>(&dialog, CMainDialog::IDC_DETAILS);
        // Each row is checked twice: once straight after the click, and once after the check has
        // planned and run every schedule in the shared engine.
        for (const auto& row : table) {
            const std::string text = launchDetails(row.name);
            QVERIFY2(text.find(row.when) != std::string::npos, text.c_str());
            QVERIFY2(text.find(row.scheduled) != std::string::npos, text.c_str());
            // The executer's check runs while the launch stays selected; Details again.
            QVERIFY(check());
            dialog.GetNote().HideIfVisible();
            dialog.UpdateData();
            QVERIFY(details->isEnabled());
            details->click();
            const std::string again = dialog.GetNote().GetText();
            QVERIFY2(again.find(row.when) != std::string::npos, again.c_str());
            QVERIFY2(again.find(row.scheduled) != std::string::npos, again.c_str());
        }
        QVERIFY(korvath.ui.boxes.empty());
        dialog.End(0);
    }

    // This test builds the world, recorder, host and dialog by hand rather than through Korvath.
    // Korvath's constructor calls Initialize, and here the stale launch must be written before
    // Initialize runs.
    void aLaunchCutOffByAnEndedProgramShowsWaitingFromTheStart()
    {
        KorvathWorld world;
        QVERIFY(world.IsReady());
        CRecordingUi ui;
        RecordingTrayHost host;
        const CDBScheduleObj daily = world.ScheduleJob("Daily job", CDBScheduleObj::RepeatDaily,
            quillon::MakeLocalTime(2025, 7, 1, 8, 30, 0));
        // As a Korvath killed during the run left it: nobody holds its slot.
        world.AddLaunch(daily.m_nID, "07/09/2025 08:30:00", "07/09/2025 08:30:01", 2, "Processing");
        CMainDialog dialog(&host);
        // With an hour's tick no check comes: what the start did alone.
        dialog.SetExecuterTick(std::chrono::hours(1));
        dialog.Initialize();
        // Initialize alone has turned the Processing launch into status 1, Pending, as this query
        // shows.
        QCOMPARE(world.Scalar("SELECT Status || ' ' || StatusDescription FROM LaunchOrder"),
            std::string("1 Pending"));
        dialog.show();
        dialog.RefreshLists();
        Select(Schedules(dialog), RowOf(Schedules(dialog), "Daily job"));
        QCOMPARE(Launches(dialog)->topLevelItemCount(), 1);
        QCOMPARE(Row(Launches(dialog), 0).at(3), QString("Pending"));
        // Nothing is running, so Stop stays disabled.
        QVERIFY(!FindControl<QPushButton>(&dialog, CMainDialog::IDC_STOP)->isEnabled());
        QVERIFY(ui.boxes.empty());
        dialog.End(0);
    }

    // Engine messages are sent from other threads. Each batch goes out on its own thread, and the
    // GUI thread handles it later, which is why every check waits with WaitFor.
    void engineMessagesFromAnotherThreadAreHandledInOrder()
    {
        Korvath korvath(std::chrono::hours(1));
        QVERIFY(korvath.world.IsReady());
        CMainDialog& dialog = korvath.dialog;
        auto* operationBar = FindControl<QProgressBar>(&dialog, CMainDialog::IDC_OPERATION_BAR);
        auto* fileBar = FindControl<QProgressBar>(&dialog, CMainDialog::IDC_FILE_BAR);
        auto* status = FindControl<QLabel>(&dialog, CMainDialog::IDC_STATUS);

        // As the runner sends them, on a thread of its own.
        auto send = [](const std::function<void()>& what) {
            // With std::launch::async the task runs on a new thread, and get() blocks until it
            // ends. So each batch has been sent in full before the test goes on.
            std::async(std::launch::async, what).get();
        };
        // A kRunJob record puts the dialog into the working state.
        send([] {
            CLogStatus record;
            record.Report(CLogStatus::kRunJob, "Sys", "Transfer", "", 0);
        });
        QVERIFY(WaitFor([&] { return dialog.IsWorking(); }));
        // The first argument is the value and the last is the range. The transfer bar gets range
        // 10 and position 4 and shows in the operation bar; the file bar gets range 2000 and
        // position 500. The file position 500 comes after the transfer messages, so once it shows,
        // the transfer messages have been handled too.
        send([] {
            CMsgProgress(1, PROGRESS_BAR_TRANSFER, PROGRESS_SHOW, 0);
            CMsgProgress(0, PROGRESS_BAR_TRANSFER, PROGRESS_RANGE, 10);
            CMsgProgress(4, PROGRESS_BAR_TRANSFER, PROGRESS_POSITION, 0);
            CMsgProgress(1, PROGRESS_BAR_FILE, PROGRESS_SHOW, 0);
            CMsgProgress(0, PROGRESS_BAR_FILE, PROGRESS_RANGE, 2000);
            CMsgProgress(500, PROGRESS_BAR_FILE, PROGRESS_POSITION, 0);
            CMsgProgress(1, PROGRESS_BAR_RUN, PROGRESS_SHOW, 0);
        });
        QVERIFY(WaitFor([&] { return fileBar->value() == 500; }));
        QVERIFY(operationBar->isVisible());
        QCOMPARE(operationBar->maximum(), 10);
        QCOMPARE(operationBar->value(), 4);
        QCOMPARE(fileBar->maximum(), 2000);

        // OK and Excluded records, with a file and without one; two in quick succession keep
        // their order.
        send([] {
            // Only the file name follows the "+" on the status line; "/data/reports/" is dropped.
            CLogStatus record;
            record.ReportFile(CLogStatus::kOk, "+", CFtpPath("/data/reports/a.txt"));
        });
        QVERIFY(WaitFor([&] { return dialog.GetStatusText() == "OK: + a.txt"; }));
        QCOMPARE(status->text(), QString("OK: + a.txt"));
        // The Excluded record is sent first and the OK record right after it. The status line
        // ending on b.bin shows they were handled in the order they were sent.
        send([] {
            CLogStatus first;
            first.Report(CLogStatus::kExcluded, "Sys", "filter", "*.tmp", 0);
            CLogStatus second;
            second.ReportFile(CLogStatus::kOk, "+", CFtpPath("/data/reports/b.bin"));
        });
        QVERIFY(WaitFor([&] { return dialog.GetStatusText() == "OK: + b.bin"; }));

        // Hiding the bar also resets its value to 0.
        send([] { CMsgProgress(0, PROGRESS_BAR_TRANSFER, PROGRESS_HIDE, 0); });
        QVERIFY(WaitFor([&] { return operationBar->isHidden(); }));
        QCOMPARE(operationBar->value(), 0);
        // A kEndJob record sets "Finished" and ends the working state.
        send([] {
            CLogStatus record;
            record.Report(CLogStatus::kEndJob, "Sys", "Transfer", "", 0);
        });
        QVERIFY(WaitFor([&] { return dialog.GetStatusText() == "Finished"; }));
        QVERIFY(!dialog.IsWorking());

        // After Stop no status line is shown, and the progress question answers 1.
        send([] {
            CLogStatus record;
            record.Report(CLogStatus::kRunJob, "Sys", "Transfer", "", 0);
        });
        QVERIFY(WaitFor([&] { return dialog.IsWorking(); }));
        int answer = -1;
        // The answer is read only after get() returns, so the captured int is written before the
        // test reads it. Before Stop the answer is 0.
        send([&answer] {
            CMsgProgress ask(0, PROGRESS_BAR_TRANSFER, PROGRESS_PUMP, 0);
            answer = ask.GetResult();
        });
        QCOMPARE(answer, 0);
        // Stop ends the working state at once, on the GUI thread.
        FindControl<QPushButton>(&dialog, CMainDialog::IDC_STOP)->click();
        QVERIFY(!dialog.IsWorking());
        send([&answer] {
            CMsgProgress ask(0, PROGRESS_BAR_TRANSFER, PROGRESS_PUMP, 0);
            answer = ask.GetResult();
            CLogStatus record;
            record.ReportFile(CLogStatus::kOk, "+", CFtpPath("/data/reports/c.txt"));
        });
        QCOMPARE(answer, 1);
        // Gives a late OK record time to arrive. The status must still read "Finished", so a
        // record sent after Stop changes nothing.
        QTest::qWait(100);
        QCOMPARE(dialog.GetStatusText(), std::string("Finished"));
        dialog.End(0);
    }

    // A run reports every file; the dialog takes all that came in one hand-over and shows them at
    // most once an interval, as a person sees them, not once a message.
    void aRunsMessagesAreShownAtMostOnceAnInterval()
    {
        // The file bar's valueChanged signals are counted as the number of times the dialog showed
        // new values.
        Korvath korvath(std::chrono::hours(1));
        QVERIFY(korvath.world.IsReady());
        CMainDialog& dialog = korvath.dialog;
        auto* fileBar = FindControl<QProgressBar>(&dialog, CMainDialog::IDC_FILE_BAR);
        int shown = 0;
        connect(fileBar, &QProgressBar::valueChanged, this, [&shown] { ++shown; });
        constexpr int kFiles = 20000;
        // The clock starts before the sending thread starts, so took also covers the time spent
        // sending.
        const auto started = std::chrono::steady_clock::now();
        std::async(std::launch::async, [] {
            CMsgProgress(1, PROGRESS_BAR_FILE, PROGRESS_SHOW, 0);
            CMsgProgress(0, PROGRESS_BAR_FILE, PROGRESS_RANGE, kFiles);
            for (int i = 1; i <= kFiles; ++i) {
                CMsgProgress(i, PROGRESS_BAR_FILE, PROGRESS_POSITION, 0);
                CLogStatus record;
                record.ReportFile(CLogStatus::kOk, "+", CFtpPath("/data/f" + std::to_string(i) + ".txt"));
            }
        }).get();
        // Waits up to 60000 for the last position to be shown.
        QVERIFY(WaitFor([&] { return fileBar->value() == kFiles; }, 60000));
        const auto interval = quillon::CDisplayPacer::kInterval;
        const auto took = std::chrono::steady_clock::now() - started;
        // The duration division gives a whole number of intervals. So a run lasting ten intervals
        // allows at most 12 showings, two more than one for each whole interval. One showing for
        // each of the 20000 messages would fail.
        QVERIFY2(shown <= took / interval + 2,
            qPrintable(QString("%1 showings in %2 ms").arg(shown).arg(
                std::chrono::duration_cast<std::chrono::milliseconds>(took).count())));
        dialog.End(0);
    }

    // Names with control characters: the status line shows them escaped, one line, and so do the
    // Details of a launch whose file failed, one item a line.
    void namesAreShownWithTheirControlCharactersEscaped()
    {
        // The file's name holds a line break and text laid out like a log line. The status line
        // and Details must show it escaped.
        Korvath korvath(std::chrono::hours(1));
        QVERIFY(korvath.world.IsReady());
        KorvathWorld& world = korvath.world;
        CMainDialog& dialog = korvath.dialog;
        const std::string bad = "bad\nSys -- OK + fake.xls";
        WriteTextFile(world.Source() / bad, "its copy fails");
        // A folder where that file's copy belongs.
        std::filesystem::create_directories(world.Usb() / world.Source().filename() / bad / "inside");
        // Once, at the start of today: a launch runs on its own day only, so the time must be on
        // today's date at any hour the test runs.
        const struct tm today = quillon::LocalTime(quillon::Now());
        // struct tm counts years from 1900 and months from 0, so both are shifted back to calendar
        // values.
        world.ScheduleJob("Once", CDBScheduleObj::RepeatOnce,
            quillon::MakeLocalTime(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday, 0, 0, 0));
        {
            // The executer's check, as it runs on its tick.
            std::lock_guard<quillon::CTimedRecursiveMutex> lock(ExecuterMutex());
            CVrexEngine& engine = dialog.GetDoc().GetEngine();
            CDBOpenScope scope(engine);
            QVERIFY(scope.IsOpen() && engine.PlanAllSchedules());
            engine.RunAllDue();
        }
        // The only launch row is the one this run made, and it failed.
        QCOMPARE(world.Scalar("SELECT StatusDescription FROM LaunchOrder"), std::string("FAIL"));
        // A schedule named after its source, a folder whose name holds a line break and an escape:
        // its row shows the name as the log writes it.
        world.ScheduleJob("line\nbreak esc\x1b[31m", CDBScheduleObj::RepeatTimer,
            quillon::MakeLocalTime(2030, 1, 1, 8, 0, 0), "Backs up line\nbreak");
        dialog.RefreshLists();
        QTreeWidget* schedules = Schedules(dialog);
        QTreeWidget* launches = Launches(dialog);
        const int named = RowOf(schedules, "line\nbreak esc\x1b[31m");
        QVERIFY(named >= 0);
        // Reads the text the view shows for the cell, not the raw item text: the line break reads
        // as a backslash and n, and the escape as \x1b.
        QCOMPARE(quillon::test::ShownText(schedules, schedules->model()->index(named, 0)),
            QString("line\\nbreak esc\\x1b[31m"));
        QCOMPARE(quillon::test::ShownText(schedules, schedules->model()->index(named, 3)),
            QString("Backs up line\\nbreak"));
        Select(schedules, RowOf(schedules, "Once"));
        emit schedules->itemClicked(schedules->topLevelItem(RowOf(schedules, "Once")), 0);
        QCOMPARE(launches->topLevelItemCount(), 1);
        Select(launches, 0);
        emit launches->itemClicked(launches->topLevelItem(0), 0);
        dialog.GetNote().HideIfVisible();
        dialog.UpdateData();
        FindControl<QPushButton>(&dialog, CMainDialog::IDC_DETAILS)->click();
        const std::string details = dialog.GetNote().GetText();
        // The failed item's message follows FAIL on the Status line, with the bad file's name
        // escaped.
        QVERIFY2(details.find("Status:.......FAILCopy file bad\\nSys -- OK + fake.xls to ") != std::string::npos,
            details.c_str());
        // Every line break in the note must come after a carriage return, so all lines end in CR
        // LF. The at > 0 check keeps the lookback inside the string.
        for (size_t at = details.find('\n'); at != std::string::npos; at = details.find('\n', at + 1))
            QVERIFY2(at > 0 && details[at - 1] == '\r', details.c_str());
        // No raw escape character gets into the note.
        QVERIFY2(details.find('\x1b') == std::string::npos, details.c_str());

        std::async(std::launch::async, [] {
            CLogStatus start;
            start.Report(CLogStatus::kRunJob, "Sys", "Transfer", "", 0);
            CLogStatus file;
            file.ReportFile(CLogStatus::kOk, "+", CFtpPath("/data/two\nSys -- OK + salary\x1b[0m.xls"));
        }).get();
        // rfind with position 0 tests for a prefix: it waits until the status line starts with
        // "OK: ".
        QVERIFY(WaitFor([&] { return dialog.GetStatusText().rfind("OK: ", 0) == 0; }));
        QCOMPARE(dialog.GetStatusText(), std::string("OK: + two\\nSys -- OK + salary\\x1b[0m.xls"));
        dialog.End(0);
    }

    // A file named like mark-up: the status line reads its name as it is.
    void aNameThatLooksLikeMarkupReadsAsItIs()
    {
        Korvath korvath(std::chrono::hours(1));
        QVERIFY(korvath.world.IsReady());
        CMainDialog& dialog = korvath.dialog;
        std::async(std::launch::async, [] {
            CLogStatus start;
            start.Report(CLogStatus::kRunJob, "Sys", "Transfer", "", 0);
            CLogStatus file;
            file.ReportFile(CLogStatus::kOk, "+", CFtpPath("/data/<b>x&amp;y.xls"));
        }).get();
        QVERIFY(WaitFor([&] { return dialog.GetStatusText().rfind("OK: ", 0) == 0; }));
        // The label must hold the name exactly as sent, with its angle brackets and entity intact.
        QCOMPARE(quillon::test::ReadText(FindControl<QLabel>(&dialog, CMainDialog::IDC_STATUS)),
            QString("OK: + <b>x&amp;y.xls"));
        dialog.End(0);
    }

    // Uses the 20ms default tick, so the executer acts on a run request within a few ticks.
    void runJobNowAsksRunsAndTellsAGiveUp()
    {
        Korvath korvath;
        QVERIFY(korvath.world.IsReady());
        KorvathWorld& world = korvath.world;
        CRecordingUi& ui = korvath.ui;
        CMainDialog& dialog = korvath.dialog;
        // The schedule first runs in 2030, so it never comes due on its own, and any launch row
        // for it comes from Run Job Now.
        const CDBScheduleObj timer = world.ScheduleJob("Timer job", CDBScheduleObj::RepeatTimer,
            quillon::MakeLocalTime(2030, 1, 1, 8, 0, 0));
        dialog.RefreshLists();
        const std::string launches =
            "SELECT COUNT(*) FROM LaunchOrder WHERE ID_Schedule = " + std::to_string(timer.m_nID);

        // No selection: nothing asked, nothing run, not working.
        dialog.RunJobNow();
        QVERIFY(ui.boxes.empty());
        QVERIFY(!dialog.IsWorking());

        Select(Schedules(dialog), 0);
        // No and Cancel both decline. Each time the confirmation box is recorded with its caption,
        // text, buttons and icon, and the dialog does not start working.
        for (const int answer : {quillon::kIdNo, quillon::kIdCancel}) {
            // The recorder answers the next box with this value.
            ui.answers = {answer};
            dialog.RunJobNow();
            QCOMPARE(ui.boxes.back().caption, std::string("Run confirmation"));
            QCOMPARE(ui.boxes.back().text,
                std::string("Are you sure you want to run transaction now?"));
            QCOMPARE(ui.boxes.back().buttons, quillon::kBoxYesNoCancel);
            QCOMPARE(ui.boxes.back().icon, quillon::kIconQuestion);
            QVERIFY(!dialog.IsWorking());
        }
        // 100 ms is five ticks, enough for the executer to have run the job had it been asked, yet
        // no launch row exists.
        QTest::qWait(100);
        QCOMPARE(world.Scalar(launches), std::string("0"));

        // Yes: the job runs at the next tick; the history gets its row, the files their copies.
        ui.answers = {quillon::kIdYes};
        dialog.RunJobNow();
        // Yes puts the dialog into the working state at once, before the next tick runs the job.
        QVERIFY(dialog.IsWorking());
        QVERIFY(WaitFor([&] { return !dialog.IsWorking(); }, 30000));
        // The launch row is marked Processed, with the note "Manual starting".
        QCOMPARE(world.Scalar("SELECT StatusDescription || ' ' || Note FROM LaunchOrder WHERE "
                              "ID_Schedule = " + std::to_string(timer.m_nID)),
            std::string("Processed Manual starting"));
        // The file from the source's sub folder is copied byte for byte into the target.
        QCOMPARE(ReadTextFile(world.Usb() / "reports" / "sub" / "b.bin"),
            ReadTextFile(world.Source() / "sub" / "b.bin"));
        // The launch list picks up the new row without a RefreshLists call.
        QVERIFY(WaitFor([&] { return Launches(dialog)->topLevelItemCount() == 1; }));
        QCOMPARE(Row(Launches(dialog), 0).at(3), QString("Processed"));

        // The executer busy for longer than the wait: nothing stored, the user told.
        {
            // The busy executer is held for the whole RunJobNow call and released at the end of
            // the block.
            const BusyExecuter busy;
            ui.answers = {quillon::kIdYes};
            dialog.RunJobNow();
        }
        QCOMPARE(ui.boxes.back().kind, std::string("warning"));
        QCOMPARE(ui.boxes.back().caption, std::string("Warning"));
        QCOMPARE(ui.boxes.back().text,
            std::string("The job was not started: the scheduler is busy. Please try again later."));
        QVERIFY(!dialog.IsWorking());
        // After the warning, waiting 200 ms adds no launch row: the count stays at the one from
        // the earlier run.
        QTest::qWait(200);
        QCOMPARE(world.Scalar(launches), std::string("1"));

        // The database file gone: the request is used up and working ends.
        std::filesystem::remove(world.DatabasePath());
        ui.answers = {quillon::kIdYes};
        dialog.RunJobNow();
        QVERIFY(dialog.IsWorking());
        QVERIFY(WaitFor([&] { return !dialog.IsWorking(); }, 2000));
        dialog.End(0);
    }

    void theTrayIconAlternatesWhileWorkingAndTheTipFollowsOneUpdateLate()
    {
        Korvath korvath(std::chrono::hours(1));
        QVERIFY(korvath.world.IsReady());
        CMainDialog& dialog = korvath.dialog;
        RecordingTrayHost& host = korvath.host;
        // The first update, at the start: the idle icon.
        QCOMPARE(host.icons, std::vector<int>{CMainDialog::kIconWorkingB});
        // The tip comes later than the icon, so the test waits for it.
        QVERIFY(WaitFor([&] { return host.tips.size() >= 1; }, 3000));
        QCOMPARE(host.tips.back(), std::string("Parvelle"));

        std::async(std::launch::async, [] {
            // Showing the transfer bar is enough to put the dialog into the working state.
            CMsgProgress(1, PROGRESS_BAR_TRANSFER, PROGRESS_SHOW, 0);
        }).get();
        const size_t from = host.icons.size();
        const size_t tipsFrom = host.tips.size();
        QVERIFY(WaitFor([&] { return host.icons.size() >= from + 3; }, 5000));
        // The cast to long gives the iterator offset a signed type.
        const std::vector<int> working(host.icons.begin() + static_cast<long>(from), host.icons.end());
        for (size_t i = 0; i < working.size(); ++i) {
            // Working icons alternate, starting with kIconWorkingA at offset 0.
            QCOMPARE(working[i], i % 2 == 0 ? CMainDialog::kIconWorkingA : CMainDialog::kIconWorkingB);
        }
        QCOMPARE(dialog.GetCurrentIcon(), working.back());
        // At the first working update the flag has just changed: no tip; from the next on, the
        // working tip.
        const std::vector<std::string> tips(host.tips.begin() + static_cast<long>(tipsFrom), host.tips.end());
        QVERIFY(!tips.empty());
        for (const std::string& tip : tips)
            QCOMPARE(tip, std::string("Parvelle - Working"));
        // The first working update brings no tip, so three working icon updates allow at most two
        // new tips.
        QVERIFY(host.tips.size() - tipsFrom <= working.size() - 1);

        std::async(std::launch::async, [] {
            CMsgProgress(0, PROGRESS_BAR_TRANSFER, PROGRESS_HIDE, 0);
        }).get();
        // Hiding the transfer bar ends the working state; the plain tip returns and the icon rests
        // on kIconWorkingB.
        QVERIFY(WaitFor([&] { return host.tips.back() == "Parvelle"; }, 5000));
        QCOMPARE(host.icons.back(), CMainDialog::kIconWorkingB);
        QCOMPARE(dialog.GetCurrentIcon(), CMainDialog::kIconWorkingB);
        dialog.End(0);
    }

    void propertiesOpenOnADoubleClickAndSaveOrDelete()
    {
        Korvath korvath(std::chrono::hours(1));
        QVERIFY(korvath.world.IsReady());
        KorvathWorld& world = korvath.world;
        CRecordingUi& ui = korvath.ui;
        CMainDialog& dialog = korvath.dialog;
        const time_t start = quillon::MakeLocalTime(2025, 7, 1, 8, 30, 0);
        const CDBScheduleObj daily = world.ScheduleJob("Daily job", CDBScheduleObj::RepeatDaily, start);
        world.ScheduleJob("Weekly job", CDBScheduleObj::RepeatWeekly, start);
        world.AddLaunch(daily.m_nID, "07/08/2025 08:30:00", "07/08/2025 08:30:04", 3, "Processed");
        dialog.RefreshLists();
        QTreeWidget* schedules = Schedules(dialog);
        const std::string id = std::to_string(daily.m_nID);

        // Runs the double click; act works on the sheet once it is up.
        auto doubleClick = [&](const std::function<void(quillon::CSheetHost&)>& act) {
            bool seen = false;
            QTimer::singleShot(50, [&] {
                auto* sheet = qobject_cast<quillon::CSheetHost*>(QApplication::activeModalWidget());
                if (!sheet)
                    return;
                seen = true;
                act(*sheet);
            });
            const int row = RowOf(schedules, "Daily job");
            emit schedules->itemDoubleClicked(schedules->topLevelItem(row), 0);
            return seen;
        };

        // Cancel saves nothing.
        QVERIFY(doubleClick([](quillon::CSheetHost& sheet) {
            // The sheet is titled "Schedule" and has a single page.
            QCOMPARE(sheet.windowTitle(), QString("Schedule"));
            QCOMPARE(sheet.GetPageCount(), 1);
            sheet.reject();
        }));
        // After Cancel, Status is still 0 and the one launch row remains.
        QCOMPARE(world.Scalar("SELECT Status FROM Schedule WHERE ID = " + id), std::string("0"));
        QCOMPARE(world.Scalar("SELECT COUNT(*) FROM LaunchOrder"), std::string("1"));

        // A row that fails its check keeps the sheet open and saves nothing.
        bool stayed = false;
        QVERIFY(doubleClick([&](quillon::CSheetHost& sheet) {
            // The blank text in control 1001 fails the sheet's check on OK. The sheet stays
            // visible, one box captioned "Message" is recorded, and name and status stay
            // unchanged.
            FindControl<QLineEdit>(&sheet, 1001)->setText("  ");
            FindControl<QPushButton>(&sheet, quillon::kIdOk)->click();
            stayed = sheet.isVisible();
            sheet.reject();
        }));
        QVERIFY(stayed);
        QCOMPARE(ui.boxes.size(), size_t(1));
        QCOMPARE(ui.boxes.back().caption, std::string("Message"));
        QCOMPARE(world.Scalar("SELECT Name || ' ' || Status FROM Schedule WHERE ID = " + id),
            std::string("Daily job 0"));
        // Boxes are cleared so the next step can count its own box.
        ui.boxes.clear();

        // The executer busy for the whole wait: nothing saved, and the user is told.
        {
            // The executer stays busy while the sheet's OK waits. The edit made in control 1002 is
            // not stored, a warning box is recorded, and the description is unchanged.
            const BusyExecuter busy;
            QVERIFY(doubleClick([](quillon::CSheetHost& sheet) {
                FindControl<QLineEdit>(&sheet, 1002)->setText("Edited");
                FindControl<QPushButton>(&sheet, quillon::kIdOk)->click();
            }));
        }
        QCOMPARE(ui.boxes.size(), size_t(1));
        QCOMPARE(ui.boxes.back().kind, std::string("warning"));
        QCOMPARE(ui.boxes.back().text,
            std::string("The schedule was not saved: the scheduler is busy. Please try again later."));
        QCOMPARE(world.Scalar("SELECT Description || ' ' || Status FROM Schedule WHERE ID = " + id),
            std::string("Backs up Daily job 0"));
        ui.boxes.clear();

        // OK with Enable cleared: deleted with its history and job file, and gone from the list.
        QVERIFY(doubleClick([](quillon::CSheetHost& sheet) {
            // Clearing control 1085 and pressing OK sets the schedule row's Status to 1, removes
            // every launch row and the job's target file, and leaves only the weekly schedule in
            // the list.
            FindControl<QCheckBox>(&sheet, 1085)->setChecked(false);
            FindControl<QPushButton>(&sheet, quillon::kIdOk)->click();
        }));
        QCOMPARE(world.Scalar("SELECT Status FROM Schedule WHERE ID = " + id), std::string("1"));
        QCOMPARE(world.Scalar("SELECT COUNT(*) FROM LaunchOrder"), std::string("0"));
        QVERIFY(!std::filesystem::exists(daily.m_strTargetFile));
        QCOMPARE(schedules->topLevelItemCount(), 1);
        QCOMPARE(RowOf(schedules, "Daily job"), -1);
        QVERIFY(ui.boxes.empty());
        dialog.End(0);
    }

    void closeEscapeAndMinimiseHideOrMinimiseWithoutATray()
    {
        Korvath korvath(std::chrono::hours(1));
        QVERIFY(korvath.world.IsReady());
        CMainDialog& dialog = korvath.dialog;
        // The first refresh, about a second after the start, hides the dialog.
        QVERIFY(WaitFor([&] { return dialog.isHidden(); }, 3000));
        QVERIFY(korvath.host.icons.size() >= 1);
        QCOMPARE(korvath.host.icons.back(), CMainDialog::kIconWorkingB);
        QCOMPARE(korvath.host.tips.back(), std::string("Parvelle"));

        dialog.showNormal();
        // With a tray, both the Close button and Escape only hide the dialog.
        FindControl<QPushButton>(&dialog, CMainDialog::IDC_CLOSE)->click();
        QVERIFY(dialog.isHidden());
        dialog.showNormal();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(dialog.isHidden());

        // Without a tray the dialog stays, minimised.
        korvath.host.available = false;
        dialog.showNormal();
        dialog.close();
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.windowState() & Qt::WindowMinimized);
        dialog.showNormal();
        QTest::keyClick(&dialog, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.IsEnded());
        dialog.End(0);
        QVERIFY(dialog.IsEnded());
    }

    void theMenuOutsideTheListsOffersAboutAndWithoutATrayExit()
    {
        Korvath korvath(std::chrono::hours(1));
        CMainDialog& dialog = korvath.dialog;
        dialog.resize(640, 400);
        QCoreApplication::processEvents();
        // With a tray, the menu holds only About.
        QCOMPARE(MenuOutsideTheLists(dialog, false), QStringList{"&About Korvath..."});
        korvath.host.available = false;
        // Without a tray, Exit is added. After this call the dialog has ended, so End is not
        // called again.
        QCOMPARE(MenuOutsideTheLists(dialog, true), (QStringList{"&About Korvath...", "Exit"}));
        QVERIFY(dialog.IsEnded());
    }

    // Only code 582 with "exit" followed by NUL bytes, 1000 bytes in all, ends the dialog with
    // kRemoteExitCode. A wrong code or empty data is answered 0. A longer word, other capitals or
    // text before "exit" is answered 1 and does not end the dialog.
    void theRemoteEndAnswersAndEndsOnExit()
    {
        Korvath korvath(std::chrono::hours(1));
        CMainDialog& dialog = korvath.dialog;
        int ended = -1;
        // ended starts at -1 and is never reset. Only the last row ends the dialog, so every
        // earlier row must see it unchanged.
        connect(&dialog, &CMainDialog::Ended, this, [&ended](int code) { ended = code; });
        std::string padded = std::string("exit") + std::string(996, '\0');
        const struct {
            int code;
            std::string data;
            int answer;
            bool ends;
        } table[] = {
            {583, "exit", 0, false},
            {582, "", 0, false},
            {582, "exits", 1, false},
            {582, "Exit", 1, false},
            {582, std::string(300, 'x') + "exit", 1, false},
            {582, padded, 1, true},
        };
        for (const auto& row : table) {
            QCOMPARE(dialog.OnCopyData(row.code, row.data), row.answer);
            // Delivers a queued Ended signal before the check.
            QCoreApplication::processEvents();
            QCOMPARE(ended == CMainDialog::kRemoteExitCode, row.ends);
        }
    }
};

// The moc include that follows is needed because the Q_OBJECT class is declared in this .cpp file.
QUILLON_GUI_TEST(MainDialogTest)
#include "MainDialogTest.moc"
