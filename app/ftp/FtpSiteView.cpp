/*
 * Hosts one CFtpTreeDlg across the page, less a 4-pixel margin on each side. Commands try the tree
 * first, then the page, and the page's context menu runs its Delete entry through that same route.
 */
#include "app/ftp/FtpSiteView.h"

#include "app/ftp/FtpTreeDlg.h"
#include "app/ftp/FtpUiHelpers.h"
#include "platform/desktop/UiService.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTreeWidget>

CFtpSiteView::CFtpSiteView(QWidget* parent) : QWidget(parent), m_pTreeDlg(new CFtpTreeDlg(this))
{
    setObjectName("CFtpSiteView");
    m_pTreeDlg->show();
    // The tree's own context menu request comes up to the page.
    m_pTreeDlg->GetTree()->setContextMenuPolicy(Qt::NoContextMenu);
    Layout();
}

CFtpSiteView::~CFtpSiteView() = default;

bool CFtpSiteView::ShowFtpSite(const CFtpLoginInfo& login)
{
    quillon::CWaitCursor wait;
    return m_pTreeDlg->LoadSite(login, nullptr);
}

std::vector<quillon::CCommandTarget*> CFtpSiteView::GetCommandTargets()
{
    return {m_pTreeDlg, this};
}

bool CFtpSiteView::RouteCommand(int id)
{
    for (quillon::CCommandTarget* target : GetCommandTargets())
        if (target->RunCommand(id))
            return true;
    return false;
}

bool CFtpSiteView::RouteCommandUpdate(int id, quillon::CCommandState& state)
{
    for (quillon::CCommandTarget* target : GetCommandTargets())
        if (target->RunCommandUpdate(id, state))
            return true;
    return false;
}

void CFtpSiteView::Layout()
{
    // std::max keeps the width at 0 instead of negative when the page is under 8 pixels wide.
    m_pTreeDlg->setGeometry(4, 0, std::max(0, width() - 8), height());
}

void CFtpSiteView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Layout();
}

void CFtpSiteView::contextMenuEvent(QContextMenuEvent* event)
{
    // A keyboard request has no mouse point, so the menu opens 5 pixels in from the page's
    // top-left corner.
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(QPoint(5, 5)) : event->globalPos();
    QMenu menu(this);
    QAction* remove = menu.addAction("Delete");
    remove->setData(kDeleteCommand);
    quillon::CCommandState state(kDeleteCommand);
    // Without any update handler the entry stays enabled, and choosing it goes through
    // RouteCommand.
    remove->setEnabled(RouteCommandUpdate(kDeleteCommand, state) ? state.IsEnabled() : true);
    // A dismissed menu returns null and runs nothing.
    if (QAction* chosen = menu.exec(at))
        RouteCommand(chosen->data().toInt());
}
