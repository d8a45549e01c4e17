#pragma once
// What both programs do right after making their QApplication.

#include "platform/desktop/UiService.h"

#include <QApplication>
#include <QString>

#include <string>

namespace quillon {

class CQtUiService;

// Whether Qt has a display to open: one named by WAYLAND_DISPLAY or DISPLAY, or a platform plug-in
// chosen by QT_QPA_PLATFORM or by "-platform" among the arguments (as Qt reads them).
bool DisplayGiven(int argc, char** argv);
// Called before the QApplication is made, which without a display ends the program with Qt's own
// message (one that blames the installation): FALSE, after saying on stderr in the program's own
// words that it needs a desktop session, when there is no display to open.
bool CheckDisplay(int argc, char** argv, const char* program);

// Puts LC_NUMERIC back to "C" (Qt set the process locale from the environment, and the layers
// below format and read numbers with the C library), names the program, sets its icon (a resource
// path such as ":/icons/141.png") and installs the Qt user-interface service and the box that
// tells of files the desktop's viewer could not show, which the application object owns.
CQtUiService& StartGui(QApplication& app, const QString& programName, const QString& icon);

// Makes the icons and bitmaps of the programs available under ":/icons/"; StartGui calls it.
void InitUiResources();

// A box with the program's name as caption, as the class library's own boxes had.
int ProgramMessageBox(QWidget* owner, const std::string& text, BoxButtons buttons, BoxIcon icon);

} // namespace quillon
