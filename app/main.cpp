// Parvelle, the main program.

#include "app/ZemApp.h"
#include "app/frame/ProgramIcon.h"
#include "platform/system/FileSizeLimit.h"
#include "platform/system/OpenFiles.h"
#include "ui/app/GuiStartup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    if (!quillon::CheckDisplay(argc, argv, "Parvelle"))
        return 1;
    // While this is still the process's only thread: the application object starts the
    // display's, which would take an end signal sent in the middle by its default action.
    CZemApp::CatchEndSignals();
    quillon::IgnoreFileSizeLimitSignal();
    quillon::RaiseOpenFileLimit();
    QApplication application(argc, argv);
    quillon::StartGui(application, "Parvelle", QString());
    QApplication::setWindowIcon(ProgramIcon());
    CZemApp app;
    app.InstallSignalHandlers();
    if (!app.InitInstance(QCoreApplication::arguments()))
        return 0;
    QApplication::exec();
    return app.ExitInstance();
}
