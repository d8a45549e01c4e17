#include "app/ftp/FtpUiHelpers.h"

#include <QCoreApplication>
#include <QEventLoop>

std::string LoadDeletePrompt()
{
    return "Are you sure you want to delete";
}

void PumpPaintOnly()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
