// Korvath's "Run Job Now" as a user makes it, for the bench: the dialog "Scheduled Tasks" with its
// executer on Qt's offscreen platform, a job written as the programs write it and its schedule
// stored, the schedule selected in the list and "Run Job Now" sent to the dialog as its menu sends
// it. The run's question is answered Yes; any other box counts as a failure. The run ends when the
// dialog shows the launch Processed in its history, as the user sees it end. Prints the run's
// wall-clock seconds, the processor seconds the program spent outside the run (its start and end,
// for the bench to take off the whole program's figure) and the peak resident size before the run.
//
//   korvath-bench-window SOURCE/ DESTINATION/

#include "BenchJob.h"
#include "WindowBenchSupport.h"

#include "database/setup/DatabaseSetup.h"
#include "database/sqlite/SQLiteDatabase.h"
#include "database/tables/DBScheduleObjSet.h"
#include "engine/run/RunState.h"
#include "model/app/AppSettings.h"
#include "platform/system/Clock.h"
#include "platform/system/FileSizeLimit.h"
#include "platform/system/OpenFiles.h"
#include "tray/MainDialog.h"
#include "tray/TrayHost.h"
#include "ui/app/GuiStartup.h"
#include "ui/app/QtUiService.h"
#include "ui/controls/ControlIds.h"

#include <QApplication>
#include <QTimer>
#include <QTreeWidget>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

const char kRunQuestion[] = "Are you sure you want to run transaction now?";

int Fail(const std::string& text)
{
    return FailWith("korvath-bench-window", text);
}

// A desktop without a notification area: the dialog stays open, as it is when the user clicks in it.
class CNoTray : public ITrayHost {
public:
    void SetTrayIcon(int) override {}
    void SetTrayTip(const std::string&) override {}
    bool IsTrayAvailable() const override { return false; }
};

// The texts of the list's first row, tab between them.
std::string FirstRow(const QTreeWidget* list)
{
    const QTreeWidgetItem* item = list ? list->topLevelItem(0) : nullptr;
    std::string text;
    for (int c = 0; item && c < list->columnCount(); ++c)
        text += (c ? "\t" : "") + item->text(c).toStdString();
    return text;
}

// Handles the window's events as they come, without spinning, until the condition holds or the
// limit has passed; whether it holds. A timer wakes the wait now and then to look at the limit.
template <class Condition>
bool Await(const Condition& done, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    QTimer wake;
    wake.start(100);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The dialog from its start to its end, the run timed in between; the figures count only when it
// returns 0. Qt keeps argc by reference for the application's life.
int RunInWindow(int& argc, char** argv, const BenchJob& job, double& seconds, long& baseKiB, double& cpuAtStart,
    double& cpuAtEnd)
{
    QApplication application(argc, argv);
    quillon::CQtUiService& qt = quillon::StartGui(application, "Korvath", QString());
    CAnsweringUi ui(qt, kRunQuestion);
    quillon::SetUiService(&ui);

    std::string error;
    if (!PrepareUserData(error))
        return Fail(error);
    // A schedule the user starts: nothing runs until "Run Job Now".
    CDBScheduleObj row;
    row.m_strName = "Bench";
    row.m_strDescription = "Bench.Backup";
    row.m_nEnabled = 1;
    row.m_nRepeat = CDBScheduleObj::RepeatManually;
    row.m_tStartDateTime = quillon::Now();
    row.m_strTargetFile = CAppSettings::GetDatabaseFolder() + "Bench.job";
    row.m_strTargetGUID = WriteBenchJob(job, row.m_strTargetFile, &row, error);
    if (row.m_strTargetGUID.empty())
        return Fail("cannot write the job: " + error);
    {
        CSQLiteDatabase db(CAppSettings::GetDatabaseFile());
        CDBScheduleObjSet set(&db);
        if (!set.Add(row))
            return Fail("cannot store the schedule: " + set.GetErrorText());
    }

    int status = 0;
    {
        CNoTray host;
        CMainDialog dialog(&host);
        dialog.Initialize();
        dialog.show();
        auto* schedules = quillon::FindControl<QTreeWidget>(&dialog, CMainDialog::IDC_SCHEDULES);
        auto* launches = quillon::FindControl<QTreeWidget>(&dialog, CMainDialog::IDC_LAUNCHES);
        // The window stands with its list filled and has drawn before the run, as when a user clicks.
        if (!schedules || !launches || !Await([&] { return schedules->topLevelItemCount() == 1; }, std::chrono::seconds(60)))
            return Fail("the schedule is not in the dialog's list");
        schedules->setCurrentItem(schedules->topLevelItem(0));
        schedules->topLevelItem(0)->setSelected(true);
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();

        baseKiB = PeakKiB();
        cpuAtStart = CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        const bool routed = dialog.RunCommand(CMainDialog::ID_RUN_JOB_NOW);
        // The run ends when the history shows its launch done and the dialog works no more.
        const bool ended = routed && Await([&] {
            const std::string first = FirstRow(launches);
            return !dialog.IsWorking() && first.find("\tProcessed") != std::string::npos;
        }, std::chrono::seconds(3600));
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpuAtEnd = CpuSeconds();
        if (!routed)
            status = Fail("the dialog did not take the Run Job Now command");
        else if (!ended)
            status = Fail("the launch did not end Processed: " + FirstRow(launches) + " " + ui.Boxes());
        else if (RunState::ErrorCount != 0 || !ui.Boxes().empty())
            status = Fail("the run reported " + std::to_string(RunState::ErrorCount) + " errors: " + ui.Boxes());
        dialog.End(0);
    }
    quillon::SetUiService(&qt);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    quillon::IgnoreFileSizeLimitSignal();
    quillon::RaiseOpenFileLimit();
    if (argc != 3)
        return Fail("usage: korvath-bench-window SOURCE/ DESTINATION/");
    BenchJob job;
    job.source = argv[1];
    job.destination = argv[2];
    double seconds = 0, cpuAtStart = 0, cpuAtEnd = 0;
    long baseKiB = 0;
    const int status = RunInWindow(argc, argv, job, seconds, baseKiB, cpuAtStart, cpuAtEnd);
    if (status != 0)
        return status;
    // After the window and the application are gone, so that their end counts as untimed too.
    std::printf("%.6f %.6f %ld\n", seconds, cpuAtStart + (CpuSeconds() - cpuAtEnd), baseKiB);
    return 0;
}
