// korvath: the notification-area program that runs scheduled jobs unattended.

#include "platform/system/FileSizeLimit.h"
#include "platform/system/OpenFiles.h"
#include "tray/KorvathApp.h"
#include "ui/app/GuiStartup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    if (!quillon::CheckDisplay(argc, argv, "Korvath"))
        return 1;
    // While this is still the process's only thread: the application object starts the
    // display's, which would take an end signal sent in the middle by its default action.
    CKorvathApp::CatchEndSignals();
    quillon::IgnoreFileSizeLimitSignal();
    quillon::RaiseOpenFileLimit();
    QApplication app(argc, argv);
    CKorvathApp korvath;
    return korvath.Run(app);
}
