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
    quillon::IgnoreFileSizeLimitSignal();
    quillon::RaiseOpenFileLimit();
    QApplication app(argc, argv);
    CKorvathApp korvath;
    return korvath.Run(app);
}
