// Parvelle's Run as a user makes it, for the bench: the whole program (application, document, main
// window and its views) on Qt's offscreen platform, a job written as the programs write it, its
// source selected and "Run transaction" sent through the main window's command router. The run's
// confirmation is answered Yes; any other box counts as a failure. Prints the run's wall-clock
// seconds, the processor seconds the program spent outside the run (its start and end, for the
// bench to take off the whole program's figure) and the peak resident size before the run.
//
//   parvelle-bench-window SOURCE/ DESTINATION/ [FTP-PORT FTP-USER]
// The FTP password comes in the environment (PARVELLE_BENCH_FTP_PASSWORD), not on the command line.

#include "BenchJob.h"
#include "WindowBenchSupport.h"

#include "app/ZemApp.h"
#include "app/doc/AppCommands.h"
#include "app/doc/ZemDoc.h"
#include "app/frame/MainFrame.h"
#include "database/setup/DatabaseSetup.h"
#include "engine/run/RunState.h"
#include "model/app/AppSettings.h"
#include "platform/system/FileSizeLimit.h"
#include "platform/desktop/TextViewer.h"
#include "ui/app/GuiStartup.h"
#include "ui/app/QtUiService.h"
#include "ui/commands/CommandRouter.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int Fail(const std::string& text)
{
    return FailWith("parvelle-bench-window", text);
}

// The program from its application's start to its end, the run timed in between; the figures count
// only when it returns 0. Qt keeps argc by reference for the application's life.
int RunInWindow(int& argc, char** argv, const BenchJob& job, double& seconds, long& baseKiB, double& cpuAtStart,
    double& cpuAtEnd)
{
    QApplication application(argc, argv);
    quillon::CQtUiService& qt = quillon::StartGui(application, "Parvelle", QString());
    CAnsweringUi ui(qt, "Are you sure you want to run the transaction?");
    quillon::SetUiService(&ui);
    // A failed run hands its log to the desktop's viewer; nothing is to be started here.
    quillon::SetViewerLauncher([](const std::string&) { return true; });

    int status = 0;
    {
        CZemApp app;
        std::string error;
        if (!PrepareUserData(error))
            return Fail(error);
        const std::string file = CAppSettings::GetProjectsFolder() + "Bench.dat";
        const std::string guid = WriteBenchJob(job, file, nullptr, error);
        if (guid.empty())
            return Fail("cannot write the job: " + error);
        if (!app.InitInstance({"parvelle", QString::fromStdString(file)}))
            return Fail("Parvelle did not start: " + ui.Boxes());
        CZemDoc* doc = app.GetDocument();
        CZemNode* node = doc && doc->GetRoot() ? FindTreeNodeByGuid(doc->GetRoot(), guid) : nullptr;
        if (!node)
            return Fail("the job's source is not in the document");
        doc->SelectNode(node);
        // The window stands and has drawn before the run, as when a user clicks.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();

        baseKiB = PeakKiB();
        cpuAtStart = CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        const bool routed = app.GetMainFrame()->GetRouter().Route(ID_RUN);
        // The run ends when the window has painted its end, as a user would see it.
        QCoreApplication::processEvents();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpuAtEnd = CpuSeconds();
        if (!routed)
            status = Fail("the main window did not take the Run command");
        else if (RunState::ErrorCount != 0 || !ui.Boxes().empty())
            status = Fail("the run reported " + std::to_string(RunState::ErrorCount) + " errors: " + ui.Boxes());
        doc->SetModifiedFlag(false);
        app.ExitInstance();
    }
    quillon::SetUiService(&qt);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    quillon::IgnoreFileSizeLimitSignal();
    if (argc != 3 && argc != 5)
        return Fail("usage: parvelle-bench-window SOURCE/ DESTINATION/ [FTP-PORT FTP-USER]");
    BenchJob job;
    job.source = argv[1];
    job.destination = argv[2];
    if (argc == 5) {
        job.ftpPort = std::atoi(argv[3]);
        job.ftpUser = argv[4];
        const char* password = std::getenv("PARVELLE_BENCH_FTP_PASSWORD");
        job.ftpPassword = password ? password : "";
    }
    double seconds = 0, cpuAtStart = 0, cpuAtEnd = 0;
    long baseKiB = 0;
    const int status = RunInWindow(argc, argv, job, seconds, baseKiB, cpuAtStart, cpuAtEnd);
    if (status != 0)
        return status;
    // After the windows and the application are gone, so that their end counts as untimed too.
    std::printf("%.6f %.6f %ld\n", seconds, cpuAtStart + (CpuSeconds() - cpuAtEnd), baseKiB);
    return 0;
}
