/*
 * Shows the network as a tree and lets the user pick a disk share. The nodes live under one
 * process-wide root, enumerated on the first opening and kept until DeleteNetworkRoot. Each dialog
 * inserts those nodes into its own tree widget and clears their items again when it is destroyed.
 * Choosing a node enumerates its children under the wait cursor, adds them to the tree and copies
 * its resource; OK is enabled only for a disk resource displayed as a share.
 */
#include "app/wizard/NetworkBrowseDlg.h"

#include "model/tree/NetworkNode.h"
#include "platform/desktop/UiService.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/Fonts.h"
#include "ui/controls/ShownNames.h"
#include "ui/controls/TreeWidgetControl.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

#include <vector>

namespace {

std::unique_ptr<CNetworkNode>& NetworkRoot()
{
    // Shared by every opening; null before the first dialog and after DeleteNetworkRoot.
    static std::unique_ptr<CNetworkNode> root;
    return root;
}

// The images by display type: 0 generic, 1 domain, 2 server, 3 share, 4 file, 5 group, 6 network,
// 7 root, 8 administrative share, 9 directory, 10 tree, 11 NDS container (and 12 as 8 to 11).
std::vector<QIcon> NetworkImages()
{
    QStyle* style = QApplication::style();
    const QIcon generic = style->standardIcon(QStyle::SP_FileIcon);
    const QIcon group = style->standardIcon(QStyle::SP_DirIcon);
    const QIcon server = style->standardIcon(QStyle::SP_ComputerIcon);
    const QIcon share = style->standardIcon(QStyle::SP_DriveNetIcon);
    const QIcon network = style->standardIcon(QStyle::SP_DirLinkIcon);
    const QIcon root = style->standardIcon(QStyle::SP_DesktopIcon);
    // The index is the display type, so there are 13 entries: index 4 reuses the share icon and
    // indices 8 to 12 the generic one.
    return {generic, group, server, share, share, group, network, root, generic, generic, generic,
        generic, generic};
}

// Waits for a listing with the wait cursor shown.
class CWaitCursor {
public:
    // The destructor ends the wait cursor on every way out, including the early return in
    // OnSelectionChanged.
    CWaitCursor() { quillon::Ui().BeginWaitCursor(); }
    ~CWaitCursor() { quillon::Ui().EndWaitCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

} // namespace

CNetworkBrowseDlg::CNetworkBrowseDlg() : QDialog(nullptr)
{
    setObjectName("CNetworkBrowseDlg");
    setWindowTitle("Network");
    quillon::CDialogTemplate t(this, quillon::DialogTemplateFont());
    setFixedSize(t.Size(239, 178));
    m_pTree = t.Place(new QTreeWidget(this), IDC_TREE, 7, 7, 225, 128);
    quillon::ShowNamesEscaped(m_pTree);
    m_pTree->setHeaderHidden(true);
    m_pTree->setRootIsDecorated(true);
    m_pSelection = t.Place(new QLabel(this), IDC_SELECTION, 7, 140, 225, 10);
    m_pSelection->setTextFormat(Qt::PlainText);
    m_pOk = t.Place(new QPushButton("OK", this), quillon::kIdOk, 128, 157, 50, 14);
    m_pOk->setDefault(true);
    auto* cancel = t.Place(new QPushButton("Cancel", this), quillon::kIdCancel, 182, 157, 50, 14);
    connect(m_pOk, &QPushButton::clicked, this, [this] {
        // UpdateData(true) returns at once, so OK only accepts; the choice is already in
        // m_selected.
        UpdateData(true);
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    m_pControl = std::make_unique<quillon::CTreeWidgetControl>(m_pTree, false);
    m_pControl->SetImageList(NetworkImages());

    std::unique_ptr<CNetworkNode>& root = NetworkRoot();
    if (!root) {
        // The root is created and enumerated only when none exists, so later openings reuse the
        // earlier listing.
        root = std::make_unique<CNetworkNode>("Networrk", 0);
        CWaitCursor wait;
        root->EnumerateChildren();
    }
    {
        CLockDialogGuard lock(this);
        // The items of an earlier opening went with its tree.
        root->ClearTreeItems();
        // The root takes kRootImage; the -1 goes as the second image argument.
        root->SetImages(kRootImage, -1);
        root->InsertIntoTree(*m_pControl, false);
        m_pControl->Expand(root->GetTreeItem());
        m_pTree->setCurrentItem(nullptr);
        UpdateData(false);
    }
    // The handler is connected only after the tree is filled and the current item cleared, so each
    // opening starts with no selection and OK disabled.
    connect(m_pTree, &QTreeWidget::currentItemChanged, this, [this] { OnSelectionChanged(); });
}

CNetworkBrowseDlg::~CNetworkBrowseDlg()
{
    // The nodes outlive the dialog; their items do not.
    if (NetworkRoot())
        NetworkRoot()->ClearTreeItems();
}

int CNetworkBrowseDlg::DoModal()
{
    return exec() == QDialog::Accepted ? quillon::kIdOk : quillon::kIdCancel;
}

std::string CNetworkBrowseDlg::GetSelectedRemoteName() const
{
    return m_selected.GetRemoteName();
}

CNetworkNode* CNetworkBrowseDlg::GetNetworkRoot()
{
    return NetworkRoot().get();
}

void CNetworkBrowseDlg::DeleteNetworkRoot()
{
    // The nodes are destroyed, so the next dialog enumerates the network again.
    NetworkRoot().reset();
}

void CNetworkBrowseDlg::UpdateData(bool saveAndValidate)
{
    if (saveAndValidate)
        return;
    m_pSelection->setText(quillon::ShownName(m_strSelection));
    // Any other resource type or display type, including nothing chosen yet, leaves OK disabled.
    m_pOk->setEnabled(m_selected.GetType() == quillon::kResourceTypeDisk &&
                      m_selected.GetDisplayType() == quillon::kResourceDisplayTypeShare);
}

void CNetworkBrowseDlg::OnSelectionChanged()
{
    if (IsLocked())
        return;
    auto* node = dynamic_cast<CNetworkNode*>(
        quillon::CTreeWidgetControl::GetNode(m_pTree->currentItem()));
    // The wait cursor covers the enumeration below; for a null node it ends at once on return.
    CWaitCursor wait;
    if (!node)
        return;
    // New children are inserted under the lock so the currentItemChanged signals they raise are
    // skipped by IsLocked.
    if (node->EnumerateChildren()) {
        CLockDialogGuard lock(this);
        node->InsertIntoTree(*m_pControl, false);
    }
    m_selected = node->GetNetResource();
    m_strSelection = m_selected.GetRemoteName();
    UpdateData(false);
}
