#include "ui/app/GuiStartup.h"

#include "ui/app/QtUiService.h"
#include "ui/app/ViewerFailureBox.h"

#include <QIcon>

#include <clocale>

// Outside the namespace: the resource's initialiser is a global function.
static void InitUiResourcesOnce()
{
    Q_INIT_RESOURCE(ui);
}

namespace quillon {

void InitUiResources()
{
    static const bool done = (InitUiResourcesOnce(), true);
    (void)done;
}

CQtUiService& StartGui(QApplication& app, const QString& programName, const QString& icon)
{
    std::setlocale(LC_NUMERIC, "C");
    InitUiResources();
    QCoreApplication::setApplicationName(programName);
    if (!icon.isEmpty())
        QApplication::setWindowIcon(QIcon(icon));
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
