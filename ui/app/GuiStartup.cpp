/*
 * Startup steps shared by the programs. CheckDisplay tells, before any QApplication exists,
 * whether a display can be opened. StartGui then fixes the numeric locale, loads the ":/icons"
 * resources once and installs the Qt user-interface service. ProgramMessageBox routes its box
 * through whichever service Ui() currently returns.
 */
#include "ui/app/GuiStartup.h"

#include "ui/app/QtUiService.h"
#include "ui/app/ViewerFailureBox.h"

#include <QIcon>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Outside the namespace: the resource's initialiser is a global function.
static void InitUiResourcesOnce()
{
    Q_INIT_RESOURCE(ui);
}

namespace quillon {

void InitUiResources()
{
    // A function-local static runs the initialiser exactly once, whoever calls first, and C++
    // makes that first initialisation thread-safe.
    static const bool done = (InitUiResourcesOnce(), true);
    (void)done;
}

namespace {

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    // A variable set to the empty string counts as unset.
    return value && *value;
}

} // namespace

bool DisplayGiven(int argc, char** argv)
{
    if (IsSet("WAYLAND_DISPLAY") || IsSet("DISPLAY") || IsSet("QT_QPA_PLATFORM"))
        return true;
    // Qt takes its options with one dash or two.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    return false;
}

bool CheckDisplay(int argc, char** argv, const char* program)
{
    if (DisplayGiven(argc, argv))
        return true;
    std::fprintf(stderr,
        "%s needs a desktop session: no display is named (neither WAYLAND_DISPLAY nor DISPLAY is "
        "set).\nStart it from your desktop, or, in a script or a test, without a display: "
        "QT_QPA_PLATFORM=offscreen %s\n",
        program, argc > 0 ? argv[0] : program);
    return false;
}

CQtUiService& StartGui(QApplication& app, const QString& programName, const QString& icon)
{
    std::setlocale(LC_NUMERIC, "C");
    InitUiResources();
    QCoreApplication::setApplicationName(programName);
    if (!icon.isEmpty())
        QApplication::setWindowIcon(QIcon(icon));
    // Both objects are parented to app, so the application object deletes them.
    auto* service = new CQtUiService(&app);
    SetUiService(service);
    new CViewerFailureBox(&app);
    return *service;
}

int ProgramMessageBox(QWidget* owner, const std::string& text, BoxButtons buttons, BoxIcon icon)
{
    return Ui().MessageBox(static_cast<void*>(owner), text,
        QCoreApplication::applicationName().toStdString(), buttons, icon);
}

} // namespace quillon
