/*
 * Gives the opening words of a delete question, holds the interface service's wait cursor across a
 * scope, and repaints while excluding user input.
 */
#include "app/ftp/FtpUiHelpers.h"

#include "platform/UiService.h"

#include <QCoreApplication>
#include <QEventLoop>

std::string LoadDeletePrompt()
{
    return "Are you sure you want to delete";
}

CWaitCursorScope::CWaitCursorScope()
{
    quillon::Ui().BeginWaitCursor();
}

CWaitCursorScope::~CWaitCursorScope()
{
    quillon::Ui().EndWaitCursor();
}

void PumpPaintOnly()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
