#include "ui/app/ViewerFailureBox.h"

#include "platform/desktop/TextViewer.h"
#include "platform/desktop/UiService.h"
#include "platform/text/StrUtil.h"

#include <QCoreApplication>

namespace quillon {

CViewerFailureBox::CViewerFailureBox(QObject* parent) : QObject(parent)
{
    SetViewerFailureHandler([this](const std::string& path, const std::string& reason) {
        // Handed over, never shown here: the caller may be a watcher thread, or a command still on
        // its way.
        QMetaObject::invokeMethod(this, [this, path, reason] { Show(path, reason); }, Qt::QueuedConnection);
    });
}

CViewerFailureBox::~CViewerFailureBox()
{
    SetViewerFailureHandler(nullptr);
}

std::string CViewerFailureBox::BoxText(const std::string& path, const std::string& reason)
{
    // The path on a line of its own, whatever its names hold.
    return "Could not open\n" + EscapeControls(path) + "\n\n" + reason;
}

void CViewerFailureBox::Show(const std::string& path, const std::string& reason)
{
    Ui().ErrorBox(nullptr, BoxText(path, reason), QCoreApplication::applicationName().toStdString());
}

} // namespace quillon
