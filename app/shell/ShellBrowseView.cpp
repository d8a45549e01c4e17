/*
 * Lays out a folder tree and a folder view side by side. Selecting a tree item points the folder
 * view at that item's path, and each of the four view commands sets the same mode on both. The
 * folder view stays hidden until the current tree item has a path and the tree has a root.
 */
#include "app/shell/ShellBrowseView.h"

#include "app/shell/ShellFolderView.h"
#include "app/shell/ShellTreeCtrl.h"

#include <algorithm>

CShellBrowseView::CShellBrowseView(QWidget* parent) : QWidget(parent)
{
    setObjectName("CShellBrowseView");
    m_pTree = new CShellTreeCtrl(this);
    m_pView = new CShellFolderView(this);
    // Stays hidden until a tree item with a path is selected, so only an empty area shows before
    // that.
    m_pView->hide();
    connect(m_pTree, &QTreeWidget::currentItemChanged, this, &CShellBrowseView::OnSelectionChanged);

    const struct {
        int id;
        int mode;
    } commands[] = {
        {ID_VIEW_SMALLICON, CShellTreeCtrl::kModeSmallIcons},
        {ID_VIEW_LARGEICON, CShellTreeCtrl::kModeThumbnails},
        {ID_VIEW_LIST, CShellTreeCtrl::kModeList},
        {ID_VIEW_DETAILS, CShellTreeCtrl::kModeDetails},
    };
    for (const auto& command : commands) {
        const int mode = command.mode;
        // mode is copied into each lambda, so nothing refers to the loop variable after the loop
        // ends.
        AddCommand(command.id, [this, mode] { SetViewMode(mode); });
        AddCommandUpdate(command.id, [this, mode](quillon::CCommandState& state) {
            state.SetCheck(m_pTree->GetViewMode() == mode ? 1 : 0);
            state.Enable(IsCurrentPage());
        });
    }
    Layout();
}

bool CShellBrowseView::IsCurrentPage() const
{
    return m_isCurrentPage ? m_isCurrentPage() : isVisible();
}

void CShellBrowseView::ShowFolder(const QString& path)
{
    m_pView->hide();
    m_pTree->SetRootFolder(path);
    Layout();
    if (QTreeWidgetItem* root = m_pTree->topLevelItem(0)) {
        m_pTree->setCurrentItem(root);
        // When the tree has no real root (HasNoRoot), the item is selected but not expanded.
        if (!m_pTree->HasNoRoot())
            root->setExpanded(true);
    }
}

void CShellBrowseView::Layout()
{
    const QRect inner = rect().adjusted(4, 4, -4, -4);
    const int width = inner.width();
    // With 4-pixel insets and a width of 600, the inner width is 592, so the tree gets 197 and the
    // view starts 5 pixels to its right. Below an inner width of 300, the tree keeps 100.
    const int treeWidth = std::max(100, m_pTree->HasNoRoot() ? width : width / 3);
    m_pTree->setGeometry(inner.left(), inner.top(), treeWidth, inner.height());
    m_viewRect = QRect(QPoint(inner.left() + treeWidth + 5, inner.top()), inner.bottomRight());
    m_pView->setGeometry(m_viewRect);
}

void CShellBrowseView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Layout();
}

void CShellBrowseView::OnSelectionChanged()
{
    const QString folder = CShellTreeCtrl::PathOf(m_pTree->currentItem());
    // A current item without a path, or a tree without a root, hides the view instead of leaving
    // the last folder shown.
    if (folder.isEmpty() || m_pTree->HasNoRoot()) {
        m_pView->hide();
        return;
    }
    m_pView->SetFolder(folder);
    m_pView->SetViewMode(m_pTree->GetViewMode());
    m_pView->setGeometry(m_viewRect);
    m_pView->show();
}

void CShellBrowseView::SetViewMode(int mode)
{
    m_pTree->SetViewMode(mode);
    m_pView->SetViewMode(mode);
}
