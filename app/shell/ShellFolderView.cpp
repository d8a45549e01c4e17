/*
 * Shows one folder's entries from a read-only QFileSystemModel through two views that share it. A
 * QListView serves the list, small-icon and large-icon modes; a sortable QTreeView serves details.
 * The two are stacked so only the current mode's view shows. SetFolder re-roots both, SetViewMode
 * sets up the list and switches the stack, and a double-click opens the entry in the text viewer.
 */
#include "app/shell/ShellFolderView.h"

#include "app/shell/ShellTreeCtrl.h"
#include "platform/desktop/TextViewer.h"
#include "ui/controls/ShownNames.h"

#include <QFileSystemModel>
#include <QHeaderView>
#include <QListView>
#include <QTreeView>

namespace {

// The size the large icons are drawn at: the desktop's thumbnail size.
constexpr int kThumbnailSize = 96;

} // namespace

CShellFolderView::CShellFolderView(QWidget* parent) : QStackedWidget(parent)
{
    setObjectName("CShellFolderView");
    m_pModel = new QFileSystemModel(this);
    m_pModel->setReadOnly(true);
    // The model keeps only a pointer to the provider, so m_icons must outlive the model.
    m_pModel->setIconProvider(&m_icons);
    // Hidden and system entries are listed too; "." and ".." are not.
    m_pModel->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);

    m_pList = new QListView(this);
    m_pList->setModel(m_pModel);
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pList->setResizeMode(QListView::Adjust);
    quillon::ShowNamesEscaped(m_pList);
    addWidget(m_pList);

    m_pDetails = new QTreeView(this);
    m_pDetails->setModel(m_pModel);
    m_pDetails->setRootIsDecorated(false);
    m_pDetails->setItemsExpandable(false);
    m_pDetails->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pDetails->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pDetails->setSortingEnabled(true);
    quillon::ShowNamesEscaped(m_pDetails);
    m_pDetails->sortByColumn(0, Qt::AscendingOrder);
    // Every column takes what its texts need, whatever the font (the view scrolls sideways when
    // they need more than it has); the date gets what is left over.
    for (int column = 0; column < m_pModel->columnCount(); ++column)
        m_pDetails->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    m_pDetails->header()->setStretchLastSection(true);
    addWidget(m_pDetails);

    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(m_pList),
             static_cast<QAbstractItemView*>(m_pDetails)})
        connect(view, &QAbstractItemView::doubleClicked, this, &CShellFolderView::OpenEntry);
    // Starting in list mode sets the list's flow and sizes and makes the list the current page.
    SetViewMode(CShellTreeCtrl::kModeList);
}

CShellFolderView::~CShellFolderView()
{
    delete m_pModel;
}

QAbstractItemView* CShellFolderView::GetCurrentView() const
{
    return m_nViewMode == CShellTreeCtrl::kModeDetails ? static_cast<QAbstractItemView*>(m_pDetails)
                                                       : static_cast<QAbstractItemView*>(m_pList);
}

void CShellFolderView::SetFolder(const QString& folder)
{
    m_strFolder = folder;
    // setRootPath starts the model watching the folder and returns its index. Both views are
    // rooted there, so they show only the folder's direct entries.
    const QModelIndex root = m_pModel->setRootPath(folder);
    m_pList->setRootIndex(root);
    m_pDetails->setRootIndex(root);
}

void CShellFolderView::SetViewMode(int mode)
{
    m_nViewMode = mode;
    switch (mode) {
    case CShellTreeCtrl::kModeSmallIcons:
        // Small icons side by side, filling rows.
        m_pList->setViewMode(QListView::ListMode);
        m_pList->setFlow(QListView::LeftToRight);
        m_pList->setWrapping(true);
        m_pList->setIconSize(QSize(16, 16));
        // A 160 x 22 grid gives every name an equal cell, and names do not wrap because word wrap
        // is off.
        m_pList->setGridSize(QSize(160, 22));
        m_pList->setWordWrap(false);
        break;
    case CShellTreeCtrl::kModeThumbnails:
        m_pList->setViewMode(QListView::IconMode);
        m_pList->setFlow(QListView::LeftToRight);
        m_pList->setWrapping(true);
        m_pList->setIconSize(QSize(kThumbnailSize, kThumbnailSize));
        // The cells are 124 x 132, which leaves room beside and below the 96-pixel icon for a
        // wrapped name.
        m_pList->setGridSize(QSize(kThumbnailSize + 28, kThumbnailSize + 36));
        m_pList->setWordWrap(true);
        break;
    case CShellTreeCtrl::kModeDetails:
        // Details keeps the list's last setup and only switches the stack to the tree view.
        break;
    default:
        // The list: small icons in columns, top to bottom.
        m_nViewMode = CShellTreeCtrl::kModeList;
        m_pList->setViewMode(QListView::ListMode);
        m_pList->setFlow(QListView::TopToBottom);
        m_pList->setWrapping(true);
        m_pList->setIconSize(QSize(16, 16));
        m_pList->setGridSize(QSize());
        m_pList->setWordWrap(false);
        break;
    }
    // Set after every mode, because IconMode otherwise lets items be dragged about freely.
    m_pList->setMovement(QListView::Static);
    setCurrentWidget(GetCurrentView());
}

void CShellFolderView::OpenEntry(const QModelIndex& index)
{
    // An invalid index, such as a double-click on empty space, opens nothing.
    if (index.isValid())
        quillon::OpenInViewer(m_pModel->filePath(index).toStdString());
}
